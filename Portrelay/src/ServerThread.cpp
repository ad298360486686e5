#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ClientSet.h"
#include "Console.h"
#include "Dispatch.h"
#include "FrameReceiver.h"
#include "LineAccess.h"
#include "LineThread.h"
#include "ServerConnection.h"
#include "Sockets.h"

namespace {

int g_ListenSocket = -1;

void CloseSocket(int socket) {
    while (::close(socket) == -1 && errno == EINTR) {
    }
}

void AcceptThread(int listening) {
    for (;;) {
        const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        ConsoleLine("accept(MySocet)");
        if (client == -1) {
            ConsoleLine("Client Socket error");
            ConsoleFlush();
            LogWindowPrint("Socket error, accept function failed!");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        PrepareClientSocket(client);
        ConsoleLine("Oottelee mutexia");
        ConsoleLine("Mutex saatu");
        const bool added = clientset::Add(client);
        ConsoleLine("Mutex vapautettu");
        ConsoleFlush();
        if (added) {
            LogWindowPrint("Client on %d connected", client);
        } else {
            // A full set: closed at once, so the client learns it was refused.
            CloseSocket(client);
            LogWindowPrint("Client on %d refused, too many clients", client);
        }
    }
}

// Reads the clients' requests and sends their replies; the line thread
// carries the requests out one at a time. The clients wait on one epoll set,
// so the work of one request does not grow with the number of clients. A
// client is reported once when it becomes readable (one-shot); once its
// request is whole it goes to the line's queue, and the client is watched
// again only after its reply has left. So every client has at most one
// request queued, and a waiting client waits for at most one request of each
// other client.
class TServer {
public:
    bool Open();
    void Serve();

private:
    struct TClient {
        std::uint64_t serial = 0;   // tells this connection from a later one on the same socket number
        std::unique_ptr<TFrameReceiver> receiver;
        std::unique_ptr<TLineRequest> request;   // null while the request is on the line
        bool begun = false;    // in m_Begun: part of a message has arrived
    };

    void TakeNewClients();
    void ServeClient(int client);
    void SendReplies();
    bool Watch(int client, int operation);
    void RemoveClient(int client);
    void SetBegun(int client, TClient& state, bool begun);
    void DropStalled();
    // Until the earliest begun message's deadline; -1 (no limit) when none has begun.
    int WaitLimitMs() const;
    void ReportReceiveFailure(int client, int result);
    void ReportReceiveResult(int client, int result);
    void Reply(int client, char* buffer, int length);

    int m_Epoll = -1;
    TLineThread m_Line;
    std::uint64_t m_NextSerial = 1;
    std::unordered_map<int, TClient> m_Clients;
    std::vector<int> m_Begun;
};

bool TServer::Open() {
    m_Epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_Epoll == -1 || !m_Line.Open()) return false;
    for (const int fd : {clientset::WakeDescriptor(), m_Line.DoneDescriptor()}) {
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.fd = fd;
        if (::epoll_ctl(m_Epoll, EPOLL_CTL_ADD, fd, &wake) != 0) return false;
    }
    // Last: once the line thread runs, nothing here fails any more.
    return m_Line.Start();
}

void TServer::TakeNewClients() {
    clientset::DrainWake();
    for (const int client : clientset::TakeAdded()) {
        TClient& state = m_Clients[client];
        state.serial = m_NextSerial++;
        state.receiver = std::make_unique<TFrameReceiver>(SERVER_MAX_PAYLOAD);
        state.request = std::make_unique<TLineRequest>();
        if (!Watch(client, EPOLL_CTL_ADD)) ReportReceiveFailure(client, ERR_SOCKET_READ);
    }
}

// Reported once when readable, then not until watched again.
bool TServer::Watch(int client, int operation) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.fd = client;
    return ::epoll_ctl(m_Epoll, operation, client, &event) == 0;
}

