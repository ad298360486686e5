/*
 * Passes accepted sockets from the accepting side to the serving thread and keeps the count of
 * connected clients. Add records the socket in two lists under one lock and then signals a
 * descriptor; the woken thread collects the new sockets with TakeAdded. Sockets are stored as
 * numbers and never closed here.
 */
#include "ClientSet.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "MainWatch.h"
#include "ServerConnection.h"

namespace clientset {
namespace {

std::mutex g_hClientMutex;
std::vector<int> g_ClientSet;
std::vector<int> g_Added;   // not yet taken by the serving thread

int WakeFd() {
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

}  // namespace

bool Add(int socket) {
    {
        std::lock_guard<std::mutex> lock(g_hClientMutex);
        if (static_cast<int>(g_ClientSet.size()) >= MAX_CLIENTS) return false;
        g_ClientSet.push_back(socket);
        g_Added.push_back(socket);
        // Reported under the lock, so counts arrive in the order of the changes. The callee must
        // not call back into this set, as the mutex is not recursive.
        mainwatch::ClientCountChanged(static_cast<int>(g_ClientSet.size()));
    }
    const std::uint64_t one = 1;
    if (WakeFd() != -1) {
        const ssize_t written = ::write(WakeFd(), &one, sizeof one);
        (void)written;  // a full counter still wakes the reader
    }
    return true;
}

void Remove(int socket) {
    std::lock_guard<std::mutex> lock(g_hClientMutex);
    const auto it = std::find(g_ClientSet.begin(), g_ClientSet.end(), socket);
    if (it == g_ClientSet.end()) return;
    g_ClientSet.erase(it);
    mainwatch::ClientCountChanged(static_cast<int>(g_ClientSet.size()));
}

std::vector<int> TakeAdded() {
    std::vector<int> added;
    std::lock_guard<std::mutex> lock(g_hClientMutex);
    // The swap leaves g_Added empty, so each added socket is handed over once.
    added.swap(g_Added);
    return added;
}

int Count() {
    std::lock_guard<std::mutex> lock(g_hClientMutex);
    return static_cast<int>(g_ClientSet.size());
}

int WakeDescriptor() { return WakeFd(); }

// Call it before TakeAdded: drained afterwards, the signal of a socket added in between would be
// lost.
void DrainWake() {
    std::uint64_t count;
    if (WakeFd() != -1) {
        const ssize_t got = ::read(WakeFd(), &count, sizeof count);
        (void)got;  // nothing to read is fine
    }
}

}  // namespace clientset
