#pragma once
// A Hayes-type modem on its own line (a fresh pseudo-terminal, or a device)
// whose far end is a ControllerEmulator in the same process. In command mode
// it answers AT commands as V.250 has them: result texts framed by CR LF
// ("\r\nOK\r\n"), or numeric codes ended by CR after ATV0; S registers
// read in three digits; the result set of ATX0 to ATX4; a profile stored by
// AT&W for ATZ; A/ repeating the last line. After ATD... and CONNECT it
// passes bytes both ways until it hangs up; ATD...; stays in command state,
// and ATA without a RING waits S7 seconds and answers NO CARRIER.
//
// Hanging up: "+++" framed by the guard time of silence (S12, default 1 s)
// returns to command mode with OK, then ATH hangs up. A dropped DTR hangs up
// too, but only on a real serial device (seen as DSR on a null-modem cable):
// a pseudo-terminal carries no modem-control lines, so tests use "+++"/ATH.
//
// Every member function is thread-safe.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace emulators {

class ControllerEmulator;

struct HayesModemOptions {
    std::string devicePath;     // "" = a fresh pseudo-terminal
    int comNumber = 0;          // publish as "COMn" (0 = no link)
    std::string portFolder;     // as ControllerEmulatorOptions::portFolder
    int baud = 9600;            // device speed
};

// What a dial (ATD...) gets.
enum class DialAnswer {
    Connect,      // CONNECT <speed>, then data mode
    Busy,         // BUSY
    NoCarrier,    // NO CARRIER
    NoAnswer,     // NO ANSWER
    NoDialTone,   // NO DIAL
    Silent,       // nothing at all
};

class HayesModemEmulator {
public:
    HayesModemEmulator();
    ~HayesModemEmulator();   // stops
    HayesModemEmulator(const HayesModemEmulator&) = delete;
    HayesModemEmulator& operator=(const HayesModemEmulator&) = delete;

    bool Start(const HayesModemOptions& options = {}, std::string* error = nullptr);
    void Stop();
    bool IsRunning() const;
    std::string TerminalPath() const;
    std::string ComLinkPath() const;
    int ComNumber() const;

    // The far end of every call (not owned; must outlive the call). Without
    // one a dial gets NO CARRIER.
    void SetController(ControllerEmulator* controller);
    void SetDialAnswer(DialAnswer answer);
    void SetConnectSpeed(int bps);                         // "CONNECT 9600" by default
    // The guard time now and in the stored profile that ATZ restores (AT&F
    // restores the factory's 1 s; ATS12=n sets n times 20 ms until then).
    void SetGuardTime(std::chrono::milliseconds guard);

    // AT command lines received, without the CR, in order.
    std::vector<std::string> Commands() const;
    void ClearCommands();
    bool WaitForCommands(size_t count, std::chrono::milliseconds timeout) const;

    bool IsOnline() const;                  // a call is up (data or escaped)
    bool WaitOnline(bool online, std::chrono::milliseconds timeout) const;
    std::string LastDialled() const;        // number of the last ATD
    int CallCount() const;                  // calls connected
    int HangUpCount() const;                // calls ended

    void Ring();                            // sends RING (ATA then answers)
    void DropCarrier();                     // the far end hangs up: NO CARRIER

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace emulators
