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
    // The command that turns echo off is itself still echoed; the ones after it are not.
    EXPECT_EQ(Command("ATE0 V1 X4 &C1 &D2 S0=0"), "ATE0 V1 X4 &C1 &D2 S0=0\r\r\nOK\r\n");
    EXPECT_EQ(Command("ATJ"), "\r\nERROR\r\n");
    EXPECT_EQ(Command("ATS0=2"), "\r\nOK\r\n");
    EXPECT_EQ(Command("ATS0?", "OK\r\n"), "\r\n2\r\n\r\nOK\r\n");
    // Numeric results end in a bare carriage return. Command() would wait for a line feed that
    // does not come, so this one is written and read by hand.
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
    // The first pair fixes the element type, which lets the others be written as plain braces. The
    // values are texts, as the modem prints them.
    for (auto [reg, value] : {std::pair{2, "43"}, {3, "13"}, {4, "10"}, {5, "8"}, {12, "50"}})
        EXPECT_EQ(Command("ATS" + std::to_string(reg) + "?", "OK\r\n"), "\r\n" + std::string(value) + "\r\n\r\nOK\r\n");
    // An S register holds one byte, so 256 is just out of range.
    EXPECT_EQ(Command("ATS12=256"), "\r\nERROR\r\n");

    // A 2 s guard time set by command is gone after ATZ: the stored 100 ms counts.
    EXPECT_EQ(Command("ATS12=100"), "\r\nOK\r\n");
    EXPECT_EQ(Command("ATZ"), "\r\nOK\r\n");
    // Echo is turned off again, whichever way the reset left it.
    Command("ATE0");
    // The register counts in fiftieths of a second, so the stored 100 ms reads as 5, and the 100
    // set before meant 2 s.
    EXPECT_EQ(Command("ATS12?", "OK\r\n"), "\r\n5\r\n\r\nOK\r\n");
    EXPECT_THAT(Command("ATD1"), HasSubstr("CONNECT"));
    // Escape() is silent for 150 ms before the sequence. That is enough for the 100 ms guard, but
    // under a 2 s guard the sequence would pass as data and no OK would come.
    Escape();
    EXPECT_EQ(peer->ReadUntil("OK\r\n"), "\r\nOK\r\n");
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
