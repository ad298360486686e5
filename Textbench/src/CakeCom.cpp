/*
 * Drives a serial port: a receive thread moves bytes from the device into a ring buffer, and the
 * owner takes them out with Read. Open starts the thread, Close joins it before the descriptor
 * goes, and a changed line setting closes and reopens an open port. OnReceiveChar, OnRing and the
 * carrier signals are emitted on the receive thread, while OnReceiveBlock comes from a timer on
 * the owner's thread, started by a posted event. The ring has no lock: the receive thread moves
 * m_RxWrite, while Read and ClearRxBuffer move m_RxRead.
 */
#include "CakeCom.h"

#include <QCoreApplication>
#include <QEvent>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

#include "ComponentRegistry.h"
#include "platform/ComPorts.h"

namespace {

const QEvent::Type kStartBlockTimer = static_cast<QEvent::Type>(QEvent::registerEventType());
constexpr auto kPass = std::chrono::milliseconds(10);   // the receive thread's idle poll
// Write's time limit: 160 bytes get 160 * 10 + 1000 = 2600 ms before it gives up with ETIMEDOUT.
constexpr int kWriteMsPerByte = 10;
constexpr int kWriteMsBase = 1000;

// The modem lines through the platform. A device without modem lines (a
// pseudo-terminal) reads as all lines off.
bool PlatformModemStatus(int fd, uint32_t& status) {
    int lines = 0;
    if (!platform::ReadModemLines(fd, lines)) {
        if (errno != ENOTTY) return false;
        lines = 0;
    }
    status = ((lines & TIOCM_RNG) ? TCakeCom::kRingOn : 0) | ((lines & TIOCM_CAR) ? TCakeCom::kCarrierOn : 0);
    return true;
}

}  // namespace

TCakeCom::TCakeCom(QObject* owner)
    : QObject(owner), m_BlockTimer(this), m_ModemStatusSource(PlatformModemStatus) {
    ReplaceRing(m_RxBufferSize);
    connect(&m_BlockTimer, &QTimer::timeout, this, &TCakeCom::OnBlockTimer);
}

TCakeCom::~TCakeCom() {
    // No event during destruction: the receive thread ends first, then the
    // handlers go, then the port closes.
    m_Running = false;
    if (m_Thread.joinable()) m_Thread.join();
    disconnect(this, &TCakeCom::OnReceiveChar, nullptr, nullptr);
    disconnect(this, &TCakeCom::OnReceiveBlock, nullptr, nullptr);
    disconnect(this, &TCakeCom::OnReceiveBufferFull, nullptr, nullptr);
    disconnect(this, &TCakeCom::OnError, nullptr, nullptr);
    disconnect(this, &TCakeCom::OnRing, nullptr, nullptr);
    disconnect(this, &TCakeCom::OnCarrierDetect, nullptr, nullptr);
    disconnect(this, &TCakeCom::OnCarrierLost, nullptr, nullptr);
    // Close refuses to work while m_Loading is set and would leave the descriptor open.
    m_Loading = false;
    Close();
}

platform::LineSettings TCakeCom::LineSettingsOf(TBaudRate baud, TParity parity, TDataBits dataBits,
                                                TStopBits stopBits) {
    // Both tables are indexed by the enum's value, so their order must follow the enums: baud
    // value 5 gives 4800.
    static const int speeds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 128000, 256000};
    static const platform::Parity parities[] = {platform::Parity::None, platform::Parity::Odd, platform::Parity::Even,
                                                platform::Parity::Mark, platform::Parity::Space};
    platform::LineSettings s;
    s.baud = speeds[baud];
    s.parity = parities[parity];
    s.dataBits = 4 + static_cast<int>(dataBits);   // 4 bits: termios has no such size, the settings fail
    s.stopBits = stopBits == tsb1 ? 1 : 2;         // termios has no 1.5 stop bits: two
    s.rtsCts = false;
    return s;
}

// An empty source brings back the platform's. Set it while the port is closed, as the receive
// thread calls it without a lock.
void TCakeCom::SetModemStatusSource(ModemStatusSource source) {
    m_ModemStatusSource = source ? std::move(source) : ModemStatusSource(PlatformModemStatus);
}

// errno is taken first, since later calls may change it; so call this straight after the failing
// call. The flags add up: OnError gets the collected set, not just the new flag, on the thread
// that failed.
void TCakeCom::Fail(uint32_t flag) {
    const int error = errno;
    m_ErrorFlags |= flag;
    m_LastError = static_cast<uint32_t>(error);
    if (Connected(&TCakeCom::OnError)) emit OnError(this, m_ErrorFlags.load());
}

// ENOTTY means a device without modem lines, such as a pseudo-terminal, and passes. This reads
// errno, so nothing may run between the line call and this check.
bool TCakeCom::LineCallFailed(bool ok) { return !ok && errno != ENOTTY; }

