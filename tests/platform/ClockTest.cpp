/*
 * Checks a clock moved by hand and the real one, with sleeps running in helper threads. The manual
 * tests first wait until the sleeper is registered, then advance or interrupt, and join before
 * reading the result.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

TEST(ManualClock, SleeperWakesOnlyAfterAdvance) {
    ManualClock clock(45351.5);
    // Atomic because it is read while the sleeper may still be running; the plain flags in the
    // later tests are read only after join.
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        clock.SleepFor(60s);
        woke = true;
    });
    // Without this wait the clock could move before the sleep begins, and the sleeper would then
    // miss that time.
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(59s);
    // Still asleep after the clock moved short of its time.
    EXPECT_TRUE(clock.WaitForSleepers(1));
    EXPECT_FALSE(woke);
    clock.Advance(1s);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(clock.Sleepers(), 0);
    EXPECT_NEAR(clock.LocalNow(), 45351.5 + 60.0 / 86400, 1e-9);
    const auto t0 = clock.SteadyNow();
    clock.Advance(1500ms);
    EXPECT_EQ(clock.SteadyNow() - t0, 1500ms);
    clock.SetLocalNow(46000.25);
    EXPECT_DOUBLE_EQ(clock.LocalNow(), 46000.25);
}

TEST(ManualClock, InterruptWakesAndIsNotLostBeforeTheSleep) {
    ManualClock clock;
    bool woken = false;
    std::thread sleeper([&] { woken = clock.SleepInterruptible(1h); });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Interrupt();
    sleeper.join();
    EXPECT_TRUE(woken);

    clock.Interrupt();   // nobody sleeps: the next sleep returns at once
    EXPECT_TRUE(clock.SleepInterruptible(1h));

    std::thread timed([&] { woken = clock.SleepInterruptible(10s); });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(10s);
    timed.join();
    // False means the time ran out, true that an interrupt ended the sleep.
    EXPECT_FALSE(woken);
}

TEST(SystemClock, InterruptibleSleep) {
    RealClock clock;
    EXPECT_FALSE(clock.SleepInterruptible(1ms));
    bool woken = false;
    std::thread sleeper([&] { woken = clock.SleepInterruptible(1h); });
    clock.Interrupt();   // before or during the sleep: it ends either way
    sleeper.join();
    EXPECT_TRUE(woken);
    EXPECT_NEAR(SystemClock().LocalNow(), Now(), 1.0 / 86400);
}
