#pragma once
// What the test plug-ins did, and how they should behave; shared between the
// test programs and the plug-ins they load.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

struct ProbeKnobs {
    std::atomic<bool> portrelayRequired{false};
    std::atomic<bool> textbenchSupported{false};
    std::atomic<bool> connectResult{true};
};

ProbeKnobs& Knobs();
void ProbeRecord(const std::string& event);
std::vector<std::string> ProbeEvents();
void ProbeReset();
// The thread on which the last Connect / Disconnect ran.
std::thread::id ProbeWorkerThread();
void ProbeSetWorkerThread(std::thread::id id);
// The client object the plug-in was lent (null when none).
void* ProbeClient();
void ProbeSetClient(void* client);
