// Long outages seen from the viewer: closing the window while the server
// does not answer, and a connection server that died while collecting.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "COnlineManager.h"
#include "ClientConnection.h"
#include "ConnectionStatus.h"
#include "LiveViewer.h"
#include "testsupport/RelayFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ConnectionOutage : public LiveViewer {
protected:
    // The servers running from this test's program folder.
    std::vector<pid_t> ViewerServers() const {
        std::vector<pid_t> pids;
        const std::string program = m_Folder + "/Portrelay";
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream in(e.path() / "cmdline");
            std::string argv0;
            std::getline(in, argv0, '\0');
            if (argv0 == program) pids.push_back(static_cast<pid_t>(std::stoi(name)));
        }
        return pids;
    }
    bool ValuesArrive(CMeasurePoint* point) {
        const size_t before = Values(point).size();
        return testsupport::WaitUntil([&] { return Values(point).size() >= before + 2; }, 20000);
    }
    QLabel* LostText() const { return m_Window->ConnectionStatus().Label(); }
};

// The viewer's own server stands still (SIGSTOP) while a poll waits for it:
// closing gives the request up after a few seconds and the window is gone
// long before the server would answer again.
TEST_F(ConnectionOutage, ClosingEndsWhileTheServerDoesNotAnswer) {
    relaytest::Portrelay server(m_Folder, m_Ports);
    ASSERT_TRUE(server.WaitListening());
    UseServerPort(server.Port());
    ASSERT_NO_FATAL_FAILURE(StartCollecting());
    ASSERT_TRUE(WaitForPoll());
    ASSERT_EQ(::kill(server.Pid(), SIGSTOP), 0);
    std::atomic<bool> resumed{false};
    std::atomic<bool> closed{false};
    std::thread resumer([&] {
        for (int i = 0; i < 200 && !closed; ++i) std::this_thread::sleep_for(100ms);
        resumed = true;
        ::kill(server.Pid(), SIGCONT);
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_Window->OnlineManager()->IsPollUnderWay(); }));
    m_Window->close();
    m_Window.reset();
    EXPECT_FALSE(resumed) << "the window waited for the server";
    closed = true;
    resumer.join();
}

// With a silent controller the window's close still releases the line.
TEST_F(ConnectionOutage, ClosingOnASilentControllerReleasesTheLine) {
    relaytest::Portrelay server(m_Folder, m_Ports);
    ASSERT_TRUE(server.WaitListening());
    UseServerPort(server.Port());
    ASSERT_NO_FATAL_FAILURE(StartCollecting());
    emulators::LineFaults silent;
    silent.silent = true;
    m_Controller.SetFaults(silent);
    ASSERT_TRUE(WaitForPoll());
    m_Window->close();
    m_Window.reset();
    TClientConnection probe("127.0.0.1", m_ServerPort);
    ASSERT_TRUE(probe.ServerConnect());
    EXPECT_FALSE(probe.IsDeviceConnected());
}

// The server killed while collecting: the viewer starts one again as at
// start-up and collection goes on; while none can be started the status bar
// says the connection is lost. Closing and opening again does the same.
TEST_F(ConnectionOutage, DeadServerIsStartedAgainAndCollectionResumes) {
    relaytest::Portrelay first(m_Folder, m_Ports);
    ASSERT_TRUE(first.WaitListening());
    UseServerPort(first.Port());
    ASSERT_NO_FATAL_FAILURE(StartCollecting());
    CMeasurePoint* outdoor = (*m_Window->Points())[0];
    ASSERT_TRUE(ValuesArrive(outdoor));
    EXPECT_FALSE(LostText()->isVisible());

    // No server program to start for a while.
    fs::rename(m_Folder + "/Portrelay", m_Folder + "/Portrelay.away");
    ASSERT_EQ(::kill(first.Pid(), SIGKILL), 0);
    first.WaitExit(5s);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !LostText()->isHidden(); }, 20000));
    EXPECT_EQ(LostText()->text(), QString::fromUtf8("Yhteys katkennut"));
    EXPECT_EQ(Tag(m_Window->ButtonOpenConnection), 0);

    fs::rename(m_Folder + "/Portrelay.away", m_Folder + "/Portrelay");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Tag(m_Window->ButtonOpenConnection) == 1; }, 20000));
    EXPECT_TRUE(LostText()->isHidden());
    EXPECT_TRUE(ValuesArrive(outdoor));
    EXPECT_EQ(Values(outdoor).back(), kOutdoor);

    // Idle: the server dies, the operator closes and opens again.
    m_Window->StartDrawingButton->click();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_Window->OnlineManager()->IsPollUnderWay(); }));
    std::vector<pid_t> servers = ViewerServers();
    ASSERT_EQ(servers.size(), 1u);
    ::kill(servers[0], SIGKILL);
    m_Window->ButtonOpenConnection->click();   // "Sulje yhteys": the server is gone
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Tag(m_Window->ButtonOpenConnection) == 0; }));
    EXPECT_TRUE(LostText()->isHidden());   // the operator closed it
    m_Window->ButtonOpenConnection->click();   // "Avaa yhteys"
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Tag(m_Window->ButtonOpenConnection) == 1; }));
    EXPECT_TRUE(m_Messages.empty()) << m_Messages.front();
    m_Window.reset();
    for (pid_t pid : ViewerServers()) ::kill(pid, SIGKILL);
}

}  // namespace
