// The message log: header, lines, appending, refused names and failures.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "MessageLog.h"
#include "platform/DateTime.h"
#include "platform/Text.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"

namespace {

using testsupport::ReadFile;

// 26.12.2026 14:05:06
platform::TDateTime Moment() { return platform::EncodeDateTime(2026, 12, 26, 14, 5, 6, 0); }

// The leading line break sets the header off from whatever the file already holds, as each opening
// appends one.
std::string Header() {
    const std::string rule(160, '*');
    return "\r\n" + rule + "\r\nYhteys aukaistu: 26.12.2026 14:05:06\r\n" + rule + "\r\n";
}

TEST(TextbenchMessageLog, NewFileGetsTheHeaderAndLatin1Lines) {
    testsupport::TempDir dir;
    // A fixed clock makes the time stamps predictable, so whole files can be compared.
    TMessageLog log([] { return Moment(); });
    ASSERT_TRUE(log.Open(dir.Path(), "LogFile.txt"));
    log.Write("Hei äiti", true);
    // Two lines of an answer become one; SUB is left out.
    log.Write("rivi 1\r\nrivi\x1A 2\n", false);
    log.Close();
    // A sent line has an empty line before it and a received line has none. The text is stored as
    // Latin-1, where ä takes one byte instead of the two of UTF-8.
    EXPECT_EQ(ReadFile(dir.File("LogFile.txt")),
              Header() + "\r\n" + platform::Utf8ToLatin1("Lähetetty (14.05.06): Hei äiti") + "\r\n" +
                  "Vastaanotettu (14.05.06): rivi 1rivi 2\r\n");
}

TEST(TextbenchMessageLog, EveryOpeningAppendsAHeader) {
    testsupport::TempDir dir;
    dir.WriteFile("LogFile.txt", "old contents\r\n");
    TMessageLog log([] { return Moment(); });
    ASSERT_TRUE(log.Open(dir.Path(), "LogFile.txt"));
    // Opening again while open does nothing: a changed name waits for the next opening.
    ASSERT_TRUE(log.Open(dir.Path(), "Other.txt"));
    log.Write("a", false);
    log.Close();
    // Text written while the log is closed is dropped and does not turn up after the next opening.
    log.Write("lost while closed", false);
    ASSERT_TRUE(log.Open(dir.Path(), "LogFile.txt"));
    log.Close();
    // Three calls of Open succeeded but just two headers appear, because the call made while the
    // log was open wrote nothing.
    EXPECT_EQ(ReadFile(dir.File("LogFile.txt")),
              "old contents\r\n" + Header() + "Vastaanotettu (14.05.06): a\r\n" + Header());
    EXPECT_FALSE(platform::FileExists(dir.File("Other.txt")));
}

TEST(TextbenchMessageLog, NamesBelowTheFolderOnly) {
    testsupport::TempDir dir;
    ::mkdir(dir.File("sub").c_str(), 0700);
    TMessageLog log;
    EXPECT_TRUE(log.Open(dir.Path(), "sub/log.txt"));
    log.Close();
    EXPECT_TRUE(platform::FileExists(dir.File("sub/log.txt")));
    // Seen from the folder "sub", the first two names both lead to escaped.txt one level up. A
    // missing folder is refused and not created, and an empty name is refused as well.
    for (const char* name : {"../escaped.txt", "sub/../../escaped.txt", "..", "sub/..", "missing/log.txt", ""}) {
        EXPECT_FALSE(log.Open(dir.File("sub"), name)) << name;
        EXPECT_FALSE(log.IsOpen()) << name;
        // Writing after a refused opening must be harmless, since no file is open.
        log.Write("nothing", true);
    }
    EXPECT_FALSE(platform::FileExists(dir.File("escaped.txt")));
    EXPECT_FALSE(platform::FileExists(dir.File("sub/escaped.txt")));
    // Dots that do not climb are names like any other.
    EXPECT_TRUE(log.Open(dir.Path(), "..log.txt"));
}

TEST(TextbenchMessageLog, AFileHeldByAnotherLogIsNotOpened) {
    testsupport::TempDir dir;
    TMessageLog first, second;
    ASSERT_TRUE(first.Open(dir.Path(), "LogFile.txt"));
    // The refusal holds even between two logs of one process, and Close ends the hold.
    EXPECT_FALSE(second.Open(dir.Path(), "LogFile.txt"));
    first.Close();
    EXPECT_TRUE(second.Open(dir.Path(), "LogFile.txt"));
}

// A disk that fills up in the middle of a line, modelled by the file-size
// limit: the write stops part-way, the part is taken back, and the lines
// after the space came back each start on a line of their own.
TEST(TextbenchMessageLog, ALineIsWrittenWholeOrNotAtAll) {
    testsupport::TempDir dir;
    TMessageLog log([] { return Moment(); });
    ASSERT_TRUE(log.Open(dir.Path(), "LogFile.txt"));
    log.Write("ABCD MSG18", true);
    const std::string before = ReadFile(dir.File("LogFile.txt"));

    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);   // the write returns EFBIG instead
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = before.size() + 20;   // room for part of the next line
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    log.Write("ABCD MSG19 z", true);
    log.Write("ABCD OK 24", false);
    const std::string during = ReadFile(dir.File("LogFile.txt"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(during, before);

    log.Write("ABCD MSG20", true);
    log.Write("ABCD OK 25", false);
    log.Close();
    EXPECT_EQ(ReadFile(dir.File("LogFile.txt")),
              before + platform::Utf8ToLatin1("\r\nLähetetty (14.05.06): ABCD MSG20\r\n") +
                  "Vastaanotettu (14.05.06): ABCD OK 25\r\n");
}

}  // namespace
