// Opening a port from its settings text, on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <termios.h>

#include <chrono>
#include <thread>

#include "TestSupport.h"
#include "TlxComPort.h"

namespace {

using tlxtest::PortFolder;

// Waits (bounded) until n bytes wait at the port.
bool WaitForInput(TlxComPort& port, int n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (port.BytesAvailable() < n && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asked once more after the loop, so bytes that arrive right at the deadline still count.
    return port.BytesAvailable() >= n;
}
using tlxtest::PtyPeer;

// The text goes to Open unchanged; the other fields are what LineSettings must then report.
struct SettingsCase {
    const char* text;
    int baud;
    platform::Parity parity;
    int dataBits;
    int stopBits;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SettingsCase. A failing case is then shown by its text instead of a dump of its bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << '"' << tlxtest::Printable(c.text) << '"'; }

class SettingsTable : public ::testing::TestWithParam<SettingsCase> {};

// A pseudo-terminal keeps speed and stop bits but forces 8 data bits without
// parity, so those two are checked on the settings the port applied.
TEST_P(SettingsTable, ReachTheLine) {
    const SettingsCase& c = GetParam();
    PortFolder ports;
    PtyPeer pty;
    // Every text in the table starts with port number 2, which this link leads to the
    // pseudo-terminal.
    ports.Link(2, pty.SystemPath());

    TlxComPort port;
    ASSERT_EQ(port.Open(c.text), 0) << c.text;
    // The text comes back as given, with its blanks and unreadable fields, not rebuilt from the
    // parsed values.
    EXPECT_EQ(port.Settings(), c.text);
    EXPECT_EQ(port.LineSettings().baud, c.baud) << c.text;
    EXPECT_EQ(port.LineSettings().parity, c.parity) << c.text;
    EXPECT_EQ(port.LineSettings().dataBits, c.dataBits) << c.text;
    EXPECT_EQ(port.LineSettings().stopBits, c.stopBits) << c.text;
    EXPECT_EQ(pty.SystemSpeed(), c.baud) << c.text;
    const termios t = pty.SystemSettings();
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stopBits == 2) << c.text;
    EXPECT_EQ(t.c_lflag & ICANON, 0u) << "raw mode";
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

using P = platform::Parity;
// Fields are read leniently. "2 ,38400xyz,,5" gives port 2 despite the blank, 38400 from the
// leading digits, no parity for the empty field, 5 data bits and the default 1 stop bit. The cases
// are named by index because the texts hold characters that test names may not have.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsTable,
    ::testing::Values(
        SettingsCase{"2,19200,e,7,2", 19200, P::Even, 7, 2},
        SettingsCase{"2", 9600, P::None, 8, 1},   // missing fields take their defaults
        SettingsCase{"2,4800, E,8,1", 4800, P::Even, 8, 1},
        SettingsCase{"2,9600,O,8,1", 9600, P::Odd, 8, 1},
        SettingsCase{"2,9600,m,8,1", 9600, P::Mark, 8, 1},
        SettingsCase{"2,9600,S,8,1", 9600, P::Space, 8, 1},
        SettingsCase{"2,9600,x,8,1", 9600, P::None, 8, 1},
        SettingsCase{"2,2400,n,8,1.5", 2400, P::None, 8, 1},   // leading digits only
        SettingsCase{"2 ,38400xyz,,5", 38400, P::None, 5, 1},
        SettingsCase{"2,14400,n,8,1", 14400, P::None, 8, 1},   // between the classic steps
        SettingsCase{"2,12345,n,8,1", 12345, P::None, 8, 1}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct FailureCase {
    const char* text;
    int result;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << '"' << tlxtest::Printable(c.text) << '"'; }

class OpenFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OpenFailures, GiveTheirCode) {
    PortFolder ports;
    PtyPeer pty;
    ports.Link(2, pty.SystemPath());
    // This port number exists and its device can be opened, but it is no terminal, so the result
    // is 2 and not the 1 of a missing port.
    ports.Link(3, "/dev/null");

    TlxComPort port;
    EXPECT_EQ(port.Open(GetParam().text), GetParam().result) << GetParam().text;
    port.Close();
}

// An empty baud field differs from an absent one: "2,,n,8,1" reads as 0 and is refused with 3,
// while "2" alone opens at 9600.
INSTANTIATE_TEST_SUITE_P(
    Texts, OpenFailures,
    ::testing::Values(
        FailureCase{"7,9600,n,8,1", 1},    // no such port
        FailureCase{",9600,n,8,1", 1},     // empty port field reads as 0
        FailureCase{"3,9600,n,8,1", 2},    // not a serial device
        FailureCase{"2,,n,8,1", 3},        // baud rate 0
        FailureCase{"2,9600,n,9,1", 3},
        FailureCase{"2,9600,n,8,3", 3}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ComPort, ReopenReplacesSettingsAndKeepsOnePort) {
    PortFolder ports;
    PtyPeer a, b;
    ports.Link(2, a.SystemPath());
    ports.Link(3, b.SystemPath());
    TlxComPort port;
    ASSERT_EQ(port.Open("2,9600"), 0);
    // No Close comes between the two calls: the second Open has to let go of the first port
    // itself. The byte written below must reach b, and a must stay empty.
    ASSERT_EQ(port.Open("3,4800"), 0);
    EXPECT_EQ(port.Settings(), "3,4800");
    const char byte = 'x';
    EXPECT_EQ(port.Write(&byte, 1), 0);
    EXPECT_EQ(b.Receive(1), tlxtest::Bytes{'x'});
    EXPECT_TRUE(a.Drain().empty());
    port.Close();
}

TEST(ComPort, WritePurgesStaleInputAndReadTakesWhatWaits) {
    PortFolder ports;
    PtyPeer pty;
    ports.Link(2, pty.SystemPath());
    TlxComPort port;
    ASSERT_EQ(port.Open("2,9600"), 0);
    EXPECT_EQ(port.SetDTR(true), 1) << "a pseudo-terminal refuses the modem lines";
    EXPECT_EQ(port.SetRTS(true), 1);

    pty.Send("stale");
    // The stale bytes must have arrived before the write; otherwise they could come in after its
    // purge and the count of 0 below would fail.
    ASSERT_TRUE(WaitForInput(port, 5));
    const char req[] = "AB";
    EXPECT_EQ(port.Write(req, 2), 0);
    EXPECT_EQ(port.BytesAvailable(), 0);
    EXPECT_EQ(pty.Receive(2), (tlxtest::Bytes{'A', 'B'}));

    pty.Send("xyz");
    ASSERT_TRUE(WaitForInput(port, 3));
    char got[3];
    EXPECT_EQ(port.Read(got, 3), 0);
    EXPECT_EQ(std::string(got, 3), "xyz");
    // Read gives 1 when fewer bytes wait than were asked for; the three sent were all taken by the
    // read before.
    EXPECT_EQ(port.Read(got, 1), 1) << "nothing more waits";
    port.Close();
    // A closed port answers reads and writes with the same 1.
    EXPECT_EQ(port.Read(got, 1), 1);
    EXPECT_EQ(port.Write(got, 1), 1);
}

}  // namespace
