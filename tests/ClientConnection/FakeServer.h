/*
 * The constructor opens the listener and starts a thread that accepts a single client. For each
 * request that thread reads a four-byte length and the payload, records the request, and sends
 * what the handler returns. Tests read the recorded requests under the mutex, and the destructor
 * ends the thread through the stop flag.
 */
#pragma once
// A one-connection TCP server on 127.0.0.1 for the client's own cases: it
// reads framed requests and answers each with whatever bytes the test's
// handler returns (framed or raw, well-formed or not).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WireHelpers.h"

class FakeServer {
public:
    // Returns the raw bytes to send back; an empty result closes the connection.
    using Handler = std::function<std::string(const std::string& request)>;

    explicit FakeServer(Handler handler) : m_Handler(std::move(handler)) {
        m_Listen = ListenLoopback(m_Port);
        // Started last, once the listening descriptor that the thread uses has been set.
        m_Thread = std::thread([this] { Run(); });
    }

    ~FakeServer() {
        // The flag must be set before the join, or a thread waiting for bytes would not end. The
        // listener is closed after the join, when the thread no longer uses it.
        m_Stop = true;
        m_Thread.join();
        ::close(m_Listen);
    }

    int Port() const { return m_Port; }

    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

    // Waits (bounded) until n requests arrived.
    bool WaitRequests(std::size_t n) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_Requests.size() >= n; });
    }

private:
    bool WaitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!m_Stop) {
            // Waiting in steps of 20 ms lets the thread notice the stop flag soon, even when the
            // client stays silent.
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    bool ReadExactly(int fd, char* out, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            if (!WaitReadable(fd)) return false;
            const ssize_t r = ::recv(fd, out + got, n - got, 0);
            // Zero means the client closed, a negative value an error; both end the connection,
            // even in the middle of a request.
            if (r <= 0) return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    }

    void Run() {
        if (!WaitReadable(m_Listen)) return;
        const int fd = ::accept(m_Listen, nullptr, nullptr);
        for (;;) {
            unsigned char h[4];
            if (!ReadExactly(fd, reinterpret_cast<char*>(h), 4)) break;
            // High byte first: 0, 0, 1, 44 is 256 + 44 = 300.
            const std::uint32_t n = (h[0] << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
            std::string request(n, '\0');
            if (n && !ReadExactly(fd, request.data(), n)) break;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // Recorded before the reply goes out, so a client that has its answer will find
                // its request in the list.
                m_Requests.push_back(request);
            }
            m_Changed.notify_all();
            // Runs on the server's thread and without the lock held.
            const std::string reply = m_Handler(request);
            if (reply.empty()) break;
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }

    Handler m_Handler;
    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Requests;
    std::thread m_Thread;
};
