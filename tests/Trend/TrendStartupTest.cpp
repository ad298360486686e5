/*
 * Runs the window's start-up against plug-ins copied into a temporary folder and checks which
 * connection is chosen, what the user is told and what is left loaded. A test first puts the INI
 * file and the plug-ins in place, then builds the window, and FormCreate does the search, the
 * choice and the server connection. The results are read from three places: the window itself, the
 * messages and selector calls caught by the fixture, and the list of events the plug-ins record.
 * The ServerStart tests add a server that is missing, replaced by a recorder, already running or
 * started for real.
 */
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ChartTime.h"
#include "ClientConnection.h"
#include "OnlineConnectionSelector.h"
#include "Probe.h"
#include "ViewerFixture.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

using Events = std::vector<std::string>;

bool Has(const Events& events, const std::string& e) {
    return std::find(events.begin(), events.end(), e) != events.end();
}

// RTLD_NOLOAD gives a handle only for a library that is already in the process, so asking does not
// load it. The handle still adds a reference, and without dlclose the question itself would keep
// the library in memory and spoil later checks.
bool ModuleLoaded(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

class Startup : public ViewerTest {};

TEST_F(Startup, NoPluginEndsWithItsMessage) {
    // Files that match the mask but give no connection object count for nothing.
    std::ofstream(m_Folder + "/Junk_Connection.so") << "not a library";
    // A library that opens but lacks the export, one whose export gives null, and a good plug-in
    // whose name does not end as the mask requires. The last would record Alpha:create if it were
    // loaded.
    InstallPlugin("TrendPluginNoExport", "NoExport_Connection.so");
    InstallPlugin("TrendPluginNull", "Null_Connection.so");
    InstallPlugin("TrendPluginAlpha", "Alpha_Connection.so.bak");
    auto w = MakeWindow();
    w->FormCreate();
    EXPECT_EQ(MessageTexts(), (Events{"Yhteys-plugineja ei löydy"}));
    EXPECT_TRUE(w->TerminateRequested());
    EXPECT_EQ(w->Connection(), nullptr);
    EXPECT_EQ(w->ClientConnection(), nullptr);
    EXPECT_EQ(m_SelectorShown, 0);
    EXPECT_TRUE(ProbeEvents().empty());
    // A library opened for the search and found useless must be closed again.
    EXPECT_FALSE(ModuleLoaded(m_Folder + "/NoExport_Connection.so"));
    EXPECT_FALSE(ModuleLoaded(m_Folder + "/Null_Connection.so"));
    // The close handling still saves the viewer's settings.
    EXPECT_TRUE(platform::FileExists(IniPath()));
}

// With one candidate there is nothing to choose, so the stored name Other does not matter and no
// dialog is shown. The found connection's name replaces the stored one.
TEST_F(Startup, SinglePluginIsTakenWhateverItsName) {
    WriteIni("[Connection]\nName=Other\nIgnoreConnectionSelector=1\n[Drawing]\nAutoStart=1\n");
    InstallPlugin("TrendPluginAlpha", "Alpha_Connection.so");
    auto w = MakeWindow();
    w->FormCreate();
    ASSERT_NE(w->Connection(), nullptr);
    EXPECT_FALSE(w->TerminateRequested());
    EXPECT_TRUE(m_Messages.empty());
    EXPECT_EQ(m_SelectorShown, 0);
    EXPECT_EQ(w->Settings().ConnectionName, "Alpha Test");
    // The plug-in's settings file is named after the connection, not after the library file, and
    // lies in the same folder.
    EXPECT_EQ(w->PluginIniPath(), m_Folder + "/Alpha Test.ini");
    // No server needed: no client object.
    EXPECT_EQ(w->ClientConnection(), nullptr);
    EXPECT_EQ(ProbeEvents(), (Events{"Alpha:create", "Alpha:LoadConnectionSettings(1) " + m_Folder + "/Alpha Test.ini"}));
    // Two calls must give the same pointer, so the points are not built anew on every request.
    EXPECT_EQ(w->Connection()->GetPollingPoints(), w->Connection()->GetPollingPoints());
    EXPECT_TRUE(w->AutoStartPending());
    EXPECT_FALSE(ToolBarShows(w->ToolBar1, w->StartSMSButton));
    EXPECT_EQ(w->StatusPanels[2]->text(), QString::fromUtf8("Virheelliset vasteet:0"));
    EXPECT_EQ(w->StatusPanels[3]->text(), QString::fromUtf8("Hyväksytyt vasteet:0"));
    EXPECT_EQ(w->StatusPanels[4]->text().toStdString(), "Lokitiedosto:" + platform::TempFolder() + "/log.otr");
    EXPECT_EQ(w->StatusPanels[5]->text().toStdString(), "Kuvatiedosto:" + platform::TempFolder() + "/trend.jpg");
    EXPECT_EQ(w->LabelLoggingPeriod->text(), QString::fromUtf8("Lokiin 4.1 vrk"));
    // The time window: one minute back, TimeWindow hours ahead.
    const QCPRange x = w->Chart->xAxis->range();
    // Five hours and one minute are 5 * 3600 + 60 = 18060 seconds on the axis.
    EXPECT_NEAR(x.upper - x.lower, 5 * 3600 + 60, 1);
    // A TDateTime counts days, so 1.0 / 1440 is one minute. The margin of ten seconds covers the
    // time that passes between FormCreate and this line.
    EXPECT_NEAR(FromAxisTime(x.lower), platform::Now() - 1.0 / 1440, 10.0 / 86400);
}

// The same AutoStart setting that is pending in the test above gives way when there is a log to
// open.
TEST_F(Startup, FileOnTheCommandLineStopsTheAutomaticStart) {
    WriteIni("[Drawing]\nAutoStart=1\n");
    InstallPlugin("TrendPluginAlpha", "Alpha_Connection.so");
    auto w = MakeWindow({"/data/old.otr"});
    w->FormCreate();
    EXPECT_EQ(w->StartFile(), "/data/old.otr");
    EXPECT_FALSE(w->AutoStartPending());
}

TEST_F(Startup, StatusPanelsGrowToTheirTextAndTellItWhole) {
    auto w = MakeWindow();
    // Wide enough for the long path, so that lack of room does not limit the panels.
    w->resize(2400, 700);
    w->show();
    const QString time = QString::fromUtf8("Aika: 29.12.2026 19:32:45");
    const QString path = QString::fromUtf8("Kuvatiedosto:/home/huolto/kohteet/Koulukatu 12/lämmönjakohuone/kuvat/trendi_kaikki_pisteet.jpg");
    w->StatusPanels[1]->setText(time);
    w->StatusPanels[5]->setText(path);
    // The new widths come from the layout, which runs in the event loop, so the test has to wait
    // before it measures.
    ASSERT_TRUE(WaitUntil([&] { return w->StatusPanels[5]->width() > 300; }));
    EXPECT_GE(w->StatusPanels[1]->width(), w->StatusPanels[1]->fontMetrics().horizontalAdvance(time));
    EXPECT_GE(w->StatusPanels[5]->width(), w->StatusPanels[5]->fontMetrics().horizontalAdvance(path));
    // A short text keeps the designed width.
    EXPECT_GE(w->StatusPanels[2]->width(), 150);
    // The event goes through a QObject pointer because event() is public there but protected in
    // QWidget. The call is virtual, so the panel's own handling still runs.
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), w->StatusPanels[5]->mapToGlobal(QPoint(2, 2)));
    // Straight to the panel: the application passes tips only to an active window.
    static_cast<QObject*>(w->StatusPanels[5])->event(&tip);
    EXPECT_EQ(w->StatusPanels[5]->toolTip(), path);
}

