// The GSM modem emulator as a terminal program would see it: its SIM, its
// message storage and its indications, and the program's help.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

#include "TestSupport.h"
#include "emulators/GsmModemEmulator.h"
#include "platform/SerialPort.h"

using emulators::GsmModemEmulator;

namespace {

class GsmEmulatorTest : public ::testing::Test {
protected:
    void Start(const std::string& pin) {
        GsmModemEmulator::Options options;
        options.simPin = pin;
        modem = std::make_unique<GsmModemEmulator>(options);
        std::string error;
        ASSERT_TRUE(modem->Start(&error)) << error;
        fd = platform::OpenSerialDevice(modem->PeerPath());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(platform::ApplyLineSettings(fd, platform::LineSettings{}));
    }
    void TearDown() override {
        if (fd >= 0) ::close(fd);
        if (modem) modem->Stop();
    }
    // Reads until the text has come (or 5 s have passed); returns all read.
    std::string ReadUntil(const std::string& end) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.find(end) == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    // One command line; the answer up to its result line.
    std::string Chat(const std::string& command) {
        const std::string line = command + "\r";
        EXPECT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::string answer;
        while (answer.find("\r\nOK\r\n") == std::string::npos && answer.find("\r\nERROR\r\n") == std::string::npos) {
            const std::string more = ReadUntil("\r\n");
            if (more.empty()) break;
            answer += more;
        }
        return answer;
    }

    std::unique_ptr<GsmModemEmulator> modem;
    int fd = -1;
};

}  // namespace

TEST_F(GsmEmulatorTest, TheSimLocksAfterThreeWrongPinsAndOpensWithItsPuk) {
    Start("1234");
    EXPECT_NE(Chat("ATE0").find("OK"), std::string::npos);
    EXPECT_EQ(Chat("AT+CPIN?"), "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
    EXPECT_EQ(Chat("AT+CMGF=1"), "\r\nOK\r\n");
    EXPECT_EQ(Chat("AT+CSCA=\"+3584\",145"), "\r\nERROR\r\n");   // no SMS before the PIN
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Chat("AT+CPIN=\"0000\""), "\r\nERROR\r\n");
    EXPECT_EQ(Chat("AT+CPIN?"), "\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n");
    EXPECT_EQ(Chat("AT+CPIN=\"1234\""), "\r\nERROR\r\n");   // the right PIN is too late
    EXPECT_EQ(Chat("AT+CPIN=\"12345678\",\"4321\""), "\r\nOK\r\n");
    EXPECT_EQ(Chat("AT+CPIN?"), "\r\n+CPIN: READY\r\n\r\nOK\r\n");
    EXPECT_EQ(modem->PinEntries(), 5);
}

TEST_F(GsmEmulatorTest, StoresIndicatesAndSendsInTheGsmAlphabet) {
    Start("");
    modem->StoreUnread("+358401", "Å_ä");
    EXPECT_EQ(Chat("ATE0+CSCS=\"GSM\""), "ATE0+CSCS=\"GSM\"\r\r\nOK\r\n");   // echoed until ATE0 took effect
    EXPECT_EQ(Chat("AT+CMGF=1"), "\r\nOK\r\n");
    const std::string listed = Chat("AT+CMGL=\"REC UNREAD\"");
    EXPECT_NE(listed.find("+CMGL: 1,\"REC UNREAD\",\"+358401\",,\""), std::string::npos) << listed;
    EXPECT_NE(listed.find("\r\n\x0E\x11\x7B\r\n"), std::string::npos) << listed;
    EXPECT_EQ(Chat("AT+CMGL=\"REC UNREAD\""), "\r\nOK\r\n");   // read now
    EXPECT_EQ(modem->UnreadCount(), 0u);

    EXPECT_EQ(Chat("AT+CNMI=2,2,2,1"), "\r\nOK\r\n");
    modem->InjectIncoming("+358402", "Öö");
    const std::string indication = ReadUntil("\x5C\x7C\r\n");
    EXPECT_NE(indication.find("\r\n+CMT: \"+358402\",,\""), std::string::npos) << indication;

    ASSERT_EQ(::write(fd, "AT+CMGS=\"+358403\"\r", 18), 18);
    EXPECT_EQ(ReadUntil("> "), "\r\n> ");
    ASSERT_EQ(::write(fd, "h\x7Bj\x1A", 4), 4);
    EXPECT_NE(ReadUntil("OK\r\n").find("+CMGS:"), std::string::npos);
    ASSERT_EQ(modem->Sent().size(), 1u);
    EXPECT_EQ(modem->Sent()[0].number, "+358403");
    EXPECT_EQ(modem->Sent()[0].text, "häj");
    EXPECT_EQ(modem->Sent()[0].sca, "+358405202000");
}

TEST(GsmEmulatorProgram, PrintsItsHelp) {
    FILE* out = ::popen(TARVIX_BIN_DIR "/gsm-emulator --help", "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    EXPECT_EQ(::pclose(out), 0);
    EXPECT_EQ(text.rfind("Usage: gsm-emulator", 0), 0u);
    EXPECT_NE(text.find("--com N"), std::string::npos);
}
