/*
 * Feeds ParseCommandLine a table of argument lists and compares the fields it returns with the
 * row's expected values. Each Case row becomes a test of its own: the body puts a program path in
 * front of the row's parameters, parses the list and checks the result. The row's description
 * serves both as the printed value and, after cleaning, as the test's name.
 */
#include <gtest/gtest.h>

#include "CommandLine.h"

namespace {

struct Case {
    const char* what;
    std::vector<std::string> params;   // after the program's path
    bool hasName;
    std::string name;
    bool autoStart;
    std::string target;
    std::string startFile;
    bool hasLogFile;
    std::string logFile;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case. Without
// it a failing row is printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class CommandLineCases : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineCases, Parses) {
    const Case& c = GetParam();
    // The path takes the place of argv[0]. It must not count as a bare parameter: the row
    // "nothing" expects an empty start file.
    std::vector<std::string> args{"/opt/tarvix/Plotwatch"};
    args.insert(args.end(), c.params.begin(), c.params.end());
    const TCommandLine cl = ParseCommandLine(args);
    EXPECT_EQ(cl.hasConnectionName, c.hasName);
    EXPECT_EQ(cl.connectionName, c.name);
    EXPECT_EQ(cl.autoStart, c.autoStart);
    EXPECT_EQ(cl.targetName, c.target);
    EXPECT_EQ(cl.startFile, c.startFile);
    EXPECT_EQ(cl.hasLogFile, c.hasLogFile);
    EXPECT_EQ(cl.logFile, c.logFile);
}

// The value is cut at the keyword's length: "xTARGET=abc" loses seven characters, as many as
// "TARGET=" has, and leaves "=abc".
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineCases,
    ::testing::Values(
        Case{"nothing", {}, false, "", false, "", "", false, ""},
        Case{"name without autostart", {"CONNECTIONNAME=Tarvix RS232"}, true, "Tarvix RS232", false, "", "", false, ""},
        Case{"name with autostart", {"connectionname=Sio", "AutoStart"}, true, "Sio", true, "", "", false, ""},
        Case{"autostart alone", {"AUTOSTART"}, false, "", true, "", "", false, ""},
        Case{"value keeps its case", {"Target=Koulu"}, false, "", false, "Koulu", "", false, ""},
        Case{"logfile in lower case is no file", {"logfile=/data/Log.otr"}, false, "", false, "", "", true, "/data/Log.otr"},
        Case{"file", {"FILE=/data/old.otr"}, false, "", false, "", "/data/old.otr", false, ""},
        Case{"single bare parameter", {"/data/dropped.otr"}, false, "", false, "", "/data/dropped.otr", false, ""},
        Case{"two bare parameters", {"/a.otr", "/b.otr"}, false, "", false, "", "", false, ""},
        Case{"bare parameter beside a keyword", {"AUTOSTART", "/a.otr"}, false, "", true, "", "", false, ""},
        Case{"empty value", {"CONNECTIONNAME="}, true, "", false, "", "", false, ""},
        Case{"value from a fixed position", {"xTARGET=abc"}, false, "", false, "=abc", "", false, ""},
        Case{"each keyword once", {"CONNECTIONNAME=A", "TARGET=t", "LOGFILE=/l.otr", "FILE=/f.otr", "AUTOSTART"},
             true, "A", true, "t", "/f.otr", true, "/l.otr"}),
    [](const auto& info) {
        std::string n = info.param.what;
        // Test names may not hold spaces or punctuation and must be unique, so two descriptions
        // may not differ in such characters alone.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
