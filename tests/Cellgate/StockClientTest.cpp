// The GSM modem emulator against stock clients of the 27.005/27.007 command
// sets: gammu's phone commands and pppd's chat with a common init line.
// scripts/install-deps.sh installs both.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sys/wait.h>

#include "TestSupport.h"
#include "emulators/GsmModemEmulator.h"
#include "platform/Files.h"

namespace {

// The status stays -1 when the program could not be started or did not exit by itself, so a check
// for 0 fails in those cases too.
struct Finished {
    int status = -1;
    std::string output;
};

// Runs a program with its own time limit (chat lives in sbin); stdout and
// stderr together.
Finished Shell(const std::string& command) {
    Finished run;
    // The shell popen starts applies the PATH setting and the limit to one simple command, so
    // callers pass no pipelines. A program that overruns is ended by timeout, which then exits
    // with 124, not 0.
    FILE* out = ::popen(("PATH=$PATH:/usr/sbin:/sbin timeout 60 " + command + " 2>&1").c_str(), "r");
    if (!out) return run;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) run.output.append(buffer, n);
    // Reading to the end of the output comes first: a child facing a full pipe would block, and
    // pclose would wait for it.
    const int status = ::pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// `command -v` is built into the shell, and timeout can only run a program, hence the inner sh.
bool Installed(const std::string& program) { return Shell("sh -c 'command -v " + program + "'").status == 0; }

class StockClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the modem is made; a failure here leaves the pointer null, which TearDown
        // allows for.
        ASSERT_TRUE(Installed("gammu") && Installed("chat")) << "gammu and chat are needed: scripts/install-deps.sh";
        modem = std::make_unique<emulators::GsmModemEmulator>();
        std::string error;
        ASSERT_TRUE(modem->Start(&error)) << error;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // gammu reads it.
        std::ofstream(folder.Path() + "/gammurc") << "[gammu]\ndevice = " << modem->PeerPath()
                                                  << "\nconnection = at\n";
    }
    void TearDown() override {
        if (modem) modem->Stop();
    }
    // gammu with this folder's configuration and as its home, so that it
    // reads and writes nothing of the user's.
    Finished Gammu(const std::string& arguments) {
        // The arguments become part of a shell line, so a test quotes its own message texts.
        return Shell("env HOME=" + folder.Path() + " gammu -c " + folder.Path() + "/gammurc " + arguments);
    }

    cellgate_test::PrivateFolder folder;
    std::unique_ptr<emulators::GsmModemEmulator> modem;
};

}  // namespace

TEST_F(StockClientTest, GammuIdentifiesTheModemAndItsNetwork) {
    const struct {
        const char* command;
        std::vector<std::string> shown;
    } cases[] = {
        {"identify", {"TARVIX", "GSM-EMU 900/1800", "1.2.0", "356938035643809", "244051234567890"}},
        {"getsecuritystatus", {"Nothing to enter."}},
        {"networkinfo", {"home network", "244 91", "LAC 00C3, CID 1A2B", "Tarvix Net", "attached"}},
        {"monitor 1", {"Signal strength", "home network", "Leaving monitor mode"}},
    };
    for (const auto& c : cases) {
        const Finished run = Gammu(c.command);
        EXPECT_EQ(run.status, 0) << c.command << ":\n" << run.output;
        // A zero exit status is not taken as enough; the output must not report an unknown error
        // either.
        EXPECT_EQ(run.output.find("Unknown error"), std::string::npos) << c.command << ":\n" << run.output;
        for (const std::string& text : c.shown)
            EXPECT_NE(run.output.find(text), std::string::npos) << c.command << " lacks " << text << ":\n" << run.output;
    }
}

TEST_F(StockClientTest, GammuReadsSendsAndDeletesMessages) {
    // The square brackets and the euro sign sit in the extension table of the GSM alphabet, where
    // each takes an escape and a second code. The braces sent below do too.
    modem->StoreUnread("+358401234567", "Hinta [netto] 5 €");
    Finished run = Gammu("getallsms");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("+358401234567"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Hinta [netto] 5 €"), std::string::npos) << run.output;

    run = Gammu("sendsms TEXT +358409876543 -text 'Euro € ja {aaltosulut}'");
    EXPECT_EQ(run.status, 0) << run.output;
    // Must stop the test on a mismatch, because the next lines index the first message.
    ASSERT_EQ(modem->Sent().size(), 1u) << run.output;
    EXPECT_EQ(modem->Sent()[0].number, "+358409876543");
    EXPECT_EQ(modem->Sent()[0].text, "Euro € ja {aaltosulut}");

    // Folder 1, location 1 is where the stored message is expected; the listing that follows must
    // then be empty.
    run = Gammu("deletesms 1 1");
    EXPECT_EQ(run.status, 0) << run.output;
    run = Gammu("getallsms");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("0 SMS parts"), std::string::npos) << run.output;
}

// chat's common init line, then the S-registers it set read back.
TEST_F(StockClientTest, ChatInitialisesTheModem) {
    const std::string line = modem->PeerPath();
    // The arguments alternate between text to expect and text to send; the empty first one sends
    // the init line at once. Each wait lasts at most 5 seconds, and chat exits with 0 only if
    // every expected text came. 013 is the decimal code of carriage return. Both redirections name
    // the modem's line because chat talks over its standard input and output.
    const Finished run = Shell("chat -v -t 5 '' 'ATQ0 V1 E1 S0=0 &C1 &D2' OK 'ATS0?' 000 'ATS3?' 013 <" + line + " >" + line);
    EXPECT_EQ(run.status, 0) << run.output;
}
