#pragma once
// The simulator's settings record and its INI file beside the program.
// Strings are UTF-8 inside the program.
#include <cstdint>
#include <string>

// The hidden connection page's shared TCP/IP connection: only gsmNumber is
// ever shown or written back; the others are read and carried.
struct TTCP_IP_MODEM_Settings {
    std::string gsmNumber;
    std::string hostAddress = "localhost";
    int tcpPort = 700;
    std::string processName = "SMSModemProcess";
};

// The GSM modem of the relay.
struct sGsmModemSettings {
    int modemType = 1;            // 0 Falcom A2, 1 Siemens M20 / Nokia, 2 Ericsson GM12
    int comPort = 0;              // 0: no modem
    std::string pinCode = "2947";
    std::string scaNumber;        // the SMS service centre
};

// A SIM's PIN holds digits alone; an empty one means the SIM asks for none.
bool IsPinCode(const std::string& pin);
constexpr const char* kPinCodeDigitsOnly = "PIN-koodissa saa olla vain numeroita";

// Protocol value that marks a host given on the command line.
constexpr std::uint8_t PROTOCOL_HOST_FROM_COMMAND_LINE = 100;
constexpr std::uint8_t PROTOCOL_SHARED_TCP_IP = 3;

struct TSettings {
    int cmdComPort = 0;            // COMPORT=; carried
    std::string deviceId = "QM01";
    std::string serviceCode = "2947";
    bool logToFile = true;
    std::string logFileName = "LogFile.txt";
    int com = 1;                   // the hidden connection page only
    bool startInquiry = true;      // show the settings dialog at start
    std::uint8_t protocol = 1;     // 1 PC, 2 SMS, 3 shared TCP/IP, 100 host from the command line
    TTCP_IP_MODEM_Settings tcpIp;
    std::string serverHost;        // HOST=; never stored
    int serverPort = 0;            // PORT=; never stored
    std::string language;          // LANG=; carried
    std::uint16_t deviceAddress = 0;
    bool master = true;
    bool launch = true;            // LAUNCH clears it; carried
    bool autoStart = false;        // open the GSM modem at start
    sGsmModemSettings gsmModem;
};

// What the INI file keeps of the main window besides the record.
struct TStoredWindow {
    int left = 140;
    int top = 126;
    int height = 457;
    int width = 858;
    std::string view = "Memo";     // "Tree" shows the tree view
    int keywords = 0;              // keyword set: 0, 1, 2; other values load none
};

// The INI file: the program's path with ".ini" in place of its extension.
std::string SettingsFilePath(const std::string& programPath);

// Reads every key of the record and the window in the file's key order; a
// missing key or a number that does not convert takes its default.
void ReadSettingsFile(const std::string& path, TSettings& settings, TStoredWindow& window);

// Writes the keys in the order the simulator always has (a new file holds its
// sections in the order of their first key). The file holds the SIM's PIN
// code: it is created, and kept on every save, readable by its owner only.
// False when the file could not be written.
bool WriteSettingsFile(const std::string& path, const TSettings& settings, const TStoredWindow& window);
