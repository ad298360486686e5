// Round trips and added latency of the connection server: the same variable
// read directly through the line driver, then through Relaylink and
// Portrelay by one client, then by 8 and by 64 clients at once (how long does
// one wait, and how much of the line driver's own rate do they get?), then by
// one client while 8 others send requests and never read their replies
// (reconnecting as soon as they are dropped). The runs take turns for several
// rounds, so that on a machine whose speed drifts each run is compared with
// the runs just before and after it. A read that fails is counted and
// reported, and left out of the figures.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <time.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClientConnection.h"
#include "emulators/ControllerEmulator.h"
#include "platform/ThreadPace.h"
#include "testsupport/Ports.h"
#include "tlxdrv.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kComPort = 5;
constexpr int kRequests = 2000;
constexpr int kManyRequests = 8000;   // in all, spread over the clients
// Of the one client beside the non-readers, and alone: several seconds, so
// that each non-reader is dropped (2 s after its reply stopped) and comes back.
constexpr int kGoodRequests = 40000;
constexpr int kNonReaders = 8;
constexpr int kRounds = 5;
// Runs of many clients in a round, each between two of the line driver
// alone: the machine's speed drifts within a round too.
constexpr int kClientRuns = 3;

// The threads of many clients never preempt the emulator's on a wake-up:
// a controller is a machine of its own, whose pace the clients do not set.
void YieldToTheLine() {
    const sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Figures {
    double median = 0, p99 = 0, max = 0, perSecond = 0;
    int failed = 0;   // reads that failed: not in the other figures
    double good = 0, seconds = 0;   // the good reads, and the run's length
};

// samples: the times of the good reads.
Figures Summarise(std::vector<double> samples, double seconds, int failed) {
    std::sort(samples.begin(), samples.end());
    Figures f;
    f.failed = failed;
    f.seconds = seconds;
    f.good = static_cast<double>(samples.size());
    if (samples.empty()) return f;
    f.median = samples[samples.size() / 2];
    f.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    f.max = samples.back();
    f.perSecond = samples.size() / seconds;
    return f;
}

void Print(const char* what, const Figures& f) {
    std::printf("%-34s %9.0f/s  median %7.1f us  p99 %7.1f us  max %8.1f us  failed %d\n", what, f.perSecond,
                f.median, f.p99, f.max, f.failed);
}

// count exchanges of variable 10 through the line driver alone.
Figures DirectOnce(int count, bool report) {
    std::vector<double> samples;
    if (TLX_module_open() != TLX_OK || TLX_Open(0, kComPort - 1, 0, nullptr, nullptr, nullptr, 0) != TLX_OK) {
        std::printf("direct: the line did not open\n");
        return {};
    }
    uint8_t data[TLX_READ_BUFFER_SIZE];
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    int failed = 0;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const auto t = Clock::now();
        uint8_t ok = 0;
        uint16_t length = 0;
        TLX_Write(0, kComPort, 10, FRAME_SNVT_READ, nullptr, 0);
        if (TLX_Read(0, kComPort, nullptr, nullptr, &ok, data, &length) != TLX_OK) ++failed;
        else samples.push_back(Micros(Clock::now() - t));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    if (report)
        std::printf("line driver alone: CPU %.1f us an exchange\n",
                    ((cpu1.tv_sec - cpu0.tv_sec) * 1e9 + (cpu1.tv_nsec - cpu0.tv_nsec)) / count / 1e3);
    TLX_Close(0, kComPort);
    TLX_module_close();
    return Summarise(samples, seconds, failed);
}

// The same in a thread of its own, paced as the server's line thread is.
Figures Direct(int count, bool report) {
    Figures figures;
    std::thread line([&] {
        platform::TakeShortSlice();
        figures = DirectOnce(count, report);
    });
    line.join();
    return figures;
}

// Starts the server on the given port with a copy of this process's environment in which the port
// folder is replaced. Returns -1 if it could not be started.
pid_t StartServer(int port, const std::string& portDir) {
    const std::string program = std::string(TARVIX_BIN_DIR) + "/Portrelay";
    const std::string portArg = std::to_string(port);
    std::vector<std::string> env;
    // An inherited entry is left out, so the child sees the variable once, with the value added
    // below.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TARVIX_PORT_DIR=", 0) != 0) env.push_back(*e);
    env.push_back("TARVIX_PORT_DIR=" + portDir);
    std::vector<char*> envp;
    // The pointers are taken only when the list is complete, since a further push_back could move
    // the strings they point into.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(portArg.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the server's standard output to the null device so that it does not mix with the
    // printed results; its standard error stays visible.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Takes the first port on which no server answers. The process id spreads the starting point over
// 20000 to 39999, so benches run side by side tend to begin apart: id 45123 starts at 25123.
int FreePort() {
    for (int port = 20000 + getpid() % 20000;; ++port) {
        TClientConnection probe("127.0.0.1", port);
        if (!probe.ServerConnect()) return port;
    }
}

// The spawned server needs a moment before it listens, so refusals are retried every 20 ms. The
// limit is checked after a failed try, so there is at least one.
bool ConnectWithin(TClientConnection& client, Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (!client.ServerConnect()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// One client reading variable 10 count times.
Figures ThroughServer(int port, int count) {
    TClientConnection client("127.0.0.1", port);
    if (!ConnectWithin(client, 5s) || !client.DeviceConnect(kComPort)) {
        std::printf("server: no connection\n");
        return {};
    }
    std::vector<double> samples;
    char data[256];
    int failed = 0;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const auto t = Clock::now();
        int length = 0;
        if (!client.GetSNVT(10, data, &length)) ++failed;
        else samples.push_back(Micros(Clock::now() - t));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    client.DeviceDisconnect();
    return Summarise(samples, seconds, failed);
}

// Clients that send requests (ones that do not use the line) and never read
// a reply; each connects again as soon as the server has dropped it.
class NonReaders {
public:
    NonReaders(int port, int count) : m_Port(port), m_Sockets(count) {
        for (auto& s : m_Sockets) s = -1;
        for (int i = 0; i < count; ++i) m_Threads.emplace_back([this, i] { Run(i); });
    }
    ~NonReaders() {
        m_Stop = true;
        for (auto& s : m_Sockets) {
            const int fd = s.load();
            if (fd != -1) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : m_Threads) t.join();
    }
    // Connections the server has dropped so far.
    int Drops() const { return m_Drops; }

private:
    int Open() const { return testsupport::ConnectLoopback(m_Port, 4096); }

    void Run(int index) {
        YieldToTheLine();
        // CMD_DATA_READ with selector 3: answered without the line.
        std::string requests;
        const char request[] = {0, 0, 0, 5, 0, 5, 0, 3, 0};
        for (int i = 0; i < 200; ++i) requests.append(request, sizeof request);
        while (!m_Stop) {
            const int s = Open();
            if (s == -1) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            m_Sockets[index] = s;
            while (!m_Stop && ::send(s, requests.data(), requests.size(), MSG_NOSIGNAL) > 0) {
            }
            if (!m_Stop) ++m_Drops;
            m_Sockets[index] = -1;
            ::close(s);
        }
    }

    const int m_Port;
    std::vector<std::atomic<int>> m_Sockets;
    std::vector<std::thread> m_Threads;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Drops{0};
};

// CPU seconds a process has used so far (user and system), from /proc.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the program name in parentheses and may itself contain spaces or
    // parentheses, so counting starts after the last closing one. An unreadable file has none and
    // yields 0.
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    // Skips the parenthesis and the space after it; the next word is field 3, which is why the
    // loop starts there. Fields 14 and 15 are user and system time.
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) system = std::stod(field);
    }
    // The times are in clock ticks: at 100 a second, 250 ticks are 2.5 s.
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Every client reads its own variable and checks that its own value came
// back. Its figures; with report, every figure is printed.
Figures ManyClients(int port, emulators::ControllerEmulator& emulator, int clientCount, pid_t server, bool report) {
    const int kClients = clientCount;
    const int kRequestsPerClient = kManyRequests / kClients;
    for (int i = 0; i < kClients; ++i) emulator.SetVariable(0, 20 + i, {uint8_t(i), 0});
    std::vector<std::unique_ptr<TClientConnection>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<TClientConnection>("127.0.0.1", port));
        if (!clients.back()->ServerConnect() || !clients.back()->DeviceConnect(kComPort)) {
            std::printf("clients: no connection\n");
            return {};
        }
    }
    emulator.ClearRequests();
    const double serverCpu0 = ProcessCpuSeconds(server);
    std::vector<std::vector<double>> samples(kClients);
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            YieldToTheLine();
            while (!go) std::this_thread::yield();
            char data[256];
            for (int n = 0; n < kRequestsPerClient; ++n) {
                const auto t = Clock::now();
                int length = 0;
                if (!clients[i]->GetSNVT(20 + i, data, &length) || data[0] != i) ++failures;
                else samples[i].push_back(Micros(Clock::now() - t));
            }
        });
    }
    const auto start = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double serverCpuUs = (ProcessCpuSeconds(server) - serverCpu0) / (kClients * kRequestsPerClient) * 1e6;

    std::vector<double> all;
    for (auto& s : samples) all.insert(all.end(), s.begin(), s.end());
    char title[64];
    std::snprintf(title, sizeof title, "%d clients at once (every request)", kClients);
    const Figures figures = Summarise(all, seconds, failures.load());
    for (auto& c : clients) c->DeviceDisconnect();
    if (!report) return figures;
    Print(title, figures);
    double worstClientMax = 0;
    for (auto& s : samples)
        if (!s.empty()) worstClientMax = std::max(worstClientMax, *std::max_element(s.begin(), s.end()));

    const auto requests = emulator.Requests();
    std::printf("%d clients: %zu requests served, %d failed; worst wait of one good request %.1f us;\n"
                "  server CPU %.1f us a request\n",
                kClients, requests.size(), failures.load(), worstClientMax, serverCpuUs);
    return figures;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/portrelay-bench-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string portDir = folder + "/ports";
    const std::string xmlDir = folder + "/xml";
    std::filesystem::create_directories(xmlDir);
    std::ofstream(xmlDir + "/QM-410.xml") << "<Device><Group id=\"1\" name=\"G\"><Point id=\"1\" name=\"P\" "
                                             "nvIndex=\"10\" dataStartIndex=\"0\" dataEndIndex=\"1\" mask=\"0\"/>"
                                             "</Group></Device>\n";
    emulators::ControllerEmulator emulator;
    emulators::ControllerEmulatorOptions options;
    options.comNumber = kComPort;
    options.portFolder = portDir;
    options.xmlDir = xmlDir;
    std::string error;
    emulators::ControllerSpec spec;
    if (!emulator.Start(options, &error) || !emulator.AddController(spec, &error)) {
        std::printf("emulator: %s\n", error.c_str());
        return 1;
    }
    emulator.SetVariable(0, 10, {0x01, 0x2C});
    ::setenv("TARVIX_PORT_DIR", portDir.c_str(), 1);

    std::printf("Reading variable 10 of device 0, emulator on a pseudo-terminal: %d exchanges a run of the line\n"
                "driver alone (as many as the clients make together), %d requests of one client\n",
                kManyRequests, kRequests);
    const int port = FreePort();
    const pid_t server = StartServer(port, portDir);

    // Each round: the line driver alone (D) between every two runs through
    // the server; one client is compared with the D runs just before and
    // after it, 8 and 64 clients with theirs over several runs each (each D
    // as long as a run of the clients, so both see the machine's speed of
    // the same moments), the client beside the non-readers with the client
    // alone in the same round. Round 1 reports every figure.
    std::vector<double> latencyRatios, addedMicros, shares8, shares64, goodRates, goodP99s;
    int nonReaderDrops = 0, failedReads = 0;
    Figures before = Direct(kManyRequests, true);
    for (int round = 1; round <= kRounds; ++round) {
        const bool report = round == 1;
        if (report) Print("line driver alone", before);
        const Figures relayed = ThroughServer(port, kRequests);
        Figures after = Direct(kManyRequests, false);
        if (report) Print("Relaylink + Portrelay", relayed);
        const double directMedian = (before.median + after.median) / 2;
        latencyRatios.push_back(relayed.median / directMedian);
        addedMicros.push_back(relayed.median - directMedian);
        failedReads += before.failed + relayed.failed;
        before = after;
        for (const int clients : {8, 64}) {
            // Each run of the clients beside the line driver's runs just
            // before and after it, half of each: the sums of the round's runs.
            double servedReads = 0, servedSeconds = 0, lineReads = 0, lineSeconds = 0;
            std::string runs;
            for (int run = 0; run < kClientRuns; ++run) {
                const Figures served = ManyClients(port, emulator, clients, server, report && run == 0);
                after = Direct(kManyRequests, false);
                servedReads += served.good;
                servedSeconds += served.seconds;
                lineReads += (before.good + after.good) / 2;
                lineSeconds += (before.seconds + after.seconds) / 2;
                char one[48];
                std::snprintf(one, sizeof one, "%s%.0f/%.0f", runs.empty() ? "" : " ", served.perSecond,
                              (before.perSecond + after.perSecond) / 2);
                runs += one;
                failedReads += before.failed + served.failed;
                before = after;
            }
            const double servedRate = servedSeconds > 0 ? servedReads / servedSeconds : 0;
            const double line = lineSeconds > 0 ? lineReads / lineSeconds : 0;
            (clients == 8 ? shares8 : shares64).push_back(line > 0 ? servedRate / line : 0);
            std::printf("round %d, %2d clients: %6.0f/s beside the line driver alone %6.0f/s (runs: %s)\n", round,
                        clients, servedRate, line, runs.c_str());
        }
        const Figures alone = ThroughServer(port, kGoodRequests);
        Figures beside;
        {
            NonReaders nonReaders(port, kNonReaders);
            // They fill their connections first.
            std::this_thread::sleep_for(500ms);
            beside = ThroughServer(port, kGoodRequests);
            nonReaderDrops += nonReaders.Drops();
        }
        if (report) {
            Print("one client alone", alone);
            Print("one client beside 8 non-readers", beside);
        }
        goodRates.push_back(beside.perSecond / alone.perSecond);
        goodP99s.push_back(alone.p99 / beside.p99);
        failedReads += alone.failed + beside.failed;
    }
    failedReads += before.failed;
    auto list = [](const std::vector<double>& v) {
        std::string text;
        char one[32];
        for (const double x : v) {
            std::snprintf(one, sizeof one, "%s%.2f", text.empty() ? "" : " ", x);
            text += one;
        }
        return text;
    };
    auto range = [&](const char* what, std::vector<double> v) {
        std::vector<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %-44s min %.2f  median %.2f  max %.2f  (%s)\n", what, sorted.front(), sorted[sorted.size() / 2],
                    sorted.back(), list(v).c_str());
    };
    std::printf("\n%d rounds, each run beside its neighbours in the same round:\n", kRounds);
    std::printf("added latency of one client (median through the server / line driver alone):\n");
    range("ratio", latencyRatios);
    range("added us", addedMicros);
    std::printf("throughput as a share of the line driver alone (goal >= 0.9 in every round):\n");
    range("8 clients", shares8);
    range("64 clients", shares64);
    std::printf("one client beside %d non-readers, against the same client alone (goal >= 0.9):\n", kNonReaders);
    range("throughput beside / alone", goodRates);
    range("p99 latency alone / beside", goodP99s);
    std::printf("non-readers dropped by the server: %d times; reads that failed in all runs: %d\n", nonReaderDrops,
                failedReads);

    if (server > 0) {
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
    }
    emulator.Stop();
    std::filesystem::remove_all(folder);
    return 0;
}
