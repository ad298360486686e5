#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ClientSet.h"
#include "FrameSender.h"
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
// request is whole it goes to the line's queue (one that needs neither the
// line nor its state is answered at once, behind nobody), and the client is watched
// again only after its reply has left. So every client has at most one
// request queued, and a waiting client waits for at most one request of each
// other client. A reply that the socket does not take at once waits in that
// client's own sender until the socket is writable; nobody else waits for it.
class TServer {
public:
    // Makes the wait set and starts the line thread; false with the reason.
    bool Open(std::string* why);
    void Serve();

private:
    struct TClient {
        std::uint64_t serial = 0;   // tells this connection from a later one on the same socket number
        std::unique_ptr<TFrameReceiver> receiver;
        std::unique_ptr<TLineRequest> request;   // null while the request is on the line
        TFrameSender sender;   // the reply that has not left whole yet
        bool timed = false;    // in m_Timed: a message has begun arriving, or a reply waits
        // By when the begun message must be whole, or the waiting reply have left.
        TFrameReceiver::Clock::time_point Deadline() const {
            return sender.Pending() ? sender.BegunAt() + REPLY_SEND_TIME_LIMIT
                                    : receiver->BegunAt() + MESSAGE_TIME_LIMIT;
        }
    };

    void TakeNewClients();
    void ServeClient(int client, std::uint32_t events);
    void SendReplies();
    void SendRest(int client, TClient& state);
    // Watches for readable (or, while a reply waits, writable), once.
    bool Watch(int client, const TClient& state);
    void RemoveClient(int client);
    void SetTimed(int client, TClient& state, bool timed);
    void DropStalled();
    // Until the earliest deadline; -1 (no limit) when nothing is timed.
    int WaitLimitMs() const;
    void ReportReceiveFailure(int client, int result);
    void ReportReceiveResult(int client, int result);
    // After a send: the client is watched again or, on failure, removed.
    void AfterSend(int client, TClient& state, int result);

    int m_Epoll = -1;
    TLineThread m_Line;
    std::uint64_t m_NextSerial = 1;
    std::unordered_map<int, TClient> m_Clients;
    std::vector<int> m_Timed;
};

bool TServer::Open(std::string* why) {
    auto fail = [&](const char* what) {
        *why = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    m_Epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_Epoll == -1) return fail("cannot create the wait set of the clients");
    if (clientset::WakeDescriptor() == -1 || !m_Line.Open()) return fail("cannot create the wake-up descriptors");
    for (const int fd : {clientset::WakeDescriptor(), m_Line.DoneDescriptor()}) {
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.fd = fd;
        if (::epoll_ctl(m_Epoll, EPOLL_CTL_ADD, fd, &wake) != 0) return fail("cannot watch the wake-up descriptors");
    }
    // Last: once the line thread runs, nothing here fails any more.
    if (!m_Line.Start()) return fail("cannot start the line thread");
    return true;
}

void TServer::TakeNewClients() {
    clientset::DrainWake();
    for (const int client : clientset::TakeAdded()) {
        TClient& state = m_Clients[client];
        state.serial = m_NextSerial++;
        state.receiver = std::make_unique<TFrameReceiver>(SERVER_MAX_PAYLOAD);
        state.request = std::make_unique<TLineRequest>();
        epoll_event event{};
        event.events = EPOLLIN | EPOLLONESHOT;
        event.data.fd = client;
        if (::epoll_ctl(m_Epoll, EPOLL_CTL_ADD, client, &event) != 0) ReportReceiveFailure(client, ERR_SOCKET_READ);
    }
}

// Reported once, then not until watched again.
bool TServer::Watch(int client, const TClient& state) {
    epoll_event event{};
    event.events = (state.sender.Pending() ? EPOLLOUT : EPOLLIN) | EPOLLONESHOT;
    event.data.fd = client;
    return ::epoll_ctl(m_Epoll, EPOLL_CTL_MOD, client, &event) == 0;
}

// Only this thread removes clients, so a receiver never outlives its socket.
// The line lets the connection's opens go after its last request.
void TServer::RemoveClient(int client) {
    const auto it = m_Clients.find(client);
    if (it != m_Clients.end()) m_Line.HandEnded(it->second.serial);
    clientset::Remove(client);
    ::epoll_ctl(m_Epoll, EPOLL_CTL_DEL, client, nullptr);
    CloseSocket(client);
    m_Clients.erase(client);
    m_Timed.erase(std::remove(m_Timed.begin(), m_Timed.end(), client), m_Timed.end());
}

