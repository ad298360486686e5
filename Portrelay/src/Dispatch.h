#pragma once
// Carries out one request and builds its reply in the same buffer.
#include <cstdint>

// buffer holds the received request (received bytes; the buffer is at least
// SERVER_BUFFER_SIZE bytes). Returns the reply's length. client is the
// requester's socket, for the status lines; connection tells its
// connection from every other (the line's opens are counted by it).
// Writes no console line: WriteCommandLine does, when the request is taken.
int DispatchRequest(char* buffer, int received, int client, std::uint64_t connection);
// True when the request uses the line or its state (opens, pending flags):
// then it is carried out by the line's thread. Any other is answered at once
// by the serving thread, waiting for no line exchange.
bool NeedsLine(const char* buffer, int received);
// The console line naming the request's command, written by the serving
// thread, so that the line's thread writes none (it waits for no lock).
void WriteCommandLine(const char* buffer, int received);