TEST_F(Startup, LeftoversOfKilledPictureWritesAreRemoved) {
    std::filesystem::create_directory(m_Folder + "/pics");
    const std::string pics = m_Folder + "/pics/";
    // The brackets are there on purpose: read as a file pattern, trend[1] would match trend1 and
    // miss the real name. That is why .trend1.jpg.tmpAb12Cd is among the files that must stay.
    WriteIni("[Drawing]\nBitmapFile=" + pics + "trend[1].jpg\n");
    // A leftover has a leading dot, the picture's name with an optional _Copy or _# part, the same
    // extension, and .tmp with six letters or digits. The kept names each miss one of these, such
    // as four characters after .tmp or another extension.
    const std::vector<std::string> leftovers{".trend[1].jpg.tmpAb12Cd", ".trend[1]_Copy.jpg.tmpzzzzzz",
                                             ".trend[1]_#2026-12-21.jpg.tmp0a0B0c"};
    // The pictures themselves, other files' leftovers and names that only look alike stay.
    const std::vector<std::string> kept{"trend[1].jpg",           "trend[1]_Copy.jpg",     ".trend1.jpg.tmpAb12Cd",
                                        ".other.jpg.tmpAb12Cd",   ".trend[1].jpg.tmpAb12", ".trend[1]_#x.png.tmpAb12Cd",
                                        "trend[1].jpg.tmpAb12Cd"};
    for (const auto& name : leftovers) std::ofstream(pics + name) << "half a picture";
    for (const auto& name : kept) std::ofstream(pics + name) << "x";
    InstallPlugin("TrendPluginAlpha", "Alpha_Connection.so");
    auto w = MakeWindow();
    w->FormCreate();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(pics)) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so both lists are sorted. Comparing them whole
    // finds a file deleted by mistake as well as one left behind.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST_F(Startup, TargetEventNamesTheLogFileAndTheCaption) {
    WriteIni("[Drawing]\nSavingFile=/data/logs/old.otr\n");
    InstallPlugin("TrendPluginAlpha", "Alpha_Connection.so");
    auto w = MakeWindow();
    w->FormCreate();
    // The target replaces just the base name of the log: the folder /data/logs and the extension
    // .otr are kept.
    w->HandleTargetChanged("Koulu");
    EXPECT_EQ(w->Settings().SavingFile, "/data/logs/Koulu.otr");
    EXPECT_EQ(w->StatusPanels[4]->text(), QString::fromUtf8("Lokitiedosto:/data/logs/Koulu.otr"));
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Tarvix Trend [Koulu]"));
}

