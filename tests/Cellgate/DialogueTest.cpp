// The response reader: the matcher, the indications of incoming messages,
// the bounded buffer, the masked PIN, and the alphabet of the modem.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "GsmAlphabet.h"
#include "PtyPort.h"
#include "TextMatcher.h"
#include "platform/Files.h"

using namespace cellgate;
using cellgate_test::PtyPortTest;

namespace {

struct MatchCase {
    const char* text;
    std::string stream;
    int matchedAt;   // index of the byte that completes the text; -1 none
};

// Feeds the stream byte by byte and stops at the first match. Null and empty texts never match, so
// they give -1 too.
int FirstMatch(const MatchCase& c) {
    TextMatcher m(c.text);
    for (size_t i = 0; i < c.stream.size(); ++i)
        if (m.Feed(c.stream[i])) return static_cast<int>(i);
    return -1;
}

}  // namespace

// A byte that breaks a partial match is dropped, not tried as a new start. In OOKOK the second O
// resets the matcher, the K at 2 finds nothing begun, and only the O and K at 3 and 4 match.
TEST(TextMatcher, RestartsAtTheFirstCharacterWithoutRetryingTheByte) {
    const MatchCase cases[] = {
        {"OK\r", "\r\nOK\r\n", 4},        // the carriage return after OK ends it
        {"OK\r", "\r\nOOK\r\n", -1},      // the second O is not a new start
        {"OK", "OOKOK", 4},
        {"READY\r", "+CPIN: READY\r\n", 12},
        {"SIM PIN", "+CPIN: SIM PIN\r\n", 13},
        {"", "OK\r", -1},
        {nullptr, "OK\r", -1},
    };
    for (const MatchCase& c : cases) EXPECT_EQ(FirstMatch(c), c.matchedAt) << (c.text ? c.text : "(null)") << " in " << c.stream;
}

TEST(GsmAlphabet, TranslatesTheLettersBothWaysAndLeavesTheRest) {
    // 8F and 86 become the same codes as C5 and E5. The way back yields only C5 and E5, so the two
    // calls are not exact inverses.
    char out[32] = "\xC5\xE5\x8F\x86\xC4\xE4\xD6\xF6_ az";
    ToGsmAlphabet(out, sizeof out);
    EXPECT_STREQ(out, "\x0E\x0F\x0E\x0F\x5B\x7B\x5C\x7C\x11 az");
    char in[] = "\x0E\x0F\x5B\x7B\x5C\x7C\x11 az";
    FromGsmAlphabet(in);
    EXPECT_STREQ(in, "\xC5\xE5\xC4\xE4\xD6\xF6_ az");
}

// The extension table's characters are two septets each, the escape and
// their position; they are never the letters that share their ASCII bytes.
TEST(GsmAlphabet, ExtensionCharactersTakeTheEscape) {
    char out[32] = "[a]{b}\\|^~";
    ToGsmAlphabet(out, sizeof out);
    // The literal is split before a and b because a hex escape would take them as further digits.
    // Eight escaped pairs and two plain letters make 18 bytes, well within the 32.
    EXPECT_STREQ(out, "\x1B\x3C" "a\x1B\x3E\x1B\x28" "b\x1B\x29\x1B\x2F\x1B\x40\x1B\x14\x1B\x3D");
    // The final 7B has no escape before it, so it is the letter E4 and not a brace.
    char in[] = "\x1B\x3C" "a\x1B\x3E \x1B\x65" "5 \x1B\x40\x7B";
    FromGsmAlphabet(in);
    EXPECT_STREQ(in, "[a] ?5 |\xE4");   // the euro sign has no Latin-1 form

    // An extension character that no longer fits is left out whole.
    char full[4] = "ab[";
    // The bracket needs two bytes, but after "ab" only one is free besides the terminator. A lone
    // escape must not remain.
    ToGsmAlphabet(full, sizeof full);
    EXPECT_STREQ(full, "ab");
}

struct WaitCase {
    const char* what;
    std::string answer;
    const char* expected;
    const char* error;
    // 1 when the expected text ended the wait, 2 when the error text did, 0 when the time ran out.
    int result;
    std::string unread;   // what the wait left on the line
};

// GoogleTest finds this by argument type and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.what; }

class WaitTest : public PtyPortTest, public ::testing::WithParamInterface<WaitCase> {};

// The wait reads no further than the byte that completes a text, so the "\n" after "OK\r" stays on
// the line. A wait that times out has consumed everything.
TEST_P(WaitTest, EndsWhereItsTextEnds) {
    const WaitCase& c = GetParam();
    Modem(c.answer);
    EXPECT_EQ(WaitForResponse(&port, "AT\r", c.expected, c.error, 300), c.result);
    EXPECT_EQ(Sent(), "AT\r");
    std::string rest;
    for (uint8_t b; SERCOM_ReadByte(&port.serPort, b);) rest.push_back(static_cast<char>(b));
    EXPECT_EQ(rest, c.unread);
}

