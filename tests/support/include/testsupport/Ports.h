#pragma once
// Loopback TCP plumbing for tests: free ports, listening and connecting on 127.0.0.1.
namespace testsupport {

// A socket listening on 127.0.0.1 on a port of the system's choice (port is set).
int ListenLoopback(int& port, int backlog = 4);
// A loopback port on which nothing listens (bound, read and released).
int FreeTcpPort();
// A TCP connection to 127.0.0.1:port; -1 when refused. With bufferBytes,
// both socket buffers are that small (set before connecting, so the
// window offered is small too): a peer that stops reading fills them soon.
int ConnectLoopback(int port, int bufferBytes = 0);

}  // namespace testsupport
