#pragma once
// The connection server: owns the controller line and serves the requests of
// up to 64 TCP clients one at a time: a serving thread handles the sockets,
// the line's own thread carries the requests out.
#include <chrono>
#include <string>

constexpr int MAX_CLIENTS = 64;
constexpr int IDLE_EXIT_SECONDS = 10;
// One request of at most 4095 payload bytes and the zero stored after it.
constexpr int SERVER_BUFFER_SIZE = 4096;
constexpr int SERVER_MAX_PAYLOAD = SERVER_BUFFER_SIZE - 1;
// The status variable whose reply refreshes a device's pending flag.
constexpr int SNVT_STATUS_POLL = 45;
constexpr int PENDING_DEVICE_COUNT = 32;
// A message that has begun must be complete within this time, or its sender
// is dropped; an idle client (nothing begun) stays connected.
constexpr std::chrono::milliseconds MESSAGE_TIME_LIMIT{2000};
// A reply must have left whole within this time, or its client, which does
// not take its replies, is dropped.
constexpr std::chrono::milliseconds REPLY_SEND_TIME_LIMIT{2000};
// Reply bytes a connection may hold unsent (beyond what its peer's window
// takes): more than any one reply, as a client reads each reply before its
// next request.
constexpr int REPLY_UNSENT_LIMIT = 4096;
// TCP keep-alive of a client connection: the first probe after this many
// idle seconds, then one every interval; after the count of unanswered
// probes the peer is taken as gone (about 25 s), and so is its place.
constexpr int KEEPALIVE_IDLE_SECONDS = 10;
constexpr int KEEPALIVE_INTERVAL_SECONDS = 5;
constexpr int KEEPALIVE_PROBES = 3;

// Opens the listening socket on every local interface; false (errno telling
// why) when the port cannot be listened on.
bool OpenServerSocket(int port);
// Sets up the line state and starts the serving threads on the socket that
// OpenServerSocket opened; false, with the reason in why, when they could
// not be started (the socket is closed then).
bool StartServerThread(std::string* why);
// Options of an accepted client connection: replies leave at once, a peer
// that went away without a word is found by keep-alive probes, and replies
// that a peer does not take wait in the server, not in the kernel.
void PrepareClientSocket(int socket);
// Connected clients, read under the client set's mutex.
int GetClientCount();
// The status log: it has no output in this program.
int LogWindowPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
