#pragma once
// Incremental receive of framed messages for a server that serves many
// sockets from one thread: it takes what a socket holds now and never waits,
// so a peer that sends half a message holds up nobody.
#include <chrono>
#include <cstdint>
#include <vector>

class TFrameReceiver {
public:
    using Clock = std::chrono::steady_clock;

    // limit: the longest payload accepted; the buffer holds limit + 1 bytes.
    explicit TFrameReceiver(int limit);

    // Reads what the socket holds now. 0 while the message is incomplete;
    // its payload length once complete (payload in Data(), zero-terminated;
    // call Reset before the next one); otherwise the negative code that
    // ReceiveData would give. Reads nothing beyond the message's end.
    int ReadAvailable(int socket);

    // True while part of a message has arrived; BegunAt is when its first byte did.
    bool Begun() const { return m_HeaderGot > 0; }
    Clock::time_point BegunAt() const { return m_BegunAt; }

    char* Data() { return m_Buffer.data(); }
    void Reset();

private:
    std::vector<char> m_Buffer;
    std::uint32_t m_Limit;
    unsigned char m_Header[4]{};
    std::size_t m_HeaderGot = 0;
    std::uint32_t m_Length = 0;
    std::size_t m_PayloadGot = 0;
    Clock::time_point m_BegunAt{};
};
