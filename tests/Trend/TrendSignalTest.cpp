// The real program under a termination signal: the window's close runs, so
// the INI file is written and the program ends by itself.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ViewerFixture.h"
#include "platform/IniFile.h"

extern char** environ;
// The test programs' own rules for Qt's uninstrumented threads; the viewer
// under ThreadSanitizer gets them too.
extern "C" const char* __tsan_default_suppressions();

namespace {

// Whether the process catches the signal (its SigCgt mask in /proc).
bool Catches(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

// Waits for the child to end; its wait status, or -1 when it is still running.
int WaitForExit(pid_t pid, int timeoutMs) {
    int status = 0;
    if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs)) return -1;
    return status;
}

class TrendSignal : public ViewerTest, public ::testing::WithParamInterface<int> {};

TEST_P(TrendSignal, ClosesTheWindowAndSavesTheSettings) {
    InstallPlugin("TrendPluginAlpha", "Alpha_Connection.so");
    std::string program = m_Folder + "/Plotwatch";
    std::filesystem::copy_file(std::string(TARVIX_BIN_DIR) + "/Plotwatch", program);
    // The program finds its libraries beside itself.
    for (const auto& entry : std::filesystem::directory_iterator(TARVIX_BIN_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos)
            std::filesystem::create_symlink(entry.path(), m_Folder + "/" + name);
    }
    std::ofstream(m_Folder + "/tsan.supp") << __tsan_default_suppressions();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TSAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
    env.push_back("TSAN_OPTIONS=suppressions=" + m_Folder + "/tsan.supp");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    const int sig = GetParam();
    int early = 0;
    const bool up = WaitUntil([&] { return Catches(pid, sig) || ::waitpid(pid, &early, WNOHANG) == pid; }, 20000) &&
                    Catches(pid, sig);
    ::kill(pid, sig);
    const int status = WaitForExit(pid, 20000);
    if (status == -1) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(up) << "the viewer never took the signal";
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(platform::IniFile(IniPath()).ReadString("Connection", "Name", ""), "Alpha Test");
}

INSTANTIATE_TEST_SUITE_P(Signals, TrendSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace
