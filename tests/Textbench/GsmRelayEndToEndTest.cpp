// Phones to the controller and back: the controller emulator on one COM
// link behind the real connection server, the gsm-emulator program on
// another, and the simulator's window with its modem on that port. A phone's
// message reaches the controller with the phone's number, and the answer
// goes back to that phone by text message.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "EmulatedLine.h"
#include "GsmEmulatorProgram.h"
#include "GsmRelay.h"
#include "LimitedMemo.h"
#include "Scripts.h"
#include "TextbenchFixture.h"
#include "platform/Files.h"

namespace {

using namespace std::chrono_literals;
constexpr int kControllerPort = 10;
constexpr int kModemPort = 11;
constexpr int kModemWaitMs = 30000;   // the modem settles 6 s after its SIM is ready

class GsmRelayEndToEnd : public TextbenchTest {
protected:
    void SetUp() override {
        TextbenchTest::SetUp();
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Folder);   // the modem's queue file lives here
        m_Line.Start(m_Folder, kControllerPort);
        if (HasFatalFailure()) return;
        m_Modem.Start(m_Folder + "/ports", kModemPort);
        if (HasFatalFailure()) return;
        WriteIni("[File]\nLogFile?=1\n[Settings]\nStartInquiry=0\n[GsmModemSettings]\nModemType=2\nComPort=" +
                 std::to_string(kModemPort) + "\nScaNumber=+358405202000\n");
        m_Window = std::make_unique<TMainForm>(Options({"PORT=" + std::to_string(m_Line.Port())}));
        ASSERT_TRUE(m_Window->FormCreate());
    }
    void TearDown() override {
        m_Window.reset();
        m_Modem.Stop();
        std::filesystem::current_path(m_Previous);
        TextbenchTest::TearDown();
    }

    void OpenModem() {
        m_Window->ToolButtonModemOn->click();
        ASSERT_TRUE(WaitUntil([&] { return m_Window->GsmRelay().ModemReady(); }, kModemWaitMs));
        // The modem's state has panel 1 of its own; panel 0 stays unused.
        EXPECT_EQ(m_Window->StatusPanel(1)->text().toStdString(), "Modeemi alustettu");
        EXPECT_EQ(m_Window->StatusPanel(0)->text().toStdString(), "");
    }
    // A message sent by the modem to the number, with the text in it.
    bool WaitForSentTo(const std::string& number, const std::string& text, int ms = 20000) {
        return WaitUntil(
            [&] {
                for (const std::string& line : m_Modem.Sent())
                    if (line.rfind(number + " (via ", 0) == 0 && line.find(text) != std::string::npos) return true;
                return false;
            },
            ms);
    }
    size_t Answers() const {
        size_t n = 0;
        for (int i = 0; i < m_Window->MessageMemoTV->topLevelItemCount(); ++i)
            n += static_cast<size_t>(m_Window->MessageMemoTV->topLevelItem(i)->childCount());
        return n;
    }

    std::filesystem::path m_Previous;
    EmulatedLine m_Line;
    GsmEmulatorProgram m_Modem;
    std::unique_ptr<TMainForm> m_Window;
};

TEST_F(GsmRelayEndToEnd, APhonesMessagesReachTheControllerAndTheAnswersGoBack) {
    OpenModem();
    m_Modem.Command("sms +358401234567 QM01 MITTAUKSET");
    ASSERT_TRUE(WaitUntil([&] { return m_Line.emulator.IncomingSmsCount(0) == 1; }, 10000));
    EXPECT_EQ(m_Line.emulator.LastIncomingSms(0)->number, "+358401234567");
    EXPECT_EQ(m_Line.emulator.LastIncomingSms(0)->text, "QM01 MITTAUKSET");
    ASSERT_TRUE(WaitForSentTo("+358401234567", "QM01 MITTAUKSET"));

    // Two right after each other: both reach the controller, both are answered.
    m_Modem.Command("sms +358401111111 QM01 TILATIETO");
    m_Modem.Command("sms +358402222222 QM01 YLEISTIEDOT");
    ASSERT_TRUE(WaitUntil([&] { return m_Line.emulator.IncomingSmsCount(0) == 3; }, 10000));
    EXPECT_TRUE(WaitForSentTo("+358401111111", "QM01 TILATIETO"));
    EXPECT_TRUE(WaitForSentTo("+358402222222", "QM01 YLEISTIEDOT"));

    // The answer to a typed message is shown, never sent by the modem.
    const size_t sent = m_Modem.Sent().size();
    const size_t answers = Answers();
    m_Window->TxMessageMemo->setPlainText("QM01 YLEISTIEDOT");
    m_Window->SendButton->click();
    ASSERT_TRUE(WaitUntil([&] { return Answers() > answers; }, 10000));
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(m_Modem.Sent().size(), sent);
}

