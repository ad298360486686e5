#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "LogTestSupport.h"

using namespace recstore_test;

namespace {

const std::vector<PointSpec> kHeader = {{"Lämpökeskus (TX200)", "Meno", "°C"},
                                        {"Lämpökeskus (TX200)", "Paluu", "°C"},
                                        {"Alakerta (TX100)", "Paine", "bar"}};

std::vector<TMeasData> Cycle(int n) {
    std::vector<TMeasData> cycle;
    for (int p = 0; p < 3; ++p) cycle.push_back(TMeasData{n + p / 10.0, 46000.0 + n / 86400.0 + p * 1e-6, n % 5 == p});
    return cycle;
}

// The log holds cycles 0..n-1, each whole; n, or -1 when it does not.
int WholeCycles(const std::string& path) {
    LogContents read = ReadLog(path);
    if (!read.ok || read.points != kHeader) return -1;
    const size_t n = read.values[0].size();
    for (int p = 0; p < 3; ++p) {
        if (read.values[p].size() != n) return -1;
        for (size_t c = 0; c < n; ++c)
            if (!SameSample(read.values[p][c], Cycle(int(c))[p])) return -1;
    }
    return int(n);
}

// Runs body in a forked child that exits with body's result; the child
// writes to the pipe whose reading end the parent gets.
struct Child {
    pid_t pid = -1;
    int fd = -1;
};

Child Fork(const std::function<int(int fd)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::_exit(body(fds[1]));
    }
    ::close(fds[1]);
    if (pid < 0) ::close(fds[0]);
    return {pid, pid < 0 ? -1 : fds[0]};
}

int WaitExit(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ReadInt(int fd, int& value) { return ::read(fd, &value, sizeof value) == sizeof value; }

void MakeLog(const std::string& path, int cycles) {
    CLog log;
    log.SetLogFile(path);
    AddHeader(log, kHeader);
    ASSERT_TRUE(log.Open(omCreate));
    for (int n = 0; n < cycles; ++n) ASSERT_TRUE(WriteCycle(log, Cycle(n)));
}

}  // namespace

TEST(LogReliability, KilledWriterLosesAtMostTheCycleBeingWritten) {
    TempDir dir;
    const std::string path = dir.File("crash.otr");
    std::mt19937 rng(std::random_device{}());
    int known = 0;   // cycles the file is known to hold
    for (int round = 0; round < 8; ++round) {
        const Child child = Fork([&](int fd) {
            const int start = round == 0 ? 0 : WholeCycles(path);
            if (start < 0) return 2;
            CLog log;
            log.SetLogFile(path);
            AddHeader(log, kHeader);
            if (!log.Open(round == 0 ? omCreate : omAppend)) return 3;
            for (int n = start;; ++n) {
                if (!WriteCycle(log, Cycle(n))) return 4;
                if (::write(fd, &n, sizeof n) != sizeof n) return 5;
            }
        });
        ASSERT_GE(child.pid, 0);
        // Kill at a random moment: after some cycles, a little into the next
        // (from the second round on also while opening).
        const int acks = std::uniform_int_distribution<int>(round == 0 ? 1 : 0, 400)(rng);
        int last = -1, value = 0;
        for (int i = 0; i < acks && ReadInt(child.fd, value); ++i) last = value;
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(rng)));
        ::kill(child.pid, SIGKILL);
        EXPECT_EQ(WaitExit(child.pid), 128 + SIGKILL) << "round " << round;
        while (ReadInt(child.fd, value)) last = value;
        ::close(child.fd);
        known = std::max(known, last + 1);

        const int whole = WholeCycles(path);
        // Every acknowledged cycle is there; at most one more was committed
        // before its acknowledgement went out.
        ASSERT_GE(whole, known) << "round " << round;
        ASSERT_LE(whole, known + 1) << "round " << round;
        known = whole;
    }
}

TEST(LogReliability, FullDiskFailsAsAResultAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("full.otr");
    MakeLog(path, 200);
    const std::string before = ReadBytes(path);
    const Child child = Fork([&](int fd) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit moves, so that it can rise again.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 8192;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CLog log;
        log.SetLogFile(path);
        AddHeader(log, kHeader);
        // The new file cannot be finished: the old one must stay as it is.
        if (log.Open(omCreate) || log.GetErrorText().empty()) return 2;
        if (ReadBytes(path) != before || dir.Names() != std::vector<std::string>{"full.otr"}) return 7;
        limit.rlim_cur = 256 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        if (!log.Open(omAppend)) return 3;
        int n = 200;
        while (n < 1000000 && WriteCycle(log, Cycle(n))) ++n;
        if (n == 1000000 || log.GetErrorText().empty()) return 4;
        if (::write(fd, &n, sizeof n) != sizeof n) return 5;
        if (WriteCycle(log, Cycle(n))) return 6;   // still full, still no crash
        log.Close();
        return 0;
    });
    ASSERT_GE(child.pid, 0);
    int stored = -1;
    ReadInt(child.fd, stored);
    ::close(child.fd);
    ASSERT_EQ(WaitExit(child.pid), 0);
    EXPECT_GT(stored, 200);
    EXPECT_EQ(WholeCycles(path), stored);

    // With room again the log continues.
    CLog log;
    log.SetLogFile(path);
    AddHeader(log, kHeader);
    ASSERT_TRUE(log.Open(omAppend)) << log.GetErrorText();
    ASSERT_TRUE(WriteCycle(log, Cycle(stored)));
    log.Close();
    EXPECT_EQ(WholeCycles(path), stored + 1);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"full.otr"});
}

TEST(LogReliability, UnwritableFolderFailsOpenAsAResult) {
    TempDir dir;
    const std::string folder = dir.File("ro");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/trend.otr";
    MakeLog(path, 20);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const Child child = Fork([&](int) {
        // root writes anywhere: test as an ordinary user.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        CLog log;
        log.SetLogFile(folder + "/new.otr");
        AddHeader(log, kHeader);
        if (log.Open(omCreate) || log.GetErrorText().empty()) return 2;
        log.SetLogFile(path);
        if (log.Open(omAppend) || log.GetErrorText().empty()) return 3;
        // Reading needs no write access.
        if (WholeCycles(path) != 20) return 4;
        return 0;
    });
    ASSERT_GE(child.pid, 0);
    ::close(child.fd);
    EXPECT_EQ(WaitExit(child.pid), 0);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "trend.otr");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}
