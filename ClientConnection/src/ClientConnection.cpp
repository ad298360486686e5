#include "ClientConnection.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "Debug.h"
#include "Sockets.h"

namespace {

std::uint8_t StatusOf(const char* reply) { return static_cast<std::uint8_t>(reply[MSG_OFFSET_STATUS]); }

// A reply succeeds when it holds its status byte and that byte is 0.
bool ReplyOk(const char* reply, int replyLength) {
    // The length is tested first, so a short reply is never judged by request bytes still in the
    // buffer.
    return replyLength >= MSG_HEADER_SIZE && StatusOf(reply) == MSG_STATUS_OK;
}

}  // namespace

TClientConnection::TClientConnection(const std::string& host, int port) : m_Port(port), m_Host(host) {}

TClientConnection::~TClientConnection() {
    if (IsServerConnection()) ServerDisconnect();
}

bool TClientConnection::IsServerConnection() const { return m_Socket.load() != -1; }

bool TClientConnection::ServerConnect() {
    if (IsServerConnection()) return true;
    // Connecting may take long: Abort must not wait for it.
    const int socket = CreateClientSocket(m_Port, m_Host.c_str());
    if (socket == -1) return false;
    std::lock_guard<std::mutex> closing(m_CloseMutex);
    if (IsServerConnection()) {
        DestroyClientSocket(socket);   // another thread connected meanwhile
        return true;
    }
    m_Socket.store(socket);
    return true;
}

bool TClientConnection::ServerDisconnect() {
    std::lock_guard<std::mutex> closing(m_CloseMutex);
    if (IsServerConnection()) {
        DestroyClientSocket(m_Socket.load());
        m_Socket.store(-1);
    }
    return true;
}

void TClientConnection::Abort() {
    std::lock_guard<std::mutex> closing(m_CloseMutex);
    const int socket = m_Socket.load();
    // The blocked receive returns; the request's own failure closes the socket.
    if (socket != -1) ::shutdown(socket, SHUT_RDWR);
}

// Writes command and param high byte first and returns the header's length, which is also where
// callers append their payload. Only the low 16 bits of param travel: 0x1234 becomes 0x12, 0x34.
// Without a status byte the shorter read request size is returned.
int TClientConnection::BuildHeader(char* buffer, std::uint16_t command, int param, bool withStatus) {
    buffer[0] = static_cast<char>(command >> 8);
    buffer[1] = static_cast<char>(command);
    buffer[2] = static_cast<char>((param >> 8) & 0xFF);
    buffer[3] = static_cast<char>(param & 0xFF);
    if (!withStatus) return MSG_READ_REQUEST_SIZE;
    buffer[MSG_OFFSET_STATUS] = static_cast<char>(MSG_STATUS_ERROR);
    return MSG_HEADER_SIZE;
}

int TClientConnection::Exchange(char* buffer, int requestLength) {
    if (!IsServerConnection()) return -1;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Another thread's failed request may have closed the socket while this
    // one waited: the send then fails on the invalid socket.
    int result = SendData(m_Socket.load(), buffer, requestLength);
    if (result >= 1) result = ReceiveData(m_Socket.load(), buffer, CLIENT_MAX_REPLY);
    if (result < 1) {
        std::lock_guard<std::mutex> closing(m_CloseMutex);
        DestroyClientSocket(m_Socket.load());
        m_Socket.store(-1);
        return -1;
    }
    return result;
}

bool TClientConnection::DeviceConnect(std::uint8_t comPort) {
    char buffer[CLIENT_BUFFER_SIZE];
    // The shift puts the port in the high byte of param: port 3 is sent as the bytes 3, 0.
    const int length = BuildHeader(buffer, CMD_DEVICE_CONNECT, comPort << 8, true);
    const int reply = Exchange(buffer, length);
    return reply > 0 && ReplyOk(buffer, reply);
}

bool TClientConnection::DeviceDisconnect() {
    char buffer[CLIENT_BUFFER_SIZE];
    const int length = BuildHeader(buffer, CMD_DEVICE_DISCONNECT, 0, true);
    const int reply = Exchange(buffer, length);
    return reply > 0 && ReplyOk(buffer, reply);
}

// A failed exchange sets *length to 0, while a refused or header-only reply returns false and
// leaves *length as it was.
bool TClientConnection::GetSNVT(int deviceAddr, char* data, int* length) {
    DEBUG_TRACE("GetSNVT Begin DeviceAddr=%d", deviceAddr);
    if (!IsServerConnection() || !data || !length) return false;
    char buffer[CLIENT_BUFFER_SIZE];
    const int reply = Exchange(buffer, BuildHeader(buffer, CMD_SNVT_READ, deviceAddr, false));
    if (reply < 0) {
        *length = 0;
        return false;
    }
    const int count = std::max(0, reply - MSG_HEADER_SIZE);
    // The precision bounds the print to the received bytes; the trace comes before the status
    // check, so refused replies show up too.
    DEBUG_TRACE("GetSNVT END DeviceAddr=%d,Data=%.*s", deviceAddr, count, buffer + MSG_OFFSET_DATA);
    if (!ReplyOk(buffer, reply) || reply <= MSG_HEADER_SIZE) return false;
    std::memcpy(data, buffer + MSG_OFFSET_DATA, count);
    *length = count;
    return true;
}