// Open but not ready: the answer to a relayed message (in three parts) waits
// in the modem library's queue and goes to the phone once, when the modem is
// ready.
TEST_F(GsmRelayEndToEnd, AnAnswerWhileTheModemInitialisesGoesOutOnceItIsReady) {
    OpenModem();
    m_Line.emulator.SetSmsAnswerDelay(4s);
    m_Modem.Command("sms +358401234567 QM01 MITTAUKSET");
    ASSERT_TRUE(WaitUntil([&] { return m_Line.emulator.IncomingSmsCount(0) == 1; }, 10000));
    // The modem goes quiet; opened again, it stays in its initialisation.
    m_Modem.Command("silent on");
    m_Window->ToolButtonModemOn->click();
    ASSERT_FALSE(m_Window->GsmRelay().ModemOpen());
    m_Window->ToolButtonModemOn->click();
    ASSERT_TRUE(m_Window->GsmRelay().ModemOpen());
    ASSERT_TRUE(WaitUntil([&] { return Answers() > 0; }, 15000));
    EXPECT_FALSE(m_Window->GsmRelay().ModemReady());
    EXPECT_TRUE(m_Modem.Sent().empty());
    m_Modem.Command("silent off");
    ASSERT_TRUE(WaitUntil([&] { return m_Window->GsmRelay().ModemReady(); }, kModemWaitMs));
    ASSERT_TRUE(WaitForSentTo("+358401234567", "QM01 MITTAUKSET"));
    WaitUntil([] { return false; }, 2000);
    // Each part of the answer once.
    EXPECT_EQ(m_Modem.Sent().size(), Answers());
    m_Window.reset();   // closes the log
    EXPECT_NE(ReadProgramFile("LogFile.txt").find("QM01 MITTAUKSET"), std::string::npos);
}

// The send box is shared: whatever goes into it between the hand-over of a
// phone's message and its send (a script step, the operator's typed text),
// the phone's own text goes out under its number, the other text as the
// simulator's own, and no phone gets the answer to another's text.
TEST_F(GsmRelayEndToEnd, APhonesMessageGoesOutAsItCameWhateverTheSendBoxGetsMeanwhile) {
    struct Case {
        const char* name;
        const char* otherText;
        std::function<void(TMainForm&)> meanwhile;
    };
    const Case cases[] = {
        {"script", "QM01 TILATIETO", [](TMainForm& w) { w.Scripts().Start({"QM01 TILATIETO"}, 1000, true); }},
        {"typed", "QM01 KELLONAIKA",
         [](TMainForm& w) {
             w.TxMessageMemo->setPlainText("QM01 KELLONAIKA");
             w.SendButton->click();
         }},
    };
    OpenModem();
    int phone = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string number = "+3584012345" + std::to_string(phone++);
        const QString phoneText = QStringLiteral("QM01 MITTAUKSET");
        bool interfered = false;
        // Runs as soon as the relay has shown the phone's text, before its send.
        QMetaObject::Connection hook = QObject::connect(m_Window->TxMessageMemo, &QPlainTextEdit::textChanged, [&] {
            if (interfered || m_Window->TxMessageMemo->toPlainText() != phoneText) return;
            interfered = true;
            QTimer::singleShot(0, m_Window.get(), [&] { c.meanwhile(*m_Window); });
        });
        const size_t before = m_Line.emulator.IncomingSmsCount(0);
        m_Modem.Command("sms " + number + " QM01 MITTAUKSET");
        ASSERT_TRUE(WaitUntil([&] { return m_Line.emulator.IncomingSmsCount(0) >= before + 2; }, 15000));
        QObject::disconnect(hook);
        m_Window->Scripts().LopetaSkriptiButtonClick();
        EXPECT_TRUE(interfered);
        EXPECT_TRUE(WaitForSentTo(number, "QM01 MITTAUKSET"));
        WaitUntil([] { return false; }, 3000);
        for (const std::string& line : m_Modem.Sent())
            EXPECT_EQ(line.find(c.otherText), std::string::npos) << line;
    }
}

// An answer the modem cannot send yet stays in its queue file when the modem
// is closed, for the next start.
TEST_F(GsmRelayEndToEnd, ClosingTheModemKeepsAWaitingAnswerInTheQueueFile) {
    OpenModem();
    m_Modem.Command("fail 1000");
    m_Modem.Command("sms +358401234567 QM01 MITTAUKSET");
    ASSERT_TRUE(WaitUntil([&] { return Answers() > 0; }, 15000));
    WaitUntil([] { return false; }, 500);
    m_Window->ToolButtonModemOn->click();
    EXPECT_FALSE(m_Window->GsmRelay().ModemOpen());
    std::string file;
    ASSERT_TRUE(platform::ReadWholeFile("SMSModem.ffo", file));
    EXPECT_NE(file.find("+358401234567"), std::string::npos);
    EXPECT_TRUE(m_Modem.Sent().empty());
}

}  // namespace

