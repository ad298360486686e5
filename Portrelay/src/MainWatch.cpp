#include "MainWatch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Console.h"
#include "ServerConnection.h"

namespace mainwatch {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFlushDelay = std::chrono::seconds(1);

std::mutex g_Mutex;
std::condition_variable g_Changed;
// Before the first client the program counts as idle from its start.
bool g_Idle = true;
Clock::time_point g_IdleSince = Clock::now();
bool g_FlushDue = false;
Clock::time_point g_FlushAt{};
// Set by the first line after a flush: later lines cost no lock.
std::atomic<bool> g_OutputWaits{false};

}  // namespace

void ClientCountChanged(int count) {
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        const bool idle = count == 0;
        if (idle == g_Idle) return;
        g_Idle = idle;
        g_IdleSince = Clock::now();
    }
    g_Changed.notify_one();
}

void OutputWritten() {
    // Read first: the lines of a busy server cost no write to a shared word.
    if (g_OutputWaits.load(std::memory_order_relaxed) || g_OutputWaits.exchange(true)) return;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        g_FlushDue = true;
        g_FlushAt = Clock::now() + kFlushDelay;
    }
    g_Changed.notify_one();
}

void RunUntilIdle() {
    std::unique_lock<std::mutex> lock(g_Mutex);
    for (;;) {
        const auto now = Clock::now();
        if (g_FlushDue && now >= g_FlushAt) {
            g_FlushDue = false;
            // Lines written from here on ask for the next flush.
            g_OutputWaits = false;
            lock.unlock();
            ConsoleFlushPending();
            lock.lock();
            continue;
        }
        const auto idleEnd = g_IdleSince + std::chrono::seconds(IDLE_EXIT_SECONDS);
        if (g_Idle && now >= idleEnd) return;
        auto wake = Clock::time_point::max();
        if (g_Idle) wake = idleEnd;
        if (g_FlushDue) wake = std::min(wake, g_FlushAt);
        if (wake == Clock::time_point::max()) g_Changed.wait(lock);
        else g_Changed.wait_until(lock, wake);
    }
}

}  // namespace mainwatch
