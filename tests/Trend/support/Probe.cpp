/*
 * Holds what a test and its loaded plug-ins share, with one mutex guarding the log, worker thread
 * and client pointer, while the knobs are atomic and need no lock; ProbeEvents returns a copy, so
 * a test can walk it while a plug-in keeps recording.
 */
#include "Probe.h"

#include <mutex>

namespace {
std::mutex g_Mutex;
std::vector<std::string> g_Events;
std::thread::id g_Worker;
void* g_Client = nullptr;
}  // namespace

ProbeKnobs& Knobs() {
    static ProbeKnobs k;
    return k;
}

void ProbeRecord(const std::string& event) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Events.push_back(event);
}

std::vector<std::string> ProbeEvents() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Events;
}

// Also puts the knobs back to their defaults, so a test must set its own afterwards.
void ProbeReset() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Events.clear();
    g_Worker = {};
    g_Client = nullptr;
    Knobs().portrelayRequired = false;
    Knobs().textbenchSupported = false;
    Knobs().connectResult = true;
}

std::thread::id ProbeWorkerThread() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Worker;
}

void ProbeSetWorkerThread(std::thread::id id) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Worker = id;
}

void* ProbeClient() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Client;
}

void ProbeSetClient(void* client) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Client = client;
}
