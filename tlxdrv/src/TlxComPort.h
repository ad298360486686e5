#pragma once
#include <chrono>
#include <string>

#include "platform/SerialPort.h"

// Result codes of SendCommand: the modem's result text that was seen.
enum TModemResult {
    mrDialogueBusy = 1,  // another SendCommand of the process is running
    mrTimeOut = 3,       // no result text before the time-out
    mrOk = 5,
    mrNoCarrier = 6,
    mrError = 7,
    mrNoDial = 8,
    mrBusy = 9,
    mrNoAnswer = 10,
    mrRing = 11,
    mrConnect = 12,
};

// The result code of the first result text found in a modem's answer (each
// text followed by its carriage return; "CONNECT" with anything up to a
// carriage return), or 0 when the answer holds none yet.
int FindModemResult(const std::string& answer);

// One COM port opened from a settings text "port,baud,parity,data,stop",
// with raw reads and writes and the Hayes modem dialogue.
class TlxComPort {
public:
    TlxComPort();
    ~TlxComPort();
    TlxComPort(const TlxComPort&) = delete;
    TlxComPort& operator=(const TlxComPort&) = delete;

    // 0 open; 1 no such device; 2 not a serial device; 3 settings not
    // usable; 4 settings refused by the port. On 2..4 the port stays open.
    int Open(const char* settings);
    int Close();
    bool IsOpen() const { return m_Handle != -1; }
    bool IsConnected() const { return m_Connected; }
    void SetConnected(bool connected) { m_Connected = connected; }
    void SetCommandDelay(int milliseconds) { m_CommandDelay = milliseconds; }
    const std::string& Settings() const { return m_SettingsText; }
    const platform::LineSettings& LineSettings() const { return m_Dcb; }

    int Read(void* buffer, int count);          // 0 when all arrived, else 1
    // Reads what is waiting, at most count bytes, without waiting: the
    // number read, 0 when nothing waits, -1 when the port failed.
    int ReadUpTo(void* buffer, int count);
    int Write(const void* buffer, int count);   // purges first; 0 when all written, else 1
    int BytesAvailable();
    void Purge();
    int SetDTR(bool on);                        // 0 ok, 1 refused
    int SetRTS(bool on);
    // Waits up to timeoutMs for input; true when input is waiting.
    bool WaitInput(int timeoutMs);

    // Sends command exactly as given and waits up to `seconds` for a result
    // text; the answer (at most size - 1 characters, the newest kept) goes
    // to answer when given.
    int SendCommand(const char* command, char* answer, int size, int seconds);
    int Dial(const char* initCommands, const char* dialString, int seconds);   // 0 connected, 1 failed
    int HangUp(const char* hangupCommands, int seconds);                       // 0 done, 1 failed

private:
    // Works through a ';'-separated command list; the last piece gets
    // lastSeconds. Returns the running result (5 when every piece went well).
    int RunCommandList(const std::string& list, int lastSeconds);
    void WaitCommandDelay() const;
    // Keeps the line silent until the escape's silence (the guard time with
    // a margin) has passed since the last byte written.
    void WaitGuardTime() const;

    int m_Handle = -1;
    platform::LineSettings m_Dcb;
    bool m_Connected = false;
    std::string m_SettingsText;
    int m_CommandDelay = 1;
    std::chrono::steady_clock::time_point m_LastWrite{};
};
