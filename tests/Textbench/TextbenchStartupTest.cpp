// The simulator's start-up and shut-down against the real connection server,
// with the controller emulator behind it on a COM link and the line opened by
// a client of its own, as the viewer opens it.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <thread>

#include "ClientConnection.h"
#include "MessageHandler.h"
#include "TextbenchFixture.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/WindowCloser.h"
#include "testsupport/Files.h"
#include "testsupport/RelayFixture.h"

namespace {

using namespace std::chrono_literals;
// StartServer puts the emulator behind this port and opens the same number through the viewer's
// connection, so the two must stay equal. COMPORT=1 in the first test differs from it, and the
// start still succeeds on the line the viewer has opened.
constexpr int kComPort = 6;
// The one message expected when the server answers but no client has opened the line. It is
// compared whole, so the text must match to the letter.
constexpr const char* kLineClosed = "Avaa laiteyhteys Plotwatch-sovelluksesta!";

class TextbenchServerTest : public TextbenchTest {
protected:
    void StartServer(bool openLine) {
        ASSERT_TRUE(relaytest::StartEmulator(m_Emulator, m_Folder, kComPort));
        m_Relay = std::make_unique<relaytest::Portrelay>(m_Folder, m_Folder + "/ports");
        ASSERT_TRUE(m_Relay->WaitListening()) << m_Relay->ErrorOutput();
        if (!openLine) return;
        m_Viewer = std::make_unique<TClientConnection>("127.0.0.1", m_Relay->Port());
        ASSERT_TRUE(m_Viewer->ServerConnect());
        ASSERT_TRUE(m_Viewer->DeviceConnect(kComPort));
    }
    std::string PortArg() const { return "PORT=" + std::to_string(m_Relay->Port()); }
    // The viewer's close request from a thread of its own; answered once
    // the simulator has shut down.
    void RequestClose() {
        m_CloseRequest = std::thread([this] { m_Answered = platform::RequestWindowClose("TApplication", m_WindowTitle, 10000); });
    }
    void WaitForTheAnswer() {
        EXPECT_TRUE(WaitUntil([&] { return m_Answered.load(); }, 15000));
        if (m_CloseRequest.joinable()) m_CloseRequest.join();
    }
    std::string Log() const { return ReadProgramFile("LogFile.txt"); }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    emulators::ControllerEmulator m_Emulator;
    std::unique_ptr<relaytest::Portrelay> m_Relay;
    std::unique_ptr<TClientConnection> m_Viewer;
    std::thread m_CloseRequest;
    std::atomic<bool> m_Answered{false};
};

TEST_F(TextbenchServerTest, ViewerCommandLineStartsWithoutTheDialog) {
    // No INI file is written here. In other tests that brings up the dialog, so it is AutoStart on
    // the command line that must keep it away.
    StartServer(true);
    {
        auto w = MakeWindow({PortArg(), "COMPORT=1", "AutoStart"});
        // The arguments are already in the settings once the window is constructed, before
        // FormCreate runs.
        EXPECT_EQ(w->Settings().serverPort, m_Relay->Port());
        EXPECT_EQ(w->Settings().cmdComPort, 1);
        ASSERT_TRUE(w->FormCreate());
        EXPECT_EQ(m_DialogShown, 0);
        EXPECT_TRUE(MessageTexts().empty());
        EXPECT_TRUE(w->Connected());
        EXPECT_FALSE(w->ConnectBtn->isEnabled());
        EXPECT_TRUE(w->DisconnectBtn->isEnabled());
        EXPECT_FALSE(w->Lokitiedosto->isEnabled());
        // The log is on by default and opened with the exchange.
        EXPECT_TRUE(w->MessageLog().IsOpen());
        EXPECT_EQ(Count(Log(), "Yhteys aukaistu: "), 1u);
    }
    // Read after the window is gone. The default is 1, so a missing key would fail as well: the 0
    // must really have been stored.
    EXPECT_EQ(platform::IniFile(IniPath()).ReadInteger("Settings", "StartInquiry", 1), 0);
}

// A server without an open line is not an error that ends the start: FormCreate returns true, the
// exchange and the log are open, and the user gets one message.
TEST_F(TextbenchServerTest, ServerWithoutAnOpenLineTellsOnceAndGoesOn) {
    StartServer(false);
    WriteIni("[Settings]\nStartInquiry=0\n");
    auto w = MakeWindow({PortArg()});
    ASSERT_TRUE(w->FormCreate());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kLineClosed});
    EXPECT_TRUE(w->Connected());
    EXPECT_EQ(Count(Log(), "Yhteys aukaistu: "), 1u);
}

