/*
 * Two clocks share one sleep and interrupt protocol: the real one follows the system, the manual
 * one stands still until Advance moves it. An interrupt bumps a counter that sleepers compare with
 * the value they saw on going to sleep. When nobody is in an interruptible sleep it is kept as a
 * pending flag, which the next such sleep consumes at once.
 */
#include "platform/Clock.h"

#include <thread>

namespace platform {

RealClock::RealClock() = default;

Clock::Steady RealClock::SteadyNow() { return std::chrono::steady_clock::now(); }
TDateTime RealClock::LocalNow() { return Now(); }
void RealClock::SleepFor(Ms duration) { std::this_thread::sleep_for(duration); }

bool RealClock::SleepInterruptible(Ms duration) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Pending) {
        m_Pending = false;
        return true;
    }
    ++m_Sleepers;
    const unsigned seq = m_InterruptSeq;
    // Comparing the counter lets one interrupt wake all current sleepers, and a spurious wake-up
    // goes back to waiting.
    const bool woken = m_Cv.wait_for(lock, duration, [&] { return m_InterruptSeq != seq; });
    --m_Sleepers;
    return woken;
}

void RealClock::Interrupt() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_InterruptSeq;
        if (m_Sleepers == 0) m_Pending = true;
    }
    m_Cv.notify_all();
}

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

namespace {
constexpr double kMsPerDay = 86400000.0;
// A fixed, non-zero origin for the manual clock's steady time.
const Clock::Steady kManualOrigin = Clock::Steady(std::chrono::hours(24));
}  // namespace

ManualClock::ManualClock(TDateTime start) : m_StartLocal(start) {}

Clock::Steady ManualClock::SteadyNow() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return kManualOrigin + m_Elapsed;
}

TDateTime ManualClock::LocalNow() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Elapsed milliseconds become a fraction of a day: 12 hours are 43200000 / 86400000 = 0.5.
    return m_StartLocal + std::chrono::duration<double, std::milli>(m_Elapsed).count() / kMsPerDay;
}

void ManualClock::SleepFor(Ms duration) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (duration <= Ms::zero()) return;
    const auto until = m_Elapsed + duration;
    ++m_Sleepers;
    // Tells WaitForSleepers, which waits on the same condition variable, that the count has grown.
    m_Cv.notify_all();
    m_Cv.wait(lock, [&] { return m_Elapsed >= until; });
    --m_Sleepers;
}

bool ManualClock::SleepInterruptible(Ms duration) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Pending) {
        m_Pending = false;
        return true;
    }
    // Tested after the pending flag, so even a zero-length sleep takes up an earlier interrupt.
    if (duration <= Ms::zero()) return false;
    const auto until = m_Elapsed + duration;
    const unsigned seq = m_InterruptSeq;
    ++m_Sleepers;
    ++m_InterruptibleSleepers;
    m_Cv.notify_all();
    m_Cv.wait(lock, [&] { return m_Elapsed >= until || m_InterruptSeq != seq; });
    --m_InterruptibleSleepers;
    --m_Sleepers;
    return m_InterruptSeq != seq;
}

void ManualClock::Interrupt() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_InterruptSeq;
        // A thread in SleepFor cannot receive an interrupt, so it must not keep one from being
        // stored.
        if (m_InterruptibleSleepers == 0) m_Pending = true;
    }
    m_Cv.notify_all();
}

void ManualClock::Advance(Ms duration) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Elapsed += duration;
    }
    m_Cv.notify_all();
}

void ManualClock::SetLocalNow(TDateTime dt) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Shifts the start so that LocalNow gives dt at the present elapsed time; steady time and
    // sleepers are untouched.
    m_StartLocal = dt - std::chrono::duration<double, std::milli>(m_Elapsed).count() / kMsPerDay;
}

int ManualClock::Sleepers() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Sleepers;
}

bool ManualClock::WaitForSleepers(int n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Cv.wait_for(lock, timeout, [&] { return m_Sleepers >= n; });
}

}  // namespace platform
