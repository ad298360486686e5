#include "FrameSender.h"

#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "FrameCodec.h"
#include "Sockets.h"

int TFrameSender::Send(int socket, const char* data, int length) {
    m_Message.clear();
    m_Sent = 0;
    if (socket == -1) return ERR_INVALID_SOCKET;
    if (length < 0 || length > INT_MAX - MESSAGE_LENGTH_BYTES || (length > 0 && !data))
        return ERR_SOCKET_DATA_LENGTH;
    m_Message.resize(MESSAGE_LENGTH_BYTES + static_cast<std::size_t>(length));
    EncodeMessageLength(static_cast<std::uint32_t>(length), reinterpret_cast<unsigned char*>(m_Message.data()));
    if (length > 0) std::memcpy(m_Message.data() + MESSAGE_LENGTH_BYTES, data, static_cast<std::size_t>(length));
    m_BegunAt = Clock::now();
    return SendMore(socket);
}

int TFrameSender::SendMore(int socket) {
    if (socket == -1) return ERR_INVALID_SOCKET;
    while (m_Sent < m_Message.size()) {
        const ssize_t n =
            ::send(socket, m_Message.data() + m_Sent, m_Message.size() - m_Sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            m_Sent += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return MapSendError(errno);
    }
    return static_cast<int>(m_Message.size());
}