TEST_F(TextbenchServerTest, NoServerReachedEndsTheProgram) {
    // The server runs with its line open, so the failures below come from the command lines and
    // not from an absent server.
    StartServer(true);
    // Without PORT= the port is 0; a host that does not resolve reaches nothing either.
    const std::vector<std::vector<std::string>> commandLines = {{}, {"HOST=no-such-host.invalid", PortArg()}};
    for (const auto& args : commandLines) {
        // Both rounds begin with no messages and the same INI text, so the comparison below sees
        // the messages of its own window and nothing from the round before.
        m_Messages.clear();
        WriteIni("[Settings]\nStartInquiry=0\n");
        auto w = MakeWindow(args);
        EXPECT_FALSE(w->FormCreate());
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Yhteysserveriin ei saatu yhteyttä, sovellus lopetetaan"});
        EXPECT_FALSE(w->Connected());
        EXPECT_FALSE(w->MessageLog().IsOpen());
    }
    // HOST= with nothing behind it names this machine.
    m_Messages.clear();
    // The empty host still counts as given on the command line, which the protocol value below
    // shows.
    auto w = MakeWindow({"HOST=", PortArg()});
    ASSERT_TRUE(w->FormCreate());
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(w->Settings().protocol, PROTOCOL_HOST_FROM_COMMAND_LINE);
}

TEST_F(TextbenchServerTest, DialogAtStartOpensTheLogBeforeTheServerIsTried) {
    StartServer(true);
    // Stands in for the user pressing OK: the click handler runs directly and its result is
    // returned, without the dialog's own event loop.
    m_Dialog = [this](TSettingsDlg& d) {
        d.OKBtnClick();
        return d.result();
    };
    auto w = MakeWindow({PortArg()});
    ASSERT_TRUE(w->FormCreate());
    EXPECT_EQ(m_DialogShown, 1);
    // Accepting the dialog and then starting the exchange must leave one header line, not two.
    EXPECT_EQ(Count(Log(), "Yhteys aukaistu: "), 1u);
}

// "first" and "second" go to LogFile.txt, since a new name does not move a log that is open.
// Switching off closes it, so "not logged" lands nowhere, and switching on again opens Second.txt,
// which gets "third". Each file ends up with one header line.
TEST_F(TextbenchServerTest, LogSwitchedInTheDialogWhileTheExchangeRuns) {
    StartServer(true);
    WriteIni("[Settings]\nStartInquiry=0\n");
    auto w = MakeWindow({PortArg()});
    ASSERT_TRUE(w->FormCreate());
    auto setLog = [&](bool on, const char* name) {
        // The handler stays in m_Dialog after setLog returns, so it takes its values by copy. A
        // captured name is a pointer, which is enough for the string literals passed here.
        m_Dialog = [on, name](TSettingsDlg& d) {
            d.LogToFileCheckBox->setChecked(on);
            d.LogFileEdit->setText(name);
            d.OKBtnClick();
            return d.result();
        };
        w->Asetukset1->trigger();
    };
    w->WriteMessageLog("first", true);
    setLog(true, "Second.txt");   // open already: the new name waits for the next opening
    w->WriteMessageLog("second", true);
    setLog(false, "Second.txt");
    w->WriteMessageLog("not logged", true);
    setLog(true, "Second.txt");
    w->WriteMessageLog("third", true);
    // Disconnecting closes the log, so both files are complete when they are read below.
    w->DisconnectBtnClick();
    EXPECT_FALSE(w->MessageLog().IsOpen());
    const std::string first = Log(), second = ReadProgramFile("Second.txt");
    EXPECT_EQ(Count(first, "Yhteys aukaistu: "), 1u);
    EXPECT_NE(first.find("first"), std::string::npos);
    EXPECT_NE(first.find("second"), std::string::npos);
    EXPECT_EQ(first.find("not logged"), std::string::npos);
    EXPECT_EQ(Count(second, "Yhteys aukaistu: "), 1u);
    EXPECT_NE(second.find("third"), std::string::npos);
}

TEST_F(TextbenchServerTest, LoggingOffCreatesNoFile) {
    StartServer(true);
    // The question mark is part of the key's name.
    WriteIni("[Settings]\nStartInquiry=0\n[File]\nLogFile?=0\n");
    auto w = MakeWindow({PortArg()});
    ASSERT_TRUE(w->FormCreate());
    w->WriteMessageLog("nothing", true);
    // With logging off there must be no file whatsoever, not merely an empty one, even though the
    // exchange runs and a message was written.
    EXPECT_FALSE(platform::FileExists(m_Folder + "/LogFile.txt"));
}

