// Settings of an open request: mode, strings, port and TLXDRV.INI values.
#include <gtest/gtest.h>

#include <string>

#include "LineSettings.h"
#include "TestSupport.h"

namespace {

// One row gives the text of the settings file and the values expected once defaults and minimums
// have been applied.
struct IniCase {
    const char* name;
    const char* ini;        // "" = no file at all
    bool modem;
    int baud, connTimeOut, pollTimeOut, commandDelay, devStart, devEnd;
};

void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class IniTable : public ::testing::TestWithParam<IniCase> {};

// The path is passed on even when no file was written, so the rows with empty text test the
// defaults for a missing file. The init string is the sole difference between the two modes.
TEST_P(IniTable, DefaultsAndMinimums) {
    const IniCase& c = GetParam();
    tlxtest::TempDir dir;
    if (*c.ini) dir.WriteFile("TLXDRV.INI", c.ini);
    const std::string path = dir.Path() + "/TLXDRV.INI";
    const TLineSettings s = c.modem ? BuildLineSettings(0, 0, "ATZ\r", nullptr, nullptr, path)
                                    : BuildLineSettings(0, 0, nullptr, nullptr, nullptr, path);
    EXPECT_EQ(s.Mode, c.modem ? lmModem : lmDirect) << c.name;
    EXPECT_EQ(s.BaudRate, c.baud) << c.name;
    EXPECT_EQ(s.ConnTimeOut, c.connTimeOut) << c.name;
    EXPECT_EQ(s.PollTimeOut, c.pollTimeOut) << c.name;
    EXPECT_EQ(s.CommandDelay, c.commandDelay) << c.name;
    EXPECT_EQ(s.DevStart, c.devStart) << c.name;
    EXPECT_EQ(s.DevEnd, c.devEnd) << c.name;
}

// Low values are raised, not refused: a poll time-out of 100 becomes 250 in direct mode and 750
// with a modem, and a connection time-out of 5 or -1 becomes 10. A command delay of 0 is kept. A
// DevEnd of 5 below a DevStart of 10 is lifted to 10.
INSTANTIATE_TEST_SUITE_P(
    Files, IniTable,
    ::testing::Values(
        IniCase{"direct defaults", "", false, 4800, 0, 500, 0, 0, 31},
        IniCase{"modem defaults", "", true, 9600, 30, 1000, 250, 0, 31},
        IniCase{"direct minimum", "[Direct]\nPollTimeOut=100\n", false, 4800, 0, 250, 0, 0, 31},
        IniCase{"direct values", "[Direct]\nBaudRate=19200\nPollTimeOut=800\n", false, 19200, 0, 800, 0,
                0, 31},
        IniCase{"direct ignores the modem section", "[Modem]\nBaudRate=2400\nCommandDelay=9\n", false,
                4800, 0, 500, 0, 0, 31},
        IniCase{"modem minimums", "[Modem]\nConnTimeOut=5\nPollTimeOut=100\nCommandDelay=0\n", true,
                9600, 10, 750, 0, 0, 31},
        IniCase{"modem values", "[Modem]\nBaudRate=2400\nConnTimeOut=60\nPollTimeOut=2000\n"
                "CommandDelay=20\n", true, 2400, 60, 2000, 20, 0, 31},
        IniCase{"leading digits and any case", "[direct]\nbaudrate=9600 baud\nPOLLTIMEOUT=300ms\n", false,
                9600, 0, 300, 0, 0, 31},
        IniCase{"negative raised to the minimum", "[Modem]\nConnTimeOut=-1\nPollTimeOut=-5\n", true, 9600,
                10, 750, 250, 0, 31},
        IniCase{"DevEnd below DevStart", "[Init]\nDevStart=10\nDevEnd=5\n", false, 4800, 0, 500, 0, 10,
                10},
        IniCase{"DevEnd kept", "[Init]\nDevStart=3\nDevEnd=7\n", true, 9600, 30, 1000, 250, 3, 7}),
    [](const auto& info) {
        // Test names in gtest may not contain spaces, so "direct defaults" becomes
        // "direct_defaults". Row names must still differ after this change. The cast is needed
        // because isalnum is undefined for negative characters.
        std::string n = info.param.name;
        for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(LineSettings, ModeFollowsTheGivenStrings) {
    const std::string noFile = "/nonexistent/TLXDRV.INI";
    // What counts is whether an init or dial string was given, not whether it has text: a null
    // pointer means none, while an empty string already selects the modem.
    EXPECT_EQ(BuildLineSettings(0, 0, nullptr, nullptr, nullptr, noFile).Mode, lmDirect);
    EXPECT_EQ(BuildLineSettings(0, 0, nullptr, nullptr, "ATH\r", noFile).Mode, lmDirect)
        << "a hang-up string alone stays direct";
    const TLineSettings emptyInit = BuildLineSettings(0, 0, "", nullptr, nullptr, noFile);
    EXPECT_EQ(emptyInit.Mode, lmModem) << "an empty but given init string means a modem";
    EXPECT_EQ(emptyInit.PollTimeOut, 1000);
    EXPECT_FALSE(emptyInit.Answer);
    EXPECT_EQ(BuildLineSettings(0, 0, nullptr, "", nullptr, noFile).Mode, lmModem);
    // The answer flag selects the modem by itself, with no strings at all.
    const TLineSettings answer = BuildLineSettings(4, 1, nullptr, nullptr, nullptr, noFile);
    EXPECT_EQ(answer.Mode, lmModem);
    EXPECT_TRUE(answer.Answer);
    EXPECT_EQ(answer.Port, 5);
    // Ports are counted from zero in the request and from one in the settings, so the highest
    // index, 255, must give 256 and not wrap round to 0 as a byte would.
    EXPECT_EQ(BuildLineSettings(255, 0, nullptr, nullptr, nullptr, noFile).Port, 256);
}

TEST(LineSettings, StringsAreCopiedAndCutTo127Characters) {
    // The overlong string stands between two short ones, so the checks also show that cutting it
    // leaves its neighbours intact.
    const std::string longText(300, 'A');
    const TLineSettings s =
        BuildLineSettings(0, 0, "ATZ\r;ATE0\r", longText.c_str(), "+++;ATH0\r", "/nonexistent/x.ini");
    EXPECT_STREQ(s.InitString, "ATZ\r;ATE0\r");
    EXPECT_EQ(std::string(s.DialString), std::string(127, 'A'));
    EXPECT_STREQ(s.HangupString, "+++;ATH0\r");
}

}  // namespace
