/*
 * Lets one process ask another of the same user to close a window, found by its class and title.
 * Both sides derive the same abstract socket name from the two strings; the client sends a request
 * line, and the endpoint's thread runs the handler and answers once it has returned.
 * CloseEndpointState is shared by the thread and its owner, with a mutex ordering Stop against the
 * start of a handler. A pipe wakes the thread out of its poll when Stop is called.
 */
#include "platform/WindowCloser.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

constexpr const char* kRequest = "CLOSE";
constexpr const char* kAnswer = "CLOSED";
constexpr int kRequestReadMs = 2000;

// Passing an earlier result as h continues that hash over more text.
uint64_t Fnv1a(const std::string& s, uint64_t h = 1469598103934665603ull) {
    for (const unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// An abstract name has no terminator, so the returned length must count exactly the bytes used.
// The caller's name must leave room for the leading zero in sun_path.
socklen_t AddressOf(const std::string& name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the abstract namespace, no file to clean up.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// An abstract name has no file permissions, so the kernel's record of the peer's user decides who
// may talk; both ends check it.
bool PeerIsUs(int fd) {
    ucred cred {};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Reads one line (without its end) within timeoutMs; false on time-out or error.
bool ReadLine(int fd, std::string& line, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    line.clear();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        // A time-out of zero fails here without looking at the socket.
        if (left <= 0) return false;
        pollfd p {fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[64];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return !line.empty();   // the peer ended the line by closing
        line.append(buf, static_cast<size_t>(n));
        const size_t nl = line.find('\n');
        if (nl != std::string::npos) {
            // Whatever followed the line end in the same read is dropped; one connection carries
            // one line each way.
            line.resize(nl);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        // Bounds the memory a peer can use by never ending its line.
        if (line.size() > 256) return false;
    }
}

// MSG_NOSIGNAL turns a vanished peer into an ignored error instead of a SIGPIPE that would end the
// process.
void SendLine(int fd, const char* text) {
    const std::string line = std::string(text) + "\n";
    (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
}

// A connected socket to the endpoint of that window, -1 when there is none.
int Connect(const std::string& windowClass, const std::string& title) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr;
    const socklen_t len = AddressOf(CloseEndpointName(windowClass, title), addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || !PeerIsUs(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The hashes give a fixed length however long the title is: at most 57 characters with a ten-digit
// user id, which fits both buf and sun_path. The line feed between the strings keeps "ab" with "c"
// apart from "a" with "bc".
std::string CloseEndpointName(const std::string& windowClass, const std::string& title) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "tarvix-window/%u/%016llx%016llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(Fnv1a(windowClass)),
                  static_cast<unsigned long long>(Fnv1a(title, Fnv1a(windowClass + '\n'))));
    return buf;
}

// Shared with the endpoint's thread, which may outlive the CloseEndpoint
// when Stop is called while the handler runs (the handler may well end in
// the window's destructor, which stops the endpoint).
struct CloseEndpointState {
    // Guards stopping and inHandler; the descriptors and the handler are set before the thread
    // starts.
    std::mutex mutex;
    bool stopping = false;
    bool inHandler = false;
    int listenFd = -1;
    int wakeRead = -1, wakeWrite = -1;
    std::function<void()> handler;

    ~CloseEndpointState() {
        for (int fd : {listenFd, wakeRead, wakeWrite})
            if (fd >= 0) ::close(fd);
    }

    void Serve(int fd) {
        std::string line;
        if (PeerIsUs(fd) && ReadLine(fd, line, kRequestReadMs) && line == kRequest) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Tested under the same lock that sets inHandler: Stop either comes first and the
                // handler is not run, or it finds the handler marked as running.
                if (stopping) return;
                inHandler = true;
            }
            // Called without the lock, because the handler may call Stop, which takes the same
            // mutex.
            if (handler) handler();
            {
                std::lock_guard<std::mutex> lock(mutex);
                inHandler = false;
            }
            SendLine(fd, kAnswer);
        }
    }

    void Run() {
        for (;;) {
            pollfd p[2] = {{listenFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
            // Waits without a time-out; a byte in the wake pipe ends it. Clients are served one
            // after another.
            const int r = ::poll(p, 2, -1);
            if (r < 0 && errno == EINTR) continue;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping || r < 0) return;
            }
            if (!(p[0].revents & POLLIN)) continue;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            Serve(fd);
            ::close(fd);
        }
    }
};

struct CloseEndpoint::Impl {
    std::shared_ptr<CloseEndpointState> state;
    std::thread thread;
};

CloseEndpoint::CloseEndpoint() : m_Impl(std::make_unique<Impl>()) {}
CloseEndpoint::~CloseEndpoint() { Stop(); }

bool CloseEndpoint::Listen(const std::string& windowClass, const std::string& title, std::function<void()> handler,
                           std::string* error) {
    Stop();
    auto state = std::make_shared<CloseEndpointState>();
    state->handler = std::move(handler);
    // On failure the local state goes out of scope and closes its descriptors, while m_Impl stays
    // empty.
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return fail("Cannot create a pipe");
    state->wakeRead = pipeFds[0];
    state->wakeWrite = pipeFds[1];
    state->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (state->listenFd < 0) return fail("Cannot create a socket");
    sockaddr_un addr;
    const socklen_t len = AddressOf(CloseEndpointName(windowClass, title), addr);
    if (::bind(state->listenFd, reinterpret_cast<sockaddr*>(&addr), len) != 0)
        return fail(errno == EADDRINUSE ? "A window with this class and title exists already" : "Cannot bind");
    if (::listen(state->listenFd, 4) != 0) return fail("Cannot listen");
    m_Impl->state = state;
    // The thread holds its own reference, so the state lives until Run returns even after a
    // detach.
    m_Impl->thread = std::thread([state] { state->Run(); });
    return true;
}

void CloseEndpoint::Stop() {
    if (!m_Impl->state) return;
    // Moving the state out makes a second Stop return at once, as when the handler stops the
    // endpoint and the destructor follows.
    auto state = std::move(m_Impl->state);
    bool busy;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->stopping = true;
        busy = state->inHandler;
    }
    const char wake = 1;
    (void)!::write(state->wakeWrite, &wake, 1);
    // A thread cannot join itself, and joining during a handler could block on one that waits for
    // the caller.
    if (busy || m_Impl->thread.get_id() == std::this_thread::get_id())
        m_Impl->thread.detach();
    else
        m_Impl->thread.join();
}

// Connects and closes without a word; the endpoint reads an end of stream and does not run its
// handler.
bool FindWindowEndpoint(const std::string& windowClass, const std::string& title) {
    const int fd = Connect(windowClass, title);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// False does not prove that the window stayed open, as the handler may finish after the time-out.
// Zero or less sends the request but always returns false.
bool RequestWindowClose(const std::string& windowClass, const std::string& title, int timeoutMs) {
    const int fd = Connect(windowClass, title);
    if (fd < 0) return false;
    SendLine(fd, kRequest);
    std::string line;
    const bool answered = ReadLine(fd, line, timeoutMs < 0 ? 0 : timeoutMs) && line == kAnswer;
    ::close(fd);
    return answered;
}

}  // namespace platform
