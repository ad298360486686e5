/*
 * Starts real child processes, mostly /bin/sh with a small script, and judges StartProgram by what
 * they write to files. The child runs on after StartProgram returns, so its output is polled for
 * up to ten seconds. Where a half-written file could mislead, the script writes under one name and
 * renames it when done. The other tests check the folders derived from the running program, a
 * module address and the environment.
 */
#include "platform/Process.h"

#include "testsupport/TempDir.h"

using testsupport::TempDir;
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// Waits (bounded) until the child has written its complete output file.
std::string WaitForFile(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        // A final newline marks the output as complete. At the deadline, whatever was last read is
        // returned, and the caller's comparison fails with it.
        if (ReadWholeFile(path, text) && text.size() > 0 && text.back() == '\n') return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
}

}  // namespace

TEST(Process, StartsAProgramWithItsArguments) {
    TempDir dir;
    const std::string out = dir.File("out.txt");
    const std::string done = dir.File("done.txt");
    // After -c and the script, sh assigns the remaining arguments to $0, $1 and so on. "two words"
    // must arrive as one argument, so no shell may split the list on the way.
    const StartResult r = StartProgram("/bin/sh", {"-c", "printf '%s|%s\\n' \"$0\" \"$1\" > \"$2\"; mv \"$2\" \"$3\"",
                                                   "PORT=7600", "two words", out, done});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_GT(r.pid, 0);
    EXPECT_EQ(WaitForFile(done), "PORT=7600|two words\n");
}

TEST(Process, MissingProgramIsReported) {
    const StartResult r = StartProgram("/nonexistent/Portrelay", {"7600"});
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.error.find("/nonexistent/Portrelay"), std::string::npos) << r.error;
    // A bare name is looked up beside the caller, not on PATH.
    const StartResult beside = StartProgram("sh", {});
    EXPECT_FALSE(beside.started);
    // The error names the full path that was tried, which proves where the bare name was looked
    // up.
    EXPECT_NE(beside.error.find(ProgramFolder() + "/sh"), std::string::npos) << beside.error;
}

TEST(Process, ChildInheritsNoDescriptorsBeyondTheStandardOnes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // High numbers without O_CLOEXEC (dup2 clears it), apart from what the shell opens itself.
    ASSERT_EQ(dup2(fds[0], 100), 100);
    ASSERT_EQ(dup2(fds[1], 101), 101);
    // Only the high copies stay open, and they must stay so until StartProgram has returned, or
    // the test would prove nothing.
    close(fds[0]);
    close(fds[1]);
    TempDir dir;
    const std::string out = dir.File("fds.txt");
    // The shell's own glob lists its descriptors; no pipeline, no subshell.
    const StartResult r = StartProgram("/bin/sh", {"-c", "set -- /proc/$$/fd/*; echo \"$@\" > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"", out});
    close(100);
    close(101);
    ASSERT_TRUE(r.started) << r.error;
    const std::string listed = WaitForFile(out);
    // Descriptor 0 must be listed, so that the two absences below cannot come from an empty or
    // failed listing.
    EXPECT_NE(listed.find("/fd/0 "), std::string::npos) << listed;
    EXPECT_EQ(listed.find("/fd/100"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("/fd/101"), std::string::npos) << listed;
}

TEST(Process, ProgramAndModuleFolders) {
    EXPECT_EQ(ProgramFolder(), TARVIX_TEST_BIN_DIR);
    EXPECT_EQ(ExtractFileName(ProgramPath()), "platform_tests");
    // StartProgram's address lies in a module of another folder than the test program, while the
    // static variable below lies in the test program itself.
    EXPECT_EQ(ModuleFolder(reinterpret_cast<const void*>(&StartProgram)), TARVIX_BIN_DIR);
    static int local = 0;
    EXPECT_EQ(ModuleFolder(&local), TARVIX_TEST_BIN_DIR);
}

// With an output file, the child's output and errors are appended to it, in
// a folder made for it; an output file that cannot be opened does not stop
// the start.
TEST(Process, OutputFileTakesTheChildsOutputAndErrors) {
    TempDir dir;
    const std::string log = dir.File("state/tarvix/child.log");
    std::string expected;
    for (const std::string word : {"first", "second"}) {
        const StartResult r = StartProgram("/bin/sh", {"-c", "echo $0; echo $0-error >&2", word}, log);
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_TRUE(r.outputError.empty()) << r.outputError;
        // The second round expects the first round's lines as well, four in all, so a log
        // truncated at each start would fail.
        expected += word + "\n" + word + "-error\n";
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(ReadWholeFile(log, text) && text.size() >= expected.size()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(text, expected);
    }

    // Nobody can create folders in /proc, not even root, so the log cannot be opened. The program
    // still starts, and the reason goes to outputError instead of error.
    const StartResult blocked = StartProgram("/bin/true", {}, "/proc/no-such-folder/child.log");
    EXPECT_TRUE(blocked.started) << blocked.error;
    EXPECT_NE(blocked.outputError.find("/proc/no-such-folder/child.log"), std::string::npos) << blocked.outputError;
}

TEST(Process, StateFolderFollowsXdgStateHome) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    // Copied because setenv may invalidate the pointer from getenv; later, saved only tells
    // whether the variable was set.
    const std::string keep = saved ? saved : "";
    setenv("XDG_STATE_HOME", "/srv/state", 1);
    EXPECT_EQ(StateFolder(), "/srv/state/tarvix");
    setenv("XDG_STATE_HOME", "relative", 1);   // not absolute: ignored
    const char* home = std::getenv("HOME");
    const std::string byHome = std::string(home ? home : "") + "/.local/state/tarvix";
    if (home) {
        EXPECT_EQ(StateFolder(), byHome);
    }
    unsetenv("XDG_STATE_HOME");
    if (home) {
        EXPECT_EQ(StateFolder(), byHome);
    }
    if (saved) setenv("XDG_STATE_HOME", keep.c_str(), 1);
}
