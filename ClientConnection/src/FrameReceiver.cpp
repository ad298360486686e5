/*
 * Collects one framed message over as many calls as it takes, header first and then payload. The
 * counters of bytes received survive between calls, so each call resumes where the last one ran
 * dry. After completion, further calls return the same length without reading until Reset.
 */
#include "FrameReceiver.h"

#include <sys/socket.h>

#include <cerrno>

#include "FrameCodec.h"
#include "Sockets.h"

namespace {

// One non-blocking receive: bytes read, 0 when nothing is waiting, or a
// negative code.
int ReceiveNow(int socket, char* into, std::size_t wanted) {
    for (;;) {
        const ssize_t n = ::recv(socket, into, wanted, MSG_DONTWAIT);
        if (n > 0) return static_cast<int>(n);
        // An orderly close becomes a negative code, which frees 0 to mean that nothing is waiting.
        if (n == 0) return ERR_SOCKET_DISCONNECTED;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return MapReceiveError(errno);
    }
}

}  // namespace

// A negative limit counts as 0; the extra byte holds the terminating zero.
TFrameReceiver::TFrameReceiver(int limit)
    : m_Buffer(static_cast<std::size_t>(limit < 0 ? 0 : limit) + 1), m_Limit(limit < 0 ? 0 : limit) {}

void TFrameReceiver::Reset() {
    m_HeaderGot = 0;
    m_Length = 0;
    m_PayloadGot = 0;
}

int TFrameReceiver::ReadAvailable(int socket) {
    if (socket == -1) return ERR_INVALID_SOCKET;
    while (m_HeaderGot < sizeof m_Header) {
        const int n = ReceiveNow(socket, reinterpret_cast<char*>(m_Header) + m_HeaderGot,
                                 sizeof m_Header - m_HeaderGot);
        if (n <= 0) return n;
        if (m_HeaderGot == 0) m_BegunAt = Clock::now();
        m_HeaderGot += static_cast<std::size_t>(n);
        if (m_HeaderGot < sizeof m_Header) continue;
        m_Length = DecodeMessageLength(m_Header);
        // Checked before any payload is read, so the length can't run past m_Buffer.
        if (m_Length > m_Limit) return ERR_SOCKET_DATA_LENGTH;
        if (m_Length == 0) return ERR_SOCKET_DISCONNECTED;
    }
    while (m_PayloadGot < m_Length) {
        const int n = ReceiveNow(socket, m_Buffer.data() + m_PayloadGot, m_Length - m_PayloadGot);
        if (n <= 0) return n;
        m_PayloadGot += static_cast<std::size_t>(n);
    }
    m_Buffer[m_Length] = '\0';
    return static_cast<int>(m_Length);
}
