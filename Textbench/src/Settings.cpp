#include "Settings.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

// Stands for "no such key" when the stored interval is looked up, so a stored -1 is also treated
// as missing.
constexpr int SLAVE_POLL_INTERVAL_MISSING = -1;
constexpr int SLAVE_POLL_INTERVAL_DEFAULT = 10;

// The file is created owner-only, and an existing one is brought back to
// owner-only; the INI layer's rewrites keep the mode of the file they replace.
bool MakeOwnerOnly(const std::string& path) {
    // The mode given to open applies only when the file is created, so fchmod is needed for one
    // that already exists. There is no O_TRUNC, so the present contents stay.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool IsPinCode(const std::string& pin) {
    return std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string SettingsFilePath(const std::string& programPath) {
    return platform::ChangeFileExt(programPath, ".ini");
}

void ReadSettingsFile(const std::string& path, TSettings& s, TStoredWindow& w) {
    const platform::IniFile ini(path);
    // Default-constructed objects supply the fallback values, so a missing key resets the field to
    // its default and does not keep what the caller had in s or w.
    const TSettings d;
    const TStoredWindow dw;
    s.logFileName = ini.ReadString("File", "Name", d.logFileName);
    s.logToFile = ini.ReadBool("File", "LogFile?", d.logToFile);
    s.deviceId = ini.ReadString("Device", "DeviceID", d.deviceId);
    s.serviceCode = ini.ReadString("Device", "ServiceCode", d.serviceCode);
    s.master = ini.ReadBool("Device", "Master?", d.master);
    // Only the low 16 bits are kept: a stored 65537 is read as 1.
    s.deviceAddress = static_cast<std::uint16_t>(ini.ReadInteger("Device", "DeviceAddress", d.deviceAddress));
    w.left = ini.ReadInteger("Form", "Left", dw.left);
    w.top = ini.ReadInteger("Form", "Top", dw.top);
    w.height = ini.ReadInteger("Form", "Height", dw.height);
    w.width = ini.ReadInteger("Form", "Width", dw.width);
    s.com = ini.ReadInteger("Connection", "Com", d.com);
    // Only the low byte is kept, so a stored 257 is read as 1.
    s.protocol = static_cast<std::uint8_t>(ini.ReadInteger("Connection", "Protocol", d.protocol) & 0xFF);
    s.startInquiry = ini.ReadBool("Settings", "StartInquiry", d.startInquiry);
    s.gsmModem.modemType = ini.ReadInteger("GsmModemSettings", "ModemType", d.gsmModem.modemType);
    s.gsmModem.comPort = ini.ReadInteger("GsmModemSettings", "ComPort", d.gsmModem.comPort);
    s.gsmModem.pinCode = ini.ReadString("GsmModemSettings", "PinCode", d.gsmModem.pinCode);
    s.gsmModem.scaNumber = ini.ReadString("GsmModemSettings", "ScaNumber", d.gsmModem.scaNumber);
    s.tcpIp.gsmNumber = ini.ReadString("TCP/IP settings", "GSM-Number", d.tcpIp.gsmNumber);
    // Address, port and process are read here but not stored by WriteSettingsFile, which writes
    // only the GSM number of this section.
    s.tcpIp.hostAddress = ini.ReadString("TCP/IP settings", "Address", d.tcpIp.hostAddress);
    s.tcpIp.tcpPort = ini.ReadInteger("TCP/IP settings", "Port", d.tcpIp.tcpPort);
    s.tcpIp.processName = ini.ReadString("TCP/IP settings", "Process", d.tcpIp.processName);
    w.view = ini.ReadString("Settings", "View", dw.view);
    w.keywords = ini.ReadInteger("Settings", "Keywords", dw.keywords);
}

bool WriteSettingsFile(const std::string& path, const TSettings& s, const TStoredWindow& w) {
    // Nothing is written if the file mode cannot be set; the service code and the PIN code go into
    // this file.
    if (!MakeOwnerOnly(path)) return false;
    platform::IniFile ini(path);
    bool ok = true;
    // The &= form does not stop at the first failure: the remaining keys are still written, and
    // the result is true only if every write succeeded.
    ok &= ini.WriteString("File", "Name", s.logFileName);
    ok &= ini.WriteBool("File", "LogFile?", s.logToFile);
    ok &= ini.WriteString("Device", "DeviceID", s.deviceId);
    ok &= ini.WriteString("Device", "ServiceCode", s.serviceCode);
    ok &= ini.WriteBool("Device", "Master?", s.master);
    ok &= ini.WriteInteger("Device", "DeviceAddress", s.deviceAddress);
    ok &= ini.WriteInteger("Form", "Left", w.left);
    ok &= ini.WriteInteger("Form", "Top", w.top);
    ok &= ini.WriteInteger("Form", "Width", w.width);
    ok &= ini.WriteInteger("Form", "Height", w.height);
    // A host given on the command line says nothing about the stored connection.
    if (s.protocol != PROTOCOL_HOST_FROM_COMMAND_LINE) {
        ok &= ini.WriteInteger("Connection", "Com", s.com);
        ok &= ini.WriteInteger("Connection", "Protocol", s.protocol);
    }
    ok &= ini.WriteBool("Settings", "StartInquiry", s.startInquiry);
    ok &= ini.WriteString("TCP/IP settings", "GSM-Number", s.tcpIp.gsmNumber);
    ok &= ini.WriteString("Settings", "View", w.view);
    // The interval is not part of TSettings. The default of 10 is added only when the key is
    // missing, so a value put into the file by hand survives each save.
    if (ini.ReadInteger("Connection", "SlavePollInterval", SLAVE_POLL_INTERVAL_MISSING) == SLAVE_POLL_INTERVAL_MISSING)
        ok &= ini.WriteInteger("Connection", "SlavePollInterval", SLAVE_POLL_INTERVAL_DEFAULT);
    ok &= ini.WriteInteger("GsmModemSettings", "ModemType", s.gsmModem.modemType);
    ok &= ini.WriteInteger("GsmModemSettings", "ComPort", s.gsmModem.comPort);
    ok &= ini.WriteString("GsmModemSettings", "PinCode", s.gsmModem.pinCode);
    ok &= ini.WriteString("GsmModemSettings", "ScaNumber", s.gsmModem.scaNumber);
    ok &= ini.WriteInteger("Settings", "Keywords", w.keywords);
    return ok;
}
