#include "Sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "Debug.h"
#include "FrameCodec.h"

namespace {

// Guards the use count's transitions; the count itself is read lock-free.
std::mutex g_CountMutex;
std::atomic<std::uint8_t> g_UseCount{0};

bool ValidPort(int port) { return port >= 0 && port <= 65535; }

void CloseQuietly(int socket) {
    while (::close(socket) == -1 && errno == EINTR) {
    }
}

// Receives exactly length bytes; 0 when all arrived, else a negative code.
int ReceiveAll(int socket, char* buffer, std::size_t length) {
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::recv(socket, buffer + got, length - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) return ERR_SOCKET_DISCONNECTED;
        if (errno == EINTR) continue;
        return MapReceiveError(errno);
    }
    return 0;
}

// Steps shared by both kinds of socket: one more user of the socket layer
// and a new IPv4 stream socket, or -1 with the failure traced.
int NewCountedSocket() {
    if (!InitWinsock()) {
        DEBUG_TRACE("Error in initializing socket interface!");
        return -1;
    }
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s == -1) {
        CleanupWinsock();
        DEBUG_TRACE("Error in creating socket!");
    }
    return s;
}

// Closes a socket that failed to connect or listen, releasing its count;
// errno still tells why it failed.
void Abandon(int socket, const char* trace) {
    const int why = errno;
    CloseQuietly(socket);
    CleanupWinsock();
    DEBUG_TRACE("%s", trace);
    errno = why;
}

void DestroyCounted(int socket, const char* trace) {
    if (socket == -1) {
        DEBUG_TRACE("Invalid socket! Nothing to destroy.");
        return;
    }
    Abandon(socket, trace);
}

}  // namespace

int MapReceiveError(int error) {
    return (error == ECONNRESET || error == EPIPE) ? ERR_SOCKET_DISCONNECTED : ERR_SOCKET_READ;
}

int MapSendError(int error) {
    return (error == ECONNRESET || error == EPIPE) ? ERR_SOCKET_DISCONNECTED : ERR_SOCKET_WRITE;
}

bool InitWinsock() {
    std::lock_guard<std::mutex> lock(g_CountMutex);
    // The count is 8 bits wide: a 256th user is refused rather than wrapping
    // the count back to 0.
    if (g_UseCount.load() == UINT8_MAX) {
        DEBUG_TRACE("Error in initializing winsock!");
        return false;
    }
    g_UseCount.store(static_cast<std::uint8_t>(g_UseCount.load() + 1));
    return true;
}

bool CleanupWinsock() {
    std::lock_guard<std::mutex> lock(g_CountMutex);
    if (g_UseCount.load() != 0) g_UseCount.store(static_cast<std::uint8_t>(g_UseCount.load() - 1));
    return true;
}

std::uint8_t WinsockUseCount() { return g_UseCount.load(); }

int CreateClientSocket(int port, const char* host) {
    const int s = NewCountedSocket();
    if (s == -1) return -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An empty host names the local machine.
    const char* node = (host && *host) ? host : nullptr;
    if (::getaddrinfo(node, "0", &hints, &found) != 0 || !found) {
        if (found) ::freeaddrinfo(found);
        Abandon(s, "Error, can't find host!");
        return -1;
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    int rc = -1;
    if (ValidPort(port)) {
        do {
            rc = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } while (rc == -1 && errno == EINTR);
    }
    if (rc == -1) {
        Abandon(s, "Error in connecting to the server!");
        return -1;
    }
    DEBUG_TRACE("Client socket was created succesfully...");
    return s;
}

void DestroyClientSocket(int socket) { DestroyCounted(socket, "Client socket destroyed succesfully..."); }

int CreateServerSocket(int port) {
    const int s = NewCountedSocket();
    if (s == -1) return -1;
    // A restarted server takes its port back at once instead of failing while
    // the previous one's connections linger in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (!ValidPort(port)) errno = EINVAL;
    if (!ValidPort(port) || ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == -1) {
        Abandon(s, "Error in binding socket!");
        return -1;
    }
    if (::listen(s, 5) == -1) {
        Abandon(s, "Error in setting socket for listening!");
        return -1;
    }
    DEBUG_TRACE("Server socket was created succesfully...");
    return s;
}

void DestroyServerSocket(int socket) { DestroyCounted(socket, "Server socket destroyed succesfully..."); }

namespace {

using SteadyClock = std::chrono::steady_clock;

// Sends one framed message; with a deadline, the whole message must have
// left by then (the socket is written without blocking and waited on).
int SendFramed(int socket, const char* data, int length, const SteadyClock::time_point* deadline) {
    if (socket == -1) return ERR_INVALID_SOCKET;
    if (length < 0 || length > INT_MAX - MESSAGE_LENGTH_BYTES || (length > 0 && !data))
        return ERR_SOCKET_DATA_LENGTH;
    unsigned char header[MESSAGE_LENGTH_BYTES];
    EncodeMessageLength(static_cast<std::uint32_t>(length), header);
    // Length and payload leave in one call, without copying the payload.
    iovec parts[2] = {{header, sizeof header}, {const_cast<char*>(data), static_cast<std::size_t>(length)}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = length > 0 ? 2 : 1;
    const std::size_t total = sizeof header + static_cast<std::size_t>(length);
    const int flags = MSG_NOSIGNAL | (deadline ? MSG_DONTWAIT : 0);
    std::size_t sent = 0;
    while (sent < total) {
        const ssize_t n = ::sendmsg(socket, &message, flags);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (deadline && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
                if (left.count() <= 0) return ERR_SOCKET_WRITE;
                pollfd p{socket, POLLOUT, 0};
                ::poll(&p, 1, static_cast<int>(left.count()));
                continue;
            }
            return MapSendError(errno);
        }
        sent += static_cast<std::size_t>(n);
        // A partial send continues where it stopped.
        std::size_t skip = static_cast<std::size_t>(n);
        while (message.msg_iovlen > 0 && skip >= message.msg_iov[0].iov_len) {
            skip -= message.msg_iov[0].iov_len;
            ++message.msg_iov;
            --message.msg_iovlen;
        }
        if (message.msg_iovlen > 0) {
            message.msg_iov[0].iov_base = static_cast<char*>(message.msg_iov[0].iov_base) + skip;
            message.msg_iov[0].iov_len -= skip;
        }
    }
    return static_cast<int>(total);
}

}  // namespace

int SendData(int socket, const char* data, int length) { return SendFramed(socket, data, length, nullptr); }

int SendDataWithin(int socket, const char* data, int length, int limitMs) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
    return SendFramed(socket, data, length, &deadline);
}

int ReceiveData(int socket, char* buffer, int limit) {
    if (socket == -1) return ERR_INVALID_SOCKET;
    unsigned char header[MESSAGE_LENGTH_BYTES];
    int rc = ReceiveAll(socket, reinterpret_cast<char*>(header), sizeof header);
    if (rc < 0) return rc;
    const std::uint32_t length = DecodeMessageLength(header);
    if (limit < 0 || length > static_cast<std::uint32_t>(limit)) return ERR_SOCKET_DATA_LENGTH;
    if (length == 0) return ERR_SOCKET_DISCONNECTED;
    rc = ReceiveAll(socket, buffer, length);
    if (rc < 0) return rc;
    buffer[length] = '\0';
    return static_cast<int>(length);
}
