#pragma once
// The emulator's end of a serial line: a fresh pseudo-terminal pair (the
// emulator keeps the master, the system opens the other end by its path or by
// a published "COMn" link) or a given device such as a real serial port.
//
// A pseudo-terminal carries no modem-control lines: DTR, RTS, DCD and DSR
// cannot be seen or set through it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace emulators {

class LineEndpoint {
public:
    LineEndpoint();
    ~LineEndpoint();
    LineEndpoint(const LineEndpoint&) = delete;
    LineEndpoint& operator=(const LineEndpoint&) = delete;

    // Opens a pseudo-terminal pair; both ends raw, the other end held open
    // too so that its settings stay and a reader never sees a hang-up.
    bool OpenPty(std::string* error = nullptr);
    // Opens a device path (serial port, one end of a null-modem cable), raw
    // 8N1 at the given speed.
    bool OpenDevice(const std::string& path, int baud, std::string* error = nullptr);
    // Publishes the system's end as "COMn" in the platform's port folder;
    // refused while that name leads to another program's device. Close
    // removes the link while it still leads to this line.
    bool PublishComLink(int comNumber, std::string* error = nullptr);
    // The usual start of an emulator: the device, or a pseudo-terminal
    // when devicePath is empty; then the link "COMn" when comNumber > 0, in
    // portFolder when that is given (platform::SetPortFolder).
    bool Open(const std::string& devicePath, int baud, int comNumber, const std::string& portFolder,
              std::string* error = nullptr);
    void Close();

    bool IsOpen() const { return m_Fd >= 0; }
    // The path the system opens: the pseudo-terminal's other end, or the device.
    const std::string& PeerPath() const { return m_PeerPath; }
    // The published link ("" when none) and its number (0 when none).
    const std::string& ComLinkPath() const { return m_LinkPath; }
    int ComNumber() const { return m_ComNumber; }
    int Fd() const { return m_Fd; }

    // Waits up to timeout for input, then reads what is there (at most size
    // bytes). Returns the count, 0 when nothing came (time-out or Wake), -1
    // when the line failed.
    long ReadSome(uint8_t* buffer, size_t size, std::chrono::milliseconds timeout);
    // Makes a waiting ReadSome return at once (from any thread).
    void Wake();

    // Writes every byte. With paceBaud > 0 the bytes go out one at a time at
    // the line time of 8N1 (10 bits a byte) at that speed.
    bool WriteAll(const uint8_t* data, size_t size, int paceBaud = 0);

    // Modem-status line DSR (the peer's DTR on a null-modem cable); false
    // when the device cannot tell (always on a pseudo-terminal).
    bool ReadDsr(bool& on) const;

private:
    int m_Fd = -1;
    int m_PeerFd = -1;
    int m_WakeRead = -1;
    int m_WakeWrite = -1;
    bool m_IsPty = false;
    int m_ComNumber = 0;
    std::string m_PeerPath;
    std::string m_LinkPath;
};

// Sleeps for the line time of count bytes at baud (8N1: 10 bits a byte).
void SleepLineTime(size_t count, int baud);

}  // namespace emulators
