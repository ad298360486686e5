#pragma once
// Shared pieces of the modem-interface tests: a clock that runs faster than
// real time and can jump, and a private folder per test process.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/Clock.h"

#include "testsupport/TempDir.h"

namespace cellgate_test {

// Time runs `speed` times faster than real time, and Jump moves it on at
// once. The worker's waits keep their lengths in this time, so the modem
// still answers well within every time-out.
class FastClock : public platform::Clock {
public:
    explicit FastClock(int speed) : m_Speed(speed), m_RealStart(std::chrono::steady_clock::now()) {}

    Steady SteadyNow() override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto real = std::chrono::steady_clock::now() - m_RealStart;
        return m_RealStart + real * m_Speed + m_Jumped;
    }
    platform::TDateTime LocalNow() override { return platform::SystemClock().LocalNow(); }
    void SleepFor(Ms d) override {
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(d) / m_Speed);
    }
    bool SleepInterruptible(Ms d) override {
        SleepFor(d);
        return false;
    }
    void Interrupt() override {}
    void Jump(Ms d) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Jumped += d;
    }

private:
    std::mutex m_Mutex;
    const int m_Speed;
    const Steady m_RealStart;
    std::chrono::steady_clock::duration m_Jumped{};
};

// A fresh folder that becomes the current folder (the queue file lives
// there) and holds the port folder of the COM links.
class PrivateFolder {
public:
    PrivateFolder() : m_Previous(std::filesystem::current_path()) {
        std::filesystem::current_path(m_Dir.Path());
        ::setenv("TARVIX_PORT_DIR", (m_Dir.Path() + "/ports").c_str(), 1);
    }
    ~PrivateFolder() { std::filesystem::current_path(m_Previous); }
    const std::string& Path() const { return m_Dir.Path(); }

private:
    testsupport::TempDir m_Dir;
    std::filesystem::path m_Previous;
};

}  // namespace cellgate_test
