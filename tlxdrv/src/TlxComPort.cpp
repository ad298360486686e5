#include "TlxComPort.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "GetField.h"
#include "TlxTimeOut.h"
#include "platform/ComPorts.h"

namespace {

// One modem dialogue at a time in the whole process.
std::atomic<bool> g_CommandBusy{false};

// A modem takes "+++" for the escape to command state only with its guard
// time of silence before and after it (S12, 1 s by default). The driver keeps
// half as much again: the modem measures the silence from when the bytes reach
// it, which a busy machine or a USB adapter can delay, and a silence cut short
// by a few milliseconds turns the escape and the hang-up into data.
constexpr const char* kEscape = "+++";
constexpr std::chrono::milliseconds kEscapeGuardTime{1000};
constexpr std::chrono::milliseconds kEscapeSilence = kEscapeGuardTime * 3 / 2;

// A settings field as a number: its leading decimal digits (blanks before
// them skipped); the default when the field is missing.
int NumberField(const char* text, int index, int def) {
    // The default covers only a missing field. A field that is present but has no digits gives 0,
    // so "1,,n" yields baud 0, which Open refuses with 3.
    std::string field;
    if (!GetField(',', index, text, &field)) return def;
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    long long value = 0;
    for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i) {
        value = value * 10 + (field[i] - '0');
        // Clamping after every digit keeps the next multiplication within long long, however many
        // digits follow.
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

// The first character that is not a blank decides, in either case, so "even" and "E" are the same;
// anything unknown means no parity.
platform::Parity ParityField(const char* text) {
    std::string field;
    if (!GetField(',', 2, text, &field)) return platform::Parity::None;
    for (char c : field) {
        if (c == ' ' || c == '\t') continue;
        switch (std::tolower(static_cast<unsigned char>(c))) {
            case 'e': return platform::Parity::Even;
            case 'o': return platform::Parity::Odd;
            case 'm': return platform::Parity::Mark;
            case 's': return platform::Parity::Space;
            default: return platform::Parity::None;
        }
    }
    return platform::Parity::None;
}

struct ResultText {
    const char* text;
    int code;
};
// Compared in this order at every position of the answer.
constexpr ResultText kResultTexts[] = {
    {"OK\r", mrOk},           {"NO CARRIER\r", mrNoCarrier}, {"ERROR\r", mrError},
    {"NO DIAL\r", mrNoDial},  {"BUSY\r", mrBusy},            {"NO ANSWER\r", mrNoAnswer},
    {"RING\r", mrRing},
};

}  // namespace

// Positions form the outer loop, so the earliest text wins whatever its place in the table. The
// carriage return is part of each match: a text still arriving gives 0 and is found on a later
// call.
int FindModemResult(const std::string& answer) {
    for (size_t pos = 0; pos < answer.size(); ++pos) {
        for (const ResultText& r : kResultTexts) {
            if (answer.compare(pos, std::strlen(r.text), r.text) == 0) return r.code;
        }
        // The rest of the line may still be on its way, so "CONNECT 9600" waits for its carriage
        // return.
        if (answer.compare(pos, 7, "CONNECT") == 0 && answer.find('\r', pos + 7) != std::string::npos)
            return mrConnect;
    }
    return 0;
}

TlxComPort::TlxComPort() = default;

TlxComPort::~TlxComPort() = default;

int TlxComPort::Open(const char* settings) {
    m_SettingsText = settings ? settings : "";
    Close();

    const char* s = m_SettingsText.c_str();
    const int port = NumberField(s, 0, 1);
    platform::LineSettings dcb;
    dcb.baud = NumberField(s, 1, 9600);
    dcb.parity = ParityField(s);
    dcb.dataBits = NumberField(s, 3, 8);
    dcb.stopBits = NumberField(s, 4, 1);

    m_Handle = platform::OpenComPort(port);
    if (m_Handle == -1) return 1;
    if (!::isatty(m_Handle)) return 2;
    if (dcb.baud <= 0 || dcb.dataBits < 5 || dcb.dataBits > 8 || dcb.stopBits < 1 || dcb.stopBits > 2)
        return 3;
    if (!platform::ApplyLineSettings(m_Handle, dcb)) return 4;
    // Stored only once the port has accepted them; Write derives its deadline from this baud rate.
    m_Dcb = dcb;
    return 0;
}

int TlxComPort::Close() {
    if (m_Handle != -1) {
        platform::CloseSerialDevice(m_Handle);
        m_Handle = -1;
    }
    return 0;
}

int TlxComPort::Read(void* buffer, int count) {
    if (m_Handle == -1 || count < 0) return 1;
    char* p = static_cast<char*>(buffer);
    ssize_t n;
    do {
        n = ::read(m_Handle, p, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    // A short read counts as failure, yet its bytes have already left the port's queue.
    return n == count ? 0 : 1;
}

int TlxComPort::ReadUpTo(void* buffer, int count) {
    if (m_Handle == -1 || count < 0) return -1;
    ssize_t n;
    do {
        n = ::read(m_Handle, buffer, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    // End of input, which read reports as 0, looks to the caller the same as nothing waiting.
    if (n >= 0) return static_cast<int>(n);
    return errno == EAGAIN ? 0 : -1;
}

int TlxComPort::Write(const void* buffer, int count) {
    if (m_Handle == -1 || count < 0) return 1;
    Purge();
    // The descriptor is non-blocking: finish a write the driver took in part,
    // within the line time of the bytes plus a second.
    const int baud = m_Dcb.baud > 0 ? m_Dcb.baud : 9600;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(1000 + count * 10000LL / baud);
    const char* p = static_cast<const char*>(buffer);
    int left = count;
    while (left > 0) {
        const ssize_t n = ::write(m_Handle, p, static_cast<size_t>(left));
        if (n > 0) {
            p += n;
            left -= static_cast<int>(n);
            m_LastWrite = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return 1;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (wait.count() <= 0) return 1;
        pollfd pfd{m_Handle, POLLOUT, 0};
        ::poll(&pfd, 1, static_cast<int>(wait.count()));
    }
    return 0;
}

int TlxComPort::BytesAvailable() {
    if (m_Handle == -1) return 0;
    const int n = platform::InputCount(m_Handle);
    return n > 0 ? n : 0;
}

void TlxComPort::Purge() {
    if (m_Handle != -1) platform::PurgeBuffers(m_Handle);
}

int TlxComPort::SetDTR(bool on) { return m_Handle != -1 && platform::SetDtr(m_Handle, on) ? 0 : 1; }

int TlxComPort::SetRTS(bool on) { return m_Handle != -1 && platform::SetRts(m_Handle, on) ? 0 : 1; }

bool TlxComPort::WaitInput(int timeoutMs) {
    return m_Handle != -1 && platform::WaitReadable(m_Handle, timeoutMs);
}

int TlxComPort::SendCommand(const char* command, char* answer, int size, int seconds) {
    // Test and set in one step: a second caller gets mrDialogueBusy at once, with its answer
    // buffer untouched.
    if (g_CommandBusy.exchange(true)) return mrDialogueBusy;

    Purge();
    if (command && *command) Write(command, static_cast<int>(std::strlen(command)));
    // One place is kept for the zero byte, so size 128 holds 127 characters. Without an answer
    // buffer the search still works on the newest 127.
    const size_t capacity = answer && size > 0 ? static_cast<size_t>(size - 1) : 127;
    if (answer && size > 0) answer[0] = '\0';

    std::string text;
    int result = mrTimeOut;
    TlxTimeOut timeOut(seconds);
    // A closed port can bring no answer: no point in waiting for one.
    while (IsOpen()) {
        if (BytesAvailable() > 0) {
            char c;
            if (Read(&c, 1) == 0 && capacity > 0) {
                // A full buffer drops its oldest character.
                if (text.size() == capacity) text.erase(0, 1);
                text.push_back(c);
                if (const int found = FindModemResult(text)) {
                    result = found;
                    break;
                }
            }
            // Checked after each byte as well, so a line that keeps sending cannot hold the loop
            // past the time-out.
            if (timeOut.Expired()) break;
            continue;
        }
        if (timeOut.Expired()) break;
        // A hung-up line wakes the wait at once without input: do not spin on it.
        if (WaitInput(timeOut.RemainingMs()) && BytesAvailable() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    if (answer && size > 0) {
        std::memcpy(answer, text.data(), text.size());
        answer[text.size()] = '\0';
    }
    // Every way out of the loop is a break that reaches this line; a return added before it would
    // leave all later dialogues refused as busy.
    g_CommandBusy = false;
    return result;
}

void TlxComPort::WaitCommandDelay() const {
    if (m_CommandDelay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_CommandDelay));
}

void TlxComPort::WaitGuardTime() const {
    std::this_thread::sleep_until(m_LastWrite + kEscapeSilence);
}

int TlxComPort::RunCommandList(const std::string& list, int lastSeconds) {
    int running = mrError;
    size_t begin = 0;
    for (;;) {
        const size_t end = list.find(';', begin);
        const bool more = end != std::string::npos;
        const std::string piece = list.substr(begin, more ? end - begin : std::string::npos);
        Purge();
        if (piece.empty()) {
            WaitCommandDelay();
        } else if (piece.find('\r') != std::string::npos) {
            running = SendCommand(piece.c_str(), nullptr, 0, more ? 10 : lastSeconds);
        } else if (piece == kEscape) {
            // The modem answers the escape, if at all, once the silence
            // after it has lasted the guard time; nothing goes out before.
            WaitGuardTime();
            SendCommand(piece.c_str(), nullptr, 0, 1);
            WaitGuardTime();
            running = mrOk;
        } else {
            // No carriage return: the modem is not expected to answer.
            SendCommand(piece.c_str(), nullptr, 0, 1);
            running = mrOk;
        }
        if (!more) break;
        WaitCommandDelay();
        if (running != mrOk) break;
        begin = end + 1;
    }
    return running;
}

// Dialling requires an init list that ended in mrOk; with a null or empty list this returns 1 and
// sends nothing. An empty dial string returns 0 without marking the port connected.
int TlxComPort::Dial(const char* initCommands, const char* dialString, int seconds) {
    int running = mrError;
    if (initCommands && *initCommands) running = RunCommandList(initCommands, 10);
    if (running != mrOk) return 1;
    if (dialString && *dialString) {
        if (SendCommand(dialString, nullptr, 0, seconds) != mrConnect) return 1;
        m_Connected = true;
    }
    return 0;
}

int TlxComPort::HangUp(const char* hangupCommands, int seconds) {
    Purge();
    if (!hangupCommands || !*hangupCommands) return 1;
    if (RunCommandList(hangupCommands, seconds) != mrOk) return 1;
    // Cleared only after the whole list went well; after a failure the port still counts as
    // connected.
    m_Connected = false;
    return 0;
}