// Only this thread removes clients, so a receiver never outlives its socket.
void TServer::RemoveClient(int client) {
    clientset::Remove(client);
    ::epoll_ctl(m_Epoll, EPOLL_CTL_DEL, client, nullptr);
    CloseSocket(client);
    m_Clients.erase(client);
    m_Begun.erase(std::remove(m_Begun.begin(), m_Begun.end(), client), m_Begun.end());
}

void TServer::SetBegun(int client, TClient& state, bool begun) {
    if (state.begun == begun) return;
    state.begun = begun;
    if (begun) m_Begun.push_back(client);
    else m_Begun.erase(std::remove(m_Begun.begin(), m_Begun.end(), client), m_Begun.end());
}

void TServer::ReportReceiveFailure(int client, int result) {
    ReportReceiveResult(client, result);
    RemoveClient(client);
    ConsoleFlush();
}

void TServer::ReportReceiveResult(int client, int result) {
    switch (result) {
        case ERR_SOCKET_DATA_LENGTH:
            ConsoleLine("ServerThread: iRelust: ERR_SOCKET_DATA_LENGTH");
            LogWindowPrint("Received data from client on %d does not fit to the buffer! Connection closed...",
                           client);
            break;
        case ERR_SOCKET_DISCONNECTED:
            ConsoleLine("ServerThread: iRelust: ERR_SOCKET_DISCONNECT");
            LogWindowPrint("Client on %d disconnected", client);
            break;
        case ERR_INVALID_SOCKET:
            ConsoleLine("ServerThread: iRelust: ERR_INVALID_SOCKET");
            LogWindowPrint("Invalid socket on %d! Connection closed...", client);
            break;
        default:
            ConsoleLine("ServerThread: iRelust: ERR_SOCKET_READ");
            LogWindowPrint("Error in receiving data from client on %d! Connection closed...", client);
            break;
    }
}

void TServer::Reply(int client, char* buffer, int length) {
    const int result = SendDataWithin(client, buffer, length, REPLY_SEND_TIMEOUT_MS);
    switch (result) {
        case ERR_SOCKET_DATA_LENGTH:
            ConsoleLine("ServerThread: takaisin iResult: ERR_SOCKET_DATA_LENGTH");
            LogWindowPrint("Error in data length! Client connection on %d closed ...", client);
            break;
        case ERR_SOCKET_WRITE:
            ConsoleLine("ServerThread: takaisin iResult: ERR_SOCKET_WRITE");
            LogWindowPrint("Error in sending data to client on %d! Connection closed...", client);
            break;
        case ERR_SOCKET_DISCONNECTED:
            ConsoleLine("ServerThread: takaisin iResult: ERR_SOCKET_DISCONNECTED");
            LogWindowPrint("Client on %d disconnected", client);
            break;
        case ERR_INVALID_SOCKET:
            ConsoleLine("ServerThread: takaisin iResult: ERR_INVALID_SOCKET");
            LogWindowPrint("Invalid socket on %d! Connection closed...", client);
            break;
        default:
            ConsoleLine("ServerThread: takaisin iResult: default ");
            return;
    }
    RemoveClient(client);
}

void TServer::ServeClient(int client) {
    const auto it = m_Clients.find(client);
    // A client whose request is on the line is not watched; should it be
    // reported anyway, its reply re-arms it.
    if (it == m_Clients.end() || !it->second.request) return;
    TClient& state = it->second;
    TFrameReceiver& receiver = *state.receiver;
    const int result = receiver.ReadAvailable(client);
    if (result == 0) {  // the message is still arriving
        SetBegun(client, state, receiver.Begun());
        if (!Watch(client, EPOLL_CTL_MOD)) ReportReceiveFailure(client, ERR_SOCKET_READ);
        return;
    }
    if (result < 0) {
        ReportReceiveFailure(client, result);
        return;
    }
    SetBegun(client, state, false);
    ConsoleLine("ServerThread: iRelust: default");
    std::unique_ptr<TLineRequest> request = std::move(state.request);
    request->client = client;
    request->serial = state.serial;
    request->length = result;
    std::copy_n(receiver.Data(), result + 1, request->buffer.data());
    receiver.Reset();
    m_Line.Hand(std::move(request));
}

