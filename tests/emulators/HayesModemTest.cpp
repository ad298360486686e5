// The modem dialogue on its pseudo-terminal: result texts, dial outcomes,
// a call through to a controller, and the ways a call ends.
#include <gmock/gmock.h>

#include <thread>

#include "EmulatorFixture.h"
#include "emulators/HayesModemEmulator.h"

using namespace emutest;
using emulators::DialAnswer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The tests hold a dialogue with an emulated modem over its pseudo-terminal, and once a call is up
// the same line carries frames to a controller emulator in the same process. The line is thus in
// one of two modes: command lines get result texts, while online bytes go through to the
// controller. Dialling, answering or ATO leads online; the escape sequence, a hang-up or a lost
// carrier leads back. Most tests turn echo off first so that results can be compared exactly. The
// short guard time here keeps the silences around the escape sequence brief.
constexpr auto kGuard = std::chrono::milliseconds(100);

class HayesModem : public ::testing::Test {
protected:
    void SetUp() override {
        emulators::ControllerEmulatorOptions o;
        // The controller opens no terminal of its own, since its bytes arrive through the modem.
        o.openLine = false;
        o.xmlDir = XmlDir();
        ASSERT_TRUE(ctrl.Start(o));
        emulators::ControllerSpec s;
        ASSERT_TRUE(ctrl.AddController(s));
        std::string error;
        ASSERT_TRUE(modem.Start({}, &error)) << error;
        modem.SetController(&ctrl);
        modem.SetGuardTime(kGuard);
        peer = std::make_unique<LinePeer>(modem.TerminalPath());
        ASSERT_TRUE(peer->IsOpen());
    }
    std::string Command(const std::string& line, const std::string& until = "\r\n") {
        peer->Write(line + "\r");
        // With echo on, "AT" gives "AT\r\r\nOK\r\n": the first read takes "AT\r\r\n" and the
        // second "OK\r\n". A command that prints a value before its result needs a longer end text
        // in until, or the OK would be left over for the next command.
        std::string got = peer->ReadUntil("\r\n");   // leading CR LF of the result
        return got + peer->ReadUntil(until);
    }
    void Escape() {
        // Silence, "+++", silence.
        std::this_thread::sleep_for(kGuard + std::chrono::milliseconds(50));
        // The silence after the sequence comes from the caller, who must send nothing until the
        // modem's OK has been read.
        peer->Write("+++");
    }

    // The modem keeps a pointer to ctrl, so ctrl is declared first and destroyed after it.
    emulators::ControllerEmulator ctrl;
    emulators::HayesModemEmulator modem;
    std::unique_ptr<LinePeer> peer;
};

TEST_F(HayesModem, AnswersCommandsWithFramedResults) {
    EXPECT_EQ(Command("AT"), "AT\r\r\nOK\r\n") << "echo, then the result";
    EXPECT_EQ(Command("ATE0 V1 X4 &C1 &D2 S0=0"), "ATE0 V1 X4 &C1 &D2 S0=0\r\r\nOK\r\n");
    EXPECT_EQ(Command("ATJ"), "\r\nERROR\r\n");
    EXPECT_EQ(Command("ATS0=2"), "\r\nOK\r\n");
    EXPECT_EQ(Command("ATS0?", "OK\r\n"), "\r\n002\r\n\r\nOK\r\n");
    peer->Write("ATV0\r");
    EXPECT_EQ(peer->ReadUntil("\r"), "0\r");
    EXPECT_EQ(Command("ATV1"), "\r\nOK\r\n");
    peer->Write("noise without the prefix\r");
    EXPECT_EQ(Command("at"), "\r\nOK\r\n") << "lower case works; other lines are ignored";
    EXPECT_THAT(modem.Commands(), ElementsAre("AT", "ATE0 V1 X4 &C1 &D2 S0=0", "ATJ", "ATS0=2", "ATS0?",
                                              "ATV0", "ATV1", "at"));
}

// As V.250 has them: no extended commands, the factory's S registers, and
// ATZ back to the stored guard time.
TEST_F(HayesModem, ExtendedCommandsRegistersAndReset) {
    Command("ATE0");
    EXPECT_EQ(Command("AT+GCAP"), "\r\nERROR\r\n");
    EXPECT_EQ(Command("ATE0+IPR=9600"), "\r\nERROR\r\n");
    for (auto [reg, value] : {std::pair{0, "000"}, {2, "043"}, {3, "013"}, {4, "010"}, {5, "008"}, {7, "050"},
                              {12, "005"}})
        EXPECT_EQ(Command("ATS" + std::to_string(reg) + "?", "OK\r\n"), "\r\n" + std::string(value) + "\r\n\r\nOK\r\n");
    EXPECT_EQ(Command("ATS12=256"), "\r\nERROR\r\n");
    for (const char* unknown : {"ATS99?", "ATS255?", "ATS99=1"}) EXPECT_EQ(Command(unknown), "\r\nERROR\r\n") << unknown;

    // A 2 s guard time set by command is gone after ATZ: the stored 100 ms counts.
    EXPECT_EQ(Command("ATS12=100"), "\r\nOK\r\n");
    EXPECT_EQ(Command("ATZ"), "\r\nOK\r\n");
    Command("ATE0");
    EXPECT_EQ(Command("ATS12?", "OK\r\n"), "\r\n005\r\n\r\nOK\r\n");
    EXPECT_THAT(Command("ATD1"), HasSubstr("CONNECT"));
    Escape();
    EXPECT_EQ(peer->ReadUntil("OK\r\n"), "\r\nOK\r\n");
}

