// The simulator's command line: keywords, case rules and the values taken.
#include <gtest/gtest.h>

#include "CommandLine.h"

namespace {

TSettings Parse(std::vector<std::string> args) {
    // The program path takes the first place, as in argv, so the tests can list just the arguments
    // themselves.
    args.insert(args.begin(), "/opt/tarvix/Textbench");
    TSettings s;
    s.launch = false;   // the parser sets it before the first argument
    ParseCommandLine(args, s);
    return s;
}

TEST(TextbenchCommandLine, ViewerCommandLine) {
    const TSettings s = Parse({"PORT=7600", "COMPORT=1", "AutoStart"});
    EXPECT_EQ(s.serverPort, 7600);
    EXPECT_EQ(s.cmdComPort, 1);
    EXPECT_TRUE(s.autoStart);
    EXPECT_FALSE(s.startInquiry);
    EXPECT_TRUE(s.launch);
    EXPECT_EQ(s.serverHost, "");
    EXPECT_EQ(s.protocol, 1);
}

TEST(TextbenchCommandLine, PortValues) {
    // A value that is missing or not wholly a number gives 7600, and so does any argument that
    // merely begins with PORT. The lower-case form is not recognised and leaves the port at 0.
    struct Case {
        const char* arg;
        int port;
    } cases[] = {
        {"PORT=7612", 7612}, {"PORT=", 7600},     {"PORT=abc", 7600}, {"PORTABLE", 7600},
        {"PORT", 7600},      {"port=7612", 0},    {"PORT=12x", 7600},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse({c.arg}).serverPort, c.port) << c.arg;
    EXPECT_EQ(Parse({}).serverPort, 0);
    // A later argument overrides an earlier one.
    EXPECT_EQ(Parse({"PORT=1", "PORT=2"}).serverPort, 2);
}

TEST(TextbenchCommandLine, KeywordsAndCase) {
    for (const char* a : {"AUTOSTART", "autostart", "AuToStArT"}) {
        const TSettings s = Parse({a});
        EXPECT_TRUE(s.autoStart) << a;
        EXPECT_FALSE(s.startInquiry) << a;
    }
    // AUTOSTART is compared as a whole argument without regard to case, so an added value keeps it
    // from matching and the inquiry stays on.
    EXPECT_FALSE(Parse({"AUTOSTART=1"}).autoStart);
    EXPECT_TRUE(Parse({"AUTOSTART=1"}).startInquiry);

    const TSettings host = Parse({"HOST=server.site"});
    EXPECT_EQ(host.serverHost, "server.site");
    EXPECT_EQ(host.protocol, PROTOCOL_HOST_FROM_COMMAND_LINE);
    const TSettings emptyHost = Parse({"HOST="});
    EXPECT_EQ(emptyHost.serverHost, "");
    // HOST= switches the protocol even when the name is empty, so the protocol and not the host
    // tells whether the argument was given.
    EXPECT_EQ(emptyHost.protocol, PROTOCOL_HOST_FROM_COMMAND_LINE);
    EXPECT_EQ(Parse({"host=x"}).protocol, 1);

    // An unreadable COM port number falls back to 1.
    EXPECT_EQ(Parse({"COMPORT=x"}).cmdComPort, 1);
    EXPECT_EQ(Parse({"COMPORT=4"}).cmdComPort, 4);
    EXPECT_EQ(Parse({"COMPORT=4"}).serverPort, 0);   // COMPORT is no PORT=
    EXPECT_EQ(Parse({"LANG=fi"}).language, "fi");
    EXPECT_FALSE(Parse({"LAUNCH"}).launch);
    // LAUNCH clears the flag in upper case only, unlike AUTOSTART. The true seen here was set by
    // the parser, as Parse starts with false.
    EXPECT_TRUE(Parse({"launch"}).launch);
}

}  // namespace
