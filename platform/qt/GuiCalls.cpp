/*
 * Calls raised on other threads are carried to the GUI thread through one process-wide queue, and
 * the raising thread blocks until its call has run. The GUI thread empties the queue either from
 * its event loop, through a posted drain, or while it sits in GuiWait, so a wait there does not
 * lock out the other threads. One mutex guards the queue, the done flags and the wake counter. One
 * condition variable serves callers and waits alike, so wake-ups go to all of them.
 */
#include "platform/GuiCalls.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace platform {
namespace {

struct Task {
    std::function<void()> fn;
    std::exception_ptr error;
    bool done = false;
};

struct State {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<Task>> queue;
    unsigned wakeSeq = 0;
};

State& S() {
    static State s;
    return s;
}

void RunTask(Task& t) {
    try {
        t.fn();
    } catch (...) {
        // Kept here so that RunOnGuiThread can rethrow it on the thread that asked for the call.
        t.error = std::current_exception();
    }
}

// Runs every queued call; the lock is held on entry and on return.
void DrainLocked(std::unique_lock<std::mutex>& lock) {
    State& s = S();
    while (!s.queue.empty()) {
        std::shared_ptr<Task> t = s.queue.front();
        s.queue.pop_front();
        // The task has left the queue and the lock is free, so the call may itself enter GuiWait
        // or let others queue work without deadlock or a second run.
        lock.unlock();
        RunTask(*t);
        lock.lock();
        t->done = true;
        s.cv.notify_all();
    }
}

void Drain() {
    std::unique_lock<std::mutex> lock(S().mutex);
    DrainLocked(lock);
}

}  // namespace

bool IsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RunOnGuiThread(const std::function<void()>& fn) {
    if (IsGuiThread()) {
        fn();
        return;
    }
    State& s = S();
    auto task = std::make_shared<Task>();
    task->fn = fn;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.queue.push_back(task);
    }
    s.cv.notify_all();   // a GuiWait in progress runs it at once
    // If a GuiWait has already taken the task, this drain finds nothing to do.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { Drain(); }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(s.mutex);
    s.cv.wait(lock, [&] { return task->done; });
    if (task->error) std::rethrow_exception(task->error);
}

bool GuiWait(const std::function<bool()>& done, int timeoutMs) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    State& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        DrainLocked(lock);
        lock.unlock();
        const bool finished = done();
        lock.lock();
        if (finished) return true;
        const auto now = clock::now();
        // A negative timeout waits without end; zero drains and tests once.
        if (timeoutMs >= 0 && now >= deadline) return false;
        // Re-check at least every 50 ms, so a waker that forgets to call
        // WakeGuiWaits only costs latency, never a hang.
        auto until = now + std::chrono::milliseconds(50);
        if (timeoutMs >= 0 && deadline < until) until = deadline;
        const unsigned seq = s.wakeSeq;
        s.cv.wait_until(lock, until, [&] { return !s.queue.empty() || s.wakeSeq != seq; });
    }
}

void WakeGuiWaits() {
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.wakeSeq;
    }
    s.cv.notify_all();
}

}  // namespace platform