// E, V and Q take 0 or 1, X 0 to 4: any other value is refused and changes nothing.
TEST_F(HayesModem, OutOfRangeValuesAreRefused) {
    Command("ATE0");
    for (const char* line : {"ATE2", "ATV2", "ATQ2", "ATX5"}) EXPECT_EQ(Command(line), "\r\nERROR\r\n") << line;
    EXPECT_EQ(Command("AT"), "\r\nOK\r\n") << "still verbose, not quiet";
}

// AT&W stores the settings that ATZ restores; AT&F brings the factory's back.
TEST_F(HayesModem, StoredProfileIsWhatResetRestores) {
    Command("ATE0");
    EXPECT_EQ(Command("ATS12=25 X3"), "\r\nOK\r\n");
    EXPECT_EQ(Command("AT&W"), "\r\nOK\r\n");
    EXPECT_EQ(Command("ATS12=60E1"), "\r\nOK\r\n");
    EXPECT_EQ(Command("ATZ"), "ATZ\r\r\nOK\r\n") << "echo on until the stored profile is back";
    EXPECT_EQ(Command("ATS12?", "OK\r\n"), "\r\n025\r\n\r\nOK\r\n");
    modem.SetDialAnswer(DialAnswer::NoDialTone);
    EXPECT_EQ(Command("ATD1"), "\r\nNO CARRIER\r\n") << "X3 dials blind";
    EXPECT_EQ(Command("AT&F"), "\r\nOK\r\n");
    EXPECT_EQ(Command("ATS12?", "OK\r\n"), "ATS12?\r\r\n050\r\n\r\nOK\r\n") << "the factory's echo is on";
}

