#pragma once
// The viewer's link to the connection server: connects its client and, when
// no server answers on this machine's own default host, starts one from the
// program folder and connects again. Start-up uses it, and so does the
// polling worker before it opens the connection, so a server that died is
// started again as at start-up.
#include <string>

class TClientConnection;

constexpr const char* kServerProgram = "Portrelay";
// The console log of the server the viewer starts, in the user's state folder.
constexpr const char* kServerLog = "Portrelay.log";

class TServerLink {
public:
    struct Result {
        bool startFailed = false;   // a server was to be started and could not be
        bool connected = false;     // the client reaches a server afterwards
    };

    TServerLink(std::string programFolder, std::string host, int port, int startDelayMs);

    // Any thread; waits the start delay after starting a server.
    Result Connect(TClientConnection& client) const;

private:
    bool StartLocalServer() const;

    std::string m_ProgramFolder;
    std::string m_Host;
    int m_Port;
    int m_StartDelayMs;
};