bool TCakeCom::Open() {
    if (m_Loading) return false;
    if (m_ComPort == tptNone) return true;
    if (IsOpen()) Close();
    const int fd = platform::OpenSerialDevice(platform::ComDevicePath(static_cast<int>(m_ComPort)));
    if (fd < 0) {
        m_ComPort = tptNone;
        Fail(kErrorOpen);
        return false;
    }
    m_Handle = fd;
    termios present{};
    if (::tcgetattr(fd, &present) != 0) Fail(kErrorOther);
    // Raw bytes, no flow control, reads that return at once with what has
    // arrived (the descriptor is non-blocking); writes are bounded in Write.
    if (!platform::ApplyLineSettings(fd, LineSettingsOf(m_BaudRate, m_Parity, m_DataBits, m_StopBits))) {
        Fail(kErrorSetup);
        return false;
    }
    if (LineCallFailed(platform::SetDtr(fd, true)) || LineCallFailed(platform::SetRts(fd, true)) ||
        !platform::PurgeBuffers(fd)) {
        Fail(kErrorOther);
        return false;
    }
    // Starting from all off makes a carrier that is already up at opening count as detected on the
    // first pass.
    m_ModemStatus = 0;
    // Set before the thread starts, or its loop could end at once.
    m_Running = true;
    try {
        m_Thread = std::thread(&TCakeCom::ReceiveThread, this);
    } catch (const std::system_error&) {
        m_Running = false;
        errno = EAGAIN;
        Fail(kErrorSetup);
        return false;
    }
    return true;
}

// Must not be called on the receive thread, which it joins. An already closed port counts as
// success, unless m_Loading is set.
bool TCakeCom::Close() {
    if (m_Loading) return false;
    if (!IsOpen()) return true;
    m_BlockTimer.stop();
    const int fd = m_Handle;
    if (LineCallFailed(platform::SetDtr(fd, false))) Fail(kErrorOther);
    if (LineCallFailed(platform::SetRts(fd, false))) Fail(kErrorOther);
    // The thread ends before the descriptor closes: a closed number may be
    // reused at once by another open.
    m_Running = false;
    if (m_Thread.joinable()) m_Thread.join();
    platform::CloseSerialDevice(fd);
    m_Handle = -1;
    return true;
}

bool TCakeCom::Write(const void* buffer, uint32_t count) {
    if (!IsOpen()) return false;
    const int fd = m_Handle;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(kWriteMsPerByte * static_cast<int64_t>(count) + kWriteMsBase);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        // The descriptor is non-blocking and may take only part of the data: done moves on by what
        // went out, and the rest waits in poll for room.
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            errno = ETIMEDOUT;
            break;
        }
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    if (done == count) return true;
    Fail(kErrorWrite);
    return false;
}

uint32_t TCakeCom::Waiting() const {
    const uint32_t size = static_cast<uint32_t>(m_RxBuffer.size());
    // Adding size first keeps the unsigned difference from going below zero: size 8, write 2, read
    // 6 gives (2 + 8 - 6) % 8 = 4 bytes.
    return (m_RxWrite.load() + size - m_RxRead.load()) % size;
}

// Takes what is there without waiting. With fewer than count bytes in the ring it returns false,
// yet those it copied are gone from the ring.
bool TCakeCom::Read(void* buffer, uint32_t count) {
    if (!IsOpen()) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t size = static_cast<uint32_t>(m_RxBuffer.size());
    uint32_t read = m_RxRead.load();
    uint32_t copied = 0;
    while (copied < count && read != m_RxWrite.load()) {
        out[copied++] = m_RxBuffer[read];
        read = (read + 1) % size;
        // Moved only after the copy: from here on the receive thread may overwrite the slot.
        m_RxRead = read;
    }
    return copied == count;
}

uint32_t TCakeCom::BytesInRxBuffer() const { return IsOpen() ? Waiting() : 0; }

bool TCakeCom::ClearRxBuffer() {
    if (!IsOpen()) return false;
    m_RxRead = m_RxWrite.load();
    if (!platform::PurgeInput(m_Handle)) {
        m_LastError = static_cast<uint32_t>(errno);
        return false;
    }
    return true;
}

// Call it only while no receive thread runs, as it reallocates the ring and resets both indexes.
// The minimum of one byte keeps the modulo by size valid.
void TCakeCom::ReplaceRing(quint16 size) {
    m_RxBufferSize = size;
    // A ring of one byte holds nothing; of none, nothing either.
    m_RxBuffer.assign(size > 0 ? size : 1, 0);
    m_RxRead = 0;
    m_RxWrite = 0;
}

void TCakeCom::Reopen() {
    if (IsOpen()) Open();   // Open closes first
}

// No check for an equal value, unlike the other setters: setting the same port again opens it
// anew. A failed opening shows through OnError.
void TCakeCom::SetComPort(TComPort value) {
    if (IsOpen()) Close();
    m_ComPort = value;
    Open();
}

