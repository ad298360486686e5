#pragma once
// The connection server: owns the controller line and serves the requests of
// up to 64 TCP clients one at a time from one serving thread.
#include <chrono>

constexpr int MAX_CLIENTS = 64;
constexpr int IDLE_EXIT_SECONDS = 10;
// One request of at most 4095 payload bytes and the zero stored after it.
constexpr int SERVER_BUFFER_SIZE = 4096;
constexpr int SERVER_MAX_PAYLOAD = SERVER_BUFFER_SIZE - 1;
// The status variable whose reply refreshes a device's pending flag.
constexpr int SNVT_STATUS_POLL = 45;
constexpr int PENDING_DEVICE_COUNT = 32;
// Longest wait of the serving thread for a readable client.
constexpr std::chrono::milliseconds SERVE_POLL_TIMEOUT{10};
// A message that has begun must be complete within this time, or its sender
// is dropped; an idle client (nothing begun) stays connected.
constexpr std::chrono::milliseconds MESSAGE_TIME_LIMIT{2000};
// A client that does not read its replies is dropped after this long.
constexpr int REPLY_SEND_TIMEOUT_MS = 2000;

// Sets up the line state and starts the serving thread on port.
bool StartServerThread(int port);
// Connected clients, read under the client set's mutex.
int GetClientCount();
// The status log: it has no output in this program.
int LogWindowPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
