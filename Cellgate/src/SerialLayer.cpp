/*
 * Opens a serial device from a text specification and moves raw bytes over it. Opening reads the
 * line's present settings into a Windows-style control block, lays the specification over them,
 * fixes the handshake fields and applies the result through termios. A failed read or write sets
 * `lost`; from then on both do nothing until the port is closed and opened again. The port record
 * has no lock, so its calls must not overlap.
 */
#include "SerialLayer.h"

#include <cerrno>
#include <cstdarg>
#include <poll.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/ComPorts.h"
#include "platform/MessageBox.h"
#include "platform/SerialPort.h"

namespace cellgate {
namespace {

// Codes returned by ApplyDcb; SERCOM_OpenPort chooses its error text by them.
constexpr int kInvalidParameter = 87;
constexpr int kNotSupported = 120;

void Box(const std::string& caption, const std::string& text) {
    platform::ShowMessageBox({text, caption, platform::MsgButtons::Ok, platform::MsgIcon::Error});
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    // Longer texts are cut at 511 characters and still end in a zero.
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// The termios speed constants are codes that need not equal the baud rate, hence the table. A
// speed outside it is reported as 9600.
unsigned long SpeedToBaud(speed_t speed) {
    static const struct { speed_t speed; unsigned long baud; } table[] = {
        {B50, 50}, {B75, 75}, {B110, 110}, {B134, 134}, {B150, 150}, {B200, 200}, {B300, 300},
        {B600, 600}, {B1200, 1200}, {B1800, 1800}, {B2400, 2400}, {B4800, 4800}, {B9600, 9600},
        {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
        {B460800, 460800}, {B921600, 921600},
    };
    for (const auto& e : table)
        if (e.speed == speed) return e.baud;
    return 9600;
}

// The port's present settings in the form of the control block.
CommDcb ReadPresent(int fd) {
    CommDcb d;
    termios t{};
    // On failure the caller gets a default block, with no sign of the error.
    if (::tcgetattr(fd, &t) != 0) return d;
    d.BaudRate = SpeedToBaud(::cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
        case CS5: d.ByteSize = 5; break;
        case CS6: d.ByteSize = 6; break;
        case CS7: d.ByteSize = 7; break;
        default: d.ByteSize = 8; break;
    }
    // With CMSPAR set, PARODD selects mark or space instead of odd or even: PARENB, CMSPAR and
    // PARODD together give MARKPARITY.
    if (!(t.c_cflag & PARENB)) d.Parity = NOPARITY;
    else if (t.c_cflag & CMSPAR) d.Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else d.Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    d.StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    d.fParity = (t.c_iflag & INPCK) ? 1 : 0;
    const bool hw = (t.c_cflag & CRTSCTS) != 0;
    d.fOutxCtsFlow = hw ? 1 : 0;
    // Without hardware handshake RTS is taken as enabled; the real state of the line is not read.
    d.fRtsControl = hw ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    d.fOutX = (t.c_iflag & IXON) ? 1 : 0;
    d.fInX = (t.c_iflag & IXOFF) ? 1 : 0;
    return d;
}

// Applies the block through termios; 0 or the Windows-style error code.
int ApplyDcb(int fd, const CommDcb& d) {
    platform::LineSettings s;
    s.baud = static_cast<int>(d.BaudRate);
    // Indexed by the block's parity number, so the order must stay none, odd, even, mark, space.
    static const platform::Parity parities[] = {platform::Parity::None, platform::Parity::Odd, platform::Parity::Even,
                                                platform::Parity::Mark, platform::Parity::Space};
    // Must come before the table lookup, since a parity above SPACEPARITY would read past its end.
    if (d.Parity > SPACEPARITY || d.ByteSize < 5 || d.ByteSize > 8 || d.StopBits > TWOSTOPBITS) return kInvalidParameter;
    s.parity = parities[d.Parity];
    s.dataBits = static_cast<int>(d.ByteSize);
    // One and a half stop bits also become 2.
    s.stopBits = d.StopBits == ONESTOPBIT ? 1 : 2;
    // Either field turns on the handshake in both directions. That is how "/rts", which sets only
    // fRtsControl, gets CTS as well.
    s.rtsCts = d.fOutxCtsFlow || d.fRtsControl == RTS_CONTROL_HANDSHAKE;
    // Cleared so that an ENOTTY left by an earlier call is not taken for this one's.
    errno = 0;
    if (!platform::ApplyLineSettings(fd, s)) return errno == ENOTTY ? kNotSupported : kInvalidParameter;
    // Pseudo-terminals and some adapters have no modem-control lines: not an error.
    if (d.fDtrControl != DTR_CONTROL_HANDSHAKE) platform::SetDtr(fd, d.fDtrControl == DTR_CONTROL_ENABLE);
    // Under handshake the driver moves RTS itself, so it is set by hand only for the two fixed
    // states.
    if (d.fRtsControl == RTS_CONTROL_ENABLE || d.fRtsControl == RTS_CONTROL_DISABLE)
        platform::SetRts(fd, d.fRtsControl == RTS_CONTROL_ENABLE);
    return 0;
}

void CloseHandle(int fd) { platform::CloseSerialDevice(fd); }

}  // namespace

// The record is reset without closing anything, so a port that is already open must be closed
// first or its descriptor is lost. Every failure after the device is opened closes it again and
// leaves isOpen at 0.
int SERCOM_OpenPort(const char* specification, sSerPort* port) {
    if (!specification || !port) return 0;
    std::string spec = specification;
    bool leave = false, rts = false;
    // The cut drops all that follows "/leave", a later "/rts" included. That changes nothing, as
    // "/leave" takes the RTS setting from the previous state anyway.
    if (const size_t at = spec.find("/leave"); at != std::string::npos) {
        spec.resize(at);
        leave = true;
    }
    if (const size_t at = spec.find("/rts"); at != std::string::npos) {
        spec.resize(at);
        rts = true;
    }
    *port = sSerPort{};

    std::string name;
    // "COM3:9600,n,8,1" gives the name "COM3" and the mode "9600,n,8,1". Without a colon after the
    // name the whole text is the mode. The limit of 79 fits deviceName exactly: 4 characters of
    // prefix, 79 of name and the final zero make 84.
    size_t i = 0;
    while (i < spec.size() && spec[i] != ':' && spec[i] != '=' && name.size() < 79) name.push_back(spec[i++]);
    std::snprintf(port->deviceName, sizeof port->deviceName, "\\\\.\\%s", name.c_str());
    std::string mode;
    if (i < spec.size() && spec[i] == ':') {
        ++i;
        while (i < spec.size() && (spec[i] == ' ' || spec[i] == ':' || spec[i] == '=')) ++i;
        mode = spec.substr(i);
    } else {
        mode = spec;
    }

    // Opened for this port alone: a second opener fails here.
    const int fd = platform::OpenSerialDevice(platform::ComNameToDevicePath(port->deviceName));
    if (fd < 0) return 0;
    port->commDCB = ReadPresent(fd);
    // Kept before the mode text changes the block, because "/leave" needs the old handshake
    // fields.
    const CommDcb previous = port->commDCB;

    if (!BuildCommDcb(mode, port->commDCB)) {
        Box("SERCOM_OpenPort-32: BuildCommDCB FAILED:",
            Format("E SERCOM_OpenPort-32 '%s' BuildCommDCB '%s'", port->deviceName, mode.c_str()));
        const CommDcb& d = port->commDCB;
        Box("The DCB Main variables are:",
            Format("p_serport->commDCB.BaudRate=%lu\np_serport->commDCB.ByteSize=%u\n"
                   "p_serport->commDCB.Parity=%u\np_serport->commDCB.StopBits=%u\n"
                   "p_serport->commDCB.fBinary=%u\n",
                   d.BaudRate, d.ByteSize, d.Parity, d.StopBits, d.fBinary));
        CloseHandle(fd);
        return 0;
    }

    // Set after BuildCommDcb so that these values win over whatever the mode text asked for.
    CommDcb& d = port->commDCB;
    d.fBinary = 1;
    d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fOutxCtsFlow = 0;
    d.fOutxDsrFlow = 0;
    d.fOutX = 0;
    d.fInX = 0;
    d.fNull = 0;
    d.fAbortOnError = 0;
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
    d.fRtsControl = rts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
    if (leave) {
        d.fOutxCtsFlow = previous.fOutxCtsFlow;
        d.fOutxDsrFlow = previous.fOutxDsrFlow;
        d.fDtrControl = previous.fDtrControl;
        d.fRtsControl = previous.fRtsControl;
    }

    if (const int code = ApplyDcb(fd, d); code != 0) {
        std::string text;
        if (code == kInvalidParameter)
            text = Format("E SERCOM_OpenPort: SetCommState-32: INVALID PARAM 0x%lx (%lu)", (unsigned long)code,
                          (unsigned long)code);
        else if (code == kNotSupported)
            text = "E SERCOM_OpenPort: SetCommState-32: NOT SUp_serportED BY WIN32s";
        else
            text = Format("E SERCOM_OpenPort: SetCommState-32 ERROR: 0x%lx (%lu)", (unsigned long)code,
                          (unsigned long)code);
        Box("SetCommState Error:", text);
        CloseHandle(fd);
        return 0;
    }
    // Reads return at once with what has arrived: the descriptor is non-blocking.
    port->handle = fd;
    port->isOpen = 1;
    return 1;
}

void SERCOM_Write(sSerPort* port, size_t length, const void* bytes) {
    if (!port || !port->isOpen || port->lost || length == 0) return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    // One write as far as the driver takes it; a full buffer is waited out.
    while (done < length) {
        // The driver may take fewer bytes than offered; the next round goes on from `done`.
        const ssize_t n = ::write(port->handle, p + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pfd{port->handle, POLLOUT, 0};
            // After a second without room the rest stays unsent. The port is not marked lost, and
            // the caller is not told.
            if (::poll(&pfd, 1, 1000) <= 0) break;
        } else {
            port->lost = 1;
            return;
        }
    }
    platform::DrainOutput(port->handle);
}

int SERCOM_ClosePort(sSerPort* port) {
    // A lost port still counts as open, so it can be closed here. A second close returns 0 and
    // leaves the descriptor number alone, which may belong to another file by then.
    if (!port || !port->isOpen) return 0;
    platform::DrainOutput(port->handle);
    CloseHandle(port->handle);
    port->handle = -1;
    port->isOpen = 0;
    port->lost = 0;
    return 1;
}

bool SERCOM_ReadByte(sSerPort* port, uint8_t& byte) {
    if (!port || !port->isOpen || port->lost) return false;
    const ssize_t n = ::read(port->handle, &byte, 1);
    if (n == 1) return true;
    // EAGAIN means that nothing has arrived and EINTR that a signal came in between; other errors
    // mark the port lost.
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
        port->lost = 1;
    } else if (n == 0) {
        // No byte, or a line that has hung up (a hung-up device reads as empty).
        pollfd pfd{port->handle, 0, 0};
        // No events are requested, yet poll still reports hang-up and error conditions. The zero
        // timeout keeps the read from waiting.
        if (::poll(&pfd, 1, 0) == 1 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) port->lost = 1;
    }
    return false;
}

// The break lasts until a call with false, so the caller must time it and end it.
void SERCOM_SetBreak(sSerPort* port, bool on) {
    if (!port || !port->isOpen) return;
    ::ioctl(port->handle, on ? TIOCSBRK : TIOCCBRK);   // pseudo-terminals ignore it
}

}  // namespace cellgate
