#include "LineThread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>
#include <thread>

#include "Dispatch.h"
#include "LineAccess.h"
#include "ServerConnection.h"
#include "platform/ThreadPace.h"

TLineRequest::TLineRequest() : buffer(SERVER_BUFFER_SIZE) {}

bool TLineThread::Open() {
    m_DoneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return m_DoneFd != -1;
}

bool TLineThread::Start() {
    try {
        std::thread([this] { Run(); }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void TLineThread::Hand(std::unique_ptr<TLineRequest> request) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Waiting.push_back(std::move(request));
    }
    m_Handed.notify_one();
}

void TLineThread::HandEnded(std::uint64_t serial) {
    auto ended = std::make_unique<TLineRequest>();
    ended->serial = serial;
    ended->ended = true;
    Hand(std::move(ended));
}

std::vector<std::unique_ptr<TLineRequest>> TLineThread::TakeDone() {
    // Cleared before the list is taken: a signal that comes after this read
    // is for a request that is either taken now or signals again.
    std::uint64_t count;
    const ssize_t got = ::read(m_DoneFd, &count, sizeof count);
    (void)got;  // nothing to read is fine
    std::vector<std::unique_ptr<TLineRequest>> done;
    std::lock_guard<std::mutex> lock(m_Mutex);
    done.swap(m_Done);
    return done;
}

void TLineThread::Announce() {
    if (m_Carried.empty()) return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        wake = m_Done.empty();
        for (auto& request : m_Carried) m_Done.push_back(std::move(request));
    }
    m_Carried.clear();
    // Only when the list was empty: the serving thread is woken, not flooded.
    if (wake) {
        const std::uint64_t one = 1;
        const ssize_t written = ::write(m_DoneFd, &one, sizeof one);
        (void)written;  // a full counter still wakes the reader
    }
}

void TLineThread::Run() {
    // Woken by the controller's answer, this thread runs at once rather than
    // after the slice of the serving thread or of anything else on its CPU.
    platform::TakeShortSlice();
    // Waking the serving thread takes a while; while the next request waits
    // for its reply it costs the line nothing.
    line::SetFrameSentHook([](void* self) { static_cast<TLineThread*>(self)->Announce(); }, this);
    for (;;) {
        std::unique_ptr<TLineRequest> request;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            if (m_Waiting.empty()) {
                // Nothing to wait alongside: the replies go at once.
                lock.unlock();
                Announce();
                lock.lock();
            }
            m_Handed.wait(lock, [this] { return !m_Waiting.empty(); });
            request = std::move(m_Waiting.front());
            m_Waiting.pop_front();
        }
        if (request->ended) {
            // Closing the line takes a while: the replies before it go first.
            Announce();
            line::EndConnection(request->serial);
            continue;
        }
        request->length =
            DispatchRequest(request->buffer.data(), request->length, request->client, request->serial);
        // A request that did not use the line announces what came before it.
        Announce();
        m_Carried.push_back(std::move(request));
    }
}