// The libraries load in the order of their file names, and both B and C answer to Same. C comes
// later and wins, which its description "second" shows.
TEST_F(Startup, ByNameTheLastMatchInFileOrderWins) {
    WriteIni("[Connection]\nName=Same\nIgnoreConnectionSelector=1\n");
    InstallPlugin("TrendPluginAlpha", "A_Connection.so");
    InstallPlugin("TrendPluginSame1", "B_Connection.so");
    InstallPlugin("TrendPluginSame2", "C_Connection.so");
    InstallPlugin("TrendPluginGamma", "D_Connection.so");
    auto w = MakeWindow();
    w->FormCreate();
    ASSERT_NE(w->Connection(), nullptr);
    EXPECT_EQ(std::string(w->Connection()->GetDescription()), "second");
    EXPECT_EQ(m_SelectorShown, 0);
    const Events e = ProbeEvents();
    // All four are created before any is destroyed, because a later match may still replace an
    // earlier one. The events after these seven belong to the chosen connection and are left out.
    EXPECT_EQ(Events(e.begin(), e.begin() + 7),
              (Events{"Alpha:create", "Same1:create", "Same2:create", "Gamma:create", "Alpha:destroy",
                      "Same1:destroy", "Gamma:destroy"}));
    EXPECT_FALSE(ModuleLoaded(m_Folder + "/A_Connection.so"));
    EXPECT_FALSE(ModuleLoaded(m_Folder + "/B_Connection.so"));
    EXPECT_TRUE(ModuleLoaded(m_Folder + "/C_Connection.so"));
    // Destroying the window must first destroy the connection and then unload its library, as the
    // destructor's code lives there. The last event and the unloaded module show that both
    // happened.
    w.reset();
    EXPECT_FALSE(ModuleLoaded(m_Folder + "/C_Connection.so"));
    EXPECT_EQ(ProbeEvents().back(), "Same2:destroy");
}

