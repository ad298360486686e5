// Portrelay: the connection server. Started with the TCP port as its first
// argument; ends itself after IDLE_EXIT_SECONDS without a connected client.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Console.h"
#include "ServerConnection.h"

namespace {

// Leading decimal digits; 0 when there are none.
int LeadingNumber(const char* text) {
    long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        if (value > 99999999) break;  // far beyond any port: bind refuses it
    }
    return static_cast<int>(value);
}

[[noreturn]] void EndProgram(int code) {
    std::fflush(stdout);
    // The serving threads are still running: end without tearing down statics.
    std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s PORT\n  Serves the controller line to TCP clients on PORT.\n",
                     argc > 0 ? argv[0] : "Portrelay");
        return 2;
    }
    // A console that went away must not end the server through SIGPIPE;
    // sockets already send with MSG_NOSIGNAL.
    std::signal(SIGPIPE, SIG_IGN);
    const int port = LeadingNumber(argv[1]);
    ConsoleFlushPending();   // a full log is set aside before the first line
    // A server that cannot listen serves nobody: it says why and ends at once.
    if (!OpenServerSocket(port)) {
        const int why = errno;
        std::fprintf(stderr, "Portrelay: cannot listen on TCP port %d: %s\n", port, std::strerror(why));
        return 1;
    }
    if (!StartServerThread()) EndProgram(0);
    ConsoleText("Serveri käynnissä");
    int idleSeconds = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ConsoleFlushPending();
        idleSeconds = GetClientCount() == 0 ? idleSeconds + 1 : 0;
        if (idleSeconds >= IDLE_EXIT_SECONDS) EndProgram(0);
    }
}
