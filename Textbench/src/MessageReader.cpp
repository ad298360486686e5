#include "MessageReader.h"

#include <chrono>

#include "MessageHandler.h"
#include "platform/GuiCalls.h"

namespace {

constexpr int kFollowPasses = 30;
constexpr std::size_t kShortestShown = 5;   // answers of 4 characters or fewer are not shown

}  // namespace

TMessageReader::TMessageReader(bool createSuspended, EventFunction onEvent, CMessageHandler* handler,
                               int passIntervalMs)
    : m_EventCallback(std::move(onEvent)), m_Handler(handler), m_PassIntervalMs(passIntervalMs) {
    m_Thread = std::thread([this] { Execute(); });
    if (!createSuspended) Resume();
}

TMessageReader::~TMessageReader() {
    Terminate();
    WaitFor();
}

void TMessageReader::SetSlaveDevices(const TDeviceInfo (&devices)[READER_DEVICE_COUNT]) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (int i = 0; i < READER_DEVICE_COUNT; ++i) m_SlaveList[i] = devices[i];
}

void TMessageReader::Resume() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Started = true;
    }
    m_Wake.notify_all();
}

void TMessageReader::Terminate() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Set under the mutex so that the change cannot fall between the thread's test and its
        // sleep, which would lose the wake-up.
        m_Terminated = true;
    }
    m_Wake.notify_all();
}

void TMessageReader::WaitFor() {
    if (!m_Thread.joinable()) return;
    // A delivery in progress needs the GUI thread: keep serving it.
    if (platform::IsGuiThread()) platform::GuiWait([this] { return m_Finished.load(); }, -1);
    m_Thread.join();
}

// Walks the list one entry per call; a free entry ends the round, gives 0 and restarts from the
// top. With addresses 3 and 7 and then a free entry, the calls return 3, 7, 0, 3.
std::uint16_t TMessageReader::NextDevice() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::uint16_t address = m_SlaveList[m_ListPosition].slaveAddress;
    ++m_ListPosition;
    if (address == FREE_SLAVE_ADDRESS || m_ListPosition >= READER_DEVICE_COUNT) {
        m_ListPosition = 0;
        return 0;
    }
    return address;
}

void TMessageReader::Execute() {
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Wake.wait(lock, [this] { return m_Started || m_Terminated; });
    }
    while (!m_Terminated) {
        std::uint16_t device = NextDevice();
        const int follow = m_FollowDevice;
        if (follow >= 0) {
            device = static_cast<std::uint16_t>(follow);
            // The 30th followed pass still polls the followed device; the list takes over from the
            // pass after it.
            if (++m_FollowCount >= kFollowPasses) {
                m_FollowDevice = -1;
                m_FollowCount = 0;
            }
        }
        const int result = m_Handler->Poll(&m_ReplyRecord, device);
        if (result == MSG_RECEIVED) {
            std::string rest;
            if (!IsContinued(SmsTextLatin1(m_ReplyRecord), &rest)) {
                m_FollowDevice = -1;
                m_FollowCount = 0;
            }
            if (rest.size() >= kShortestShown) Deliver(MSG_RECEIVED);
        } else if (result == MSG_DEVICE_NO_ANSWER) {
            Deliver(MSG_DEVICE_NO_ANSWER);
        }
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Wake.wait_for(lock, std::chrono::milliseconds(m_PassIntervalMs), [this] { return m_Terminated.load(); });
    }
    // Set before the wake-up, because the GUI wait in WaitFor tests this flag.
    m_Finished = true;
    platform::WakeGuiWaits();
}

void TMessageReader::Deliver(int event) {
    platform::RunOnGuiThread([this, event] { DeliverReply(event); });
}

void TMessageReader::DeliverReply(int event) {
    m_Delivering = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_Delivering};
    if (m_EventCallback) m_EventCallback(event, &m_ReplyRecord);
    m_ReplyRecord.Text[0] = 0;
}
