#pragma once
// The reader thread: polls a controller for answers once a second and hands
// each one to the GUI thread with a blocking call, so the record is not
// overwritten before the window has taken it. After a send it follows the
// device the message went to until an answer that is not continued arrives
// or 30 passes went by.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "DeviceSms.h"

class CMessageHandler;

// One entry of a device list; slaveAddress 255 marks a free entry.
struct TDeviceInfo {
    std::string name;
    std::uint16_t slaveAddress = 255;
};

constexpr int READER_DEVICE_COUNT = 31;
constexpr std::uint16_t FREE_SLAVE_ADDRESS = 255;

class TMessageReader {
public:
    // Runs on the GUI thread with MSG_RECEIVED (the answer in the record) or
    // MSG_DEVICE_NO_ANSWER.
    using EventFunction = std::function<void(int event, TDeviceSms* record)>;

    // The handler is not owned. A suspended reader starts with Resume.
    TMessageReader(bool createSuspended, EventFunction onEvent, CMessageHandler* handler,
                   int passIntervalMs = 1000);
    // Requests termination and waits for the thread; on the GUI thread the
    // wait keeps carrying out the reader's deliveries.
    ~TMessageReader();
    TMessageReader(const TMessageReader&) = delete;
    TMessageReader& operator=(const TMessageReader&) = delete;

    void SetSlaveDevices(const TDeviceInfo (&devices)[READER_DEVICE_COUNT]);
    void Resume();
    void Terminate();
    void WaitFor();

    // On the GUI thread: whether a delivery runs there now, lower on the
    // stack (a message box it shows runs its own event loop). The reader
    // cannot end before that delivery has returned.
    bool Delivering() const { return m_Delivering; }

    // The device to follow after a send; -1 when none. Set by the window.
    std::atomic<int> m_FollowDevice{-1};

private:
    void Execute();
    std::uint16_t NextDevice();
    void Deliver(int event);
    void DeliverReply(int event);

    EventFunction m_EventCallback;
    CMessageHandler* m_Handler;
    const int m_PassIntervalMs;
    TDeviceInfo m_SlaveList[READER_DEVICE_COUNT];
    TDeviceSms m_ReplyRecord{};
    int m_FollowCount = 0;
    int m_ListPosition = 0;
    bool m_Delivering = false;   // GUI thread only

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Started = false;
    std::atomic<bool> m_Terminated{false};
    std::atomic<bool> m_Finished{false};
    std::thread m_Thread;
};
