// The viewer with the RS-232 plug-in, the connection server it starts by
// itself and an emulated controller on a pseudo-terminal.
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ClientConnection.h"
#include "ViewerFixture.h"
#include "emulators/ControllerEmulator.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

class EndToEnd : public ViewerTest {};

TEST_F(EndToEnd, StartsTheServerOpensAndClosesTheLineAndSaves) {
    const std::string ports = m_Folder + "/ports";
    std::filesystem::create_directory(ports);
    // The server the viewer starts inherits this, so it finds the emulator's port.
    setenv("TARVIX_PORT_DIR", ports.c_str(), 1);
    // Its console lines go to its log in the state folder (the fixture's).
    const std::string state = m_Folder + "/state";

    emulators::ControllerEmulator controller;
    emulators::ControllerEmulatorOptions eo;
    eo.comNumber = 7;
    eo.portFolder = ports;
    std::string error;
    ASSERT_TRUE(controller.Start(eo, &error)) << error;

    const std::string bin = TARVIX_BIN_DIR;
    std::filesystem::create_symlink(bin + "/Sio_Connection.so", m_Folder + "/Sio_Connection.so");
    std::filesystem::create_symlink(bin + "/Portrelay", m_Folder + "/Portrelay");
    const int port = FreeTcpPort();
    WriteIni("[Portrelay]\nPortNumber=" + std::to_string(port) + "\n");

    // The plug-in's settings file is named after its connection name.
    std::ofstream(m_Folder + "/Tarvix RS232.ini") << "[SioConnection]\nComPort=7\n";
    auto w = MakeWindow();
    WithQuietOutput([&] { w->FormCreate(); });
    ASSERT_TRUE(m_Messages.empty()) << m_Messages[0].text;
    ASSERT_NE(w->Connection(), nullptr);
    EXPECT_EQ(std::string(w->Connection()->GetConnectionName()), "Tarvix RS232");
    ASSERT_NE(w->ClientConnection(), nullptr);
    EXPECT_TRUE(w->ClientConnection()->IsServerConnection());

    w->ButtonOpenConnection->click();
    ASSERT_TRUE(WaitUntil([&] { return Tag(w->ButtonOpenConnection) == 1; }));
    EXPECT_TRUE(m_Messages.empty()) << m_Messages[0].text;
    // The server holds the line open for the viewer.
    TClientConnection probe("127.0.0.1", port);
    ASSERT_TRUE(probe.ServerConnect());
    char answer[CLIENT_MAX_READ_DATA] = {};
    int length = 0;
    ASSERT_TRUE(probe.GetDATA(DATA_DEVICE_CONNECTED, answer, &length));
    EXPECT_EQ(answer[0], 1);

    w->close();
    EXPECT_TRUE(WaitUntil([&] { return Tag(w->ButtonOpenConnection) == 0; }));
    ASSERT_TRUE(probe.GetDATA(DATA_DEVICE_CONNECTED, answer, &(length = 0)));
    EXPECT_EQ(answer[0], 0);
    EXPECT_EQ(platform::IniFile(IniPath()).ReadString("Connection", "Name", ""), "Tarvix RS232");
    EXPECT_EQ(platform::IniFile(m_Folder + "/Tarvix RS232.ini").ReadInteger("SioConnection", "ComPort", 0), 7);
    w.reset();
    probe.ServerDisconnect();
    std::string log;
    EXPECT_TRUE(WaitUntil([&] {
        return platform::ReadWholeFile(state + "/tarvix/Portrelay.log", log) &&
               log.find("ServerThread: usCommand: CMD_DEVICE_CONNECT") != std::string::npos;
    })) << log;
}

}  // namespace
