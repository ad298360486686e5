// Round trips and added latency of the connection server: the same variable
// read directly through the line driver, then through Relaylink and
// Portrelay, then by 8 and by 64 clients at once (how long does one wait, and
// how much of the line driver's own rate do they get?). The line driver
// alone and the clients take turns for several rounds, so that on a machine
// whose speed drifts each client run is compared with the line driver's runs
// just before and after it.
#include <fcntl.h>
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
#include "tlxdrv.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kComPort = 5;
// The direct run and the single client make the same number of requests, so their medians can be
// subtracted from each other.
constexpr int kRequests = 2000;
// Gives 1000 requests to each of 8 clients and 125 to each of 64, so both runs put the same load
// on the line.
constexpr int kManyRequests = 8000;   // in all, spread over the clients
// An odd count, so the median of the shares is one of the measured rounds.
constexpr int kRounds = 7;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The first three are microseconds, the last is requests per second; all stay zero when a run
// could not start.
struct Figures {
    double median = 0, p99 = 0, max = 0, perSecond = 0;
};

// Takes the samples by value because it sorts them. Of 2000 samples the median is the one at index
// 1000 and p99 the one at 1980. The rate comes from the elapsed time passed in, not from the sum
// of the samples, since the waits of parallel clients overlap.
Figures Summarise(std::vector<double> samples, double seconds) {
    std::sort(samples.begin(), samples.end());
    Figures f;
    if (samples.empty()) return f;
    f.median = samples[samples.size() / 2];
    f.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    f.max = samples.back();
    f.perSecond = samples.size() / seconds;
    return f;
}

void Print(const char* what, const Figures& f) {
    std::printf("%-34s %9.0f/s  median %7.1f us  p99 %7.1f us  max %8.1f us\n", what, f.perSecond, f.median, f.p99,
                f.max);
}

// Opens and closes the line within the call, so that it is held only during the measurement and
// the server can use it between two runs. A line that does not open gives zero figures.
Figures Direct(bool report) {
    std::vector<double> samples;
    if (TLX_module_open() != TLX_OK || TLX_Open(0, kComPort - 1, 0, nullptr, nullptr, nullptr, 0) != TLX_OK) {
        std::printf("direct: the line did not open\n");
        return {};
    }
    uint8_t data[TLX_READ_BUFFER_SIZE];
    timespec cpu0{}, cpu1{};
    // Counts the processor time of this thread alone; time spent blocked on a reply is not in it.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i) {
        const auto t = Clock::now();
        uint8_t ok = 0;
        uint16_t length = 0;
        // One sample spans the request and its reply. A failed read is reported, but its time
        // still goes into the samples.
        TLX_Write(0, kComPort, 10, FRAME_SNVT_READ, nullptr, 0);
        if (TLX_Read(0, kComPort, nullptr, nullptr, &ok, data, &length) != TLX_OK) std::printf("direct: read failed\n");
        samples.push_back(Micros(Clock::now() - t));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    // The difference is in nanoseconds: 0.1 s over 2000 requests is 50000 ns each, printed as 50.0
    // us.
    if (report)
        std::printf("line driver alone: CPU %.1f us an exchange\n",
                    ((cpu1.tv_sec - cpu0.tv_sec) * 1e9 + (cpu1.tv_nsec - cpu0.tv_nsec)) / kRequests / 1e3);
    TLX_Close(0, kComPort);
    TLX_module_close();
    return Summarise(samples, seconds);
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

// Reads the same variable as often as Direct does, one request at a time, so the difference
// between the two is what the relay adds. Connecting lies outside the measured time.
Figures ThroughServer(int port) {
    TClientConnection client("127.0.0.1", port);
    if (!ConnectWithin(client, 5s) || !client.DeviceConnect(kComPort)) {
        std::printf("server: no connection\n");
        return {};
    }
    std::vector<double> samples;
    char data[256];
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i) {
        const auto t = Clock::now();
        int length = 0;
        if (!client.GetSNVT(10, data, &length)) std::printf("server: read failed\n");
        samples.push_back(Micros(Clock::now() - t));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    client.DeviceDisconnect();
    return Summarise(samples, seconds);
}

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
// back. Requests served per second; with report, every figure.
double ManyClients(int port, emulators::ControllerEmulator& emulator, int clientCount, pid_t server, bool report) {
    const int kClients = clientCount;
    const int kRequestsPerClient = kManyRequests / kClients;
    // Client i owns variable 20 + i, whose first byte is i, so a reply delivered to the wrong
    // client shows up as a mismatch. With 64 clients these are variables 20 to 83, clear of
    // variable 10, and the bytes stay below 128, where char compares alike whether signed or not.
    for (int i = 0; i < kClients; ++i) emulator.SetVariable(0, 20 + i, {uint8_t(i), 0});
    std::vector<std::unique_ptr<TClientConnection>> clients;
    // All clients connect before the clock starts, so set-up is not measured. If one cannot, the
    // run counts as 0 requests per second.
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<TClientConnection>("127.0.0.1", port));
        if (!clients.back()->ServerConnect() || !clients.back()->DeviceConnect(kComPort)) {
            std::printf("clients: no connection\n");
            return 0;
        }
    }
    // Done after the connections are up, so that neither the emulator's list nor the server's CPU
    // time includes what connecting cost.
    emulator.ClearRequests();
    const double serverCpu0 = ProcessCpuSeconds(server);
    // One list per client, so the threads need no lock for their samples; only the failure count
    // is shared.
    std::vector<std::vector<double>> samples(kClients);
    std::atomic<int> failures{0};
    // Holds the threads back until all have been created; otherwise the first would run for a
    // while without competition.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        // The index is copied because the loop variable moves on; the rest is captured by
        // reference, which holds as the threads are joined before this function returns.
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            char data[256];
            for (int n = 0; n < kRequestsPerClient; ++n) {
                const auto t = Clock::now();
                int length = 0;
                // A failed or wrong reply is counted, and its time is kept among the samples.
                if (!clients[i]->GetSNVT(20 + i, data, &length) || data[0] != i) ++failures;
                const auto done = Clock::now();
                samples[i].push_back(Micros(done - t));
            }
        });
    }
    // Taken before the threads are released, so no request begins ahead of the clock.
    const auto start = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Averages over all 8000 requests: 0.4 s of server time comes to 50 us each. A short run would
    // measure poorly, as the source counts in clock ticks.
    const double serverCpuUs = (ProcessCpuSeconds(server) - serverCpu0) / (kClients * kRequestsPerClient) * 1e6;

    std::vector<double> all;
    for (auto& s : samples) all.insert(all.end(), s.begin(), s.end());
    char title[64];
    std::snprintf(title, sizeof title, "%d clients at once (every request)", kClients);
    const Figures figures = Summarise(all, seconds);
    // Comes before either return, so every client has given up the device when the next direct run
    // opens the line.
    for (auto& c : clients) c->DeviceDisconnect();
    if (!report) return figures.perSecond;
    Print(title, figures);
    double worstClientMax = 0;
    for (auto& s : samples) worstClientMax = std::max(worstClientMax, *std::max_element(s.begin(), s.end()));

    // The count as the emulator saw it on the line, printed beside the clients' own count of
    // failures.
    const auto requests = emulator.Requests();
    std::printf("%d clients: %zu requests served, %d failed; worst wait of one request %.1f us;\n"
                "  server CPU %.1f us a request\n",
                kClients, requests.size(), failures.load(), worstClientMax, serverCpuUs);
    return figures.perSecond;
}

}  // namespace

