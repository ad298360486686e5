#pragma once
// The main thread's watch: it ends the program once no client has been
// connected for IDLE_EXIT_SECONDS, and flushes console output within a
// second of its writing. It sleeps until one of those is due, so a server
// with clients connected and nothing to do never wakes.

namespace mainwatch {

// The count of connected clients has changed (0 arms the idle time, any
// other count disarms it). From any thread.
void ClientCountChanged(int count);
// Console output was written and awaits its flush. From any thread.
void OutputWritten();
// Runs the watch; returns once the idle time has passed.
void RunUntilIdle();

}  // namespace mainwatch