void TCakeCom::SetBaudRate(TBaudRate value) {
    if (value == m_BaudRate) return;
    m_BaudRate = value;
    Reopen();
}

void TCakeCom::SetParity(TParity value) {
    if (value == m_Parity) return;
    m_Parity = value;
    Reopen();
}

void TCakeCom::SetDataBits(TDataBits value) {
    if (value == m_DataBits) return;
    m_DataBits = value;
    Reopen();
}

void TCakeCom::SetStopBits(TStopBits value) {
    if (value == m_StopBits) return;
    m_StopBits = value;
    Reopen();
}

void TCakeCom::SetRxBufferSize(quint16 value) {
    if (value == m_RxBufferSize) return;
    // Asked before Close resets the handle. Unread bytes are lost with the old ring.
    const bool wasOpen = IsOpen();
    Close();
    ReplaceRing(value);
    if (wasOpen) Open();
}

void TCakeCom::ReceiveThread() {
    while (m_Running.load()) {
        const int waiting = platform::InputCount(m_Handle);
        if (waiting < 0) {
            Fail(kErrorOther);
            std::this_thread::sleep_for(kPass);
            continue;
        }
        if (waiting == 0) std::this_thread::sleep_for(kPass);
        else ReceiveBytes();
        PollModemStatus();
    }
}

void TCakeCom::ReceiveBytes() {
    const uint32_t size = static_cast<uint32_t>(m_RxBuffer.size());
    for (;;) {
        uint8_t byte = 0;
        const ssize_t n = ::read(m_Handle, &byte, 1);
        if (n != 1) {
            if (n < 0 && errno != EAGAIN && errno != EINTR) Fail(kErrorRead);
            return;
        }
        const uint32_t write = m_RxWrite.load();
        // One slot stays empty to tell full from empty. With size 8 and read 0, write 7 gives next
        // 0: full with 7 bytes.
        const uint32_t next = (write + 1) % size;
        if (next == m_RxRead.load()) {   // full: the byte is lost
            emit OnReceiveChar(this, static_cast<char>(byte), m_RxBufferSize);
            if (Connected(&TCakeCom::OnReceiveBufferFull)) {
                emit OnReceiveBufferFull(this);
                std::this_thread::sleep_for(kPass);
            }
            continue;
        }
        // The byte goes in before the index moves, or Read could take a slot that is not yet
        // filled.
        m_RxBuffer[write] = byte;
        m_RxWrite = next;
        emit OnReceiveChar(this, static_cast<char>(byte), Waiting());
        // The timer belongs to the owner's thread: started there, once for
        // the bytes that came while the start was on its way.
        if (!m_TimerStartPosted.exchange(true)) {
            QEvent* start = new QEvent(kStartBlockTimer);
            { std::lock_guard<std::mutex> posted(m_PostMutex); }   // the owner's thread takes it after this
            QCoreApplication::postEvent(this, start);
        }
    }
}

void TCakeCom::PollModemStatus() {
    uint32_t status = 0;
    if (!m_ModemStatusSource(m_Handle, status)) {
        Fail(kErrorOther);
        return;
    }
    // Ring is raised on every pass while the line is on, the carrier only when it differs from the
    // last stored status.
    if (status & kRingOn) emit OnRing(this);
    if ((status ^ m_ModemStatus) & kCarrierOn) {
        if (status & kCarrierOn) emit OnCarrierDetect(this);
        else emit OnCarrierLost(this);
        m_ModemStatus = status;
    }
}

void TCakeCom::customEvent(QEvent* event) {
    // Orders this thread after the receive thread made the event (Qt's own
    // queue does too, but unseen by the thread checker).
    { std::lock_guard<std::mutex> posted(m_PostMutex); }
    if (event->type() != kStartBlockTimer) return;
    // Cleared before the timer starts, so a byte that arrives from now on can post the next start.
    m_TimerStartPosted = false;
    StartBlockTimer();
}

void TCakeCom::StartBlockTimer() {
    if (!IsOpen()) return;
    // A timer that runs with this interval goes on running.
    const int interval = m_BlockTimeout.load();
    // Restarting it would push the block event back for as long as bytes keep coming.
    if (m_BlockTimer.isActive() && m_BlockTimer.interval() == interval) return;
    m_BlockTimer.setInterval(interval);
    m_BlockTimer.start();
}

void TCakeCom::OnBlockTimer() {
    if (IsOpen() && Waiting() > 0) emit OnReceiveBlock(this, Waiting());
    // Stopped after each shot; the next byte stored in the ring starts it again.
    m_BlockTimer.stop();
}

namespace CakeCom {

void Register() {
    // The empty page is filled in by RegisterComponents, which writes its page argument into each
    // entry.
    textbench::RegisterComponents("Tarvix", {{"", "TCakeCom", [](QObject* owner) { return new TCakeCom(owner); }}});
}

}  // namespace CakeCom
