// The demo program folder: each folder gets a connection-server port that no
// socket of the machine holds, so a server still lingering from an earlier
// demo is never joined by the next one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/IniFile.h"
#include "testsupport/TempDir.h"

namespace {

// Makes a demo folder with the project's script; returns its server port.
int MakeDemoFolder(const std::string& folder) {
    const std::string command = std::string("bash '") + TARVIX_SOURCE_DIR + "/scripts/demo-folder.sh' '" +
                                TARVIX_BIN_DIR + "' '" + folder + "' 1 >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return platform::IniFile(folder + "/Plotwatch.ini").ReadInteger("Portrelay", "PortNumber", 0);
}

// A socket listening on every interface on the given port, as the server does.
int ListenOn(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 1) != 0) {
        if (s >= 0) ::close(s);
        return -1;
    }
    return s;
}

TEST(DemoFolder, AFolderMadeWhileAServerListensGetsAnotherPort) {
    testsupport::TempDir dir;
    const int first = MakeDemoFolder(dir.File("first"));
    ASSERT_GT(first, 0);
    // The first demo's server, still alive after its viewer ended.
    const int server = ListenOn(first);
    ASSERT_GE(server, 0) << "port " << first << " was not free";
    const int second = MakeDemoFolder(dir.File("second"));
    ::close(server);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
}

}  // namespace
