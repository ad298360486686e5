// The Hayes dialogue of the port against a scripted modem.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "TestSupport.h"
#include "TlxComPort.h"
#include "tlxdrv.h"

namespace {

using namespace std::chrono_literals;
using tlxtest::PortFolder;
using tlxtest::ModemAnswers;
using tlxtest::ScriptedModem;
using Commands = std::vector<std::string>;

// One row holds the strings given to the port, the modem's replies by command prefix, and what
// must follow: the result, the commands sent in order and the connection state.
struct DialCase {
    const char* name;
    const char* init;
    const char* dial;
    std::map<std::string, std::string> replies;
    int result;
    Commands sent;
    bool connected;
};

void PrintTo(const DialCase& c, std::ostream* os) { *os << c.name; }

class DialTable : public ::testing::TestWithParam<DialCase> {};

// Dial returns 0 on success and 1 on failure. The commands recorded by the modem show where the
// port stopped.
TEST_P(DialTable, WorksThroughTheInitListAndDials) {
    const DialCase& c = GetParam();
    PortFolder ports;
    ScriptedModem modem(ModemAnswers(c.replies));
    ports.Link(1, modem.SystemPath());
    TlxComPort port;
    ASSERT_EQ(port.Open("1,9600,n,8,1"), 0);
    port.SetCommandDelay(5);

    EXPECT_EQ(port.Dial(c.init, c.dial, 5), c.result) << c.name;
    EXPECT_EQ(port.IsConnected(), c.connected) << c.name;
    // Stopping joins the modem's thread, so the record is final and later bytes stay on the line,
    // where Unread can find them. A running script would swallow them.
    modem.Stop();
    EXPECT_EQ(modem.Commands(), c.sent) << c.name;
    EXPECT_TRUE(modem.Unread().empty()) << c.name << ": nothing after the last command";
    port.Close();
}

// Text follows the word CONNECT, so the port cannot rely on the line being that word alone.
const std::string kConnect = "\r\nCONNECT 9600/ARQ\r\n";

// Success and connection are separate: an init list without a dial string returns 0 but leaves the
// port unconnected. Reports such as CARRIER do not end the wait for CONNECT. An empty piece
// between two commands is passed over, while one at the start fails before anything is sent.
INSTANTIATE_TEST_SUITE_P(
    Dialling, DialTable,
    ::testing::Values(
        DialCase{"connects", "ATZ\r;ATE0V1\r", "ATDT555\r", {{"ATD", kConnect}}, 0,
                 {"ATZ", "ATE0V1", "ATDT555"}, true},
        DialCase{"reports_before_connect", "ATZ\r", "ATD1\r",
                 {{"ATD", "\r\nCARRIER 9600\r\nPROTOCOL: LAPM\r\n" + kConnect}}, 0, {"ATZ", "ATD1"}, true},
        DialCase{"init_error_stops_the_list", "ATZ\r;ATE0\r", "ATD1\r", {{"ATZ", "\r\nERROR\r\n"}}, 1,
                 {"ATZ"}, false},
        DialCase{"busy", "ATZ\r", "ATD1\r", {{"ATD", "\r\nBUSY\r\n"}}, 1, {"ATZ", "ATD1"}, false},
        DialCase{"no_carrier", "ATZ\r", "ATD1\r", {{"ATD", "\r\nNO CARRIER\r\n"}}, 1, {"ATZ", "ATD1"},
                 false},
        DialCase{"init_only", "ATZ\r", "", {}, 0, {"ATZ"}, false},
        DialCase{"double_separator_waits_and_goes_on", "ATZ\r;;ATE0\r", nullptr, {}, 0, {"ATZ", "ATE0"},
                 false},
        DialCase{"no_init_list_fails", "", "ATD1\r", {}, 1, {}, false},
        DialCase{"missing_init_list_fails", nullptr, "ATD1\r", {}, 1, {}, false},
        DialCase{"leading_empty_piece_fails", ";ATZ\r", "ATD1\r", {}, 1, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModemDialogue, CommandDelayLiesBetweenInitCommands) {
    PortFolder ports;
    ScriptedModem modem(ModemAnswers({}));
    ports.Link(1, modem.SystemPath());
    TlxComPort port;
    ASSERT_EQ(port.Open("1,9600"), 0);
    port.SetCommandDelay(150);
    ASSERT_EQ(port.Dial("ATZ\r;ATE0\r", nullptr, 5), 0);
    const auto times = modem.Times();
    ASSERT_EQ(times.size(), 2u);
    // The modem notes the time when a command is complete, before it answers, so the gap covers
    // the answer as well as the delay. It can be longer than 150 ms but not shorter.
    EXPECT_GE(times[1] - times[0], 150ms);
    port.Close();
}

struct HangUpCase {
    const char* name;
    const char* commands;
    std::map<std::string, std::string> replies;
    int result;
    Commands sent;
    bool connectedAfter;
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

class HangUpTable : public ::testing::TestWithParam<HangUpCase> {};

// HangUp must leave the port connected unless the modem has confirmed the commands, so a refusal
// or an absent command list changes nothing.
TEST_P(HangUpTable, ClearsTheConnectionOnlyWhenConfirmed) {
    const HangUpCase& c = GetParam();
    PortFolder ports;
    ScriptedModem modem(ModemAnswers(c.replies));
    ports.Link(1, modem.SystemPath());
    TlxComPort port;
    ASSERT_EQ(port.Open("1,9600"), 0);
    // Marks the port as connected without dialling, so that any change of state comes from HangUp.
    port.SetConnected(true);
    EXPECT_EQ(port.HangUp(c.commands, 2), c.result) << c.name;
    EXPECT_EQ(port.IsConnected(), c.connectedAfter) << c.name;
    modem.Stop();
    EXPECT_EQ(modem.Commands(), c.sent) << c.name;
    port.Close();
}

INSTANTIATE_TEST_SUITE_P(
    HangingUp, HangUpTable,
    ::testing::Values(HangUpCase{"escape_then_hang_up", "+++;ATH0\r", {}, 0, {"+++", "ATH0"}, false},
                      HangUpCase{"no_commands", "", {}, 1, {}, true},
                      HangUpCase{"missing_commands", nullptr, {}, 1, {}, true},
                      HangUpCase{"refused", "ATH0\r", {{"ATH", "\r\nERROR\r\n"}}, 1, {"ATH0"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModemDialogue, SilentModemTimesOut) {
    PortFolder ports;
    // An empty reply makes the scripted modem stay silent.
    ScriptedModem modem([](const std::string&) { return std::string(); });
    ports.Link(1, modem.SystemPath());
    TlxComPort port;
    ASSERT_EQ(port.Open("1,9600"), 0);
    char answer[64];
    EXPECT_EQ(port.SendCommand("AT\r", answer, sizeof answer, 1), mrTimeOut);
    EXPECT_STREQ(answer, "");
    port.Close();
    // The long limit of 30 makes it plain if a closed port were waited for after all.
    EXPECT_EQ(port.SendCommand("AT\r", answer, sizeof answer, 30), mrTimeOut)
        << "a closed port gives no answer and is not waited for";
}

TEST(ModemDialogue, SecondDialogueIsRefusedWhileOneRuns) {
    PortFolder ports;
    // ATI gets no answer, which keeps the first dialogue open until its time-out while the second
    // one is tried.
    ScriptedModem modem([](const std::string& command) {
        return command == "ATI" ? std::string() : std::string("\r\nOK\r\n");
    });
    ports.Link(1, modem.SystemPath());
    TlxComPort port;
    ASSERT_EQ(port.Open("1,9600"), 0);
    int first = 0;
    std::thread waiting([&] { first = port.SendCommand("ATI\r", nullptr, 0, 1); });
    // Once the modem has the command, the first dialogue is certainly running. Without this wait
    // the second call could come first.
    ASSERT_TRUE(modem.WaitForCommands(1));
    // This port was not opened, and would otherwise report a time-out. The busy result shows that
    // the dialogue lock is shared between port objects.
    TlxComPort other;
    EXPECT_EQ(other.SendCommand("AT\r", nullptr, 0, 1), mrDialogueBusy);
    // The thread writes the first result, so it must be joined before the value is read.
    waiting.join();
    EXPECT_EQ(first, mrTimeOut);
    EXPECT_EQ(port.SendCommand("AT\r", nullptr, 0, 1), mrOk) << "free again";
    port.Close();
}

TEST(ModemDialogue, FullAnswerBufferKeepsReadingTheNewest) {
    PortFolder ports;
    ScriptedModem modem([](const std::string&) { return std::string(300, 'x') + "\r\nOK\r\n"; });
    ports.Link(1, modem.SystemPath());
    TlxComPort port;
    ASSERT_EQ(port.Open("1,9600"), 0);
    char answer[32];
    EXPECT_EQ(port.SendCommand("ATI3\r", answer, sizeof answer, 5), mrOk);
    // The buffer has room for 31 characters and the terminator. Older text is dropped from the
    // front, leaving 26 x and the five characters up to the carriage return after OK. The final
    // line feed is missing because the dialogue ends at that carriage return.
    EXPECT_EQ(std::string(answer), std::string(26, 'x') + "\r\nOK\r");
    port.Close();
}

}  // namespace
