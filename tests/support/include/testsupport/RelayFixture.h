#pragma once
// The real connection server as a child process, a controller emulator on a
// pseudo-terminal published as a COM port in a private port folder, and raw
// TCP helpers for clients that break the protocol.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/Ports.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wire.h"
#include "emulators/ControllerEmulator.h"

extern char** environ;

namespace relaytest {

using namespace std::chrono_literals;

using testsupport::Bytes;
using testsupport::ConnectLoopback;
using testsupport::Framed;
using testsupport::FreeTcpPort;
using testsupport::TempDir;

inline int Connect(int port) { return ConnectLoopback(port); }

inline bool SendRaw(int s, const std::string& bytes) {
    return ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Reads exactly n bytes within the time limit.
inline bool RecvExactly(int s, std::string& out, std::size_t n, std::chrono::milliseconds limit) {
    out.assign(n, '\0');
    std::size_t got = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (got < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{s, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        const ssize_t r = ::recv(s, out.data() + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// One framed reply payload; "" (and false) when none came in time or the
// connection closed.
inline bool RecvMessage(int s, std::string& payload, std::chrono::milliseconds limit = 5s) {
    std::string header;
    if (!RecvExactly(s, header, 4, limit)) return false;
    const uint32_t n = (uint8_t(header[0]) << 24) | (uint8_t(header[1]) << 16) | (uint8_t(header[2]) << 8) |
                       uint8_t(header[3]);
    return RecvExactly(s, payload, n, limit);
}

// True when the peer closed the connection within the limit (no data first).
inline bool ClosedByPeer(int s, std::chrono::milliseconds limit) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    char c;
    return ::recv(s, &c, 1, 0) <= 0;
}

// How many of the sockets the peer closed, waiting (bounded) until at least
// expected have been closed.
inline int CountClosed(const std::vector<int>& sockets, int expected, std::chrono::milliseconds limit) {
    std::vector<bool> closed(sockets.size(), false);
    int count = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        std::vector<pollfd> fds;
        for (int s : sockets) fds.push_back({s, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 20);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (closed[i] || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char c;
            if (::recv(sockets[i], &c, 1, MSG_DONTWAIT) <= 0) {
                closed[i] = true;
                ++count;
            }
        }
    } while (count < expected && std::chrono::steady_clock::now() < end);
    return count;
}

// A device description with one analogue point on variable 10.
inline void WriteModelFile(const std::string& xmlDir, const std::string& model) {
    std::filesystem::create_directories(xmlDir);
    std::ofstream(xmlDir + "/" + model + ".xml")
        << "<?xml version=\"1.0\"?>\n<Device>\n <Group id=\"1\" name=\"Lämmitys\">\n"
           "  <Point id=\"1\" name=\"Meno\" unit=\"C\" nvIndex=\"10\" dataStartIndex=\"0\" "
           "dataEndIndex=\"1\" mask=\"0\" divisor=\"10\"/>\n </Group>\n</Device>\n";
}

class Portrelay {
public:
    // Starts the server on a free port with the given port folder; its
    // console goes to a file in folder.
    Portrelay(const std::string& folder, const std::string& portDir, std::vector<std::string> args = {"PORT"})
        : m_ConsolePath(folder + "/console.txt") {
        m_Port = FreeTcpPort();
        for (auto& a : args)
            if (a == "PORT") a = std::to_string(m_Port);
        Spawn(portDir, args);
    }
    ~Portrelay() {
        if (m_Pid > 0 && !m_Exited) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }

    int Port() const { return m_Port; }
    int Pid() const { return m_Pid; }

    // Waits (bounded) until the server accepts a connection.
    bool WaitListening(std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const int s = Connect(m_Port);
            if (s != -1) {
                ::close(s);
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Waits (bounded) for the process to end; its exit code, or -1 when it
    // is still running, -2 when it died by a signal.
    int WaitExit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(m_Pid, &status, WNOHANG);
            if (r == m_Pid) {
                m_Exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            if (std::chrono::steady_clock::now() >= end) return -1;
            std::this_thread::sleep_for(20ms);
        }
    }

    bool Running() {
        if (m_Exited) return false;
        int status = 0;
        if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) m_Exited = true;
        return !m_Exited;
    }

    std::string Console() const {
        std::ifstream in(m_ConsolePath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Waits (bounded) until the console holds text.
    bool WaitConsole(const std::string& text, std::chrono::milliseconds limit = 5s) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Console().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    std::string ErrorOutput() const {
        std::ifstream in(m_ConsolePath + ".err");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    void Spawn(const std::string& portDir, const std::vector<std::string>& args) {
        const std::string program = std::string(TARVIX_BIN_DIR) + "/Portrelay";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("TARVIX_PORT_DIR=", 0) != 0) env.push_back(*e);
        env.push_back("TARVIX_PORT_DIR=" + portDir);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_ConsolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string errPath = m_ConsolePath + ".err";
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    std::string m_ConsolePath;
    int m_Port = 0;
    pid_t m_Pid = -1;
    bool m_Exited = false;
};

// An emulator line published as COMn in the folder's port folder, with
// controllers of the test model at the given addresses.
inline bool StartEmulator(emulators::ControllerEmulator& emulator, const std::string& folder, int comNumber,
                          std::vector<int> addresses = {0}) {
    emulators::ControllerEmulatorOptions options;
    options.comNumber = comNumber;
    options.portFolder = folder + "/ports";
    options.xmlDir = folder + "/xml";
    WriteModelFile(options.xmlDir, "QM-410");
    std::string error;
    if (!emulator.Start(options, &error)) return false;
    for (int address : addresses) {
        emulators::ControllerSpec spec;
        spec.address = address;
        if (!emulator.AddController(spec, &error)) return false;
    }
    return true;
}

}  // namespace relaytest
