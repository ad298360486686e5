#include "ServerLink.h"

#include <chrono>
#include <thread>

#include "ClientConnection.h"
#include "platform/DebugOut.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace {

// Only the default host, written exactly so, is this machine's own server.
constexpr const char* kLocalHost = "localhost";

}  // namespace

TServerLink::TServerLink(std::string programFolder, std::string host, int port, int startDelayMs)
    : m_ProgramFolder(std::move(programFolder)), m_Host(std::move(host)), m_Port(port), m_StartDelayMs(startDelayMs) {}

TServerLink::Result TServerLink::Connect(TClientConnection& client) const {
    Result r;
    if (client.ServerConnect()) {
        r.connected = true;
        return r;
    }
    if (m_Host == kLocalHost) {
        r.startFailed = !StartLocalServer();
        std::this_thread::sleep_for(std::chrono::milliseconds(m_StartDelayMs));
    }
    r.connected = client.ServerConnect();
    return r;
}

// The server's console lines go to its log in the user's state folder, not
// to the viewer's terminal.
bool TServerLink::StartLocalServer() const {
    const platform::StartResult r =
        platform::StartProgram(platform::JoinPath(m_ProgramFolder, kServerProgram), {std::to_string(m_Port)},
                               platform::JoinPath(platform::StateFolder(), kServerLog));
    if (!r.outputError.empty()) platform::OutputDebugString("Portrelay: " + r.outputError);
    if (!r.started) platform::OutputDebugString("Portrelay: " + r.error);
    return r.started;
}
