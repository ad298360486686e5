// The two programs as a person starts them: --help, a published COM link,
// a request through it, and a clean end on SIGTERM.
#include <gmock/gmock.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LinePeer.h"
#include "testsupport/TempDir.h"

using namespace emutest;
using ::testing::HasSubstr;

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1;   // its standard output

    // env: variables set for the program on top of this process's own.
    Child(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::pair<std::string, std::string>>& env = {}) {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string path = std::string(TARVIX_BIN_DIR) + "/" + program;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(path.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    // Standard output up to the first line end (or its end, or 5 s).
    std::string Line(bool whole = false) {
        std::string text;
        char c;
        while (true) {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0 || read(out, &c, 1) != 1) break;
            if (c == '\n' && !whole) break;
            text += c;
        }
        return text;
    }
    int Wait(int signal = 0) {
        if (signal) kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

bool Exists(const std::string& path) {
    struct stat st{};
    // lstat looks at the link itself. stat would follow it, and a leftover link to a vanished
    // terminal would seem not to exist.
    return lstat(path.c_str(), &st) == 0;
}

std::string LinkTarget(const std::string& link) {
    char buf[4096];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

TEST(EmulatorPrograms, HelpAndBadOptions) {
    for (const char* program : {"controller-emulator", "modem-emulator"}) {
        Child help(program, {"--help"});
        EXPECT_THAT(help.Line(true), HasSubstr("Usage: "));
        EXPECT_EQ(help.Wait(), 0) << program;
        Child bad(program, {"--no-such-option"});
        EXPECT_EQ(bad.Wait(), 2) << program;
        Child model(program, {"--controller", "0:QM-999"});
        // Exit code 1 stands for a well-formed option whose model is unknown, as against 2 for an
        // option that does not exist.
        EXPECT_EQ(model.Wait(), 1) << program;
    }
}

// The folder on the command line wins over the user's TARVIX_PORT_DIR, whose
// same-named link stays as it was.
TEST(EmulatorPrograms, ControllerEmulatorServesThroughItsComLink) {
    testsupport::TempDir dir, user;
    const std::string& ports = dir.Path();
    ASSERT_EQ(symlink("/dev/null", user.File("COM3").c_str()), 0);
    Child c("controller-emulator",
            {"--com", "3", "--port-dir", ports, "--print-path", "--freeze", "--controller", "0:QM-850:WXYZ"},
            {{"TARVIX_PORT_DIR", user.Path()}});
    std::string path = c.Line();
    ASSERT_THAT(path, HasSubstr("/dev/"));
    ASSERT_TRUE(Exists(ports + "/COM3"));
    {
        LinePeer peer(ports + "/COM3");
        ASSERT_TRUE(peer.IsOpen());
        peer.Write(Frame(0x81, 0, 95));
        Bytes d = Data(peer.ReadFrame());
        EXPECT_EQ(std::string(d.begin() + 1, d.begin() + 5), "WXYZ");
        EXPECT_EQ(std::string(d.begin() + 5, d.begin() + 11), "QM-850");
    }
    EXPECT_EQ(c.Wait(SIGTERM), 0);
    EXPECT_FALSE(Exists(ports + "/COM3")) << "the link goes with the program";
    char target[64] = {};
    EXPECT_EQ(readlink(user.File("COM3").c_str(), target, sizeof target - 1), 9);
    EXPECT_STREQ(target, "/dev/null");
}

TEST(EmulatorPrograms, ModemEmulatorDialsItsControllers) {
    testsupport::TempDir dir;
    const std::string& ports = dir.Path();
    Child m("modem-emulator", {"--com", "4", "--port-dir", ports, "--print-path", "--connect-speed", "4800"});
    ASSERT_THAT(m.Line(), HasSubstr("/dev/"));
    {
        LinePeer peer(ports + "/COM4");
        ASSERT_TRUE(peer.IsOpen());
        // This command may still be echoed, so the answer is searched for OK instead of compared
        // whole. After it, echo no longer mixes with the results.
        peer.Write(std::string("ATE0\r"));
        EXPECT_THAT(peer.ReadUntil("OK\r\n"), HasSubstr("OK"));
        peer.Write(std::string("ATDT5551234\r"));
        EXPECT_THAT(peer.ReadUntil("CONNECT 4800\r\n"), HasSubstr("CONNECT 4800"));
        peer.Write(Frame(0x81, 0, 95));
        Bytes d = Data(peer.ReadFrame());
        ASSERT_GE(d.size(), 11u);
        EXPECT_EQ(std::string(d.begin() + 1, d.begin() + 5), "ABCD");
    }
    // SIGINT must end the program as cleanly as SIGTERM does the other one, with the link removed.
    EXPECT_EQ(m.Wait(SIGINT), 0);
    EXPECT_FALSE(Exists(ports + "/COM4"));
}

}  // namespace

// A COM name whose link leads to another emulator's live line is refused,
// and an emulator that ends takes its link away only while it is still its own.
TEST(EmulatorPrograms, AComNameInUseIsRefusedAndOnlyTheOwnLinkRemoved) {
    testsupport::TempDir dir;
    const std::string link = dir.Path() + "/COM9";
    Child first("controller-emulator", {"--com", "9", "--port-dir", dir.Path(), "--print-path"});
    const std::string firstLine = first.Line();
    ASSERT_THAT(firstLine, HasSubstr("/dev/"));
    ASSERT_EQ(LinkTarget(link), firstLine);
    for (const char* program : {"controller-emulator", "modem-emulator"}) {
        Child second(program, {"--com", "9", "--port-dir", dir.Path()});
        EXPECT_EQ(second.Wait(), 1) << program;
        EXPECT_EQ(LinkTarget(link), firstLine) << program << ": the link is the first one's";
    }
    EXPECT_TRUE(LinePeer(link).IsOpen());

    // The name taken over by hand (a link to another device): it stays.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    EXPECT_EQ(first.Wait(SIGTERM), 0);
    EXPECT_EQ(LinkTarget(link), "/dev/null");

    // A link left behind to a device that is gone is taken over.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink((dir.Path() + "/gone").c_str(), link.c_str()), 0);
    Child third("controller-emulator", {"--com", "9", "--port-dir", dir.Path(), "--print-path"});
    const std::string thirdLine = third.Line();
    ASSERT_THAT(thirdLine, HasSubstr("/dev/"));
    EXPECT_EQ(LinkTarget(link), thirdLine);
    EXPECT_EQ(third.Wait(SIGTERM), 0);
    EXPECT_FALSE(Exists(link));
}
