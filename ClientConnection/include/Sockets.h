#pragma once
// TCP sockets of the connection server and its clients: a use count around
// the socket layer, client and listening sockets, and one length-framed
// message (4-byte big-endian length N, then N payload bytes) per send or
// receive. Sockets are plain descriptors; -1 stands for none.
#include <cstdint>

constexpr int INVALID_SOCKET_VALUE = -1;

// Negative results of SendData and ReceiveData.
constexpr int ERR_INVALID_SOCKET = -1;       // the socket argument is -1
constexpr int ERR_SOCKET_DISCONNECTED = -2;  // peer closed or reset the connection
constexpr int ERR_SOCKET_READ = -3;          // any other receive failure
constexpr int ERR_SOCKET_WRITE = -4;         // any other send failure
constexpr int ERR_SOCKET_DATA_LENGTH = -5;   // negative length to send, or message over the limit

constexpr int MESSAGE_LENGTH_BYTES = 4;

// Use count of the socket layer (8 bits wide). InitWinsock counts one more
// user; CleanupWinsock one less (nothing at 0).
bool InitWinsock();
bool CleanupWinsock();
// Current use count, for tests.
std::uint8_t WinsockUseCount();

// A connected IPv4 TCP socket to host:port, or -1. An empty host is the
// local machine.
int CreateClientSocket(int port, const char* host);
void DestroyClientSocket(int socket);

// A socket listening on every local interface (backlog 5), or -1 with errno
// telling why.
int CreateServerSocket(int port);
void DestroyServerSocket(int socket);

// Sends one framed message; the count sent (4 + length) or a negative code.
int SendData(int socket, const char* data, int length);
// SendData whose whole message must leave within limitMs (a peer that takes
// it piece by piece does not restart the time); ERR_SOCKET_WRITE when not.
int SendDataWithin(int socket, const char* data, int length, int limitMs);

// Receives one framed message into buffer (which holds limit + 1 bytes: a
// zero is stored after the payload). Reads until all 4 length bytes and all N
// payload bytes are in. The payload length, or a negative code; a message of
// length 0 reads as ERR_SOCKET_DISCONNECTED, one over the limit as
// ERR_SOCKET_DATA_LENGTH (its payload stays unread).
int ReceiveData(int socket, char* buffer, int limit);
