/*
 * Runs both ends of the driver's serial line inside the test process. A pseudo-terminal stands in
 * for the cable: tests write and read the master while the driver opens the slave by its path. The
 * scripted modem sits on such a pair and answers from its own thread, so its stop flag and its
 * recorded commands are guarded by one mutex. A loader gives each fixture a separate driver
 * library file and binds its exports to function pointers, and small helpers build frames, modem
 * replies and readable text.
 */
#include "TestSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/ComPorts.h"
#include "platform/SerialPort.h"

namespace tlxtest {

PtyPeer::PtyPeer() {
    char name[256];
    if (openpty(&m_Master, &m_Slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_SlavePath = name;
    termios t{};
    tcgetattr(m_Slave, &t);
    // Raw mode stops the terminal layer from echoing or translating bytes, so a carriage return or
    // a binary frame arrives unchanged.
    cfmakeraw(&t);
    tcsetattr(m_Slave, TCSANOW, &t);
    // With a non-blocking master, waiting happens in poll, where it can be bounded, and not in
    // read or write.
    fcntl(m_Master, F_SETFL, fcntl(m_Master, F_GETFL) | O_NONBLOCK);
}

PtyPeer::~PtyPeer() {
    ::close(m_Master);
    ::close(m_Slave);
}

void PtyPeer::Send(const Bytes& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_Master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            throw std::runtime_error("pty write failed");
        } else {
            // The queue is full: wait for room, then retry. There is no overall limit, so Send
            // returns only when every byte has been taken.
            pollfd p{m_Master, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

void PtyPeer::Send(const std::string& text) const { Send(Bytes(text.begin(), text.end())); }

Bytes PtyPeer::Receive(size_t n, std::chrono::milliseconds timeout) const {
    Bytes out;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (out.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{m_Master, POLLIN, 0};
        // A time-out or an interrupted poll goes back to the deadline check, which ends the loop.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        uint8_t buf[512];
        // Bytes beyond n stay queued for the next call: with n = 600 the reads ask for at most
        // 512, then 88 if the first was full.
        const ssize_t got = ::read(m_Master, buf, std::min(sizeof buf, n - out.size()));
        if (got > 0) out.insert(out.end(), buf, buf + got);
    }
    return out;
}

Bytes PtyPeer::Drain(std::chrono::milliseconds quiet) const {
    Bytes out;
    for (;;) {
        pollfd p{m_Master, POLLIN, 0};
        // The quiet period starts again after each chunk, so a steady sender can hold this call
        // far longer than one period.
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) return out;
        uint8_t buf[512];
        const ssize_t got = ::read(m_Master, buf, sizeof buf);
        if (got <= 0) return out;
        out.insert(out.end(), buf, buf + got);
    }
}

int PtyPeer::WaitingAtSystem() const {
    int n = 0;
    ioctl(m_Slave, FIONREAD, &n);
    return n;
}

termios PtyPeer::SystemSettings() const {
    termios t{};
    tcgetattr(m_Slave, &t);
    return t;
}

int PtyPeer::SystemSpeed() const { return platform::LineSpeed(m_Slave); }

PortFolder::PortFolder() { setenv(platform::kPortDirEnv, m_Dir.Path().c_str(), 1); }

void PortFolder::Link(int comNumber, const std::string& device) const {
    std::string error;
    if (!platform::PublishComLink(comNumber, device, &error))
        throw std::runtime_error("cannot publish COM link: " + error);
}

DriverLibrary::DriverLibrary(const std::string& iniText, LibraryFile file) : m_File(file) {
    // For Copy both paths are the same file; for Link they lie in different folders. The INI file
    // goes beside the loaded path in either case.
    const std::string loaded = m_Dir.Path() + "/libtlxdrv.so";
    const std::string copy = RealFolder() + "/libtlxdrv.so";
    std::filesystem::copy_file(std::string(TARVIX_BIN_DIR) + "/libtlxdrv.so", copy);
    if (file == LibraryFile::Link) std::filesystem::create_symlink(copy, loaded);
    if (!iniText.empty()) m_Dir.WriteFile("TLXDRV.INI", iniText);
    m_Handle = dlopen(loaded.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_Handle) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    auto get = [this](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(m_Handle, name));
        if (!fn) throw std::runtime_error(std::string("missing export ") + name);
    };
    get(module_open, "TLX_module_open");
    get(open, "TLX_Open");
    get(write, "TLX_Write");
    get(read, "TLX_Read");
    get(close, "TLX_Close");
    get(module_close, "TLX_module_close");
}

DriverLibrary::~DriverLibrary() {
    // Must run before dlclose, which can unmap the code this pointer leads to.
    if (module_close) module_close();
    if (m_Handle) dlclose(m_Handle);
}

ScriptedModem::ScriptedModem(Script script) : m_Script(std::move(script)) {
    m_Thread = std::thread([this] { Run(); });
}

ScriptedModem::~ScriptedModem() { Stop(); }

void ScriptedModem::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    // Joined with the mutex released, because Run needs it to see the flag. The joinable test lets
    // the destructor call Stop again.
    if (m_Thread.joinable()) m_Thread.join();
}

void ScriptedModem::Run() {
    std::string line;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Stop) return;
        }
        pollfd p{m_Pty.Master(), POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        char c;
        // Single-byte reads leave everything after the current command on the line, where Unread
        // can find it after Stop.
        if (::read(m_Pty.Master(), &c, 1) != 1) continue;
        line.push_back(c);
        // Matches only when the three characters start a line; "AT+++" still waits for its
        // carriage return.
        const bool escape = line == "+++";
        if (c != '\r' && !escape) continue;
        if (!escape) line.pop_back();
        {
            // Both lists grow under one lock, so equal indexes belong together. Recording precedes
            // the reply, so WaitForCommands may return before the answer is sent.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Commands.push_back(line);
            m_Times.push_back(std::chrono::steady_clock::now());
        }
        const std::string reply = m_Script(line);
        if (!reply.empty()) m_Pty.Send(reply);
        line.clear();
    }
}

