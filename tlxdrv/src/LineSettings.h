#pragma once
#include <cstdint>
#include <string>

enum ELineMode { lmDirect = 0, lmModem = 1 };

inline constexpr int kLineTextSize = 128;   // 127 characters and a zero byte

struct TLineSettings {
    ELineMode Mode;
    int Port;                 // COM port number
    int BaudRate;
    char InitString[kLineTextSize];
    char DialString[kLineTextSize];
    char HangupString[kLineTextSize];
    int ConnTimeOut;          // seconds
    int PollTimeOut;          // milliseconds
    int CommandDelay;         // milliseconds
    int DevStart;
    int DevEnd;
    bool Answer;
};

// The settings of an open request: the mode from the answer flag and the
// strings given (an init or dial string, even empty, means a modem), the
// strings cut to 127 characters, port portIndex + 1, and the values of the
// mode's section of the INI file at iniPath with their defaults and minimums.
TLineSettings BuildLineSettings(uint8_t portIndex, uint8_t answer, const char* initString,
                                const char* dialString, const char* hangupString,
                                const std::string& iniPath);
