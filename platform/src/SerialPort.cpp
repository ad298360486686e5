#include "platform/SerialPort.h"

#include "platform/ComPorts.h"

#include "LineSpeed.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// Matches the exact rate; any other gives B0, which ApplyLineSettings takes as a refusal and never
// sends to the device.
speed_t SpeedOf(int baud) {
    static const struct { int baud; speed_t speed; } table[] = {
        {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
        {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
        {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
        {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
        {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
        {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto& e : table)
        if (e.baud == baud) return e.speed;
    return B0;
}

// The ioctl sets or clears just the bits in the mask, so switching DTR leaves RTS as it was.
bool ModemLine(int fd, int bit, bool on) { return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0; }

// A driver that cannot make a speed sets one of its own and says so in the
// speed it reports; within this the line still frames bytes.
constexpr int kSpeedTolerancePercent = 3;

bool SpeedTaken(int fd, int baud) {
    const int now = LineSpeed(fd);
    if (now < 0) return false;
    if (std::abs(static_cast<long long>(now) - baud) * 100 <= static_cast<long long>(baud) * kSpeedTolerancePercent)
        return true;
    errno = EINVAL;
    return false;
}

}  // namespace

int OpenSerialDevice(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a carrier, O_NOCTTY keeps the port from becoming
    // the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // The lock holds against every opener (exclusive mode does not hold
    // against a privileged one); exclusive mode also against programs that
    // take no lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        // Set after the close, which could overwrite errno.
        errno = EBUSY;
        return -1;
    }
    if (::isatty(fd)) ::ioctl(fd, TIOCEXCL);
    return fd;
}

void CloseSerialDevice(int fd) {
    if (fd < 0) return;
    // Exclusive mode belongs to the terminal, not to this descriptor, and would last while another
    // descriptor keeps the device open.
    if (::isatty(fd)) ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

int OpenComPort(int n) {
    const std::string path = ComDevicePath(n);
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return OpenSerialDevice(path);
}

bool ApplyLineSettings(int fd, const LineSettings& s) {
    if (s.baud <= 0 || s.dataBits < 5 || s.dataBits > 8) {
        errno = EINVAL;
        return false;
    }
    termios t {};
    if (::tcgetattr(fd, &t) != 0) return false;
    // A speed the table lacks is set by the arbitrary-rate call afterwards;
    // until then the line keeps the speed it has.
    const speed_t standard = SpeedOf(s.baud);
    const speed_t speed = standard != B0 ? standard : ::cfgetospeed(&t);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSIZE | CSTOPB | CRTSCTS);
    switch (s.parity) {
    case Parity::None: break;
    case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: t.c_cflag |= PARENB; break;
    case Parity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[s.dataBits - 5];
    if (s.stopBits > 1) t.c_cflag |= CSTOPB;
    if (s.rtsCts) t.c_cflag |= CRTSCTS;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return false;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        // A pseudo-terminal carries bytes, not frames: it keeps CS8 and refuses
        // other sizes once nothing else changes. The line is still usable when
        // everything but the framing took effect.
        const int saved = errno;
        termios now {};
        const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
        if (saved != EINVAL || ::tcgetattr(fd, &now) != 0 || (now.c_cflag & ~framing) != (t.c_cflag & ~framing) ||
            now.c_iflag != t.c_iflag || now.c_oflag != t.c_oflag || now.c_lflag != t.c_lflag ||
            ::cfgetospeed(&now) != speed) {
            errno = saved;
            return false;
        }
    }
    if (standard == B0 && !SetArbitraryLineSpeed(fd, s.baud)) return false;
    return SpeedTaken(fd, s.baud);
}

int InputCount(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

bool PurgeInput(int fd) { return ::tcflush(fd, TCIFLUSH) == 0; }
bool PurgeOutput(int fd) { return ::tcflush(fd, TCOFLUSH) == 0; }
bool PurgeBuffers(int fd) { return ::tcflush(fd, TCIOFLUSH) == 0; }
bool SetDtr(int fd, bool on) { return ModemLine(fd, TIOCM_DTR, on); }
bool SetRts(int fd, bool on) { return ModemLine(fd, TIOCM_RTS, on); }
bool ReadModemLines(int fd, int& lines) { return ::ioctl(fd, TIOCMGET, &lines) == 0; }

bool SendBreak(int fd, int milliseconds) {
    // Without a break that can be switched on and off, tcsendbreak sends one of its default length
    // and milliseconds is ignored.
    if (::ioctl(fd, TIOCSBRK) != 0) return ::tcsendbreak(fd, 0) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
    return ::ioctl(fd, TIOCCBRK) == 0;
}

bool DrainOutput(int fd) {
    while (::tcdrain(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool WaitReadable(int fd, int timeoutMs) {
    using clock = std::chrono::steady_clock;
    // The deadline is fixed before the loop, so a wait of 500 ms interrupted after 200 goes on for
    // about 300, not another 500. A negative time-out waits without limit.
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd p {fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        const int r = ::poll(&p, 1, timeoutMs < 0 ? -1 : static_cast<int>(left > 0 ? left : 0));
        // A hang-up or error counts: the read that follows reports it at once.
        if (r > 0) return (p.revents & POLLNVAL) == 0;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace platform
