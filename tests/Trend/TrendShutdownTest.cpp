/*
 * Takes the main window through opening, closing and destruction with a plug-in that records its
 * calls as events. Started installs the plug-in, builds the window and runs FormCreate; Open
 * clicks the button and waits until its tag shows an open connection. The tests then compare the
 * events, the settings file and the messages. The order is what matters most: disconnect, save,
 * and destroy the plug-in last. Ini files must be written before Started, because it builds the
 * window.
 */
#include <QPushButton>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "COnlineManager.h"
#include "Probe.h"
#include "ViewerFixture.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/WindowCloser.h"

namespace {

using Events = std::vector<std::string>;

// Returns the events that do not begin with prefix, in their old order. rfind from position 0 can
// match only at the start, so a prefix found further inside an event does not remove it.
Events Without(const Events& events, const std::string& prefix) {
    Events out;
    for (const auto& e : events)
        if (e.rfind(prefix, 0) != 0) out.push_back(e);
    return out;
}

class Shutdown : public ViewerTest {
protected:
    std::unique_ptr<TMainTrendiForm> Started(const std::vector<std::string>& params = {}) {
        // The library must be in the folder before FormCreate, which sets up the connection.
        InstallPlugin("TrendPluginAlpha", "Alpha_Connection.so");
        auto w = MakeWindow(params);
        w->FormCreate();
        // ASSERT_NE would not compile here, because it returns without a value from a function
        // that has to return the window.
        EXPECT_NE(w->Connection(), nullptr);
        return w;
    }
    bool Open(TMainTrendiForm& w) {
        w.ButtonOpenConnection->click();
        // The tag may change only after click has returned, so it is waited for and not read at
        // once.
        return WaitUntil([&] { return Tag(w.ButtonOpenConnection) == 1; });
    }
};

TEST_F(Shutdown, OpenConnectionIsClosedThroughTheWorkerBeforeSaving) {
    auto w = Started();
    ASSERT_TRUE(Open(*w));
    EXPECT_EQ(w->ButtonOpenConnection->text(), QString::fromUtf8("Sulje yhteys"));
    EXPECT_NE(ProbeWorkerThread(), std::this_thread::get_id());

    w->FormClose();
    // The close, too, must reach the plug-in on a thread other than the test's own.
    EXPECT_NE(ProbeWorkerThread(), std::this_thread::get_id());
    EXPECT_TRUE(platform::FileExists(IniPath()));
    EXPECT_EQ(platform::IniFile(IniPath()).ReadString("Connection", "Name", ""), "Alpha Test");
    // The window has to go before the events are compared, since the list ends with the plug-in's
    // destruction.
    w.reset();
    EXPECT_EQ(Without(ProbeEvents(), "Alpha:LoadConnectionSettings"),
              (Events{"Alpha:create", "Alpha:Connect", "Alpha:Disconnect", "Alpha:SaveConnectionSettings",
                      "Alpha:destroy"}));
}

TEST_F(Shutdown, ButtonFollowsTheStateEvents) {
    auto w = Started();
    ASSERT_TRUE(Open(*w));
    w->ButtonOpenConnection->click();
    ASSERT_TRUE(WaitUntil([&] { return Tag(w->ButtonOpenConnection) == 0; }));
    EXPECT_EQ(w->ButtonOpenConnection->text(), QString::fromUtf8("Avaa yhteys"));
    // Closed already: closing the window does not close again.
    w->FormClose();
    // One Disconnect in all, the button's. The window still exists, so there is no destroy event
    // yet.
    EXPECT_EQ(Without(ProbeEvents(), "Alpha:LoadConnectionSettings"),
              (Events{"Alpha:create", "Alpha:Connect", "Alpha:Disconnect", "Alpha:SaveConnectionSettings"}));
}

TEST_F(Shutdown, FailedOpenIsReported) {
    // Must be set before the click, which makes the plug-in's connection attempt fail.
    Knobs().connectResult = false;
    auto w = Started();
    w->ButtonOpenConnection->click();
    EXPECT_EQ(MessageTexts(), (Events{"Yhteyden avaaminen epäonnistui"}));
    EXPECT_EQ(Tag(w->ButtonOpenConnection), 0);
    EXPECT_EQ(w->ButtonOpenConnection->text(), QString::fromUtf8("Avaa yhteys"));
}

TEST_F(Shutdown, SimulatorIsAskedToCloseAndWaitedFor) {
    // Atomic, as the handler may run on another thread than the one that reads these values.
    std::atomic<int> requests{0};
    std::atomic<bool> handled{false};
    platform::CloseEndpoint endpoint;
    std::string error;
    ASSERT_TRUE(endpoint.Listen(
        "TApplication", "SMS Simulaattori " + m_Folder,
        [&] {
            ++requests;
            // A simulator takes its time to save and stop; the viewer must wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Set only after the sleep, so a FormClose that returned without waiting would find it
            // still false.
            handled = true;
        },
        &error))
        << error;
    auto w = Started();
    w->FormClose();
    EXPECT_EQ(requests.load(), 1);
    EXPECT_TRUE(handled.load());
    endpoint.Stop();
}

TEST_F(Shutdown, CloseRunsOnceAndWindowCloseRunsIt) {
    auto w = Started();
    w->show();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(platform::FileExists(IniPath()));
    // With the file removed, a second save would show itself by bringing it back.
    std::filesystem::remove(IniPath());
    w->FormClose();
    EXPECT_FALSE(platform::FileExists(IniPath()));
    // The connection was never opened, so there is neither a Connect nor a Disconnect.
    EXPECT_EQ(Without(ProbeEvents(), "Alpha:LoadConnectionSettings"),
              (Events{"Alpha:create", "Alpha:SaveConnectionSettings"}));
}

TEST_F(Shutdown, DestroyingAnOpenWindowStopsTheWorkerFirst) {
    // No close handling: the destructor alone must stop the worker before
    // the connection and its library go.
    auto w = Started();
    ASSERT_TRUE(Open(*w));
    w->OnlineManager()->SetInterval(1);
    w->OnlineManager()->StartPolling();
    // Two finished ticks show that polling is really running when the window is destroyed.
    ASSERT_TRUE(WaitUntil([&] { return w->OnlineManager()->GetTicksRun() >= 2; }));
    w.reset();
    // A plug-in call after its destruction would run on an object that is gone; any event recorded
    // later would take the last place here.
    EXPECT_EQ(ProbeEvents().back(), "Alpha:destroy");
}

struct SimulatorCase {
    const char* what;
    bool autoStart;
    const char* expected;
};

void PrintTo(const SimulatorCase& c, std::ostream* os) { *os << c.what; }

// Shutdown already derives from the gtest base, so only the parameter interface is added.
// TestWithParam would bring that base in a second time.
class SimulatorStart : public Shutdown, public ::testing::WithParamInterface<SimulatorCase> {};

TEST_P(SimulatorStart, StartsTextbenchWithThePort) {
    // Port 7611 differs from the default 7600, so finding it in the arguments shows that it came
    // from this file.
    WriteIni(std::string("[Portrelay]\nPortNumber=7611\n[Textbench]\nAutoStart=") +
             (GetParam().autoStart ? "1" : "0") + "\n");
    Knobs().textbenchSupported = true;
    InstallRecorderProgram("Textbench");
    auto w = Started();
    EXPECT_TRUE(ToolBarShows(w->ToolBar1, w->StartSMSButton));
    w->StartSMSButton->click();
    EXPECT_EQ(ReadArgs("Textbench"), GetParam().expected);
    EXPECT_TRUE(m_Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SimulatorStart,
                         ::testing::Values(SimulatorCase{"Plain", false, "PORT=7611 COMPORT=1"},
                                           SimulatorCase{"AutoStart", true, "PORT=7611 COMPORT=1 AutoStart"}),
                         [](const auto& info) { return std::string(info.param.what); });

// No simulator program is installed in this test, so starting it has to fail and lead to exactly
// one message.
TEST_F(Shutdown, MissingSimulatorIsReported) {
    auto w = Started();
    w->BitBtnSmsSimuClick();
    EXPECT_EQ(MessageTexts(), (Events{"SMS-simulaattorin käynnistys epäonnistui."}));
}

}  // namespace