// In BothOnOneByte the same carriage return completes both texts, and the error wins. In
// MessageTextSaysOk the OK is the body of an incoming message, so it must not count as the answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, WaitTest,
    ::testing::Values(WaitCase{"OkFramedByCrLf", "\r\nOK\r\n", "OK\r", "ERROR", 1, "\n"},
                      WaitCase{"DoubledO", "\r\nOOK\r\n", "OK\r", "ERROR", 0, ""},
                      WaitCase{"Error", "\r\nERROR\r\n", "OK\r", "ERROR", 2, "\r\n"},
                      WaitCase{"BothOnOneByte", "\r\nERROR\r\n", "R\r", "ERROR\r", 2, "\n"},
                      WaitCase{"Silence", "", "OK\r", "ERROR", 0, ""},
                      WaitCase{"MessageTextSaysOk",
                               "\r\n+CMT: \"+358401234567\",,\"26/12/21,10:00:00+08\"\r\nOK\r\n", "OK\r", nullptr, 0,
                               ""}),
    [](const auto& info) { return std::string(info.param.what); });

struct IndicationCase {
    const char* what;
    std::string lines;
    const char* number;
    std::string text;
};

void PrintTo(const IndicationCase& c, std::ostream* out) { *out << c.what; }

class IndicationTest : public PtyPortTest, public ::testing::WithParamInterface<IndicationCase> {};

TEST_P(IndicationTest, DeliversTheNumberAndTheTextInLatin1) {
    Modem(GetParam().lines);
    // With no command and no texts to look for, the call only listens until its 300 ms are over.
    WaitForResponse(&port, nullptr, nullptr, nullptr, 300);
    const auto received = Received();
    // Stops the test here, since the lines below index the first element.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_STREQ(received[0].number, GetParam().number);
    EXPECT_EQ(std::string(received[0].text), GetParam().text);
    EXPECT_EQ(port.receivedCount, 1u);
}

// The number is the first field after +CMT, the second after +CMGR and the third after +CMGL. A
// comma inside quotes separates nothing, and a text of 200 characters is cut to 161.
INSTANTIATE_TEST_SUITE_P(
    Indications, IndicationTest,
    ::testing::Values(
        IndicationCase{"Cmt", "\r\n+CMT: \"+358401234567\",,\"26/12/21,10:00:00+08\"\r\n\x0E\x0F\x5B\x7B\x5C\x7C\x11!\r\n",
                       "+358401234567", "\xC5\xE5\xC4\xE4\xD6\xF6_!"},
        IndicationCase{"CmglSkipsIndexAndStatus",
                       "\r\n+CMGL: 3,\"REC UNREAD\",\"+358409876543\",,\"26/12/21,10:00:00+08\"\r\nhello\r\n",
                       "+358409876543", "hello"},
        IndicationCase{"CmgrSkipsStatus", "\r\n+CMGR: \"REC READ\",\"+35850111\",,\"26/12/21\"\r\nread\r\n",
                       "+35850111", "read"},
        IndicationCase{"CommaInsideQuotes", "\r\n+CMGL: 1,\"REC,UNREAD\",\"+3584011\",,\"t\"\r\nx\r\n", "+3584011", "x"},
        IndicationCase{"TextOfMoreThan161",
                       "\r\n+CMT: \"+3584\",,\"t\"\r\n" + std::string(200, 'a') + "\r\n", "+3584",
                       std::string(161, 'a')}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PtyPortTest, AFullBufferGivesWayAndIndicationsAreStillFound) {
    // Idle listening never empties the buffer: noise piles up.
    std::thread modem([&] {
        // Written from a second thread so that the loop below can empty the line meanwhile; a
        // pseudo-terminal holds only a limited amount of unread data.
        Modem(std::string(12000, 'x') + "\r\n+CMT: \"+3584077\",,\"t\"\r\nafter the noise\r\n");
    });
    // Ends as soon as the message is delivered, or after 20 waits of 200 ms, about four seconds.
    for (int i = 0; i < 20 && Received().empty(); ++i) {
        WaitForResponse(&port, nullptr, nullptr, nullptr, 200);
        EXPECT_LT(port.responseLength, kResponseSize);
    }
    // Joined before the ASSERT, which returns from the test on failure: destroying a thread that
    // is still joinable ends the program.
    modem.join();
    const auto received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_STREQ(received[0].number, "+3584077");
    EXPECT_STREQ(received[0].text, "after the noise");
}

TEST_F(PtyPortTest, TheTraceNeverShowsThePin) {
    port.debugPrint = 1;
    const std::string tracePath = folder.Path() + "/trace.txt";
    // Output buffered so far goes to the real stdout; otherwise it would land in the trace file
    // after the dup2.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int trace = ::open(tracePath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ::dup2(trace, STDOUT_FILENO);
    // The echo brings the PIN back as received data, so it has to be masked in both directions.
    Modem("AT+CPIN=\"4321\"\r\r\nOK\r\n");   // the modem's echo, then its answer
    const int accepted = WaitForResponse(&port, "AT+CPIN=\"4321\"\r", "OK\r", "ERROR", 500);
    // Nothing answers this time, so the trace of a timeout is covered as well.
    const int unanswered = WaitForResponse(&port, "AT+CPIN=\"4321\"\r", "OK\r", "ERROR", 100);
    // Pushes the buffered trace into the file before stdout is put back. The checks come after
    // that, so their failure messages do not end up in the trace.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(trace);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(unanswered, 0);
    EXPECT_EQ(Sent(), "AT+CPIN=\"4321\"\rAT+CPIN=\"4321\"\r");   // the modem gets the whole PIN
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(tracePath, text));
    // Shows that the command was traced at all; with an empty trace the search for the PIN below
    // would pass without proving anything.
    EXPECT_NE(text.find("AT+CPIN=\"****\""), std::string::npos) << text;
    EXPECT_NE(text.find("Timeout"), std::string::npos) << text;
    EXPECT_EQ(text.find("4321"), std::string::npos) << text;
}
