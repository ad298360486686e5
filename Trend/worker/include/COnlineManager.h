#pragma once
// The viewer's polling worker: one thread that ticks every second, carries
// out the open and close requests that the GUI thread leaves for it, and
// every m_Interval ticks reads all polling points of the connection and hands
// the values to the GUI thread.
//
// All members but the thread body are called on the GUI thread. The GUI
// thread's waits (OpenConnection, CloseConnection, the destructor) keep
// running the calls that worker-side code hands to the GUI thread
// (platform::RunOnGuiThread): the hand-over of the values, or a plug-in's
// dialog, so neither thread waits for the other.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "MeasData.h"
#include "platform/Clock.h"

class CBaseOnlineConnection;

enum EOnlineCommand : std::int16_t {
    ocFailed = -1,   // the answer of an open that failed; stays until the next request
    ocIdle = 0,      // no request pending; the answer of a request carried out
    ocOpen = 1,
    ocClose = 2,
};

// Receives each poll's values on the GUI thread; the integer is always 1.
// The records belong to the connection and are valid until its next poll.
using TOnlineValuesCallback = std::function<void(int, TMeasDataList* values)>;

constexpr int WORKER_TICK_MS = 1000;
// The close wait: 1001 steps of 10 ms.
constexpr int kCloseWaitMs = 10010;

class COnlineManager {
public:
    // The thread starts at once unless createSuspended; a suspended worker
    // starts at StartPolling, OpenConnection or CloseConnection.
    COnlineManager(bool createSuspended, TOnlineValuesCallback callback,
                   platform::Clock& clock = platform::SystemClock());
    // Stops the thread and waits for it (at most the current operation and one tick).
    ~COnlineManager();
    COnlineManager(const COnlineManager&) = delete;
    COnlineManager& operator=(const COnlineManager&) = delete;

    void SetConnection(CBaseOnlineConnection* connection);   // not owned
    void SetInterval(int ticks);                             // seconds; 5000 until set
    void StartPolling();
    void StopPolling();   // a poll under way is completed
    bool IsPolling() const;
    // A poll is reading or handing its values over (also one that outlived
    // StopPolling): the polling list must not change meanwhile.
    bool IsPollUnderWay() const;

    // Waits without limit; true when the connection opened.
    bool OpenConnection();
    // Waits about 10 s at most (or timeoutMs); the request stays pending if
    // the worker has not carried it out. True when it was carried out.
    // atOnce: a worker between ticks takes it without finishing its sleep.
    bool CloseConnection(int timeoutMs = kCloseWaitMs, bool atOnce = false);

    // Called on the worker before every Connect (open requests and the
    // reconnect after a poll without values) to bring back what the
    // connection needs, such as its server; true when it brought something
    // back. A Connect that fails is tried once more when it does so then.
    // Set before the thread starts.
    void SetBeforeConnect(std::function<bool()> beforeConnect);

    // Ends the poll under way at its current read: its remaining points are
    // errors, and no reconnect follows it (for the shut-down). Polling
    // started again polls as before.
    void CancelPoll();
    // Tells the thread to end and waits for it at most timeoutMs, carrying
    // out the calls it hands to the GUI thread; true when it has ended.
    bool Terminate(int timeoutMs);

    EOnlineCommand GetCommand() const;
    // Ticks the worker has run since its thread started.
    unsigned long GetTicksRun() const;

private:
    void Resume();
    void Execute();
    void Tick();
    void Answer(std::int16_t request, std::int16_t answer);
    void Poll(CBaseOnlineConnection& connection);
    bool Connect(CBaseOnlineConnection& connection);
    void DeliverValues();
    bool WaitForAnswer(int timeoutMs);

    platform::Clock& m_Clock;
    std::atomic<CBaseOnlineConnection*> m_Connection{nullptr};
    TOnlineValuesCallback m_Callback;
    std::atomic<int> m_Interval{5000};
    TMeasDataList m_Values;
    std::mutex m_Mutex;   // guards m_Values
    std::atomic<std::int16_t> m_Command{ocIdle};
    std::atomic<bool> m_PollingOn{false};
    std::atomic<int> m_TickCount{0};
    std::atomic<bool> m_PollUnderWay{false};
    std::atomic<bool> m_PollCancelled{false};
    std::function<bool()> m_BeforeConnect;   // set before the thread starts

    std::atomic<bool> m_Terminated{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Sleeping{false};
    std::atomic<bool> m_WakeUp{false};   // the current or next sleep ends at once
    std::atomic<unsigned long> m_TicksRun{0};
    std::mutex m_StartMutex;   // guards starting the thread
    std::thread m_Thread;
};
