#pragma once
// A clock and a sleep that tests can drive. Modules with long waits (minutes,
// hours) take a Clock; the system clock keeps the real durations, a manual
// clock lets a test move time on at once.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/DateTime.h"

namespace platform {

class Clock {
public:
    using Ms = std::chrono::milliseconds;
    using Steady = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual Steady SteadyNow() = 0;
    virtual TDateTime LocalNow() = 0;             // wall clock, local time
    virtual void SleepFor(Ms duration) = 0;
    // Sleeps until woken by Interrupt() or the duration has passed; true when woken.
    virtual bool SleepInterruptible(Ms duration) = 0;
    // Wakes every SleepInterruptible in progress; when none is in progress the
    // next one returns at once, so a stop request made just before the sleep
    // is not lost.
    virtual void Interrupt() = 0;
};

// The real clock. SystemClock() is one shared instance; a module that
// interrupts its own sleeps may keep a RealClock of its own instead, so its
// Interrupt wakes nobody else.
class RealClock : public Clock {
public:
    RealClock();
    Steady SteadyNow() override;
    TDateTime LocalNow() override;
    void SleepFor(Ms duration) override;
    bool SleepInterruptible(Ms duration) override;
    void Interrupt() override;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    int m_Sleepers = 0;
    unsigned m_InterruptSeq = 0;
    bool m_Pending = false;
};

Clock& SystemClock();

// Time stands still until Advance moves it; sleepers wake when their time
// has come. LocalNow starts at the given date-time.
class ManualClock : public Clock {
public:
    explicit ManualClock(TDateTime start = 46000.0);
    Steady SteadyNow() override;
    TDateTime LocalNow() override;
    void SleepFor(Ms duration) override;
    bool SleepInterruptible(Ms duration) override;
    void Interrupt() override;

    void Advance(Ms duration);
    void SetLocalNow(TDateTime dt);
    // Number of threads sleeping on this clock right now.
    int Sleepers();
    // Waits (in real time, up to timeout) until at least n threads sleep on the clock.
    bool WaitForSleepers(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::chrono::steady_clock::duration m_Elapsed{};
    TDateTime m_StartLocal;
    int m_Sleepers = 0;
    int m_InterruptibleSleepers = 0;
    unsigned m_InterruptSeq = 0;
    bool m_Pending = false;
};

}  // namespace platform