bool TClientConnection::GetSNVTWithCmd(int deviceAddr, std::uint8_t* command, char* data, int* length) {
    DEBUG_TRACE("GetSNVT Begin DeviceAddr=%d", deviceAddr);
    if (!IsServerConnection() || !data || !length) return false;
    char buffer[CLIENT_BUFFER_SIZE];
    const int reply = Exchange(buffer, BuildHeader(buffer, CMD_SNVT_READ_WITH_CMD, deviceAddr, false));
    if (reply < 0) {
        *length = 0;
        return false;
    }
    // One byte more than the header is taken off, since the command byte precedes the data. A
    // reply holding just header and command therefore succeeds with *length 0.
    const int count = std::max(0, reply - (MSG_HEADER_SIZE + 1));
    DEBUG_TRACE("GetSNVT END DeviceAddr=%d,Data=%.*s", deviceAddr, count, buffer + MSG_OFFSET_DATA + 1);
    // The command is handed over even when the status then makes the call return false.
    if (reply > MSG_OFFSET_DATA && command) *command = static_cast<std::uint8_t>(buffer[MSG_OFFSET_DATA]);
    if (!ReplyOk(buffer, reply) || reply <= MSG_HEADER_SIZE) return false;
    std::memcpy(data, buffer + MSG_OFFSET_DATA + 1, count);
    *length = count;
    return true;
}

bool TClientConnection::SetSNVT(int deviceAddr, const char* data, int length) {
    if (length < 1 || length > CLIENT_MAX_WRITE_DATA || !data || !IsServerConnection()) return false;
    char buffer[CLIENT_BUFFER_SIZE];
    const int header = BuildHeader(buffer, CMD_SNVT_WRITE, deviceAddr, true);
    std::memcpy(buffer + header, data, length);
    const int reply = Exchange(buffer, header + length);
    return reply > 0 && ReplyOk(buffer, reply);
}

// *length is the number of request bytes on entry and of reply bytes on success. It says nothing
// about the capacity of data, which must have room for the whole reply payload.
bool TClientConnection::GetDATA(int selector, char* data, int* length) {
    if (!IsServerConnection() || !length || (!data && *length > 0)) return false;
    // A negative count sends no payload, and one above the maximum is cut to it rather than
    // refused.
    const int sendCount = std::clamp(*length, 0, CLIENT_MAX_DATA_READ_DATA);
    char buffer[CLIENT_BUFFER_SIZE];
    const int header = BuildHeader(buffer, CMD_DATA_READ, selector, true);
    if (sendCount > 0) std::memcpy(buffer + header, data, sendCount);
    const int reply = Exchange(buffer, header + sendCount);
    if (reply < 0) {
        *length = 0;
        return false;
    }
    if (!ReplyOk(buffer, reply) || reply <= MSG_HEADER_SIZE || !data) return false;
    const int count = reply - MSG_HEADER_SIZE;
    std::memcpy(data, buffer + MSG_OFFSET_DATA, count);
    *length = count;
    return true;
}

bool TClientConnection::SetDATA(int selector, const char* data, int length) {
    if (length < 1 || length > CLIENT_MAX_WRITE_DATA || !data || !IsServerConnection()) return false;
    char buffer[CLIENT_BUFFER_SIZE];
    const int header = BuildHeader(buffer, CMD_DATA_WRITE, selector, true);
    std::memcpy(buffer + header, data, length);
    const int reply = Exchange(buffer, header + length);
    return reply > 0 && ReplyOk(buffer, reply);
}

bool TClientConnection::IsMessagePending(std::uint8_t device) {
    // The buffer carries the device number out and the reply back, hence its full size for a
    // single request byte.
    char data[CLIENT_BUFFER_SIZE] = {static_cast<char>(device)};
    int length = 1;
    return GetDATA(DATA_MESSAGE_PENDING, data, &length) && length >= 1 && data[0] != 0;
}

// False also covers a failed or refused request, not just a device reported as absent.
bool TClientConnection::IsDeviceConnected() {
    char data[CLIENT_BUFFER_SIZE];
    int length = 0;
    return GetDATA(DATA_DEVICE_CONNECTED, data, &length) && length >= 1 && data[0] != 0;
}