// The replies of the requests carried out: each client is watched again once
// its reply has left.
void TServer::SendReplies() {
    for (std::unique_ptr<TLineRequest>& request : m_Line.TakeDone()) {
        const int client = request->client;
        const auto it = m_Clients.find(client);
        if (it == m_Clients.end() || it->second.serial != request->serial) continue;   // gone meanwhile
        // The reply may remove the client: nothing of it is touched afterwards.
        Reply(client, request->buffer.data(), request->length);
        const auto still = m_Clients.find(client);
        if (still == m_Clients.end()) continue;
        still->second.request = std::move(request);
        if (!Watch(client, EPOLL_CTL_MOD)) ReportReceiveFailure(client, ERR_SOCKET_READ);
    }
    ConsoleFlush();
}

// A client whose begun message did not arrive in time is dropped; one that
// sends nothing keeps its place.
void TServer::DropStalled() {
    const auto now = TFrameReceiver::Clock::now();
    const std::vector<int> begun = m_Begun;
    for (const int client : begun) {
        if (now - m_Clients.at(client).receiver->BegunAt() >= MESSAGE_TIME_LIMIT)
            ReportReceiveFailure(client, ERR_SOCKET_READ);
    }
}

int TServer::WaitLimitMs() const {
    if (m_Begun.empty()) return -1;
    auto earliest = TFrameReceiver::Clock::time_point::max();
    for (const int client : m_Begun) earliest = std::min(earliest, m_Clients.at(client).receiver->BegunAt());
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(earliest + MESSAGE_TIME_LIMIT - TFrameReceiver::Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void TServer::Serve() {
    epoll_event events[MAX_CLIENTS + 2];
    for (;;) {
        // A wait without end unless a begun message has a deadline.
        const int ready = ::epoll_wait(m_Epoll, events, MAX_CLIENTS + 2, WaitLimitMs());
        if (ready < 0) {
            if (errno != EINTR) LogWindowPrint("Error in selecting socket from socket set!");
            continue;
        }
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == clientset::WakeDescriptor()) TakeNewClients();
            else if (fd == m_Line.DoneDescriptor()) SendReplies();
            else ServeClient(fd);
        }
        if (!m_Begun.empty()) DropStalled();
    }
}

void ServerThread() {
    const int listening = g_ListenSocket;
    ConsoleLine("ServerThread: otetaan Mutex");
    ConsoleLine("ServerThread: Mutex saatu");
    TServer server;
    if (!server.Open()) {
        ConsoleFlush();
        LogWindowPrint("Error in creating the wait set of the clients or the line thread");
        DestroyServerSocket(listening);
        return;
    }
    ConsoleLine("ServerThread: Luodaan accept thread");
    try {
        std::thread(AcceptThread, listening).detach();
    } catch (const std::system_error&) {
        ConsoleFlush();
        LogWindowPrint("Error in creating accept thread");
        DestroyServerSocket(listening);
        return;
    }
    ConsoleLine("ServerThread: Accept thread luotu");
    ConsoleFlush();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Serve();
}

}  // namespace

void PrepareClientSocket(int socket) {
    const int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &yes, sizeof yes);
    const int idle = KEEPALIVE_IDLE_SECONDS, interval = KEEPALIVE_INTERVAL_SECONDS, probes = KEEPALIVE_PROBES;
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

bool OpenServerSocket(int port) {
    g_ListenSocket = CreateServerSocket(port);
    if (g_ListenSocket == -1) {
        LogWindowPrint("Error in creating server connection! Terminating the application...");
        return false;
    }
    LogWindowPrint("Server started. Listening to port %d...", port);
    return true;
}

bool StartServerThread() {
    line::Reset();
    try {
        std::thread(ServerThread).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

int GetClientCount() { return clientset::Count(); }

int LogWindowPrint(const char*, ...) { return 0; }
