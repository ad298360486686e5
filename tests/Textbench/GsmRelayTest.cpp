// The GSM relay with its real controls, the real modem library and the GSM
// modem emulator on a pseudo-terminal: opening and closing, the modem's
// events, every phone message handed over in turn, answers sent back only
// while the modem is open, and the queue kept over a shut-down.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <memory>

#include "GsmRelay.h"
#include "LimitedMemo.h"
#include "emulators/GsmModemEmulator.h"
#include "platform/ComPorts.h"
#include "platform/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Waits.h"

using namespace std::chrono_literals;

namespace {

constexpr int kCom = 6;
constexpr int kModemWaitMs = 30000;   // the modem settles 6 s after its SIM is ready

struct Handed {
    std::string number;
    std::string text;
};

class GsmRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());   // the queue file lives here
        ::setenv(platform::kPortDirEnv, folder.Path().c_str(), 1);
        modem = std::make_unique<emulators::GsmModemEmulator>();
        std::string error;
        ASSERT_TRUE(modem->Start(&error)) << error;
        ASSERT_TRUE(modem->PublishComLink(kCom, &error)) << error;

        modemButton.setCheckable(true);
        QPixmap ok(8, 8), warning(8, 8);
        ok.fill(Qt::green);
        warning.fill(Qt::yellow);
        okPicture.setPixmap(ok);
        warningPicture.setPixmap(warning);
        TGsmRelayHooks hooks;
        hooks.settings = [this] {
            TGsmRelaySettings s;
            s.modemType = GSM_MODEM_ERICSSON_GM12;
            s.comPort = kCom;
            s.pinCode = pinCode;
            return s;
        };
        hooks.statusText = [](int event) { return event == GSM_EVENT_READY ? std::string("Modeemi alustettu") : ""; };
        hooks.setStatus = [this](int panel, const QString& text) {
            if (panel == TGsmRelay::kStatusPanel) status = text;
        };
        hooks.send = [this](const std::string& number, const std::string& text) { handed.push_back({number, text}); };
        relay = std::make_unique<TGsmRelay>(
            TGsmRelayControls{&modemButton, &stateButton, &okPicture, &warningPicture, &sendBox, &sendTimer}, hooks);
    }
    void TearDown() override {
        relay.reset();
        modem->Stop();
        std::filesystem::current_path(m_Previous);
    }

    void OpenReady() {
        relay->ToolButtonModemOnClick();
        ASSERT_TRUE(relay->ModemOpen());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return relay->ModemReady(); }, kModemWaitMs));
    }
    // Lets queued events arrive.
    void Settle(int ms = 200) {
        testsupport::WaitUntil([] { return false; }, ms);
    }

    testsupport::TempDir folder;
    std::filesystem::path m_Previous;
    std::unique_ptr<emulators::GsmModemEmulator> modem;
    QToolButton modemButton, stateButton;
    QLabel okPicture, warningPicture;
    TLimitedMemo sendBox{160};
    QTimer sendTimer;
    QString status;
    std::string pinCode;
    std::vector<Handed> handed;
    std::unique_ptr<TGsmRelay> relay;
};

}  // namespace

TEST(GsmRelayPortText, NamesThePortAndTheFixedLine) {
    EXPECT_EQ(TGsmRelay::PortText(1), "COM1: baud=9600 data=8 parity=N stop=1");
    EXPECT_EQ(TGsmRelay::PortText(12), "COM12: baud=9600 data=8 parity=N stop=1");
}

TEST_F(GsmRelayTest, OpensToReadyAndClosesWithoutALateEventMakingItReady) {
    OpenReady();
    EXPECT_EQ(modemButton.text(), "Sulje modeemi");
    EXPECT_TRUE(modemButton.isChecked());
    EXPECT_EQ(relay->StatePicture(), TGsmRelay::Picture::Ok);
    EXPECT_EQ(status, "Modeemi alustettu");
    EXPECT_EQ(relay->LastGsmEvent(), GSM_EVENT_READY);

    relay->ToolButtonModemOnClick();
    EXPECT_FALSE(relay->ModemOpen());
    EXPECT_EQ(relay->Handle(), nullptr);
    EXPECT_EQ(modemButton.text(), "Avaa modeemi");
    EXPECT_FALSE(modemButton.isChecked());
    EXPECT_EQ(status, "Modeemi suljettu");
    EXPECT_EQ(modem->Cnmi(), "0,0,0,0");   // the library stopped the modem

    // An event the worker posted before the stop returned, handled after it.
    TGsmRelay::HandleGsmEvent(nullptr, GSM_EVENT_INIT, nullptr, 0);
    TGsmRelay::HandleGsmEvent(nullptr, GSM_EVENT_READY, nullptr, 0);
    Settle();
    EXPECT_FALSE(relay->ModemReady());
    EXPECT_EQ(relay->StatePicture(), TGsmRelay::Picture::None);
    EXPECT_EQ(status, "Modeemi suljettu");
}