int main() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/portrelay-bench-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string portDir = folder + "/ports";
    const std::string xmlDir = folder + "/xml";
    std::filesystem::create_directories(xmlDir);
    // Describes a device with a single point on variable 10, the one that the direct run and the
    // single client read.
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

    std::printf("Reading variable 10 of device 0, %d requests each, emulator on a pseudo-terminal\n", kRequests);
    // Measured before the server exists, so nothing else is using the line.
    const Figures direct = Direct(true);
    Print("line driver alone", direct);

    const int port = FreePort();
    const pid_t server = StartServer(port, portDir);
    const Figures relayed = ThroughServer(port);
    Print("Relaylink + Portrelay", relayed);
    std::printf("added latency per request: median %.1f us (goal < 500 us)\n", relayed.median - direct.median);

    // Each run of the clients is compared with the mean of the line driver's
    // runs just before and just after it. Round 1 reports every figure; the
    // median share of the rounds is the result.
    std::vector<double> shares8, shares64;
    // Each direct run serves twice: as the one after a client run and as the one before the next.
    // With 1000 and 900 requests a second around a client run of 855, the share is 855 / 950 =
    // 0.90.
    double before = direct.perSecond;
    for (int round = 1; round <= kRounds; ++round) {
        for (const int clients : {8, 64}) {
            // The first round prints the detailed figures; the later ones only add their share.
            const double served = ManyClients(port, emulator, clients, server, round == 1);
            const double after = Direct(false).perSecond;
            (clients == 8 ? shares8 : shares64).push_back(served / ((before + after) / 2));
            before = after;
        }
    }
    // Works on a copy, so the lists printed beside the medians keep the order of the rounds.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto list = [](const std::vector<double>& v) {
        std::string text;
        // Cuts to four characters without rounding: 0.9382 is listed as 0.93, while the median
        // beside it is rounded.
        for (const double x : v) text += (text.empty() ? "" : " ") + std::to_string(x).substr(0, 4);
        return text;
    };
    // The goals are only printed for the reader; missing one does not change the exit code.
    std::printf("throughput as a share of the line driver alone, %d rounds (goal >= 0.9):\n"
                "  8 clients:  median %.2f  (%s)\n  64 clients: median %.2f  (%s)\n",
                kRounds, median(shares8), list(shares8).c_str(), median(shares64), list(shares64).c_str());

    // The test matters: with the -1 of a failed start, kill would signal every process this user
    // may reach. Waiting afterwards reaps the server, so it has ended before the emulator stops
    // and the folder is removed.
    if (server > 0) {
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
    }
    emulator.Stop();
    std::filesystem::remove_all(folder);
    return 0;
}
