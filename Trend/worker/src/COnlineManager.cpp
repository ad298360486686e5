#include "COnlineManager.h"

#include <algorithm>
#include <exception>

#include "BaseOnlineConnection.h"
#include "platform/DebugOut.h"
#include "platform/GuiCalls.h"

COnlineManager::COnlineManager(bool createSuspended, TOnlineValuesCallback callback,
                               platform::Clock& clock)
    : m_Clock(clock), m_Callback(std::move(callback)) {
    if (!createSuspended) Resume();
}

COnlineManager::~COnlineManager() {
    Terminate(-1);
    if (m_Thread.joinable()) m_Thread.join();
}

bool COnlineManager::Terminate(int timeoutMs) {
    bool started;
    {
        std::lock_guard<std::mutex> lock(m_StartMutex);
        m_Terminated = true;   // no thread starts from here on
        started = m_Thread.joinable();
    }
    if (!started) return true;
    // The worker may be waiting for the GUI thread in its hand-over: keep
    // running such calls until it has ended. A sleeping worker is woken.
    return platform::GuiWait(
        [this] {
            if (m_Sleeping) m_Clock.Interrupt();
            return m_Finished.load();
        },
        timeoutMs);
}

void COnlineManager::SetBeforeConnect(std::function<bool()> beforeConnect) {
    m_BeforeConnect = std::move(beforeConnect);
}

void COnlineManager::CancelPoll() {
    m_PollCancelled = true;
    if (CBaseOnlineConnection* connection = m_Connection) connection->CancelPoll();
}

void COnlineManager::Resume() {
    std::lock_guard<std::mutex> lock(m_StartMutex);
    if (!m_Thread.joinable() && !m_Terminated) m_Thread = std::thread([this] { Execute(); });
}

void COnlineManager::SetConnection(CBaseOnlineConnection* connection) { m_Connection = connection; }
void COnlineManager::SetInterval(int ticks) { m_Interval = ticks; }

void COnlineManager::StartPolling() {
    m_PollCancelled = false;
    m_TickCount = m_Interval - 1;
    m_PollingOn = true;
    Resume();
}

void COnlineManager::StopPolling() { m_PollingOn = false; }
bool COnlineManager::IsPolling() const { return m_PollingOn; }
bool COnlineManager::IsPollUnderWay() const { return m_PollUnderWay; }

bool COnlineManager::WaitForAnswer(int timeoutMs) {
    return platform::GuiWait(
        [this] {
            const std::int16_t c = m_Command.load();
            return c == ocIdle || c == ocFailed;
        },
        timeoutMs);
}

bool COnlineManager::OpenConnection() {
    m_Command = ocOpen;
    Resume();
    WaitForAnswer(-1);
    return m_Command.load() == ocIdle;
}

bool COnlineManager::CloseConnection(int timeoutMs, bool atOnce) {
    m_Command = ocClose;
    Resume();
    if (atOnce) {
        m_WakeUp = true;
        if (m_Sleeping) m_Clock.Interrupt();
    }
    return WaitForAnswer(timeoutMs);
}

EOnlineCommand COnlineManager::GetCommand() const { return static_cast<EOnlineCommand>(m_Command.load()); }
unsigned long COnlineManager::GetTicksRun() const { return m_TicksRun; }

void COnlineManager::Execute() {
    // (A single-threaded COM apartment would be entered here; Linux has none.)
    while (!m_Terminated) {
        try {
            Tick();
        } catch (const std::exception& e) {
            platform::OutputDebugString(std::string("COnlineManager: ") + e.what());
        } catch (...) {
            platform::OutputDebugString("COnlineManager: unknown exception");
        }
        ++m_TicksRun;
        // Sleep one tick; an interrupt meant for another sleeper of the clock
        // does not shorten it.
        m_Sleeping = true;
        const platform::Clock::Steady until =
            m_Clock.SteadyNow() + std::chrono::milliseconds(WORKER_TICK_MS);
        while (!m_Terminated && !m_WakeUp) {
            const platform::Clock::Steady now = m_Clock.SteadyNow();
            if (now >= until) break;
            m_Clock.SleepInterruptible(std::chrono::ceil<platform::Clock::Ms>(until - now));
        }
        m_WakeUp = false;
        m_Sleeping = false;
    }
    m_Finished = true;
    platform::WakeGuiWaits();
}

void COnlineManager::Tick() {
    CBaseOnlineConnection* connection = m_Connection;
    std::int16_t command = m_Command.load();
    if (!connection) {
        // Nothing to open or close: answer at once, or the open wait would never end.
        if (command == ocOpen) Answer(command, ocFailed);
        if (command == ocClose) Answer(command, ocIdle);
        return;
    }
    // A plug-in that throws still gets its request answered, so no wait hangs.
    if (command == ocOpen) {
        bool opened = false;
        try {
            opened = Connect(*connection);
        } catch (...) {
            Answer(command, ocFailed);
            throw;
        }
        Answer(command, opened ? ocIdle : ocFailed);
    } else if (command == ocClose) {
        try {
            connection->Disconnect();
        } catch (...) {
            Answer(command, ocIdle);
            throw;
        }
        Answer(command, ocIdle);
    } else if (m_PollingOn) {
        const int n = m_TickCount.fetch_add(1);
        const int interval = std::max(1, m_Interval.load());   // 0 would divide by zero
        if (n % interval != 0) return;
        // Set before polling is tested again, so a stop that saw polling on
        // also sees the poll under way until it has been handed over.
        m_PollUnderWay = true;
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag = false; }
        } done{m_PollUnderWay};
        if (m_PollingOn) Poll(*connection);
    }
}

// A request that the GUI thread left while this one ran stays pending.
void COnlineManager::Answer(std::int16_t request, std::int16_t answer) {
    m_Command.compare_exchange_strong(request, answer);
    platform::WakeGuiWaits();
}

void COnlineManager::Poll(CBaseOnlineConnection& connection) {
    bool anyRead;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        anyRead = connection.GetPollingPointsValues(&m_Values);
    }
    const std::int16_t command = m_Command.load();
    if (command == ocIdle || command == ocFailed) {
        try {
            platform::RunOnGuiThread([this] { DeliverValues(); });
        } catch (const std::exception& e) {
            platform::OutputDebugString(std::string("COnlineManager: values callback: ") + e.what());
        } catch (...) {
            platform::OutputDebugString("COnlineManager: values callback failed");
        }
    } else {
        // Not handed over: the next poll starts from an empty list.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Values.clear();
    }
    // A cancelled poll read nothing on purpose: nothing to mend.
    if (!anyRead && !m_PollCancelled && !m_Terminated) {
        connection.Disconnect();
        Connect(connection);
    }
}

bool COnlineManager::Connect(CBaseOnlineConnection& connection) {
    if (m_BeforeConnect) m_BeforeConnect();
    if (connection.Connect()) return true;
    // The failed request may have found only now that the server is gone.
    return m_BeforeConnect && m_BeforeConnect() && connection.Connect();
}

void COnlineManager::DeliverValues() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    try {
        if (m_Callback) m_Callback(1, &m_Values);
    } catch (...) {
        m_Values.clear();
        throw;
    }
    m_Values.clear();
}