std::vector<std::string> ScriptedModem::Commands() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Commands;
}

std::vector<std::chrono::steady_clock::time_point> ScriptedModem::Times() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Times;
}

bool ScriptedModem::WaitForCommands(size_t count, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (Commands().size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Commands().size() >= count;
}

ScriptedModem::Script ModemAnswers(std::map<std::string, std::string> replies) {
    return [replies = std::move(replies)](const std::string& command) -> std::string {
        // The map iterates in sorted order, so a shorter prefix wins: with "AT" and "ATD" present,
        // "ATDT5" gets the reply for "AT".
        for (const auto& [prefix, reply] : replies)
            if (command.rfind(prefix, 0) == 0) return reply;
        return "\r\nOK\r\n";
    };
}

std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out;
}

// Data may hold at most 253 bytes, or the length byte wraps. Frame(0x81, 0x0102, {0x05}) gives 02
// 81 03 01 02 05 8C.
Bytes Frame(uint8_t command, uint16_t address, const Bytes& data) {
    Bytes f(data.size() + 6);
    f[0] = 0x02;
    f[1] = command;
    f[2] = static_cast<uint8_t>(data.size() + 2);
    f[3] = static_cast<uint8_t>(address >> 8);
    f[4] = static_cast<uint8_t>(address & 0xFF);
    std::copy(data.begin(), data.end(), f.begin() + 5);
    unsigned sum = 0;
    // Skips the STX and the still empty checksum slot; the cast below keeps the low eight bits.
    for (size_t i = 1; i + 1 < f.size(); ++i) sum += f[i];
    f.back() = static_cast<uint8_t>(sum);
    return f;
}

}  // namespace tlxtest
