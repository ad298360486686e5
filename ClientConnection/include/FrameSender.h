#pragma once
// Sending framed messages for a server that serves many sockets from one
// thread: what the socket takes now is sent and the rest kept for when it is
// writable again, so a peer that does not read holds up nobody.
#include <chrono>
#include <cstddef>
#include <vector>

class TFrameSender {
public:
    using Clock = std::chrono::steady_clock;

    // Begins one message (4-byte length, then length bytes of data) and sends
    // what the socket takes now. Returns the count (4 + length) once all has
    // left, 0 while part of it waits (Pending), otherwise the negative code
    // that SendData would give.
    int Send(int socket, const char* data, int length);
    // Sends more of the waiting rest; the same results.
    int SendMore(int socket);

    bool Pending() const { return m_Sent < m_Message.size(); }
    // When the waiting message was begun.
    Clock::time_point BegunAt() const { return m_BegunAt; }

private:
    std::vector<char> m_Message;   // length bytes and data of the message being sent
    std::size_t m_Sent = 0;
    Clock::time_point m_BegunAt{};
};
