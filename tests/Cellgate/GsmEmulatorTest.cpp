// The GSM modem emulator as a terminal program would see it: its SIM, its
// message storage and its indications, its answers as a standard text-mode
// modem, and the program's help.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "TestSupport.h"
#include "emulators/GsmModemEmulator.h"
#include "platform/SerialPort.h"

using emulators::GsmModemEmulator;

namespace {

// Plays the terminal program: Start brings up an emulator and opens its peer device as fd, and
// Chat and ReadUntil then exchange raw bytes with it. Start has to come first in a test, since it
// sets both modem and fd. Bytes that one step leaves unread turn up in the next answer, so the
// exact comparisons also catch stray output. Message times come from the manual clock, which a
// test moves on by hand.
class GsmEmulatorTest : public ::testing::Test {
protected:
    // The distance from GMT that every time stamp ends in.
    static std::string Zone() {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        // Time stamps give the zone in quarter hours, and tm_gmtoff is in seconds: 7200 / 900 = 8,
        // which prints as "+08".
        const long q = tm.tm_gmtoff / 900;
        char text[24];
        // The sign is written apart so that %02ld pads the bare number: -8 gives "-08", not "-8".
        std::snprintf(text, sizeof text, "%c%02ld", q < 0 ? '-' : '+', q < 0 ? -q : q);
        return text;
    }
    // An empty PIN gives a SIM that asks for none. The function returns void because the ASSERT
    // macros leave it by a plain return.
    void Start(const std::string& pin) {
        GsmModemEmulator::Options options;
        options.simPin = pin;
        options.clock = &clock;
        modem = std::make_unique<GsmModemEmulator>(options);
        std::string error;
        ASSERT_TRUE(modem->Start(&error)) << error;
        fd = platform::OpenSerialDevice(modem->PeerPath());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(platform::ApplyLineSettings(fd, platform::LineSettings{}));
    }
    // Runs after a failed test too, so both members are checked: Start may have ended before
    // setting them.
    void TearDown() override {
        if (fd >= 0) platform::CloseSerialDevice(fd);
        if (modem) modem->Stop();
    }
    // Reads until the text has come (or 5 s have passed); returns all read.
    std::string ReadUntil(const std::string& end) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The search covers all that was read so far, so an end text split over two reads is still
        // found. Whatever else the last read brought is returned with it.
        while (got.find(end) == std::string::npos && std::chrono::steady_clock::now() < until) {
            // The short wait of 50 ms lets the loop look at its deadline even when the modem stays
            // silent.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // Appended by length, because the text may hold control bytes, and "@" is a zero byte
            // in the GSM alphabet.
            if (n > 0) got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    // One command line; the answer up to its final result line.
    std::string Chat(const std::string& command) {
        const std::string line = command + "\r";
        EXPECT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::string answer;
        // ReadUntil may return after the CR LF that opens an answer, so pieces are joined until
        // the last line is a final result.
        while (!EndsWithFinalResult(answer)) {
            const std::string more = ReadUntil("\r\n");
            // Nothing within 5 s ends the wait. The caller's comparison then fails and shows the
            // part that did come.
            if (more.empty()) break;
            answer += more;
        }
        return answer;
    }
    static bool EndsWithFinalResult(const std::string& answer) {
        // The size check comes first: with fewer than two characters, size() - 2 would wrap round
        // and compare would throw.
        if (answer.size() < 2 || answer.compare(answer.size() - 2, 2, "\r\n") != 0) return false;
        // Searching from size() - 3 skips the closing CR LF and finds the one before the last
        // line: in "\r\nOK\r\n" it finds position 0, which leaves "OK\r\n". For a bare "\r\n" the
        // start wraps to a huge value, the search covers the whole text, and the last line comes
        // out empty.
        const size_t start = answer.rfind("\r\n", answer.size() - 3);
        const std::string last = answer.substr(start == std::string::npos ? 0 : start + 2);
        // rfind with position 0 tests for a prefix, since the error number after it varies.
        return last == "OK\r\n" || last == "ERROR\r\n" || last.rfind("+CME ERROR: ", 0) == 0 ||
               last.rfind("+CMS ERROR: ", 0) == 0;
    }

    // Declared before modem and so destroyed after it, as the emulator is given a pointer to it.
    platform::ManualClock clock{platform::EncodeDateTime(2026, 3, 14, 15, 9, 26)};
    std::unique_ptr<GsmModemEmulator> modem;
    int fd = -1;
};

}  // namespace

TEST_F(GsmEmulatorTest, TheSimLocksAfterThreeWrongPinsAndOpensWithItsPuk) {
    Start("1234");
    // ATE0 is itself still echoed, so the answer is searched, not compared whole.
    EXPECT_NE(Chat("ATE0").find("OK"), std::string::npos);
    EXPECT_EQ(Chat("AT+CPIN?"), "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
    EXPECT_EQ(Chat("AT+CMGF=1"), "\r\nOK\r\n");
    EXPECT_EQ(Chat("AT+CSCA=\"+3584\",145"), "\r\n+CMS ERROR: 311\r\n");   // no SMS before the PIN
    EXPECT_EQ(Chat("AT+CIMI"), "\r\nERROR\r\n");   // "+CME ERROR: 11" only under AT+CMEE=1
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Chat("AT+CPIN=\"0000\""), "\r\nERROR\r\n");
    // The third wrong PIN has blocked the SIM, which now asks for the PUK.
    EXPECT_EQ(Chat("AT+CPIN?"), "\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n");
    EXPECT_EQ(Chat("AT+CPIN=\"1234\""), "\r\nERROR\r\n");   // the right PIN is too late
    // With two values the first is the PUK and the second the new PIN.
    EXPECT_EQ(Chat("AT+CPIN=\"12345678\",\"4321\""), "\r\nOK\r\n");
    EXPECT_EQ(Chat("AT+CPIN?"), "\r\n+CPIN: READY\r\n\r\nOK\r\n");
    // Three wrong PINs, the right one that came too late, and the PUK: refused entries count as
    // well.
    EXPECT_EQ(modem->PinEntries(), 5);
}

TEST_F(GsmEmulatorTest, StoresIndicatesAndSendsInTheGsmAlphabet) {
    Start("");
    modem->StoreUnread("+358401", "Å_ä");
    EXPECT_EQ(Chat("ATE0+CSCS=\"GSM\""), "ATE0+CSCS=\"GSM\"\r\r\nOK\r\n");   // echoed until ATE0 took effect
    EXPECT_EQ(Chat("AT+CMGF=1"), "\r\nOK\r\n");
    const std::string listed = Chat("AT+CMGL=\"REC UNREAD\"");
    // The match stops at the quote before the time stamp, which depends on the local zone.
    EXPECT_NE(listed.find("+CMGL: 1,\"REC UNREAD\",\"+358401\",,\""), std::string::npos) << listed;
    // In the GSM alphabet "Å_ä" is 0E 11 7B; Latin-1 would have given C5 5F E4.
    EXPECT_NE(listed.find("\r\n\x0E\x11\x7B\r\n"), std::string::npos) << listed;
    // The first listing marked the message as read, so the same filter now finds nothing.
    EXPECT_EQ(Chat("AT+CMGL=\"REC UNREAD\""), "\r\nOK\r\n");   // read now
    EXPECT_EQ(modem->UnreadCount(), 0u);

    EXPECT_EQ(Chat("AT+CNMI=2,2,2,1"), "\r\nOK\r\n");
    modem->InjectIncoming("+358402", "Öö");
    const std::string indication = ReadUntil("\x5C\x7C\r\n");
    EXPECT_NE(indication.find("\r\n+CMT: \"+358402\",,\""), std::string::npos) << indication;

    // Chat does not fit here: the answer is a prompt without a line end, and it would wait for a
    // final result.
    ASSERT_EQ(::write(fd, "AT+CMGS=\"+358403\"\r", 18), 18);
    EXPECT_EQ(ReadUntil("> "), "\r\n> ");
    // 7B is "ä" in the GSM alphabet and 1A is Ctrl-Z, which ends the text and sends it.
    ASSERT_EQ(::write(fd, "h\x7Bj\x1A", 4), 4);
    EXPECT_NE(ReadUntil("OK\r\n").find("+CMGS:"), std::string::npos);
    ASSERT_EQ(modem->Sent().size(), 1u);
    EXPECT_EQ(modem->Sent()[0].number, "+358403");
    EXPECT_EQ(modem->Sent()[0].text, "häj");
    // No AT+CSCA was given, so the emulator's own service centre is used.
    EXPECT_EQ(modem->Sent()[0].sca, "+358405202000");
}

// Framed "\r\n<line>\r\n" for each line, as every answer of a V1 modem is.
std::string Framed(std::initializer_list<std::string> lines) {
    std::string out;
    // Two lines thus have a double line break between them: "\r\n+CSQ: 18,99\r\n\r\nOK\r\n".
    for (const std::string& l : lines) out += "\r\n" + l + "\r\n";
    return out;
}

TEST_F(GsmEmulatorTest, AnswersAsAStandardTextModeModem) {
    Start("");
    ASSERT_NE(Chat("ATE0").find("OK"), std::string::npos);
    const struct {
        const char* command;
        std::string answer;
    } cases[] = {
        {"AT+CSCS=?", Framed({"+CSCS: (\"GSM\",\"IRA\")", "OK"})},
        {"AT+CMGF=?", Framed({"+CMGF: (1)", "OK"})},
        {"AT+CNMI=?", Framed({"+CNMI: (0-2),(0-2),(0,2),(0,1),(0,1)", "OK"})},
        {"AT+CMGS=?", Framed({"OK"})},
        {"AT+CXYZ=?", Framed({"ERROR"})},
        {"AT+CXYZ", Framed({"ERROR"})},
        {"AT+CMGF=0", Framed({"ERROR"})},   // text mode only
        {"AT+CMGF?", Framed({"+CMGF: 1", "OK"})},
        {"AT+CSCS=\"UCS2\"", Framed({"ERROR"})},
        {"AT+CGMI", Framed({"TARVIX", "OK"})},
        {"AT+CGMM", Framed({"GSM-EMU 900/1800", "OK"})},
        {"AT+CGMR", Framed({"1.2.0", "OK"})},
        {"AT+CGSN", Framed({"356938035643809", "OK"})},
        {"AT+CIMI", Framed({"244051234567890", "OK"})},
        {"ATI", Framed({"TARVIX", "GSM-EMU 900/1800", "Revision: 1.2.0", "OK"})},
        {"AT+CREG?", Framed({"+CREG: 0,1", "OK"})},
        {"AT+CREG=2;+CREG?", Framed({"+CREG: 2,1,\"00C3\",\"1A2B\"", "OK"})},
        {"AT+CSQ", Framed({"+CSQ: 18,99", "OK"})},
        {"AT+CFUN?", Framed({"+CFUN: 1", "OK"})},
        {"AT+CPMS?", Framed({"+CPMS: \"SM\",0,30,\"SM\",0,30,\"SM\",0,30", "OK"})},
        {"AT+CPMS=\"SM\"", Framed({"+CPMS: 0,30,0,30,0,30", "OK"})},
        {"AT+CSMP?", Framed({"+CSMP: 17,167,0,0", "OK"})},
        {"AT+CSMP=17,169", Framed({"OK"})},
        {"AT+CSMP?", Framed({"+CSMP: 17,169,0,0", "OK"})},
        {"AT+CSDH?", Framed({"+CSDH: 0", "OK"})},
        {"AT+CNMI?", Framed({"+CNMI: 0,0,0,0,0", "OK"})},
        {"AT+CMGR=1", Framed({"+CMS ERROR: 321"})},
        {"AT+CPIN=\"1234\"", Framed({"ERROR"})},
        {"AT+CMEE=1;+CPIN=\"1234\"", Framed({"+CME ERROR: 3"})},   // no PIN is asked for
        {"AT+CMEE?", Framed({"+CMEE: 1", "OK"})},
        // Radio off: off the network, no signal, nothing can be sent.
        {"AT+CFUN=4", Framed({"OK", "+CREG: 0"})},
        {"AT+CSQ", Framed({"+CSQ: 99,99", "OK"})},
        {"AT+CMGS=\"+358401\"", Framed({"+CMS ERROR: 331"})},
        {"AT+CFUN=1", Framed({"OK", "+CREG: 1,\"00C3\",\"1A2B\""})},
        // The network and its packet service, as a registered modem has them.
        {"AT+CGREG?", Framed({"+CGREG: 0,1", "OK"})},
        {"AT+CGREG=2;+CGREG?", Framed({"+CGREG: 2,1,\"00C3\",\"1A2B\"", "OK"})},
        {"AT+CGREG=1", Framed({"OK"})},
        {"AT+CGATT?", Framed({"+CGATT: 1", "OK"})},
        {"AT+COPS?", Framed({"+COPS: 0,0,\"Tarvix Net\"", "OK"})},
        {"AT+COPS=3,2;+COPS?", Framed({"+COPS: 0,2,\"24491\"", "OK"})},
        {"AT+COPS=3,0", Framed({"OK"})},
        {"AT+COPS=?", Framed({"+COPS: (2,\"Tarvix Net\",\"TARVIX\",\"24491\"),,(0-4),(0-2)", "OK"})},
        {"AT+COPS=2", Framed({"OK", "+CREG: 0", "+CGREG: 0"})},   // off the network at its own wish
        {"AT+COPS?", Framed({"+COPS: 2", "OK"})},
        {"AT+COPS=0", Framed({"OK", "+CREG: 1,\"00C3\",\"1A2B\"", "+CGREG: 1"})},
        {"AT+CREG=0;+CGREG=0", Framed({"OK"})},
        // V.250: S-registers in three digits, the basic commands of a dial-up line.
        {"ATS0?", Framed({"000", "OK"})},
        {"ATS3?", Framed({"013", "OK"})},
        {"ATS0=2S0?", Framed({"002", "OK"})},
        {"ATS99?", Framed({"ERROR"})},
        {"ATS7=300", Framed({"ERROR"})},
        {"ATQ0 V1 E0 S0=0 &C1 &D2", Framed({"OK"})},
        {"ATH", Framed({"OK"})},
        {"ATH0L1M0", Framed({"OK"})},
        {"ATE2", Framed({"ERROR"})},
        {"ATV2", Framed({"ERROR"})},
        // The V.250 identification commands answer as their 27.007 twins.
        {"AT+GMI", Framed({"TARVIX", "OK"})},
        {"AT+GMM", Framed({"GSM-EMU 900/1800", "OK"})},
        {"AT+GMR", Framed({"1.2.0", "OK"})},
        {"AT+GSN", Framed({"356938035643809", "OK"})},
        {"AT+GCAP", Framed({"+GCAP: +CGSM", "OK"})},
        {"AT+CSMS?", Framed({"+CSMS: 0,1,1,1", "OK"})},
        {"AT+CSMS=?", Framed({"+CSMS: (0,1)", "OK"})},
        {"AT+CSMS=0", Framed({"+CSMS: 1,1,1", "OK"})},
        // Verbose errors.
        {"AT+CMEE=2;+CPIN=\"1234\"", Framed({"+CME ERROR: operation not allowed"})},
        {"AT+CMGR=1", Framed({"+CMS ERROR: invalid memory index"})},
    };
    // Read up to the whole expected answer: some end in an unasked line after
    // their result, and anything more would show in the next case's answer.
    for (const auto& c : cases) {
        const std::string line = std::string(c.command) + "\r";
        ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        EXPECT_EQ(ReadUntil(c.answer), c.answer) << c.command;
    }
}

TEST_F(GsmEmulatorTest, NumericAndQuietResultCodesAndTheSendError) {
    Start("");
    ASSERT_NE(Chat("ATE0").find("OK"), std::string::npos);
    modem->FailNextSends(1);
    ASSERT_EQ(::write(fd, "AT+CMGS=\"+358403\"\r", 18), 18);
    EXPECT_EQ(ReadUntil("> "), "\r\n> ");
    ASSERT_EQ(::write(fd, "text\x1A", 5), 5);
    // The error takes the place of OK, and the refused message is not counted as sent.
    EXPECT_EQ(ReadUntil("500\r\n"), "\r\n+CMS ERROR: 500\r\n");
    EXPECT_TRUE(modem->Sent().empty());

    // V0: information text without its leading CR LF, result codes as digits.
    ASSERT_EQ(::write(fd, "ATV0\r", 5), 5);
    // A numeric code ends in CR alone, so waiting for "\r\n" would run into the time limit.
    EXPECT_EQ(ReadUntil("\r"), "0\r");
    ASSERT_EQ(::write(fd, "AT+CSQ\r", 7), 7);
    // "99\r" does not match "0\r", so reading goes on to the result code itself.
    EXPECT_EQ(ReadUntil("0\r"), "+CSQ: 18,99\r\n0\r");
    ASSERT_EQ(::write(fd, "ATJ\r", 4), 4);
    // 4 is the numeric form of ERROR, here for an unknown command.
    EXPECT_EQ(ReadUntil("\r"), "4\r");
    // Q1: no result codes at all, information text still.
    ASSERT_EQ(::write(fd, "ATV1Q1\r", 7), 7);
    // Written without waiting, as the line before gets no answer under Q1.
    ASSERT_EQ(::write(fd, "AT+CFUN?\r", 9), 9);
    EXPECT_EQ(ReadUntil("+CFUN: 1\r\n"), "\r\n+CFUN: 1\r\n");
    ASSERT_EQ(::write(fd, "ATQ0\r", 5), 5);
    // Q0 already holds for the answer to its own command line.
    EXPECT_EQ(ReadUntil("OK\r\n"), "\r\nOK\r\n");
}

// The extension table takes two septets a character; 8-bit and UCS2 codings
// read the text as hexadecimal octets.
TEST_F(GsmEmulatorTest, SendsExtensionCharactersAndUcs2Texts) {
    Start("");
    ASSERT_NE(Chat("ATE0").find("OK"), std::string::npos);
    const struct {
        const char* setup;
        std::string body;
        std::string answerEnd;
        const char* text;   // as sent, or null when nothing is
    } cases[] = {
        {"AT+CSCS=\"GSM\"", "5 \x1B\x65 \x1B\x3Cx\x1B\x3E", "OK\r\n", "5 € [x]"},
        {"AT+CSCS=\"IRA\"", "[x] {y}", "OK\r\n", "[x] {y}"},
        {"AT+CSCS=\"IRA\"", std::string(81, '|'), "+CMS ERROR: 305\r\n", nullptr},   // 162 septets
        {"AT+CSCS=\"IRA\"", std::string(80, '|'), "OK\r\n", "||||||||||||||||||||||||||||||||||||||||"
                                                               "||||||||||||||||||||||||||||||||||||||||"},
        {"AT+CSCS=\"GSM\";+CSMP=17,167,0,8", "00480069002020AC", "OK\r\n", "Hi €"},
        {"AT+CSMP=17,167,0,8", "0048006", "+CMS ERROR: 305\r\n", nullptr},
        {"AT+CSMP=17,167,0,8", "004G", "+CMS ERROR: 305\r\n", nullptr},
        {"AT+CSMP=17,167,0,4", "48C3A4", "OK\r\n", "H\xC3\x83\xC2\xA4"},   // 8-bit data, shown as Latin-1
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        ASSERT_NE(Chat(c.setup).find("OK"), std::string::npos) << c.setup;
        ASSERT_EQ(::write(fd, "AT+CMGS=\"+358403\"\r", 18), 18);
        ASSERT_EQ(ReadUntil("> "), "\r\n> ");
        const std::string body = c.body + "\x1A";
        ASSERT_EQ(::write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
        const std::string answer = ReadUntil(c.answerEnd);
        EXPECT_NE(answer.find(c.answerEnd), std::string::npos) << c.body << ": " << answer;
        if (c.text) ++sent;
        ASSERT_EQ(modem->Sent().size(), sent) << c.body;
        if (c.text) {
            EXPECT_EQ(modem->Sent().back().text, c.text) << c.body;
        }
    }

    // An escape that no extension position follows cancels the entry.
    ASSERT_NE(Chat("AT+CSCS=\"GSM\";+CSMP=17,167,0,0").find("OK"), std::string::npos);
    ASSERT_EQ(::write(fd, "AT+CMGS=\"+358403\"\r", 18), 18);
    ASSERT_EQ(ReadUntil("> "), "\r\n> ");
    ASSERT_EQ(::write(fd, "not this\x1B", 9), 9);
    EXPECT_EQ(ReadUntil("OK\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(modem->Sent().size(), sent);
}

// Stored messages are listed, read and deleted by their SIM index, each with
// the time stamp of its arrival.
TEST_F(GsmEmulatorTest, TheSimStorageKeepsArrivalTimes) {
    Start("");
    modem->StoreUnread("+358401", "first");
    clock.Advance(std::chrono::hours(1));
    modem->StoreUnread("0401", "second");
    // This second hour sets the time of listing apart from the time of arrival: a stamp made when
    // listing would read 17:09:26.
    clock.Advance(std::chrono::hours(1));
    ASSERT_NE(Chat("ATE0").find("OK"), std::string::npos);
    // AT+CSDH=1 adds the last two fields: the address type, 145 with a leading "+" and 129
    // without, and the text length, 5 for "first" and 6 for "second".
    EXPECT_EQ(Chat("AT+CSDH=1;+CMGL=\"ALL\""),
              Framed({"+CMGL: 1,\"REC UNREAD\",\"+358401\",,\"26/03/14,15:09:26" + Zone() + "\",145,5\r\nfirst",
                      "+CMGL: 2,\"REC UNREAD\",\"0401\",,\"26/03/14,16:09:26" + Zone() + "\",129,6\r\nsecond", "OK"}));
    // The listing above has turned the message from unread to read.
    EXPECT_EQ(Chat("AT+CSDH=0;+CMGR=2"),
              Framed({"+CMGR: \"REC READ\",\"0401\",,\"26/03/14,16:09:26" + Zone() + "\"\r\nsecond", "OK"}));
    EXPECT_EQ(Chat("AT+CMGD=1"), Framed({"OK"}));
    // The first delete emptied index 1, and message 2 keeps its index.
    EXPECT_EQ(Chat("AT+CMGD=1"), Framed({"+CMS ERROR: 321"}));
    EXPECT_EQ(Chat("AT+CPMS?"), Framed({"+CPMS: \"SM\",1,30,\"SM\",1,30,\"SM\",1,30", "OK"}));
    // The flag 4 deletes all messages whatever the index, so message 2 goes although index 1 is
    // empty.
    EXPECT_EQ(Chat("AT+CMGD=1,4"), Framed({"OK"}));
    EXPECT_EQ(Chat("AT+CMGL=\"ALL\""), Framed({"OK"}));

    // Under <mt> 1 a new message is stored and its index indicated.
    EXPECT_EQ(Chat("AT+CNMI=2,1"), Framed({"OK"}));
    modem->InjectIncoming("+358402", "third");
    // Index 1 is free again after the deletes and is used for the new message.
    EXPECT_EQ(ReadUntil("\r\n+CMTI: \"SM\",1\r\n"), "\r\n+CMTI: \"SM\",1\r\n");
    EXPECT_EQ(modem->UnreadCount(), 1u);
}

TEST(GsmEmulatorProgram, PrintsItsHelp) {
    FILE* out = ::popen(TARVIX_BIN_DIR "/gsm-emulator --help", "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    // The output was read to its end first, so the program could finish writing; 0 means that it
    // exited normally with status 0.
    EXPECT_EQ(::pclose(out), 0);
    EXPECT_EQ(text.rfind("Usage: gsm-emulator", 0), 0u);
    EXPECT_NE(text.find("--com N"), std::string::npos);
}
