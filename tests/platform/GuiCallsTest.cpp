/*
 * Drives calls from a worker thread to the GUI thread, first through the ordinary event loop and
 * then through GuiWait, in which the GUI thread blocks while the worker still needs it. The tests
 * share the application object of App(), made on the thread that runs them. A worker that is
 * waited for sets its flag first and calls WakeGuiWaits after it, so the woken wait finds its
 * condition true.
 */
#include "platform/GuiCalls.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "gui_calls_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

}  // namespace

TEST(GuiCalls, WorkerCallRunsOnTheGuiThread) {
    App();
    EXPECT_TRUE(IsGuiThread());
    std::atomic<bool> ranOnGui{false};
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        EXPECT_FALSE(IsGuiThread());
        RunOnGuiThread([&] { ranOnGui = IsGuiThread(); });
        workerDone = true;
    });
    // The ordinary event loop carries the call out.
    const int deadline = 10000;
    QTimer stopper;
    // The worker only sets an atomic, which wakes no event loop, so the flag is polled here every
    // millisecond.
    QObject::connect(&stopper, &QTimer::timeout, [&] { if (workerDone) QCoreApplication::quit(); });
    stopper.start(1);
    QTimer::singleShot(deadline, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    worker.join();
    EXPECT_TRUE(ranOnGui);
}

TEST(GuiCalls, GuiWaitRunsWorkerCallsButNoOtherEvents) {
    App();
    std::atomic<bool> workerFinished{false};
    int callsOnGui = 0;
    bool postedEventRan = false;
    // The timer and the queued call are both pending before the wait starts; GuiWait must leave
    // them for processEvents below.
    QTimer::singleShot(0, [&] { postedEventRan = true; });
    QMetaObject::invokeMethod(&App(), [&] { postedEventRan = true; }, Qt::QueuedConnection);

    // The worker needs the GUI thread twice while the GUI thread waits for it.
    std::thread worker([&] {
        RunOnGuiThread([&] { ++callsOnGui; });
        RunOnGuiThread([&] { ++callsOnGui; });
        workerFinished = true;
        WakeGuiWaits();
    });
    EXPECT_TRUE(GuiWait([&] { return workerFinished.load(); }, 10000));
    worker.join();
    EXPECT_EQ(callsOnGui, 2);
    EXPECT_FALSE(postedEventRan);
    QCoreApplication::processEvents();
    EXPECT_TRUE(postedEventRan);
}

TEST(GuiCalls, GuiWaitTimesOutAndCallsOnTheGuiThreadRunAtOnce) {
    App();
    EXPECT_FALSE(GuiWait([] { return false; }, 20));
    // With a limit of 0 ms, a condition that already holds still counts as met.
    EXPECT_TRUE(GuiWait([] { return true; }, 0));
    bool ran = false;
    RunOnGuiThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(GuiCalls, ExceptionOfTheCallReachesTheWorker) {
    App();
    std::atomic<bool> caught{false}, finished{false};
    std::thread worker([&] {
        try {
            // Thrown on the GUI thread inside GuiWait, yet caught here on the worker.
            RunOnGuiThread([] { throw std::runtime_error("bad"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        finished = true;
        WakeGuiWaits();
    });
    EXPECT_TRUE(GuiWait([&] { return finished.load(); }, 10000));
    worker.join();
    EXPECT_TRUE(caught);
}
