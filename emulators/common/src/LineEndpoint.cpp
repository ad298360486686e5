#include "emulators/LineEndpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/ComPorts.h"
#include "platform/SerialPort.h"

namespace emulators {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Besides raw mode, a blocking read is to return as soon as one byte is there, with no inter-byte
// timer.
bool MakeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

void SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

void SleepLineTime(size_t count, int baud) {
    if (baud <= 0 || count == 0) return;
    // For example, 12 bytes at 4800 baud are 120 bits, so the sleep is 25,000 microseconds. The
    // check above keeps the division from meeting a zero speed.
    std::this_thread::sleep_for(std::chrono::microseconds(count * 10ull * 1000000ull / baud));
}

LineEndpoint::LineEndpoint() {
    int fds[2];
    // Non-blocking matters at both ends: the drain loop in ReadSome stops when the pipe is empty,
    // and Wake cannot hang on a full one. If the pipe cannot be made, both ends stay -1 and reads
    // simply cannot be woken.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_WakeRead = fds[0];
        m_WakeWrite = fds[1];
    }
}

LineEndpoint::~LineEndpoint() {
    Close();
    if (m_WakeRead >= 0) ::close(m_WakeRead);
    if (m_WakeWrite >= 0) ::close(m_WakeWrite);
}

bool LineEndpoint::OpenPty(std::string* error) {
    Close();
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        SetError(error, Errno("openpty"));
        return false;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    // Both ends raw at once: a cooked slave would echo our replies back to us.
    if (!MakeRaw(slave) || !MakeRaw(master)) {
        SetError(error, Errno("raw mode"));
        ::close(master);
        ::close(slave);
        return false;
    }
    // Only the master becomes non-blocking; the program that opens the other end chooses its own
    // mode.
    SetNonBlocking(master);
    m_Fd = master;
    m_PeerFd = slave;
    m_IsPty = true;
    m_PeerPath = name;
    return true;
}

bool LineEndpoint::OpenDevice(const std::string& path, int baud, std::string* error) {
    Close();
    int fd = platform::OpenSerialDevice(path);
    if (fd < 0) {
        SetError(error, Errno("cannot open " + path));
        return false;
    }
    platform::LineSettings s;
    s.baud = baud;
    if (!platform::ApplyLineSettings(fd, s)) {
        SetError(error, "cannot set " + path + " to " + std::to_string(baud) + " baud 8N1");
        platform::CloseSerialDevice(fd);
        return false;
    }
    SetNonBlocking(fd);
    m_Fd = fd;
    m_IsPty = false;
    m_PeerPath = path;
    return true;
}

bool LineEndpoint::PublishComLink(int comNumber, std::string* error) {
    if (m_Fd < 0) {
        SetError(error, "line not open");
        return false;
    }
    std::string why;
    if (!platform::PublishComLink(comNumber, m_PeerPath, &why)) {
        SetError(error, "cannot publish COM" + std::to_string(comNumber) + ": " + why);
        return false;
    }
    // Recorded only after the link exists, so Close removes no link that this object failed to
    // publish.
    m_ComNumber = comNumber;
    m_LinkPath = platform::PortFolder() + "/COM" + std::to_string(comNumber);
    return true;
}

bool LineEndpoint::Open(const std::string& devicePath, int baud, int comNumber,
                        const std::string& portFolder, std::string* error) {
    // Must come before publishing, which works in the current port folder.
    if (!portFolder.empty()) platform::SetPortFolder(portFolder);
    bool ok = devicePath.empty() ? OpenPty(error) : OpenDevice(devicePath, baud, error);
    if (!ok) return false;
    // A failed link closes the line again, so a false result never leaves it half open.
    if (comNumber > 0 && !PublishComLink(comNumber, error)) {
        Close();
        return false;
    }
    return true;
}

void LineEndpoint::Close() {
    if (m_ComNumber > 0) platform::RemoveComLink(m_ComNumber, m_PeerPath);
    m_ComNumber = 0;
    m_LinkPath.clear();
    if (m_Fd >= 0) {
        // A device line was opened exclusively; a pseudo-terminal's master was not.
        if (m_IsPty) ::close(m_Fd);
        else platform::CloseSerialDevice(m_Fd);
    }
    if (m_PeerFd >= 0) ::close(m_PeerFd);
    m_Fd = m_PeerFd = -1;
    m_IsPty = false;
    m_PeerPath.clear();
}

long LineEndpoint::ReadSome(uint8_t* buffer, size_t size, std::chrono::milliseconds timeout) {
    if (m_Fd < 0) return -1;
    pollfd p[2] = {{m_Fd, POLLIN, 0}, {m_WakeRead, POLLIN, 0}};
    int n = ::poll(p, m_WakeRead >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
    if (n < 0) return errno == EINTR ? 0 : -1;
    // Several wakes collapse into one early return. A wake sent before the call stays in the pipe
    // and ends the next wait, so it is not lost. Input that arrived together with it is still read
    // below.
    if (m_WakeRead >= 0 && (p[1].revents & POLLIN)) {
        uint8_t drain[64];
        while (::read(m_WakeRead, drain, sizeof drain) > 0) {
        }
    }
    // Hang-up and error count as readable so that read reports the failure; otherwise the caller
    // would get 0 and poll again in a tight loop.
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t got = ::read(m_Fd, buffer, size);
        if (got > 0) return got;
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        // A pseudo-terminal master reads EIO while nobody holds the other
        // end; we hold it, so this is a real failure.
        return -1;
    }
    return 0;
}

void LineEndpoint::Wake() {
    if (m_WakeWrite >= 0) {
        uint8_t b = 1;
        // The result can be ignored: a full pipe already holds a wake that has not been taken.
        [[maybe_unused]] ssize_t r = ::write(m_WakeWrite, &b, 1);
    }
}

// On false, part of the data may already have gone out.
bool LineEndpoint::WriteAll(const uint8_t* data, size_t size, int paceBaud) {
    if (m_Fd < 0) return false;
    size_t step = paceBaud > 0 ? 1 : size;
    auto next = std::chrono::steady_clock::now();
    // A peer that never reads fills the terminal's buffer: give up then
    // rather than hang.
    auto giveUp = next + std::chrono::seconds(2);
    size_t pacedTo = 0;   // bytes whose line time has been waited for
    for (size_t done = 0; done < size;) {
        // After a full buffer the same byte is tried again without a second wait: with done at 3,
        // pacedTo is already 4.
        if (paceBaud > 0 && pacedTo <= done) {
            pacedTo = done + 1;
            // A byte is there once its ten bits have crossed the line.
            next += std::chrono::microseconds(10ull * 1000000ull / paceBaud);
            // Each deadline is counted from the previous one, not from the present, so late
            // wake-ups do not add up. At 4800 baud they lie 2083 microseconds apart.
            std::this_thread::sleep_until(next);
            // Paced writing gets two seconds for each byte, since a long frame may rightly take
            // longer in total. Unpaced, the limit set at the start covers the whole call.
            giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        }
        size_t want = std::min(step, size - done);
        ssize_t n = ::write(m_Fd, data + done, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                if (std::chrono::steady_clock::now() > giveUp) return false;
                pollfd p{m_Fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool LineEndpoint::ReadDsr(bool& on) const {
    // A false result leaves the caller's value untouched.
    if (m_Fd < 0 || m_IsPty) return false;
    int bits = 0;
    if (ioctl(m_Fd, TIOCMGET, &bits) != 0) return false;
    on = (bits & TIOCM_DSR) != 0;
    return true;
}

}  // namespace emulators