// Messages that come one right after the other are all handed over, in
// order, each with its own phone's number.
TEST_F(GsmRelayTest, EveryPhoneMessageReachesTheControllerInTurn) {
    OpenReady();
    modem->InjectIncoming("+358401234567", "ABCD MITTAUKSET");
    modem->InjectIncoming("+358409876543", "ABCD HÄLYTYKSET");
    modem->InjectIncoming("+358401234567", "ABCD TILA");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return handed.size() == 3; }, 10000));
    EXPECT_EQ(handed[0].number, "+358401234567");
    EXPECT_EQ(handed[0].text, "ABCD MITTAUKSET");
    EXPECT_EQ(handed[1].number, "+358409876543");
    EXPECT_EQ(handed[1].text, "ABCD HÄLYTYKSET");
    EXPECT_EQ(handed[2].text, "ABCD TILA");
    EXPECT_EQ(relay->WaitingToRelay(), 0u);
}

TEST_F(GsmRelayTest, AnswersGoBackOnlyWhileOpenAndNeverToATypedMessage) {
    char number[21] = "+358401234567";
    char text[161] = "T\xE4m\xE4 on vastaus";
    relay->ForwardAnswer(number, text);   // closed: only shown
    OpenReady();
    char typed[21] = "1234";
    relay->ForwardAnswer(typed, text);
    relay->ForwardAnswer(number, text);
    ASSERT_TRUE(modem->WaitForSent(1, 20s));
    Settle(500);
    const auto sent = modem->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].number, "+358401234567");
    EXPECT_EQ(sent[0].text, "Tämä on vastaus");

    // A relayed message the controller did not take: a notice to its phone.
    relay->NotifySendFailed("1234");
    relay->NotifySendFailed("+358409876543");
    ASSERT_TRUE(modem->WaitForSent(2, 20s));
    Settle(500);
    ASSERT_EQ(modem->Sent().size(), 2u);
    EXPECT_EQ(modem->Sent()[1].number, "+358409876543");
    EXPECT_EQ(modem->Sent()[1].text, "Viestin lähetys laitteelle epäonnistui, tv Sms-simulaattori");
}

// The shut-down stops the open modem, so a message it could not send yet is
// in the queue file for the next start.
TEST_F(GsmRelayTest, TheShutDownKeepsAWaitingMessageInTheQueueFile) {
    OpenReady();
    modem->SetSilent(true);
    char number[21] = "+358401234567";
    char text[161] = "odottaa";
    relay->ForwardAnswer(number, text);
    relay->Shutdown();
    EXPECT_FALSE(relay->ModemOpen());
    std::string file;
    ASSERT_TRUE(platform::ReadWholeFile("SMSModem.ffo", file));
    EXPECT_NE(file.find("odottaa"), std::string::npos);
    EXPECT_TRUE(modem->Sent().empty());
}

// A PIN from a hand-edited settings file that is not digits alone is never
// sent: the modem stays closed and the status says why.
TEST_F(GsmRelayTest, APinCodeThatIsNotDigitsKeepsTheModemClosed) {
    pinCode = "12\"";
    relay->ToolButtonModemOnClick();
    EXPECT_FALSE(relay->ModemOpen());
    EXPECT_EQ(relay->Handle(), nullptr);
    EXPECT_FALSE(modemButton.isChecked());
    EXPECT_EQ(status.toStdString(), "PIN-koodissa saa olla vain numeroita");
    EXPECT_TRUE(modem->Commands().empty());
}