TEST_F(TextbenchServerTest, CloseRequestSavesClosesTheLogAndEnds) {
    StartServer(true);
    WriteIni("[Settings]\nStartInquiry=0\n");
    auto w = MakeWindow({PortArg()});
    ASSERT_TRUE(w->FormCreate());
    // Switches to the tree view so that the saved settings hold something to recognise: View must
    // read "Tree" after the close.
    w->Puunkymikkuna1->trigger();
    ASSERT_TRUE(platform::FindWindowEndpoint("TApplication", m_WindowTitle));
    std::atomic<bool> answered{false};
    // The request waits for the window's answer, and the window belongs to this thread. It is
    // therefore sent from a second thread, while this one stays free to serve it in WaitUntil.
    std::thread viewer([&] { answered = platform::RequestWindowClose("TApplication", m_WindowTitle, 10000); });
    // An EXPECT and not an ASSERT: leaving the test here would destroy a thread that has not been
    // joined, which terminates the program.
    EXPECT_TRUE(WaitUntil([&] { return !w->Connected(); }, 10000));
    viewer.join();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(w->Connected());
    EXPECT_FALSE(w->MessageLog().IsOpen());
    // Settings were saved at the close, before the window is destroyed.
    EXPECT_EQ(platform::IniFile(IniPath()).ReadString("Settings", "View", ""), "Tree");
    // The close request ends the exchange, but the endpoint other programs find by title goes when
    // the window object is destroyed.
    w.reset();
    EXPECT_FALSE(platform::FindWindowEndpoint("TApplication", m_WindowTitle));
}

TEST_F(TextbenchServerTest, CloseRequestDuringTheStartDialogEndsTheProgram) {
    StartServer(true);
    std::atomic<bool> answered{false};
    // Plays a dialog that is open when the close request arrives: it holds the start until the
    // request is answered, then returns as cancelled. A cancelled dialog alone does not end the
    // start silently, since the server is still tried after it; here FormCreate must fail without
    // a message.
    m_Dialog = [&](TSettingsDlg&) {
        std::thread viewer([&] { answered = platform::RequestWindowClose("TApplication", m_WindowTitle, 10000); });
        WaitUntil([&] { return answered.load(); }, 10000);
        // The thread uses locals of this handler and of the test by reference, so it must end
        // before the handler returns.
        viewer.join();
        return int(QDialog::Rejected);
    };
    auto w = MakeWindow({PortArg()});
    EXPECT_FALSE(w->FormCreate());
    EXPECT_TRUE(answered);
    EXPECT_FALSE(w->Connected());
    EXPECT_TRUE(MessageTexts().empty());
    // The test wrote no INI file, so its presence shows that the settings were saved on this path
    // too.
    EXPECT_TRUE(platform::FileExists(IniPath()));
}

// The input box of a time-program keyword is open when the viewer closes the
// simulator: the box closes, the program shuts down, and the keyword's send
// that follows finds it shut: nothing is sent, nothing reconnects.
TEST_F(TextbenchServerTest, CloseRequestWhileTheTimeProgramBoxIsOpenSendsNothing) {
    StartServer(true);
    WriteIni("[Settings]\nStartInquiry=0\n");
    auto w = MakeWindow({PortArg()});
    ASSERT_TRUE(w->FormCreate());
    bool boxShown = false;
    QTimer::singleShot(0, [&] {   // runs in the input box's own event loop
        boxShown = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()) != nullptr;
        RequestClose();
    });
    w->KeywordsCB->setCurrentText("VIIKKO-OHJELMA");
    emit w->KeywordsCB->activated(w->KeywordsCB->currentIndex());
    WaitForTheAnswer();
    EXPECT_TRUE(boxShown);
    EXPECT_FALSE(w->Connected());
    EXPECT_EQ(w->m_Reader, nullptr);
    EXPECT_FALSE(w->MessageLog().IsOpen());
    w.reset();
    EXPECT_EQ(m_Emulator.IncomingSmsCount(0), 0u);
    EXPECT_EQ(Count(Log(), "Yhteys aukaistu: "), 1u);
}

// "Laite ei vastaa!" is shown by the reader's delivery, in a box with an
// event loop of its own, when the viewer closes the simulator: the box
// closes and the program ends within the viewer's wait.
TEST_F(TextbenchServerTest, CloseRequestWhileTheNoAnswerBoxIsShownEndsTheProgram) {
    StartServer(true);
    WriteIni("[Settings]\nStartInquiry=0\n");
    ASSERT_TRUE(m_Emulator.RemoveVariable(0, SNVT_SMS_OUT));
    ASSERT_TRUE(m_Emulator.QueueOutgoingSms(0, {"1234", "QM01 lukematon vastaus"}));
    int boxes = 0;
    platform::SetMessageHook([&](const platform::MessageRequest& r) {
        if (r.text == "Laite ei vastaa!" && ++boxes == 1) {
            RequestClose();
            QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(r.caption), QString::fromStdString(r.text),
                            QMessageBox::Ok);
            box.exec();
        }
        return platform::MsgResult::Ok;
    });
    auto w = MakeWindow({PortArg()});
    ASSERT_TRUE(w->FormCreate());
    ASSERT_TRUE(WaitUntil([&] { return boxes > 0; }, 15000));
    WaitForTheAnswer();
    EXPECT_FALSE(w->Connected());
    EXPECT_EQ(w->m_Reader, nullptr);
    w.reset();
    platform::SetMessageHook(nullptr);
    EXPECT_EQ(boxes, 1);
}

}  // namespace
