#pragma once
// Loopback TCP plumbing for tests: free ports, listening and connecting on 127.0.0.1.
namespace testsupport {

// A socket listening on 127.0.0.1 on a port of the system's choice (port is set).
int ListenLoopback(int& port, int backlog = 4);
// A loopback port on which nothing listens (bound, read and released).
int FreeTcpPort();
// A TCP connection to 127.0.0.1:port; -1 when refused.
int ConnectLoopback(int port);

}  // namespace testsupport