// Without a number there is nobody to call; ";" dials and stays in command state.
TEST_F(HayesModem, DialStringsWithoutANumberOrEndingInSemicolon) {
    Command("ATE0");
    EXPECT_EQ(Command("ATD"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(Command("ATDXYZ"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(Command("ATDT0401234567;"), "\r\nOK\r\n");
    EXPECT_EQ(modem.LastDialled(), "0401234567");
    EXPECT_FALSE(modem.IsOnline());
    EXPECT_EQ(Command("AT"), "\r\nOK\r\n") << "still in command state";
    EXPECT_EQ(modem.CallCount(), 0);
}

// The result set of X: which outcomes are told apart, and CONNECT's speed.
TEST_F(HayesModem, ResultSetChoosesTheResultTexts) {
    Command("ATE0");
    struct Case {
        const char* level;
        DialAnswer answer;
        const char* text;
    } cases[] = {
        {"ATX0", DialAnswer::Connect, "CONNECT"},        {"ATX0", DialAnswer::Busy, "NO CARRIER"},
        {"ATX0", DialAnswer::NoAnswer, "NO CARRIER"},    {"ATX1", DialAnswer::Connect, "CONNECT 9600"},
        {"ATX2", DialAnswer::NoDialTone, "NO DIAL"},     {"ATX2", DialAnswer::Busy, "NO CARRIER"},
        {"ATX3", DialAnswer::Busy, "BUSY"},              {"ATX3", DialAnswer::NoDialTone, "NO CARRIER"},
        {"ATX4", DialAnswer::NoDialTone, "NO DIAL"},     {"ATX4", DialAnswer::Busy, "BUSY"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Command(c.level), "\r\nOK\r\n");
        modem.SetDialAnswer(c.answer);
        EXPECT_EQ(Command("ATD1"), "\r\n" + std::string(c.text) + "\r\n") << c.level << " " << c.text;
        if (modem.IsOnline()) {
            Escape();
            EXPECT_EQ(peer->ReadUntil("OK\r\n"), "\r\nOK\r\n");
            EXPECT_EQ(Command("ATH"), "\r\nOK\r\n");
        }
    }
}

// A/ repeats the last command line at once; ATA without a call waits S7
// seconds for a carrier, and any character ends the wait sooner.
TEST_F(HayesModem, RepeatAndAnswerWithoutACall) {
    Command("ATE0");
    EXPECT_EQ(Command("ATS7=1"), "\r\nOK\r\n");
    peer->Write("A/");
    EXPECT_EQ(peer->ReadUntil("OK\r\n"), "\r\nOK\r\n");
    EXPECT_THAT(modem.Commands(), ElementsAre("ATE0", "ATS7=1", "ATS7=1"));

    EXPECT_EQ(Command("ATA"), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(modem.IsOnline());
    EXPECT_EQ(Command("ATS7=60"), "\r\nOK\r\n");
    peer->Write("ATA\r");
    EXPECT_EQ(peer->ReadUntil("\r\n", std::chrono::milliseconds(300)), "") << "waiting for a carrier";
    peer->Write("x");
    EXPECT_EQ(peer->ReadUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(Command("AT"), "\r\nOK\r\n");
    EXPECT_EQ(modem.CallCount(), 0);
}

// Numeric mode ends information text with CR LF and result codes with CR,
// with nothing before them.
TEST_F(HayesModem, NumericModeFraming) {
    Command("ATE0");
    peer->Write("ATV0\r");
    EXPECT_EQ(peer->ReadUntil("\r"), "0\r");
    peer->Write("ATI\r");
    EXPECT_EQ(peer->ReadUntil("\r\n0\r"), "Hayes modem emulator\r\n0\r");
    peer->Write("ATS0?\r");
    EXPECT_EQ(peer->ReadUntil("\r\n0\r"), "000\r\n0\r");
    peer->Write("ATJ\r");
    EXPECT_EQ(peer->ReadUntil("\r"), "4\r");
}

TEST_F(HayesModem, DialOutcomes) {
    Command("ATE0");
    struct Case {
        DialAnswer answer;
        std::string text;
    } cases[] = {
        {DialAnswer::Busy, "BUSY"},
        {DialAnswer::NoCarrier, "NO CARRIER"},
        {DialAnswer::NoAnswer, "NO ANSWER"},
        {DialAnswer::NoDialTone, "NO DIAL"},
    };
    for (const auto& c : cases) {
        modem.SetDialAnswer(c.answer);
        EXPECT_EQ(Command("ATDT123"), "\r\n" + c.text + "\r\n");
        EXPECT_FALSE(modem.IsOnline());
    }
    // Silent: the next thing on the line is the OK of the following command.
    modem.SetDialAnswer(DialAnswer::Silent);
    // No result follows this dial, so Command() would wait for one in vain. The OK below must then
    // be the first thing on the line.
    peer->Write("ATDT123\r");
    EXPECT_EQ(Command("AT"), "\r\nOK\r\n");
    // Nobody to call.
    modem.SetDialAnswer(DialAnswer::Connect);
    modem.SetController(nullptr);
    EXPECT_EQ(Command("ATD123"), "\r\nNO CARRIER\r\n");
    // Failed attempts do not count as calls.
    EXPECT_EQ(modem.CallCount(), 0);
}

TEST_F(HayesModem, CallReachesTheControllerUntilHangUp) {
    Command("ATE0");
    modem.SetConnectSpeed(2400);
    EXPECT_EQ(Command("ATDT 040 123"), "\r\nCONNECT 2400\r\n");
    // The T for tone dialling and the space after it are removed, while the space inside the
    // number stays.
    EXPECT_EQ(modem.LastDialled(), "040 123");
    EXPECT_TRUE(modem.IsOnline());

    peer->Write(Frame(0x81, 0, 45));
    Bytes reply = peer->ReadFrame();
    ASSERT_TRUE(SumOk(reply));
    EXPECT_EQ(reply[4], 0x2D);

    // "+++" right after data is data: the call stays up.
    peer->Write(Bytes{'+', '+', '+'});
    peer->Write(Frame(0x81, 0, 16));
    // The pluses reach the controller as noise in front of the frame, and its parser skips them.
    EXPECT_TRUE(SumOk(peer->ReadFrame()));

    Escape();
    EXPECT_EQ(peer->ReadUntil("OK\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(Command("ATO"), "\r\nCONNECT 2400\r\n") << "back on line";
    peer->Write(Frame(0x81, 0, 16));
    EXPECT_TRUE(SumOk(peer->ReadFrame()));

    Escape();
    EXPECT_EQ(peer->ReadUntil("OK\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(Command("ATH0"), "\r\nOK\r\n");
    EXPECT_TRUE(modem.WaitOnline(false, std::chrono::seconds(2)));
    EXPECT_EQ(modem.HangUpCount(), 1);

    // Hung up: frames no longer reach the controller.
    size_t before = ctrl.RequestCount();
    peer->Write(Frame(0x81, 0, 16));
    // The modem receives the frame before this command, so its OK shows that the frame has been
    // dealt with and the request count is settled.
    EXPECT_EQ(Command("AT"), "\r\nOK\r\n");
    EXPECT_EQ(ctrl.RequestCount(), before);
    // The three requests are the frames sent while online: one for variable 45 and two for
    // variable 16.
    EXPECT_EQ(before, 3u);
}

TEST_F(HayesModem, FarEndHangsUpAndRingIsAnswered) {
    Command("ATE0");
    EXPECT_THAT(Command("ATD1"), HasSubstr("CONNECT"));
    // The far end ends the call here, so the modem must report it unasked and be back in command
    // mode without an escape sequence.
    modem.DropCarrier();
    EXPECT_EQ(peer->ReadUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(modem.IsOnline());
    EXPECT_EQ(Command("AT"), "\r\nOK\r\n");

    modem.Ring();
    EXPECT_EQ(peer->ReadUntil("RING\r\n"), "\r\nRING\r\n");
    EXPECT_EQ(Command("ATA"), "\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(modem.IsOnline());
    // The answered call counts along with the dialled one.
    EXPECT_EQ(modem.CallCount(), 2);
}

}  // namespace
