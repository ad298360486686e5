/*
 * Checks how connection events travel from the thread that raises them to callbacks on the GUI
 * thread. Raising an event only marks it as pending; a timer that lives under the parent object
 * later delivers what is pending, in the fixed order state, devices, target. Nothing is therefore
 * delivered until a test runs the event loop, which PumpUntil does in short turns. The last two
 * tests cover the connection and the parent being destroyed in either order.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BaseOnlineConnection.h"
#include "TestSupport.h"

using testsupport::StubConnection;

namespace {

// Runs the GUI thread's event loop until cond holds (bounded).
bool PumpUntil(const std::function<bool()>& cond, int limitMs = 5000) {
    // The steady clock keeps the limit independent of changes to the system time. The condition is
    // tested before the limit, so one that already holds succeeds even when time is up.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Each turn runs the loop for about 10 ms. The condition is evaluated between turns on
        // this same thread, so it can read what the callbacks wrote without a lock.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Records every callback as "S<state>", "D<count>" or "T<target>", with the thread it ran on.
struct Recorder {
    // Not locked: the callbacks are expected on the GUI thread, which is also where the tests read
    // the lists.
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
    void Subscribe(CBaseOnlineConnection& c, bool withState = true) {
        c.SubscribeEvents(
            withState ? TStateChangedCallback([this](EConnectionState s) { Add("S" + std::to_string(s)); })
                      : TStateChangedCallback(),
            [this](TDeviceList* d) { Add("D" + std::to_string(d->size())); },
            [this](std::string t) { Add("T" + t); });
    }
    void Add(const std::string& s) {
        calls.push_back(s);
        threads.push_back(std::this_thread::get_id());
    }
    size_t Count(char kind) const {
        size_t n = 0;
        for (const auto& c : calls) n += c[0] == kind;
        return n;
    }
};

class Events : public testing::Test {
protected:
    void SetUp() override { testsupport::App(); }
    // Members are destroyed in reverse order, so the connection goes before its parent here;
    // ParentDestroyedFirst covers the opposite order.
    QObject parent;
    StubConnection connection;
    Recorder rec;
};

}  // namespace

TEST_F(Events, RaisedOnAWorkerDeliveredOnTheGuiThreadInOrder) {
    connection.SetParentComponent(&parent);
    rec.Subscribe(connection);
    // Raised as target, devices, state, target, but delivered as state, devices, target. The two
    // target events merge into one callback, which sees the later value "B".
    std::thread worker([&] {
        connection.SetTarget("A");
        connection.AddDevice(new CDevice);
        connection.SetConnectionState(csConnected);
        connection.SetTarget("B");
    });
    // This thread runs no event loop before the join, so all four raises are pending together at
    // the first delivery.
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return rec.calls.size() >= 3; }));
    // One burst: one callback per event, values current at delivery.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"S1", "D1", "TB"}));
    for (auto id : rec.threads) EXPECT_EQ(id, std::this_thread::get_id());

    // A later sentinel event proves nothing else was pending.
    connection.SetConnectionState(csDisconnected);
    ASSERT_TRUE(PumpUntil([&] { return rec.Count('S') == 2; }));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"S1", "D1", "TB", "S0"}));
}

TEST_F(Events, RaisedDuringTheCallbacksComesAtTheNextFiring) {
    connection.SetParentComponent(&parent);
    bool raisedInside = false;
    connection.SubscribeEvents([&](EConnectionState s) { rec.Add("S" + std::to_string(s)); },
                               [&](TDeviceList*) {
                                   rec.Add("D");
                                   // The callback waits for the other thread, so this would hang
                                   // if the delivery held a lock that raising an event needs.
                                   if (!raisedInside) {
                                       raisedInside = true;
                                       // From another thread while the callbacks run.
                                       std::thread([&] { connection.SetConnectionState(csConnected); }).join();
                                   }
                               },
                               [&](std::string t) { rec.Add("T" + t); });
    connection.SetTarget("X");
    connection.ClearDevices();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count('S') == 1; }));
    // State normally comes before devices, but it was raised after the burst had begun. It must
    // not slip in between "D" and "TX" and waits for the next firing.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"D", "TX", "S1"}));
}

TEST_F(Events, WithoutAStateCallbackTheOthersStillRun) {
    connection.SetParentComponent(&parent);
    rec.Subscribe(connection, false);
    connection.SetConnectionState(csConnected);
    connection.SetTarget("T");
    connection.ClearDevices();
    ASSERT_TRUE(PumpUntil([&] { return rec.calls.size() >= 2; }));
    // The state event passes without a callback. ClearDevices raises its event even though the
    // list was already empty, hence "D0".
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"D0", "TT"}));
}

TEST_F(Events, RaisedBeforeTheParentStayPending) {
    rec.Subscribe(connection);
    connection.SetConnectionState(csConnected);   // no timer yet
    connection.SetParentComponent(&parent);
    // One raise with the timer in place is enough to bring out the earlier state event as well.
    connection.SetTarget("later");
    ASSERT_TRUE(PumpUntil([&] { return rec.calls.size() >= 2; }));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"S1", "Tlater"}));
}

TEST_F(Events, ManyRaisesFromWorkersLoseNothing) {
    connection.SetParentComponent(&parent);
    rec.Subscribe(connection);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            // The shift gives the event bits 1, 2 and 4 in turn, and each worker starts at a
            // different one, so the threads keep meeting on the same pending flags. Raises may
            // merge, so only one delivery of each kind is required below.
            for (int i = 0; i < 200; ++i) connection.RaiseEvent(1 << ((w + i) % 3));
        });
    for (auto& t : workers) t.join();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count('S') && rec.Count('D') && rec.Count('T'); }));
}

TEST(EventsLifetime, DestroyedConnectionGetsNoDelivery) {
    testsupport::App();
    QObject parent;
    int calls = 0;
    {
        StubConnection doomed;
        doomed.SetParentComponent(&parent);
        doomed.SubscribeEvents([&](EConnectionState) { ++calls; }, nullptr, nullptr);
        doomed.SetConnectionState(csConnected);   // timer start queued
    }
    // A second connection started later fires after the first one would have.
    StubConnection other;
    other.SetParentComponent(&parent);
    bool delivered = false;
    other.SubscribeEvents([&](EConnectionState) { delivered = true; }, nullptr, nullptr);
    other.SetConnectionState(csConnected);
    // Waiting for the second connection gives a timer left behind by the first one the chance to
    // fire and be counted.
    ASSERT_TRUE(PumpUntil([&] { return delivered; }));
    EXPECT_EQ(calls, 0);
}

TEST(EventsLifetime, ParentDestroyedFirst) {
    testsupport::App();
    StubConnection c;
    {
        // A QObject deletes its children, so the timer goes at the end of this block while the
        // connection lives on.
        QObject parent;
        c.SetParentComponent(&parent);
    }
    c.SetConnectionState(csConnected);   // the timer is gone with its parent: nothing to start
    // The event stays pending and reaches a later parent's timer.
    QObject next;
    // The new parent is declared after the connection, so it is again destroyed first when the
    // test ends.
    c.SetParentComponent(&next);
    bool stateDelivered = false;
    c.SubscribeEvents([&](EConnectionState) { stateDelivered = true; }, nullptr, nullptr);
    c.SetTarget("t");
    EXPECT_TRUE(PumpUntil([&] { return stateDelivered; }));
}
