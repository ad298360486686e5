/*
 * Gives tests the far end of an emulator's terminal line, using a non-blocking descriptor whose
 * waits are bounded by poll. ReadFrame and ReadUntil are built on Read and pass it the time still
 * left, so one deadline covers the whole call. The free functions never touch the descriptor: they
 * build, check and take apart frames of STX, command, length, device, variable, data and sum, and
 * convert text-message records. A failed open shows only through IsOpen, so test that before the
 * first transfer.
 */
#include "LinePeer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

namespace emutest {

using Clock = std::chrono::steady_clock;

LinePeer::LinePeer(const std::string& path) {
    // O_NONBLOCK leaves the waiting to poll, which is what makes the timeouts hold; O_NOCTTY stops
    // the line from becoming the test process's controlling terminal.
    m_Fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_Fd < 0) return;
    termios t{};
    tcgetattr(m_Fd, &t);
    cfmakeraw(&t);
    tcsetattr(m_Fd, TCSANOW, &t);
}

LinePeer::~LinePeer() {
    if (m_Fd >= 0) ::close(m_Fd);
}

void LinePeer::Write(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(m_Fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else {
            // A full output buffer ends up here. Each stall may last a second; after that the
            // remaining bytes are dropped without telling the caller.
            pollfd p{m_Fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) return;
        }
    }
}

void LinePeer::Write(const std::string& text) { Write(Bytes(text.begin(), text.end())); }

Bytes LinePeer::Read(size_t count, std::chrono::milliseconds timeout) {
    Bytes out;
    auto deadline = Clock::now() + timeout;
    while (out.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{m_Fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the loop head, where the deadline decides
        // whether to stop.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        uint8_t b[512];
        // Asks for no more than is still missing, so bytes of a following frame stay queued for
        // the next call.
        ssize_t n = ::read(m_Fd, b, std::min(sizeof b, count - out.size()));
        if (n > 0) out.insert(out.end(), b, b + n);
    }
    return out;
}

Bytes LinePeer::ReadFrame(Bytes* noise, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };
    Bytes frame;
    while (true) {
        Bytes b = Read(1, left());
        if (b.empty()) return frame;
        if (b[0] == 0x02) break;
        if (noise) noise->push_back(b[0]);
    }
    frame.push_back(0x02);
    Bytes head = Read(2, left());
    frame.insert(frame.end(), head.begin(), head.end());
    if (head.size() < 2) return frame;
    // The length byte counts device, variable and data but not the sum, hence the extra one:
    // length 4 means 5 more bytes and a frame of 8.
    Bytes rest = Read(static_cast<size_t>(head[1]) + 1, left());
    frame.insert(frame.end(), rest.begin(), rest.end());
    return frame;
}

// Reads byte by byte so that nothing after the wanted text is consumed.
std::string LinePeer::ReadUntil(const std::string& what, std::chrono::milliseconds timeout) {
    std::string text;
    auto deadline = Clock::now() + timeout;
    while (text.find(what) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        Bytes b = Read(1, left);
        if (!b.empty()) text += static_cast<char>(b[0]);
    }
    return text;
}

Bytes Frame(uint8_t command, uint8_t device, uint8_t variable, const Bytes& data) {
    Bytes f;
    f.reserve(data.size() + 6);
    for (uint8_t b : {uint8_t{0x02}, command, static_cast<uint8_t>(data.size() + 2), device, variable})
        f.push_back(b);
    for (uint8_t b : data) f.push_back(b);
    // The sum leaves out STX and keeps the low eight bits: command 0x10, device 1, variable 2 and
    // data 0x05 give 0x10+3+1+2+5 = 0x1B.
    unsigned sum = 0;
    for (size_t i = 1; i < f.size(); ++i) sum += f[i];
    f.push_back(static_cast<uint8_t>(sum & 0xFF));
    return f;
}

Bytes Data(const Bytes& frame) {
    if (frame.size() < 6) return {};
    return Bytes(frame.begin() + 5, frame.end() - 1);
}

bool SumOk(const Bytes& frame) {
    if (frame.size() < 6) return false;
    unsigned sum = 0;
    for (size_t i = 1; i + 1 < frame.size(); ++i) sum += frame[i];
    // The size must also agree: STX, command, the length byte and the sum add four to the length.
    return static_cast<uint8_t>(sum & 0xFF) == frame.back() && frame.size() == static_cast<size_t>(frame[2]) + 4;
}

double DecodePoint(const Bytes& data, int start, int end, int mask, double divisor) {
    if (start > end) end = start;
    // At most the last four bytes are used, as many as an int32_t holds: 0..5 becomes 2..5.
    if (end - start >= 4) start = end - 3;
    // The sign comes from the first byte used: FF 38 gives -1, then -200, and with divisor 10 the
    // result is -20.
    int32_t n = static_cast<int8_t>(data.at(static_cast<size_t>(start)));
    for (int i = start + 1; i <= end; ++i) n = static_cast<int32_t>((static_cast<uint32_t>(n) << 8) | data.at(static_cast<size_t>(i)));
    double v = n;
    if (mask != 0) v = (mask & n) ? 10 : 0;
    return v / divisor;
}

namespace {

// Looked up by key when writing and by value when reading, so the values must stay distinct.
const std::map<uint8_t, uint8_t>& ToController() {
    static const std::map<uint8_t, uint8_t> m = {{0xC4, 0x5B}, {0xC5, 0x0E}, {0xD6, 0x5C}, {0xE4, 0x7B},
                                                 {0xE5, 0x0F}, {0xF6, 0x7C}, {0xFC, 0x7E}, {0x5F, 0x11}};
    return m;
}

}  // namespace

Bytes SmsRecord(const std::string& number, const std::string& latin1Text) {
    // The number takes bytes 0 to 19 and the text 21 to 180; bytes 20 and 181 stay zero, so even
    // full fields are terminated.
    Bytes r(182, 0);
    for (size_t i = 0; i < number.size() && i < 20; ++i) r[i] = static_cast<uint8_t>(number[i]);
    for (size_t i = 0; i < latin1Text.size() && i < 160; ++i) {
        uint8_t c = static_cast<uint8_t>(latin1Text[i]);
        auto t = ToController().find(c);
        r[21 + i] = t != ToController().end() ? t->second : c;
    }
    return r;
}

std::pair<std::string, std::string> ReadSmsRecord(const Bytes& record) {
    std::string number, text;
    for (size_t i = 0; i < 21 && i < record.size() && record[i]; ++i) number += static_cast<char>(record[i]);
    for (size_t i = 21; i < 182 && i < record.size() && record[i]; ++i) {
        uint8_t c = record[i];
        for (auto [from, to] : ToController())
            if (c == to) {
                c = from;
                break;
            }
        text += static_cast<char>(c);
    }
    return {number, text};
}

}  // namespace emutest
