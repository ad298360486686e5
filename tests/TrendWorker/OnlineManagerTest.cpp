#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "COnlineManager.h"
#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/GuiCalls.h"

using namespace std::chrono_literals;
using testsupport::StubConnection;

namespace {

// Ends the test program if a wait that has no limit of its own hangs.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) {
        m_Thread = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // The predicate is tested before sleeping, so a test that ends before this thread gets
            // here is not missed.
            if (!m_Cv.wait_for(lock, limit, [this] { return m_Done; })) {
                std::fprintf(stderr, "watchdog: test hung\n");
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            // Changing the flag under the lock keeps the change from falling between the thread's
            // test and its sleep, where the notification would be lost.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
        }
        m_Cv.notify_all();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    bool m_Done = false;
    std::thread m_Thread;
};

// Moves the manual clock on by one tick each time the worker has finished a
// tick and sleeps, so ticks run as fast as the worker can go.
class Ticker {
public:
    Ticker(platform::ManualClock& clock, COnlineManager& manager) {
        m_Thread = std::thread([&, this] {
            unsigned long advancedAt = 0;
            while (!m_Stop) {
                // The short limit lets the loop look at m_Stop again even when the worker never
                // sleeps, so the destructor's join can finish.
                if (!clock.WaitForSleepers(1, 5ms)) continue;
                const unsigned long ticks = manager.GetTicksRun();
                // One finished tick allows one advance, even if the same sleep is seen twice. With
                // 0 as the start value, the clock stays still until the first tick has run.
                if (ticks == advancedAt) continue;
                advancedAt = ticks;
                clock.Advance(std::chrono::milliseconds(WORKER_TICK_MS));
            }
        });
    }
    ~Ticker() {
        m_Stop = true;
        m_Thread.join();
    }

private:
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

// Waits on the GUI thread, running the worker's hand-overs meanwhile.
bool GuiWaitFor(const std::function<bool()>& cond) { return platform::GuiWait(cond, 5000); }

// Unlike GuiWaitFor, this runs no GUI calls. It suits code on the worker thread, and tests that
// want a hand-over to stay pending.
bool PlainWaitFor(const std::function<bool()>& cond) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class Worker : public testing::Test {
protected:
    Worker() {
        testsupport::App();
        device = new CDevice;
        device->SetIndex(1);
        for (unsigned short id : {1, 2}) {
            auto* p = new CMeasurePoint;
            p->SetID(id);
            device->AddMeasPoint(p);
        }
        connection.AddDevice(device);
        connection.values[1] = 21.5;   // point 2 cannot be read
        manager.SetConnection(&connection);
    }
    // Puts the device's point with this ID on the polling list; an ID other than 1 or 2 adds
    // nothing.
    void Poll(unsigned short id) {
        TMeasPointList pts;
        device->GetMeasPoints(&pts, -1);
        for (CMeasurePoint* p : pts)
            if (p->GetID() == id) connection.AddPollingPoint(p);
    }
    struct Delivery {
        std::vector<TMeasData> values;
        std::thread::id thread;
    };
    size_t Deliveries() {
        std::lock_guard<std::mutex> lock(deliveredMutex);
        return delivered.size();
    }
    // Returns a copy, so the caller can use it after the lock is released. An index past the end
    // throws.
    Delivery DeliveryAt(size_t i) {
        std::lock_guard<std::mutex> lock(deliveredMutex);
        return delivered.at(i);
    }

    // Declared first and so destroyed last: the limit also covers the manager's destructor, which
    // has to end the worker.
    Watchdog watchdog{20s};
    platform::ManualClock clock;
    StubConnection connection;
    CDevice* device;
    std::mutex deliveredMutex;
    std::vector<Delivery> delivered;
    // Declared last and so destroyed first. Its destructor can still run a pending hand-over,
    // which uses the mutex and the list above. The first argument leaves the worker suspended
    // until it is needed.
    COnlineManager manager{true,
                           [this](int one, TMeasDataList* values) {
                               EXPECT_EQ(one, 1);
                               Delivery d;
                               // The samples are copied, so a delivery holds no pointers into the
                               // worker's list.
                               for (TMeasData* v : *values) d.values.push_back(*v);
                               d.thread = std::this_thread::get_id();
                               std::lock_guard<std::mutex> lock(deliveredMutex);
                               delivered.push_back(d);
                           },
                           clock};
};

// Ticks count from 1, and pollTicks lists those in which a read must happen.
struct TickCase {
    const char* name;
    int interval;
    int ticks;
    std::vector<int> pollTicks;
};

void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class TickTiming : public Worker, public testing::WithParamInterface<TickCase> {};

TEST_P(TickTiming, PollsInTheExpectedTicks) {
    const TickCase& tc = GetParam();
    Poll(1);
    manager.SetInterval(tc.interval);
    manager.StartPolling();
    std::vector<int> pollTicks;
    size_t reads = 0;
    for (int t = 1; t <= tc.ticks; ++t) {
        // A tick counts as over when it is numbered and the worker sleeps again. Waiting here also
        // runs the hand-over, without which the worker would not get that far.
        ASSERT_TRUE(GuiWaitFor([&] {
            return manager.GetTicksRun() >= static_cast<unsigned long>(t) && clock.Sleepers() >= 1;
        })) << "tick " << t;
        if (connection.ReadCount() > reads) pollTicks.push_back(t);
        reads = connection.ReadCount();
        // Comes after the read count is taken, so the next tick's read cannot be counted for this
        // one.
        clock.Advance(std::chrono::milliseconds(WORKER_TICK_MS));
    }
    EXPECT_EQ(pollTicks, tc.pollTicks);
    // Every poll was handed over on this (the GUI) thread.
    ASSERT_EQ(Deliveries(), tc.pollTicks.size());
    for (size_t i = 0; i < Deliveries(); ++i) {
        const Delivery d = DeliveryAt(i);
        EXPECT_EQ(d.thread, std::this_thread::get_id());
        ASSERT_EQ(d.values.size(), 1u);
        EXPECT_EQ(d.values[0].value, 21.5);
    }
}

// With interval 5 the first poll falls in tick 2 and the next ones 5 ticks apart, in 7 and 12.
// Interval 0 polls in every tick, just as 1 does.
INSTANTIATE_TEST_SUITE_P(Cases, TickTiming,
                         testing::Values(TickCase{"interval5", 5, 12, {2, 7, 12}},
                                         TickCase{"interval1", 1, 4, {1, 2, 3, 4}},
                                         TickCase{"interval0", 0, 3, {1, 2, 3}}),
                         [](const auto& info) { return info.param.name; });

// Requests are carried out by the worker, so the Ticker must run while the calls block. Opening an
// open connection calls Connect again, hence two connects but one disconnect.
TEST_F(Worker, OpenAndCloseRequests) {
    Ticker ticker(clock, manager);
    EXPECT_TRUE(manager.OpenConnection());
    EXPECT_EQ(connection.GetConnectionState(), csConnected);
    EXPECT_TRUE(manager.OpenConnection());   // already open
    EXPECT_EQ(connection.connects, 2);
    manager.CloseConnection();
    EXPECT_EQ(manager.GetCommand(), ocIdle);
    EXPECT_EQ(connection.disconnects, 1);
    EXPECT_EQ(connection.GetConnectionState(), csDisconnected);
}

// A failed open neither stops later polling nor is cleared by it.
TEST_F(Worker, AfterAFailedOpenPollsAreStillHandedOver) {
    Ticker ticker(clock, manager);
    connection.connectResult = false;
    EXPECT_FALSE(manager.OpenConnection());
    EXPECT_EQ(manager.GetCommand(), ocFailed);
    Poll(1);
    manager.SetInterval(1);
    manager.StartPolling();
    ASSERT_TRUE(GuiWaitFor([&] { return Deliveries() >= 1; }));
    EXPECT_EQ(manager.GetCommand(), ocFailed);   // stays until the next request
}

TEST_F(Worker, CloseDuringAPollIsNotHandedOver) {
    Poll(1);
    manager.SetInterval(1);
    std::atomic<bool> blockNext{false}, blocked{false};
    std::atomic<int> readNo{0}, blockedReadNo{-1};
    connection.onRead = [&] {
        const int n = ++readNo;
        {
            // Each read gives its own number, so each poll's values can be told apart.
            std::lock_guard<std::mutex> lock(connection.mutex);
            connection.values[1] = n;
        }
        // The exchange lets a single read block; the reads after it pass straight through.
        if (!blockNext.exchange(false)) return;
        // Stored before blocked is set, so the GUI thread has the right number once it sees the
        // flag.
        blockedReadNo = n;
        blocked = true;
        // Holds the poll until the GUI thread has left its close request.
        PlainWaitFor([&] { return manager.GetCommand() == ocClose; });
    };
    Ticker ticker(clock, manager);
    manager.StartPolling();
    ASSERT_TRUE(GuiWaitFor([&] { return Deliveries() >= 1; }));
    blockNext = true;
    ASSERT_TRUE(GuiWaitFor([&] { return blocked.load(); }));
    manager.CloseConnection();
    EXPECT_EQ(connection.disconnects, 1);
    // A higher value proves that polling went on after the close. If read 4 was held, this waits
    // for 5 or more, and 4 must appear in no delivery.
    ASSERT_TRUE(GuiWaitFor([&] { return Deliveries() >= 1 &&
                                        DeliveryAt(Deliveries() - 1).values.at(0).value > blockedReadNo; }));
    manager.StopPolling();
    // The interrupted poll was dropped, and the next poll's list held only its own value.
    for (size_t i = 0; i < Deliveries(); ++i) {
        const Delivery d = DeliveryAt(i);
        ASSERT_EQ(d.values.size(), 1u);
        EXPECT_NE(d.values[0].value, blockedReadNo);
    }
}

// A poll in which nothing could be read makes the worker disconnect and connect again by itself,
// with no request from the GUI thread.
TEST_F(Worker, AnUnreadablePollReconnects) {
    Poll(2);   // never readable
    manager.SetInterval(1);
    Ticker ticker(clock, manager);
    manager.StartPolling();
    ASSERT_TRUE(GuiWaitFor([&] { return Deliveries() >= 2 && connection.connects >= 2; }));
    // The faulty records are still handed over; the request field is not touched.
    EXPECT_TRUE(DeliveryAt(0).values.at(0).error);
    EXPECT_GE(connection.disconnects, 2);
    EXPECT_EQ(manager.GetCommand(), ocIdle);
    manager.StopPolling();
}

// The shut-down's cancel: the poll under way reads no further point and
// does not reconnect; polling started again reads as before.
TEST_F(Worker, CancelledPollReadsNoFurtherPointAndDoesNotReconnect) {
    Poll(1);
    Poll(2);
    {
        // Neither is readable: a full poll of errors would reconnect.
        std::lock_guard<std::mutex> lock(connection.mutex);
        connection.values.clear();
    }
    manager.SetInterval(1);
    std::atomic<bool> cancelNext{true};
    connection.onRead = [&] {
        if (cancelNext.exchange(false)) manager.CancelPoll();
    };
    Ticker ticker(clock, manager);
    manager.StartPolling();
    ASSERT_TRUE(GuiWaitFor([&] { return Deliveries() >= 1; }));
    manager.StopPolling();
    const Delivery first = DeliveryAt(0);
    ASSERT_EQ(first.values.size(), 2u);
    EXPECT_TRUE(first.values[0].error && first.values[1].error);
    {
        std::lock_guard<std::mutex> lock(connection.mutex);
        EXPECT_EQ(connection.reads.size(), 1u);   // the second point was not asked
    }
    EXPECT_EQ(connection.connects, 0);
    EXPECT_EQ(connection.disconnects, 0);
    // Started again, a poll without values reconnects as before.
    manager.StartPolling();
    ASSERT_TRUE(GuiWaitFor([&] { return connection.connects >= 1; }));
    manager.StopPolling();
}

// What the connection needs (its server) is brought back before every
// Connect; a Connect that fails is tried again when that brought it back.
TEST_F(Worker, BeforeConnectRunsBeforeEveryConnect) {
    std::atomic<int> calls{0};
    manager.SetBeforeConnect([&] {
        // The first call finds nothing amiss; the failed Connect then shows
        // the server gone, and the second brings it back.
        if (++calls != 2) return false;
        connection.connectResult = true;
        return true;
    });
    Ticker ticker(clock, manager);
    connection.connectResult = false;
    EXPECT_TRUE(manager.OpenConnection());
    EXPECT_EQ(connection.connects, 2);
    EXPECT_EQ(calls, 2);
    manager.CloseConnection();

    Poll(2);   // never readable: the reconnect runs it too
    manager.SetInterval(1);
    manager.StartPolling();
    ASSERT_TRUE(GuiWaitFor([&] { return connection.connects >= 3; }));
    manager.StopPolling();
    EXPECT_GE(calls, 3);
}

TEST_F(Worker, AnEmptyPollingListReconnectsAfterEveryPoll) {
    manager.SetInterval(1);
    Ticker ticker(clock, manager);
    manager.StartPolling();
    // Three deliveries mean that at least two polls are completely over, reconnects included, so
    // both counts below have reached 2.
    ASSERT_TRUE(GuiWaitFor([&] { return Deliveries() >= 3; }));
    manager.StopPolling();
    EXPECT_TRUE(DeliveryAt(0).values.empty());
    EXPECT_GE(connection.connects, 2);
    EXPECT_GE(connection.disconnects, 2);
}

TEST_F(Worker, StopDuringAPollStillHandsItOver) {
    Poll(1);
    manager.SetInterval(1);
    std::atomic<bool> release{false}, inRead{false};
    connection.onRead = [&] {
        inRead = true;
        PlainWaitFor([&] { return release.load(); });
    };
    Ticker ticker(clock, manager);
    manager.StartPolling();
    ASSERT_TRUE(GuiWaitFor([&] { return inRead.load(); }));
    // The read is still held here, so the stop falls inside the poll.
    manager.StopPolling();
    release = true;
    ASSERT_TRUE(GuiWaitFor([&] { return Deliveries() == 1; }));
    const unsigned long ticks = manager.GetTicksRun();
    // Ticks go on after the stop. At interval 1, three more of them would show any further poll,
    // so the counts below prove that none came.
    ASSERT_TRUE(GuiWaitFor([&] { return manager.GetTicksRun() >= ticks + 3; }));
    EXPECT_EQ(connection.ReadCount(), 1u);
    EXPECT_EQ(Deliveries(), 1u);
}

TEST_F(Worker, OpenWaitRunsTheWorkersGuiCalls) {
    Poll(1);
    manager.SetInterval(1);
    // A default id matches no thread, so the check below also fails if the dialog call never ran.
    std::thread::id dialogThread;
    // Like a plug-in that shows its settings dialog on the GUI thread during Connect.
    connection.onConnect = [&] { platform::RunOnGuiThread([&] { dialogThread = std::this_thread::get_id(); }); };
    Ticker ticker(clock, manager);
    manager.StartPolling();
    // Nothing runs the GUI thread's calls now, so the worker waits in its hand-over.
    ASSERT_TRUE(PlainWaitFor([&] { return connection.ReadCount() >= 1; }));
    // The wait inside must run the pending hand-over first, or the worker never reaches the
    // request, and then the call made from Connect. A wait that ran neither would hang until the
    // watchdog ends the program.
    EXPECT_TRUE(manager.OpenConnection());
    EXPECT_GE(Deliveries(), 1u);
    EXPECT_EQ(DeliveryAt(0).thread, std::this_thread::get_id());
    EXPECT_EQ(dialogThread, std::this_thread::get_id());
    manager.StopPolling();
}

TEST_F(Worker, SuspendedUntilStarted) {
    manager.SetInterval(1);
    Poll(1);
    EXPECT_EQ(manager.GetTicksRun(), 0u);
    EXPECT_FALSE(manager.IsPolling());
    manager.StartPolling();
    EXPECT_TRUE(manager.IsPolling());
    // No Ticker is needed, as the first tick runs without the clock moving.
    ASSERT_TRUE(GuiWaitFor([&] { return manager.GetTicksRun() >= 1; }));
}

// With no connection set, an open fails and a close succeeds, and both calls return instead of
// waiting for a device.
TEST(WorkerWithoutConnection, RequestsAreAnsweredAtOnce) {
    testsupport::App();
    Watchdog watchdog(20s);
    platform::ManualClock clock;
    COnlineManager manager(true, nullptr, clock);
    Ticker ticker(clock, manager);
    EXPECT_FALSE(manager.OpenConnection());
    EXPECT_EQ(manager.GetCommand(), ocFailed);
    manager.CloseConnection();
    EXPECT_EQ(manager.GetCommand(), ocIdle);
}

TEST(WorkerLifetime, DestroyedWhileSleepingOrHandingOver) {
    testsupport::App();
    Watchdog watchdog(20s);
    platform::ManualClock clock;
    {
        // Not suspended, so the worker reaches its sleep without StartPolling.
        COnlineManager sleeping(false, nullptr, clock);
        ASSERT_TRUE(clock.WaitForSleepers(1));
    }   // the manual clock never moves: only the wake-up ends the sleep
    StubConnection connection;
    auto* d = new CDevice;
    d->AddMeasPoint(new CMeasurePoint);
    connection.AddDevice(d);
    connection.AddPollingPoint(d->GetMeasPoint(0, 0));
    int calls = 0;
    {
        COnlineManager handingOver(true, [&](int, TMeasDataList*) { ++calls; }, clock);
        handingOver.SetConnection(&connection);
        handingOver.SetInterval(1);
        handingOver.StartPolling();
        // A plain wait, so the hand-over is not run before the manager is destroyed. The clock
        // stands still, which allows one poll and therefore exactly one call.
        ASSERT_TRUE(PlainWaitFor([&] { return connection.ReadCount() >= 1; }));
    }   // the destructor runs the pending hand-over instead of deadlocking
    EXPECT_EQ(calls, 1);
}

}  // namespace
