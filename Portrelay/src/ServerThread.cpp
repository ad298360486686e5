#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ClientSet.h"
#include "Console.h"
#include "Dispatch.h"
#include "FrameReceiver.h"
#include "LineAccess.h"
#include "ServerConnection.h"
#include "Sockets.h"

namespace {

int g_ListenPort = 0;

void CloseSocket(int socket) {
    while (::close(socket) == -1 && errno == EINTR) {
    }
}

// Replies go out at once, and a client that stops reading them cannot hold
// the serving thread longer than the send time-out.
void PrepareClientSocket(int socket) {
    const int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    timeval limit{REPLY_SEND_TIMEOUT_MS / 1000, (REPLY_SEND_TIMEOUT_MS % 1000) * 1000};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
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

class TServer {
public:
    void Serve();

private:
    void ServeClient(int client);
    void RemoveClient(int client);
    void DropStalled(const std::vector<int>& clients);
    void ReportReceiveFailure(int client, int result);
    void ReportReceiveResult(int client, int result);
    void Reply(int client, char* buffer, int length);

    std::unordered_map<int, std::unique_ptr<TFrameReceiver>> m_Receivers;
};

// Only this thread removes clients, so a receiver never outlives its socket.
void TServer::RemoveClient(int client) {
    clientset::Remove(client);
    CloseSocket(client);
    m_Receivers.erase(client);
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
    const int result = SendData(client, buffer, length);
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
    auto& receiver = m_Receivers[client];
    if (!receiver) receiver = std::make_unique<TFrameReceiver>(SERVER_MAX_PAYLOAD);
    const int result = receiver->ReadAvailable(client);
    if (result == 0) return;  // the message is still arriving
    if (result < 0) {
        ReportReceiveFailure(client, result);
        return;
    }
    ConsoleLine("ServerThread: iRelust: default");
    TFrameReceiver* own = receiver.get();
    const int length = DispatchRequest(own->Data(), result, client);
    own->Reset();
    Reply(client, own->Data(), length);
    ConsoleFlush();
}

// A client whose begun message did not arrive in time is dropped; one that
// sends nothing keeps its place.
void TServer::DropStalled(const std::vector<int>& clients) {
    const auto now = TFrameReceiver::Clock::now();
    for (const int client : clients) {
        const auto it = m_Receivers.find(client);
        if (it == m_Receivers.end() || !it->second->Begun()) continue;
        if (now - it->second->BegunAt() >= MESSAGE_TIME_LIMIT) ReportReceiveFailure(client, ERR_SOCKET_READ);
    }
}

void TServer::Serve() {
    std::vector<pollfd> fds;
    int lastServed = -1;
    std::size_t lastIndex = 0;
    for (;;) {
        const std::vector<int> clients = clientset::Snapshot();
        fds.clear();
        fds.push_back({clientset::WakeDescriptor(), POLLIN, 0});
        for (const int client : clients) fds.push_back({client, POLLIN, 0});
        // Waits for a readable client or a new one, never longer than the
        // poll time-out, so added clients and stalled messages are seen soon.
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(SERVE_POLL_TIMEOUT.count()));
        if (ready < 0) {
            if (errno != EINTR) LogWindowPrint("Error in selecting socket from socket set!");
            continue;
        }
        if (fds[0].revents & POLLIN) clientset::DrainWake();
        // One request at a time, from the next readable client after the one
        // served last in the order of the set: a waiting client waits for at
        // most one request of each other client.
        const std::size_t n = clients.size();
        if (n > 0 && ready > 0) {
            std::size_t start = lastIndex % n;
            for (std::size_t i = 0; i < n; ++i)
                if (clients[i] == lastServed) start = (i + 1) % n;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t i = (start + k) % n;
                if (!(fds[i + 1].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL))) continue;
                lastServed = clients[i];
                lastIndex = i + 1;
                ServeClient(clients[i]);
                break;
            }
        }
        DropStalled(clients);
    }
}

void ServerThread() {
    const int listening = CreateServerSocket(g_ListenPort);
    if (listening == -1) {
        LogWindowPrint("Error in creating server connection! Terminating the application...");
        return;
    }
    LogWindowPrint("Server started. Listening to port %d...", g_ListenPort);
    ConsoleLine("ServerThread: otetaan Mutex");
    ConsoleLine("ServerThread: Mutex saatu");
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
    TServer server;
    server.Serve();
}

}  // namespace

bool StartServerThread(int port) {
    line::Reset();
    g_ListenPort = port;
    try {
        std::thread(ServerThread).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

int GetClientCount() { return clientset::Count(); }

int LogWindowPrint(const char*, ...) { return 0; }