TEST_F(Startup, NameTargetAndAutostartFromTheCommandLine) {
    InstallPlugin("TrendPluginAlpha", "A_Connection.so");
    InstallPlugin("TrendPluginGamma", "G_Connection.so");
    // A name on the command line turns the selector off, so no dialog comes up though there are
    // two candidates and no INI file.
    auto w = MakeWindow({"CONNECTIONNAME=Gamma", "AUTOSTART", "TARGET=Koulu"});
    w->FormCreate();
    ASSERT_NE(w->Connection(), nullptr);
    EXPECT_EQ(std::string(w->Connection()->GetConnectionName()), "Gamma");
    EXPECT_EQ(m_SelectorShown, 0);
    // A named target goes to Load when the plug-in knows targets.
    EXPECT_TRUE(Has(ProbeEvents(), "Gamma:Load(Koulu,1)"));
}

// Autostart alone does not pick a connection: with two candidates and a name that fits neither,
// the user is still asked.
TEST_F(Startup, AutostartWithoutAMatchAsksAnyway) {
    WriteIni("[Connection]\nName=Nobody\n[Drawing]\nAutoStart=1\n");
    InstallPlugin("TrendPluginAlpha", "A_Connection.so");
    InstallPlugin("TrendPluginGamma", "G_Connection.so");
    auto w = MakeWindow();
    w->FormCreate();
    EXPECT_EQ(m_SelectorShown, 1);
    EXPECT_EQ(w->Connection(), nullptr);   // the test's answer was cancel
}

TEST_F(Startup, AtMostTwentyCandidatesAreLoaded) {
    for (int i = 0; i < 21; ++i) {
        char name[32];
        // The leading zero makes the order of names the same as the order of numbers, so P20 is
        // the twenty-first file and the one left out.
        std::snprintf(name, sizeof name, "P%02d_Connection.so", i);
        InstallPlugin("TrendPluginGamma", name);
    }
    int lines = 0;
    // The click on OK takes the row the dialog selected by itself. One connection is kept, so 19
    // of the 20 created are destroyed.
    m_Selector = [&](TFormOnlineConnectionSelector& d) {
        lines = d.ListBoxConnections->count();
        d.ButtonOK->click();
        return d.result();
    };
    auto w = MakeWindow();
    w->FormCreate();
    EXPECT_EQ(lines, 20);
    EXPECT_FALSE(ModuleLoaded(m_Folder + "/P20_Connection.so"));
    const Events e = ProbeEvents();
    EXPECT_EQ(std::count(e.begin(), e.end(), "Gamma:create"), 20);
    EXPECT_EQ(std::count(e.begin(), e.end(), "Gamma:destroy"), 19);
}

// One way through the selector: the row to choose, whether the box that skips the dialog next time
// is ticked, and whether a double click or the OK button confirms.
struct DialogCase {
    const char* what;
    int row;
    bool tick;
    bool byDoubleClick;
};

// GoogleTest finds this by its name and argument type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.what; }

