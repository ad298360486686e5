// Portrelay: the connection server. Started with the TCP port as its first
// argument; ends itself IDLE_EXIT_SECONDS after its last client left.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Console.h"
#include "MainWatch.h"
#include "ServerConnection.h"

namespace {

constexpr const char* kUsage =
    "Usage: %s PORT\n"
    "  Serves the controller line to TCP clients on TCP port PORT (1 to 65535).\n"
    "  Ends itself %d s after its last client left.\n";

// The port of a whole decimal number from 1 to 65535 and nothing else; 0
// for any other text.
int PortNumber(const char* text) {
    long value = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
        value = value * 10 + (*text - '0');
        if (value > 65535) return 0;
    }
    return *text == '\0' && digits > 0 ? static_cast<int>(value) : 0;
}

[[noreturn]] void EndProgram(int code) {
    std::fflush(stdout);
    // The serving threads are still running: end without tearing down statics.
    std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "Portrelay";
    if (argc < 2) {
        std::fprintf(stderr, kUsage, program, IDLE_EXIT_SECONDS);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::printf(kUsage, program, IDLE_EXIT_SECONDS);
        return 0;
    }
    const int port = PortNumber(argv[1]);
    if (port == 0) {
        std::fprintf(stderr, "Portrelay: the port must be a whole number from 1 to 65535, not \"%s\"\n", argv[1]);
        std::fprintf(stderr, kUsage, program, IDLE_EXIT_SECONDS);
        return 2;
    }
    // A console that went away must not end the server through SIGPIPE;
    // sockets already send with MSG_NOSIGNAL.
    std::signal(SIGPIPE, SIG_IGN);
    ConsoleFlushPending();   // a full log is set aside before the first line
    // A server that cannot listen serves nobody: it says why and ends at once.
    if (!OpenServerSocket(port)) {
        const int why = errno;
        std::fprintf(stderr, "Portrelay: cannot listen on TCP port %d: %s\n", port, std::strerror(why));
        return 1;
    }
    std::string why;
    if (!StartServerThread(&why)) {
        std::fprintf(stderr, "Portrelay: cannot serve: %s\n", why.c_str());
        EndProgram(1);
    }
    ConsoleText("Serveri käynnissä");
    mainwatch::RunUntilIdle();
    EndProgram(0);
}