void TServer::SetTimed(int client, TClient& state, bool timed) {
    if (state.timed == timed) return;
    state.timed = timed;
    if (timed) m_Timed.push_back(client);
    else m_Timed.erase(std::remove(m_Timed.begin(), m_Timed.end(), client), m_Timed.end());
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

void TServer::AfterSend(int client, TClient& state, int result) {
    switch (result) {
        case 0:   // part of the reply waits for the socket
            SetTimed(client, state, true);
            if (!Watch(client, state)) ReportReceiveFailure(client, ERR_SOCKET_READ);
            return;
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
        default:   // the reply has left whole: the next request may come
            ConsoleLine("ServerThread: takaisin iResult: default ");
            SetTimed(client, state, false);
            if (!Watch(client, state)) ReportReceiveFailure(client, ERR_SOCKET_READ);
            return;
    }
    RemoveClient(client);
}

void TServer::ServeClient(int client, std::uint32_t events) {
    const auto it = m_Clients.find(client);
    // A client whose request is on the line is not watched; should it be
    // reported anyway, its reply re-arms it.
    if (it == m_Clients.end() || !it->second.request) return;
    TClient& state = it->second;
    if (state.sender.Pending()) {
        if (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) SendRest(client, state);
        return;
    }
    TFrameReceiver& receiver = *state.receiver;
    const int result = receiver.ReadAvailable(client);
    if (result == 0) {  // the message is still arriving
        SetTimed(client, state, receiver.Begun());
        if (!Watch(client, state)) ReportReceiveFailure(client, ERR_SOCKET_READ);
        return;
    }
    if (result < 0) {
        ReportReceiveFailure(client, result);
        return;
    }
    SetTimed(client, state, false);
    ConsoleLine("ServerThread: iRelust: default");
    WriteCommandLine(receiver.Data(), result);
    std::unique_ptr<TLineRequest> request = std::move(state.request);
    request->client = client;
    request->serial = state.serial;
    request->length = result;
    std::copy_n(receiver.Data(), result + 1, request->buffer.data());
    receiver.Reset();
    if (NeedsLine(request->buffer.data(), result)) {
        m_Line.Hand(std::move(request));
        return;
    }
    request->length = DispatchRequest(request->buffer.data(), result, client, state.serial);
    const int sent = state.sender.Send(client, request->buffer.data(), request->length);
    state.request = std::move(request);
    AfterSend(client, state, sent);
    ConsoleFlush();
}

void TServer::SendRest(int client, TClient& state) { AfterSend(client, state, state.sender.SendMore(client)); }

// The replies of the requests carried out: each client is watched again once
// its reply has left.
void TServer::SendReplies() {
    for (std::unique_ptr<TLineRequest>& request : m_Line.TakeDone()) {
        const int client = request->client;
        const auto it = m_Clients.find(client);
        if (it == m_Clients.end() || it->second.serial != request->serial) continue;   // gone meanwhile
        TClient& state = it->second;
        const int result = state.sender.Send(client, request->buffer.data(), request->length);
        state.request = std::move(request);
        // May remove the client: nothing of it is touched afterwards.
        AfterSend(client, state, result);
    }
    ConsoleFlush();
}

// A client whose begun message did not arrive in time, or whose reply did
// not leave in time, is dropped; one that sends nothing keeps its place.
void TServer::DropStalled() {
    const auto now = TFrameReceiver::Clock::now();
    const std::vector<int> timed = m_Timed;
    for (const int client : timed) {
        const TClient& state = m_Clients.at(client);
        if (now < state.Deadline()) continue;
        // Reset rather than closed: a peer that takes nothing would never
        // see the close behind the data it has not taken, and the kernel
        // would keep that data for it.
        const linger reset{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        if (state.sender.Pending()) {
            ConsoleLine("ServerThread: takaisin iResult: ERR_SOCKET_WRITE");
            LogWindowPrint("Error in sending data to client on %d! Connection closed...", client);
            RemoveClient(client);
            ConsoleFlush();
        } else {
            ReportReceiveFailure(client, ERR_SOCKET_READ);
        }
    }
}

int TServer::WaitLimitMs() const {
    if (m_Timed.empty()) return -1;
    auto earliest = TFrameReceiver::Clock::time_point::max();
    for (const int client : m_Timed) earliest = std::min(earliest, m_Clients.at(client).Deadline());
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest - TFrameReceiver::Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void TServer::Serve() {
    epoll_event events[MAX_CLIENTS + 2];
    for (;;) {
        // A wait without end unless something has a deadline.
        const int ready = ::epoll_wait(m_Epoll, events, MAX_CLIENTS + 2, WaitLimitMs());
        if (ready < 0) {
            if (errno != EINTR) LogWindowPrint("Error in selecting socket from socket set!");
            continue;
        }
        // The replies first: their clients have waited for the line already.
        for (int i = 0; i < ready; ++i)
            if (events[i].data.fd == m_Line.DoneDescriptor()) SendReplies();
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == clientset::WakeDescriptor()) TakeNewClients();
            else if (fd != m_Line.DoneDescriptor()) ServeClient(fd, events[i].events);
        }
        if (!m_Timed.empty()) DropStalled();
    }
}

// Lives as long as the program: its threads run until the program ends.
TServer& Server() {
    static TServer* server = new TServer;
    return *server;
}

void ServerThread() {
    // Every client waits for the line: a wake-up of this thread (a reply to
    // send, a request come) never preempts the line's thread, which would
    // then be late for the controller's answer.
    const sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Server().Serve();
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
    // A reply has left once the peer's window took it: replies that pile up
    // unsent for a peer that does not read wait in its sender (and drop it in
    // time) instead of in megabytes of kernel buffer.
    const int unsent = REPLY_UNSENT_LIMIT;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsent, sizeof unsent);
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

bool StartServerThread(std::string* why) {
    line::Reset();
    const int listening = g_ListenSocket;
    ConsoleLine("ServerThread: otetaan Mutex");
    ConsoleLine("ServerThread: Mutex saatu");
    auto fail = [&](const std::string& reason) {
        *why = reason;
        ConsoleFlush();
        DestroyServerSocket(listening);
        return false;
    };
    std::string reason;
    if (!Server().Open(&reason)) {
        LogWindowPrint("Error in creating the wait set of the clients or the line thread");
        return fail(reason);
    }
    ConsoleLine("ServerThread: Luodaan accept thread");
    try {
        std::thread(AcceptThread, listening).detach();
    } catch (const std::system_error& e) {
        LogWindowPrint("Error in creating accept thread");
        return fail(std::string("cannot start the accept thread: ") + e.what());
    }
    ConsoleLine("ServerThread: Accept thread luotu");
    ConsoleFlush();
    try {
        std::thread(ServerThread).detach();
    } catch (const std::system_error& e) {
        return fail(std::string("cannot start the serving thread: ") + e.what());
    }
    return true;
}

int GetClientCount() { return clientset::Count(); }

int LogWindowPrint(const char*, ...) { return 0; }
