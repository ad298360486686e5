#pragma once
// termios in place of the Windows device control block, shared by the line
// driver and the GSM modem layer. All functions work on an open descriptor.
#include <string>

namespace platform {

enum class Parity { None, Odd, Even, Mark, Space };

struct LineSettings {
    int baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;      // 5..8
    int stopBits = 1;      // 1 or 2 (1.5 is taken as 2, as termios has no 1.5)
    bool rtsCts = false;   // hardware flow control
};

// Opens a serial device non-blocking, without becoming its controlling
// terminal, and for this opener alone: the device is put in exclusive mode
// (TIOCEXCL) and an advisory lock is taken on it, so a second opener, in
// this process or another, gets -1 with errno EBUSY. -1 on failure (errno
// kept). Close it with CloseSerialDevice.
int OpenSerialDevice(const std::string& path);
// Opens "COMn" through the port mapping, as OpenSerialDevice; -1 on failure.
int OpenComPort(int n);
// Leaves exclusive mode and closes the descriptor, which frees the lock. A
// pseudo-terminal's far end keeps the device alive, and with it the
// exclusive mode, unless it is left before the close.
void CloseSerialDevice(int fd);

// Raw mode with the given speed, parity, data and stop bits. A speed of the
// classic termios table is set through it, any other through the arbitrary-
// rate interface (USB adapters and most UARTs take any speed). False with
// errno when the descriptor is no terminal (ENOTTY), the settings are out of
// range (EINVAL), or the device refuses them: its error, or EINVAL when it
// put a speed of its own in place of the one asked for.
bool ApplyLineSettings(int fd, const LineSettings& s);
// The line's output speed in bit/s as the device holds it; -1 on failure.
int LineSpeed(int fd);

int InputCount(int fd);              // bytes waiting (FIONREAD); -1 on failure
bool PurgeInput(int fd);
bool PurgeOutput(int fd);
bool PurgeBuffers(int fd);           // input and output, in one call
bool SetDtr(int fd, bool on);        // false where the device refuses (pseudo-terminals)
bool SetRts(int fd, bool on);
// The modem-status lines as TIOCM_* bits (TIOCM_RNG ring, TIOCM_CAR carrier,
// TIOCM_DSR, TIOCM_CTS). False where the device refuses: a pseudo-terminal
// has no modem lines (errno ENOTTY), as for SetDtr and SetRts.
bool ReadModemLines(int fd, int& lines);
bool SendBreak(int fd, int milliseconds);
bool DrainOutput(int fd);

// Waits until the descriptor is readable or the time runs out; true when readable.
bool WaitReadable(int fd, int timeoutMs);

}  // namespace platform