class SelectorDialog : public ViewerTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(SelectorDialog, ConfirmedChoiceIsKeptAndRemembered) {
    const DialogCase& c = GetParam();
    InstallPlugin("TrendPluginAlpha", "A_Connection.so");
    InstallPlugin("TrendPluginGamma", "G_Connection.so");
    QStringList lines;
    // Qt gives -1 for no current row, so -2 can only mean that the dialog was never opened.
    int selectedAtStart = -2;
    m_Selector = [&](TFormOnlineConnectionSelector& d) {
        for (int i = 0; i < d.ListBoxConnections->count(); ++i) lines << d.ListBoxConnections->item(i)->text();
        selectedAtStart = d.ListBoxConnections->currentRow();
        d.ListBoxConnections->setCurrentRow(c.row);
        d.IgnoreDllSelectorCheckBox->setChecked(c.tick);
        if (c.byDoubleClick)
            d.ListBoxConnectionsDblClick(d.ListBoxConnections->item(c.row));
        else
            d.ButtonOK->click();
        return d.result();
    };
    auto w = MakeWindow();
    w->FormCreate();
    // A connection's description follows its name in brackets, and Gamma's line is the name alone.
    EXPECT_EQ(lines, (QStringList{"Alpha Test (alpha description)", "Gamma"}));
    EXPECT_EQ(selectedAtStart, 0);
    ASSERT_NE(w->Connection(), nullptr);
    EXPECT_EQ(std::string(w->Connection()->GetConnectionName()), c.row == 0 ? "Alpha Test" : "Gamma");
    EXPECT_EQ(w->Settings().IgnoreConnectionSelector, c.tick);
    w->FormClose();
    platform::IniFile ini(IniPath());
    // The default is the opposite of the expected value, so a missing key cannot pass for a saved
    // one.
    EXPECT_EQ(ini.ReadBool("Connection", "IgnoreConnectionSelector", !c.tick), c.tick);
    EXPECT_EQ(ini.ReadString("Connection", "Name", ""), c.row == 0 ? "Alpha Test" : "Gamma");
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SelectorDialog,
                         ::testing::Values(DialogCase{"TickedOk", 1, true, false},
                                           DialogCase{"UntickedOk", 0, false, false},
                                           DialogCase{"DoubleClick", 1, false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// The stored name fits both candidates, yet the dialog is shown because the setting to skip it is
// missing. Cancelling is the user's own choice: the program ends without a message, and both
// connections are destroyed.
TEST_F(Startup, CancelledDialogEndsWithoutMessage) {
    WriteIni("[Connection]\nName=Same\n");
    InstallPlugin("TrendPluginSame1", "A_Connection.so");
    InstallPlugin("TrendPluginSame2", "B_Connection.so");
    auto w = MakeWindow();
    w->FormCreate();
    EXPECT_EQ(m_SelectorShown, 1);
    EXPECT_EQ(w->Connection(), nullptr);
    EXPECT_TRUE(w->TerminateRequested());
    EXPECT_TRUE(m_Messages.empty());
    EXPECT_EQ(ProbeEvents(), (Events{"Same1:create", "Same2:create", "Same1:destroy", "Same2:destroy"}));
    EXPECT_FALSE(ModuleLoaded(m_Folder + "/A_Connection.so"));
}

class ServerStart : public ViewerTest {
protected:
    // The plug-in is told to require a server before the window exists, because FormCreate asks
    // for it. The host and port reach the client through the INI file.
    void Prepare(const std::string& host, int port) {
        Knobs().portrelayRequired = true;
        InstallPlugin("TrendPluginAlpha", "A_Connection.so");
        WriteIni("[Portrelay]\nServerHost=" + host + "\nPortNumber=" + std::to_string(port) + "\n");
    }
};

// Just the exact spelling "localhost" lets the viewer start a server. Another case of the letters
// or the numeric address of the same machine counts as a foreign host, so the start-up ends with a
// message.
TEST_F(ServerStart, OtherHostsNeverStartTheServer) {
    for (const std::string host : {"LOCALHOST", "Localhost", "127.0.0.1", "no-such-host.invalid"}) {
        SCOPED_TRACE(host);
        // The rounds share one fixture, so messages, events, the plug-in and the recorder's file
        // from the previous host must go first. An old Portrelay.args would look like a started
        // server.
        m_Messages.clear();
        ProbeReset();
        std::filesystem::remove(m_Folder + "/A_Connection.so");
        std::filesystem::remove(m_Folder + "/Portrelay.args");
        // Nothing listens on a free port, so the connection attempt is bound to fail.
        Prepare(host, FreeTcpPort());
        InstallRecorderProgram("Portrelay");
        std::string iniBefore, iniAfter;
        platform::ReadWholeFile(IniPath(), iniBefore);
        auto w = MakeWindow();
        w->FormCreate();
        EXPECT_EQ(MessageTexts(), (Events{"Yhteysserveriin ei saatu yhteyttä, sovellus lopetetaan"}));
        EXPECT_TRUE(w->TerminateRequested());
        ASSERT_NE(w->ClientConnection(), nullptr);
        EXPECT_EQ(w->ClientConnection()->Host(), host);
        // The plug-in was given the very client object that the window owns, not one of its own.
        EXPECT_EQ(ProbeClient(), w->ClientConnection());
        // The recorder writes its arguments to this file when it runs, so a missing file means
        // that it was never started.
        EXPECT_FALSE(std::filesystem::exists(m_Folder + "/Portrelay.args"));
        // A start-up that failed after the choice writes no settings.
        w.reset();
        platform::ReadWholeFile(IniPath(), iniAfter);
        EXPECT_EQ(iniAfter, iniBefore);
    }
}

TEST_F(ServerStart, LoopbackStartsTheServerWithItsPort) {
    const int port = FreeTcpPort();
    Prepare("localhost", port);
    InstallRecorderProgram("Portrelay");
    auto w = MakeWindow();
    w->FormCreate();
    // The port is the one argument given to the server, so a port set in the INI file reaches both
    // ends.
    EXPECT_EQ(ReadArgs("Portrelay"), std::to_string(port));
    // The recorder serves nothing, so the second attempt fails too.
    EXPECT_EQ(MessageTexts(), (Events{"Yhteysserveriin ei saatu yhteyttä, sovellus lopetetaan"}));
    EXPECT_TRUE(w->TerminateRequested());
}

TEST_F(ServerStart, MissingServerProgramIsReported) {
    Prepare("localhost", FreeTcpPort());
    auto w = MakeWindow();
    w->FormCreate();
    // The failed start does not end the sequence: the connection is tried once more, so the user
    // gets two messages, in this order.
    EXPECT_EQ(MessageTexts(), (Events{"Yhteysserverin käynnistäminen epäonnistui, sovellus lopetetaan",
                                      "Yhteysserveriin ei saatu yhteyttä, sovellus lopetetaan"}));
    EXPECT_TRUE(w->TerminateRequested());
}

TEST_F(ServerStart, LoopbackWithoutServerStartsPortrelayAndConnects) {
    const std::string portrelay = std::string(TARVIX_BIN_DIR) + "/Portrelay";
    // The real server is a separate program, and without it this test is skipped rather than
    // failed.
    if (!platform::FileExists(portrelay)) GTEST_SKIP() << "Portrelay is not built";
    std::filesystem::create_symlink(portrelay, m_Folder + "/Portrelay");
    Prepare("localhost", FreeTcpPort());
    auto w = MakeWindow();
    // The server started here is a real process whose output would otherwise mix with the test's
    // own.
    WithQuietOutput([&] { w->FormCreate(); });
    EXPECT_TRUE(m_Messages.empty()) << (m_Messages.empty() ? "" : m_Messages[0].text);
    EXPECT_FALSE(w->TerminateRequested());
    ASSERT_NE(w->ClientConnection(), nullptr);
    EXPECT_TRUE(w->ClientConnection()->IsServerConnection());
    EXPECT_EQ(ProbeClient(), w->ClientConnection());
}

TEST_F(ServerStart, RunningServerIsUsedAsItIs) {
    // Anything that accepts on the port is a running server to the client.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero, so the system picks a free one at bind, and getsockname below tells
    // which.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The system completes connections to a listening socket by itself, so the client succeeds
    // though nobody calls accept.
    ASSERT_EQ(listen(s, 4), 0);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    Prepare("127.0.0.1", ntohs(a.sin_port));
    // Installed so that a needless start would be noticed: it would leave Portrelay.args behind.
    InstallRecorderProgram("Portrelay");
    auto w = MakeWindow();
    w->FormCreate();
    EXPECT_TRUE(m_Messages.empty());
    EXPECT_TRUE(w->ClientConnection()->IsServerConnection());
    EXPECT_FALSE(std::filesystem::exists(m_Folder + "/Portrelay.args"));
    // The window goes first, so the client closes its connection while the listening socket is
    // still open.
    w.reset();
    close(s);
}

}  // namespace
