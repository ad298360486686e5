/*
 * Turns the arguments of an open request and the INI file into one TLineSettings. The structure
 * starts zeroed, so strings not given stay empty, and direct mode leaves ConnTimeOut and
 * CommandDelay at 0.
 */
#include "LineSettings.h"

#include <algorithm>
#include <cstring>

#include "platform/IniFile.h"

namespace {

// Null leaves the field untouched, which is empty only because the caller zeroed it.
void CopyText(char (&field)[kLineTextSize], const char* text) {
    if (!text) return;
    const size_t n = std::min(std::strlen(text), sizeof field - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// The minimum corrects values from the file: a modem PollTimeOut of 100 becomes 750.
int ReadAtLeast(const char* section, const char* key, int def, int minimum, const std::string& ini) {
    return std::max(platform::GetPrivateProfileInt(section, key, def, ini), minimum);
}

}  // namespace

TLineSettings BuildLineSettings(uint8_t portIndex, uint8_t answer, const char* initString,
                                const char* dialString, const char* hangupString,
                                const std::string& ini) {
    TLineSettings s{};
    s.Answer = answer != 0;
    s.Mode = s.Answer || initString || dialString ? lmModem : lmDirect;
    CopyText(s.InitString, initString);
    CopyText(s.DialString, dialString);
    CopyText(s.HangupString, hangupString);
    s.Port = portIndex + 1;

    if (s.Mode == lmModem) {
        s.BaudRate = platform::GetPrivateProfileInt("Modem", "BaudRate", 9600, ini);
        s.ConnTimeOut = ReadAtLeast("Modem", "ConnTimeOut", 30, 10, ini);
        s.PollTimeOut = ReadAtLeast("Modem", "PollTimeOut", 1000, 750, ini);
        s.CommandDelay = platform::GetPrivateProfileInt("Modem", "CommandDelay", 250, ini);
    } else {
        s.BaudRate = platform::GetPrivateProfileInt("Direct", "BaudRate", 4800, ini);
        s.PollTimeOut = ReadAtLeast("Direct", "PollTimeOut", 500, 250, ini);
    }
    s.DevStart = platform::GetPrivateProfileInt("Init", "DevStart", 0, ini);
    // DevStart is the minimum here, so it must be read first; with DevStart 40, the default end of
    // 31 is raised to 40.
    s.DevEnd = ReadAtLeast("Init", "DevEnd", 31, s.DevStart, ini);
    return s;
}
