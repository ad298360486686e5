/*
 * Runs the modem emulator as a child process with its standard input and output on two pipes.
 * Start spawns it and starts a thread that gathers its output into one string, which the waiting
 * and listing calls search under a mutex. Commands go the other way as single lines. Stop must end
 * the child before joining the thread, because the thread finishes only when the output pipe
 * reaches its end.
 */
#pragma once
// The gsm-emulator program as an operator runs it: a child process on a COM
// link of the port folder, played through its control lines on standard
// input ("sms NUMBER TEXT", "sent", "fail N", ...), its answers read from
// standard output.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

class GsmEmulatorProgram {
public:
    ~GsmEmulatorProgram() { Stop(); }

    // Fails the test when the program does not start; check HasFatalFailure.
    void Start(const std::string& portFolder, int comPort) {
        int in[2], out[2];
        // Close-on-exec keeps the original pipe ends out of the child, which gets only the copies
        // made on its standard input and output. A stray copy of a write end would keep that pipe
        // from ever reaching its end.
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string program = TARVIX_BIN_DIR "/gsm-emulator";
        const std::string com = std::to_string(comPort);
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--com"),
                                   const_cast<char*>(com.c_str()), const_cast<char*>("--port-dir"),
                                   const_cast<char*>(portFolder.c_str()), nullptr};
        // Returns the error number itself instead of setting errno. It is checked only after the
        // parent's ends are stored, so Stop can close them after a failed start too.
        const int rc = ::posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_In = in[1];
        m_Out = out[0];
        ASSERT_EQ(rc, 0) << std::strerror(rc);
        m_Reader = std::thread([this] { ReadOutput(); });
        // Commands make sense only once the link is published; for port 11 the awaited text is "
        // as COM11".
        ASSERT_TRUE(WaitForOutput(" as COM" + com)) << Output();
    }

    void Command(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(m_In, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Asks for the messages sent so far: "NUMBER (via SCA): TEXT" lines.
    std::vector<std::string> Sent() {
        {
            // Clearing first keeps an earlier call's marker or list from being taken for this one.
            // It also drops everything printed before, so later waits cannot find it.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Output.clear();
        }
        Command("sent");
        Command("marker-line");   // answered "unknown command": the end of the list
        WaitForOutput("unknown command 'marker-line'");
        std::vector<std::string> lines;
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t at = 0;
        // Takes only lines that have their newline; an unfinished tail is left out.
        for (size_t nl; (nl = m_Output.find('\n', at)) != std::string::npos; at = nl + 1) {
            const std::string line = m_Output.substr(at, nl - at);
            if (line.find(" (via ") != std::string::npos) lines.push_back(line);
        }
        return lines;
    }
    // Searches everything gathered since the last clear, so text that was printed before the call
    // matches at once.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (Output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Output() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Output;
    }

    // May be called again, as the destructor does after an explicit Stop: every handle is reset
    // once released. The child gets about 2 s (200 turns of 10 ms) to quit and is then killed.
    void Stop() {
        if (m_Pid > 0) {
            ::write(m_In, "quit\n", 5);
            for (int i = 0; i < 200 && ::waitpid(m_Pid, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Signal 0 only tests for existence. A child already collected in the loop above is
            // gone, so this fails and the kill is skipped.
            if (::kill(m_Pid, 0) == 0) {
                ::kill(m_Pid, SIGKILL);
                ::waitpid(m_Pid, nullptr, 0);
            }
            m_Pid = -1;
        }
        if (m_In >= 0) ::close(m_In);
        m_In = -1;
        if (m_Reader.joinable()) m_Reader.join();   // ends at the pipe's end
        if (m_Out >= 0) ::close(m_Out);
        m_Out = -1;
    }

private:
    void ReadOutput() {
        char buffer[512];
        // The lock is taken after read returns, so a read that blocks on a quiet child does not
        // hold up Output or Sent.
        for (ssize_t n; (n = ::read(m_Out, buffer, sizeof buffer)) > 0;) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Output.append(buffer, static_cast<size_t>(n));
        }
    }

    pid_t m_Pid = -1;
    int m_In = -1;
    int m_Out = -1;
    std::thread m_Reader;
    std::mutex m_Mutex;
    std::string m_Output;
};
