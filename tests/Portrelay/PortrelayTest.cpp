#include <gtest/gtest.h>

#include <netinet/in.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClientConnection.h"
#include "ServerConnection.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "testsupport/Ports.h"
#include "testsupport/RelayFixture.h"

namespace {

using namespace relaytest;
using emulators::ControllerEmulator;

constexpr int kComPort = 3;
constexpr int kVariable = 10;  // the model's analogue point

// Times a thread of the process has been switched out so far, from /proc:
// every wake-up of a sleeping thread adds one.
long ContextSwitches(pid_t pid, pid_t thread) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/status");
    std::string line;
    long total = 0;
    while (std::getline(status, line))
        if (line.find("ctxt_switches:") != std::string::npos) total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

// The count once it has stopped changing for a while (bounded).
long SettledContextSwitches(pid_t pid, pid_t thread) {
    long last = ContextSwitches(pid, thread);
    const auto end = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        std::this_thread::sleep_for(200ms);
        const long now = ContextSwitches(pid, thread);
        if (now == last || std::chrono::steady_clock::now() > end) return now;
        last = now;
    }
}

// Waits (bounded) until check() holds.
template <typename Check>
bool WaitUntil(Check check, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A running server with one emulator line on COM3 and one controller at 0.
class RelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartEmulator(emulator, dir.Path(), kComPort, {0}));
        emulator.SetVariable(0, kVariable, {0x01, 0x2C});
        server = std::make_unique<Portrelay>(dir.Path(), dir.Path() + "/ports");
        ASSERT_TRUE(server->WaitListening());
    }

    // A connected client with the line open.
    std::unique_ptr<TClientConnection> OpenClient() {
        auto client = std::make_unique<TClientConnection>("127.0.0.1", server->Port());
        EXPECT_TRUE(client->ServerConnect());
        EXPECT_TRUE(client->DeviceConnect(kComPort));
        return client;
    }

    int DataRead(TClientConnection& client, int selector, std::string data = "") {
        char buffer[256] = {};
        data.copy(buffer, data.size());
        int length = static_cast<int>(data.size());
        if (!client.GetDATA(selector, buffer, &length)) return -1;
        return length == 1 ? static_cast<uint8_t>(buffer[0]) : -100 - length;
    }

    bool ReadsVariable(TClientConnection& client) {
        char data[256];
        int length = 0;
        return client.GetSNVT(kVariable, data, &length) && length == 2 && data[0] == 0x01 &&
               static_cast<uint8_t>(data[1]) == 0x2C;
    }

    // Sends a raw payload and returns the reply payload ("" when the
    // connection closed instead).
    std::string RawRequest(int s, const std::string& payload) {
        std::string reply;
        if (!SendRaw(s, Framed(payload)) || !RecvMessage(s, reply)) return "";
        return reply;
    }

    TempDir dir;
    ControllerEmulator emulator;
    std::unique_ptr<Portrelay> server;
};

TEST(PortrelayStart, WithoutAPortArgumentItSaysHowToStartItAndFails) {
    TempDir dir;
    Portrelay server(dir.Path(), dir.Path() + "/ports", {});
    EXPECT_GT(server.WaitExit(5s), 0);
    EXPECT_NE(server.ErrorOutput().find("Usage:"), std::string::npos) << server.ErrorOutput();
}

// Help exits at once; a port that is no whole number from 1 to 65535 is
// refused with its reason instead of serving on a port nobody asked for.
TEST(PortrelayStart, HelpAndBadPortsEndItWithoutServing) {
    const struct {
        const char* argument;
        int exitCode;
        const char* output;   // on standard output for help, else standard error
    } cases[] = {
        {"--help", 0, "Usage:"},
        {"-h", 0, "Usage:"},
        {"abc", 2, "whole number from 1 to 65535, not \"abc\""},
        {"0", 2, "whole number"},
        {"65536", 2, "whole number"},
        {"7600x", 2, "whole number"},
        {"-7600", 2, "whole number"},
        {"", 2, "whole number"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Portrelay server(dir.Path(), dir.Path() + "/ports", {c.argument});
        EXPECT_EQ(server.WaitExit(5s), c.exitCode) << c.argument;
        const std::string output = c.exitCode == 0 ? server.Console() : server.ErrorOutput();
        EXPECT_NE(output.find(c.output), std::string::npos) << c.argument << ": " << output;
        EXPECT_EQ(server.Console().find("Serveri käynnissä"), std::string::npos) << c.argument;
    }
}

// With no descriptor left after the listening socket, the serving thread
// cannot be set up: the server says why and fails.
TEST(PortrelayStart, AServerThatCannotStartServingSaysWhyAndFails) {
    TempDir dir;
    const std::string errors = dir.File("errors.txt");
    const std::string program = std::string(TARVIX_BIN_DIR) + "/Portrelay";
    const std::string port = std::to_string(FreeTcpPort());
    const pid_t pid = ::fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        const rlimit four{4, 4};   // standard input, output, error and the listening socket
        ::setrlimit(RLIMIT_NOFILE, &four);
        ::execl(program.c_str(), program.c_str(), port.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "still running";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(errors, text));
    EXPECT_NE(text.find("cannot serve"), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(EMFILE)), std::string::npos) << text;
}

TEST(PortrelayStart, EndsTenSecondsAfterStartWhenNobodyConnects) {
    TempDir dir;
    Portrelay server(dir.Path(), dir.Path() + "/ports");
    ASSERT_TRUE(server.WaitListening());  // connects and leaves at once
    EXPECT_EQ(server.WaitExit(20s), 0);
    EXPECT_NE(server.Console().find("Serveri käynnissä"), std::string::npos) << server.Console();
}

TEST(PortrelayStart, APortItCannotListenOnEndsItAtOnceWithTheErrorOnStandardError) {
    TempDir dir;
    Portrelay first(dir.Path(), dir.Path() + "/ports");
    ASSERT_TRUE(first.WaitListening());
    TempDir other;
    Portrelay second(other.Path(), other.Path() + "/ports", {std::to_string(first.Port())});
    EXPECT_GT(second.WaitExit(5s), 0);
    EXPECT_NE(second.ErrorOutput().find("cannot listen on TCP port " + std::to_string(first.Port())),
              std::string::npos)
        << second.ErrorOutput();
    EXPECT_EQ(second.Console().find("Serveri käynnissä"), std::string::npos) << second.Console();
    EXPECT_TRUE(first.Running());
}

// Started with its output appended to a log, as the viewer starts it, the
// server sets a full log aside as NAME.1 and goes on in a new one.
TEST(PortrelayStart, AFullConsoleLogIsSetAsideAndANewOneBegun) {
    TempDir dir;
    const std::string log = dir.File("Portrelay.log");
    const std::string old(1024 * 1024, 'x');
    std::ofstream(log) << old;
    const platform::StartResult r =
        platform::StartProgram(std::string(TARVIX_BIN_DIR) + "/Portrelay", {std::to_string(FreeTcpPort())}, log);
    ASSERT_TRUE(r.started) << r.error;
    std::string text;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!(platform::ReadWholeFile(log, text) && text.find("Serveri käynnissä") != std::string::npos) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    ::kill(r.pid, SIGKILL);
    EXPECT_NE(text.find("Serveri käynnissä"), std::string::npos) << text;
    EXPECT_EQ(text.find("xxxx"), std::string::npos) << "the new log holds only the new lines";
    std::string aside;
    ASSERT_TRUE(platform::ReadWholeFile(log + ".1", aside));
    EXPECT_EQ(aside, old);
}

// The kernel's table of TCP sockets shows the server's end of a client
// connection with its keep-alive timer running, due within the idle time:
// a peer that vanished without a word is found and its place freed.
TEST_F(RelayTest, ClientConnectionsAreWatchedByKeepAliveProbes) {
    const int s = Connect(server->Port());
    ASSERT_NE(s, -1);
    sockaddr_in mine{};
    socklen_t len = sizeof mine;
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&mine), &len), 0);
    char local[16], remote[16];
    std::snprintf(local, sizeof local, ":%04X", server->Port());
    std::snprintf(remote, sizeof remote, ":%04X", ntohs(mine.sin_port));
    // The connection shows before the server has accepted it and set its
    // options: look until its keep-alive timer runs.
    std::string timer;
    for (int attempt = 0; attempt < 100 && timer.rfind("02:", 0) != 0; ++attempt) {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, localAddress, remoteAddress, state, queues, timerField;
            fields >> slot >> localAddress >> remoteAddress >> state >> queues >> timerField;
            if (localAddress.size() > 5 && remoteAddress.size() > 5 &&
                localAddress.compare(localAddress.size() - 5, 5, local) == 0 &&
                remoteAddress.compare(remoteAddress.size() - 5, 5, remote) == 0)
                timer = timerField;
        }
        if (timer.rfind("02:", 0) != 0) std::this_thread::sleep_for(20ms);
    }
    ::close(s);
    ASSERT_FALSE(timer.empty()) << "the server's end of the connection";
    EXPECT_EQ(timer.substr(0, 3), "02:") << "keep-alive timer: " << timer;
    // Due in clock ticks of a hundredth of a second.
    EXPECT_LE(std::stoul(timer.substr(3), nullptr, 16), KEEPALIVE_IDLE_SECONDS * 100u) << timer;
}

// A server with a client connected and nothing to do never wakes its main
// thread (whose idle count runs only while nobody is connected), stays past
// the idle time, and ends that time after the client left.
TEST_F(RelayTest, AConnectedClientKeepsItRunningAndItsLeavingStartsTheIdleTime) {
    auto client = std::make_unique<TClientConnection>("127.0.0.1", server->Port());
    ASSERT_TRUE(client->ServerConnect());
    EXPECT_TRUE(DataRead(*client, DATA_DEVICE_CONNECTED) == 0);
    ASSERT_TRUE(server->WaitConsole("ServerThread: takaisin iResult: default \n"));
    const long before = SettledContextSwitches(server->Pid(), server->Pid());
    EXPECT_EQ(server->WaitExit(12s), -1);
    EXPECT_EQ(ContextSwitches(server->Pid(), server->Pid()), before) << "the main thread woke";
    client.reset();
    EXPECT_EQ(server->WaitExit(15s), 0);
}

TEST_F(RelayTest, LineOpensOnceForTwoClientsAndTheLastDisconnectClosesIt) {
    auto a = OpenClient();
    EXPECT_TRUE(a->IsDeviceConnected());
    // A second connect only counts: its port (no line there) is stored for
    // the next opening and the open line keeps serving.
    TClientConnection b("127.0.0.1", server->Port());
    ASSERT_TRUE(b.ServerConnect());
    EXPECT_TRUE(b.DeviceConnect(9));
    EXPECT_TRUE(ReadsVariable(b));
    EXPECT_TRUE(a->DeviceDisconnect());
    EXPECT_EQ(DataRead(b, DATA_DEVICE_CONNECTED), 1);
    EXPECT_TRUE(ReadsVariable(*a));
    EXPECT_TRUE(b.DeviceDisconnect());
    EXPECT_FALSE(b.IsDeviceConnected());
    const size_t seen = emulator.RequestCount();
    EXPECT_FALSE(ReadsVariable(*a));
    EXPECT_EQ(emulator.RequestCount(), seen);
    EXPECT_TRUE(a->DeviceDisconnect());  // at 0: nothing to do, status 0
    // Port 0 keeps COM9, where no line is; naming COM3 again opens it.
    EXPECT_FALSE(a->DeviceConnect(0));
    EXPECT_EQ(DataRead(*a, DATA_DEVICE_CONNECTED), 0);
    EXPECT_TRUE(a->DeviceConnect(kComPort));
    EXPECT_TRUE(ReadsVariable(*a));
    EXPECT_TRUE(a->IsServerConnection());
    EXPECT_TRUE(b.IsServerConnection());

    // Lines of the accept thread and the serving thread may interleave.
    for (const char* line :
         {"accept(MySocet)\n", "Oottelee mutexia\n", "Mutex saatu\n", "Mutex vapautettu\n",
          "ServerThread: otetaan Mutex\n", "ServerThread: Mutex saatu\n", "ServerThread: Luodaan accept thread\n",
          "ServerThread: Accept thread luotu\n", "ServerThread: iRelust: default\n",
          "ServerThread: usCommand: CMD_DEVICE_CONNECT\n", "ServerThread: takaisin iResult: default \n",
          "ServerThread: usCommand: CMD_SNVT_READ\n", "ServerThread: usCommand: CMD_DEVICE_DISCONNECT\n",
          "ServerThread: usCommand: CMD_DATA_READ\n"})
        EXPECT_TRUE(server->WaitConsole(line)) << line;
}

// A connection that ends without a disconnect takes its opens with it: the
// line stays open for the others and closes when none are left.
TEST_F(RelayTest, AConnectionThatEndsTakesItsOpensOfTheLineWithIt) {
    auto stays = OpenClient();
    const std::string connect = Bytes({0, 1, kComPort, 0, 0xFF});
    const std::string connected = Bytes({0, 1, kComPort, 0, 0});
    const int leaver = Connect(server->Port());
    ASSERT_EQ(RawRequest(leaver, connect), connected);
    ASSERT_EQ(RawRequest(leaver, connect), connected);
    ::close(leaver);
    ASSERT_TRUE(server->WaitConsole("ServerThread: iRelust: ERR_SOCKET_DISCONNECT\n"));
    EXPECT_TRUE(ReadsVariable(*stays));
    // One open is left: one disconnect closes the line.
    EXPECT_TRUE(stays->DeviceDisconnect());
    EXPECT_EQ(DataRead(*stays, DATA_DEVICE_CONNECTED), 0);

    // The last user that leaves closes it, a request on the line or not.
    const int last = Connect(server->Port());
    ASSERT_EQ(RawRequest(last, connect), connected);
    ASSERT_TRUE(SendRaw(last, Framed(Bytes({0, 3, 0, kVariable}))));
    ::close(last);
    EXPECT_TRUE(WaitUntil([&] { return DataRead(*stays, DATA_DEVICE_CONNECTED) == 0; }));
    EXPECT_TRUE(stays->DeviceConnect(kComPort));
    EXPECT_TRUE(ReadsVariable(*stays));
}

// When the line's device goes away (here the emulator's pseudo-terminal is
// replaced), reads fail, and the next device connect opens the line anew
// for every client that holds it.
TEST_F(RelayTest, ALineWhoseDeviceHungUpIsOpenedAgainAtTheNextConnect) {
    auto holder = OpenClient();
    ASSERT_TRUE(ReadsVariable(*holder));
    emulator.Stop();   // its controllers stay for the next start
    ASSERT_TRUE(StartEmulator(emulator, dir.Path(), kComPort, {}));
    EXPECT_FALSE(ReadsVariable(*holder));
    auto newcomer = OpenClient();
    EXPECT_TRUE(ReadsVariable(*newcomer));
    EXPECT_TRUE(ReadsVariable(*holder));
    // Both opens are counted on the new line.
    EXPECT_TRUE(holder->DeviceDisconnect());
    EXPECT_EQ(DataRead(*newcomer, DATA_DEVICE_CONNECTED), 1);
    EXPECT_TRUE(newcomer->DeviceDisconnect());
    EXPECT_EQ(DataRead(*newcomer, DATA_DEVICE_CONNECTED), 0);
}

TEST(PortrelayPorts, PortByteNamesTheComPortAndZeroFirstAsksForCom256) {
    TempDir dir;
    ControllerEmulator com256, com200;
    ASSERT_TRUE(StartEmulator(com256, dir.Path(), 256));
    ASSERT_TRUE(StartEmulator(com200, dir.Path(), 200));
    Portrelay server(dir.Path(), dir.Path() + "/ports");
    ASSERT_TRUE(server.WaitListening());
    TClientConnection client("127.0.0.1", server.Port());
    ASSERT_TRUE(client.ServerConnect());
    char data[256];
    int length = 0;
    const struct {
        uint8_t port;
        ControllerEmulator* line;
    } cases[] = {{0, &com256}, {200, &com200}};
    for (const auto& c : cases) {
        ASSERT_TRUE(client.DeviceConnect(c.port)) << int(c.port);
        const size_t before = c.line->RequestCount();
        EXPECT_TRUE(client.GetSNVT(95, data, &length)) << int(c.port);
        EXPECT_EQ(c.line->RequestCount(), before + 1) << int(c.port);
        EXPECT_TRUE(client.DeviceDisconnect());
    }
}

TEST_F(RelayTest, PendingFlagIsSetByMarkedRepliesAndClearedByTheQuery) {
    auto client = OpenClient();
    // Nothing waits: the query reads variable 45 and answers 0.
    size_t seen = emulator.RequestCount();
    EXPECT_EQ(DataRead(*client, DATA_MESSAGE_PENDING, Bytes({0})), 0);
    ASSERT_EQ(emulator.RequestCount(), seen + 1);
    EXPECT_EQ(emulator.Requests().back().variable, 45);

    // A message waits: an ordinary read's reply carries the mark.
    emulator.SetSmsAnswerDelay(0ms);
    ASSERT_TRUE(emulator.QueueOutgoingSms(0, {"1234", "VASTAUS"}));
    ASSERT_TRUE(emulator.IsMessagePending(0));
    EXPECT_TRUE(ReadsVariable(*client));
    seen = emulator.RequestCount();
    EXPECT_EQ(DataRead(*client, DATA_MESSAGE_PENDING, Bytes({0})), 1);
    EXPECT_EQ(emulator.RequestCount(), seen);  // answered from the flag
    // The flag was cleared: the next query reads variable 45, whose reply is marked.
    EXPECT_EQ(DataRead(*client, DATA_MESSAGE_PENDING, Bytes({0})), 1);
    EXPECT_EQ(emulator.RequestCount(), seen + 1);

    // A marked reply claiming another device answers nothing: the read
    // fails and the mark flags nobody, so the query for that device goes to
    // the line (where nobody answers).
    emulators::LineFaults from8;
    from8.replyFromAddress = 8;
    from8.remaining = 1;
    emulator.SetControllerFaults(0, from8);
    EXPECT_FALSE(ReadsVariable(*client));
    seen = emulator.RequestCount();
    EXPECT_EQ(DataRead(*client, DATA_MESSAGE_PENDING, Bytes({8})), -1);
    EXPECT_EQ(emulator.RequestCount(), seen + 1);
    // A query for a device beyond the flags goes to the line as well.
    EXPECT_EQ(DataRead(*client, DATA_MESSAGE_PENDING, Bytes({40})), -1);
    EXPECT_TRUE(client->IsServerConnection());

    // A failed status read is a 5-byte failure reply; the client stays.
    emulators::LineFaults silent;
    silent.silent = true;
    emulator.SetControllerFaults(0, silent);
    EXPECT_EQ(DataRead(*client, DATA_MESSAGE_PENDING, Bytes({0})), -1);
    EXPECT_TRUE(client->IsServerConnection());
}

// The longest variable a controller frame carries reaches the client whole.
TEST_F(RelayTest, TheLongestVariableReachesTheClient) {
    std::vector<uint8_t> longest(253);
    for (std::size_t i = 0; i < longest.size(); ++i) longest[i] = static_cast<uint8_t>(i);
    emulator.SetVariable(0, 12, longest);
    auto client = OpenClient();
    char data[CLIENT_MAX_READ_DATA];
    int length = 0;
    ASSERT_TRUE(client->GetSNVT(12, data, &length));
    EXPECT_EQ(std::vector<uint8_t>(data, data + length), longest);
    EXPECT_TRUE(ReadsVariable(*client)) << "the client stays connected";
}

// A reply that comes after the poll time-out, or claims another device, is
// never taken for the answer to a later request: reads, writes and the
// pending query each get their own reply or fail.
TEST_F(RelayTest, LateAndStrayRepliesAreNeverTakenForAnAnswer) {
    auto client = OpenClient();
    emulator.SetVariable(0, 11, {0x55});
    emulators::LineFaults late;
    late.delay = 700ms;   // beyond the 500 ms poll time-out
    late.remaining = 1;
    char data[256];
    int length = 0;

    // The late reply of variable 10 arrives while variable 11 is read.
    emulator.SetControllerFaults(0, late);
    EXPECT_FALSE(ReadsVariable(*client));
    ASSERT_TRUE(client->GetSNVT(11, data, &length));
    EXPECT_EQ(length, 1);
    EXPECT_EQ(static_cast<uint8_t>(data[0]), 0x55);

    // A write the controller refuses is not acknowledged by a read's late reply.
    emulator.SetControllerFaults(0, late);
    EXPECT_FALSE(ReadsVariable(*client));
    const char one = 1;
    EXPECT_FALSE(client->SetSNVT(0x62, &one, 1));
    EXPECT_TRUE(ReadsVariable(*client));

    // The pending query reads variable 45 past a late reply.
    emulator.SetSmsAnswerDelay(0ms);
    ASSERT_TRUE(emulator.QueueOutgoingSms(0, {"1234", "VASTAUS"}));
    emulator.SetControllerFaults(0, late);
    client->GetSNVT(11, data, &length);
    EXPECT_EQ(DataRead(*client, DATA_MESSAGE_PENDING, Bytes({0})), 1);

    // Replies claiming another device answer nothing, however often.
    emulators::LineFaults from5;
    from5.replyFromAddress = 5;
    emulator.SetControllerFaults(0, from5);
    int taken = 0;
    for (int i = 0; i < 5; ++i) taken += client->GetSNVT(kVariable, data, &length) ? 1 : 0;
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(DataRead(*client, DATA_MESSAGE_PENDING, Bytes({0})), -1);
    EXPECT_EQ(DataRead(*client, DATA_MESSAGE_PENDING, Bytes({5})), -1) << "device 5 was never flagged";
    EXPECT_TRUE(client->IsServerConnection());
}

TEST_F(RelayTest, RepliesOfEachDataSelectorAndMalformedRequest) {
    auto client = OpenClient();
    emulator.SetVariable(0, 11, {0});
    const int s = Connect(server->Port());
    ASSERT_NE(s, -1);
    struct Case {
        const char* what;
        std::string request;
        std::string reply;
    };
    const Case cases[] = {
        {"line open", Bytes({0, 5, 0, 1, 0xFF}), Bytes({0, 5, 0, 1, 0, 1})},
        {"other selector keeps byte 5", Bytes({0, 5, 0, 3, 0xFF, 0x42}), Bytes({0, 5, 0, 3, 0, 0x42})},
        {"other selector without data", Bytes({0, 5, 0, 3}), Bytes({0, 5, 0, 3, 0, 0})},
        {"data write", Bytes({0, 6, 0, 4, 0xFF, 1, 2}), Bytes({0, 6, 0, 4, 0})},
        {"pending without its device byte", Bytes({0, 5, 0, 2, 0xFF}), Bytes({0, 5, 0, 2, 0xFF})},
        {"command 0", Bytes({0, 0, 1, 2, 0xFF}), Bytes({0, 0, 1, 2, 0xFF})},
        {"command 7", Bytes({0, 7, 0, 10}), Bytes({0, 7, 0, 10, 0xFF})},
        {"command 300", Bytes({1, 44, 0, 0, 0xFF}), Bytes({1, 44, 0, 0, 0xFF})},
        {"three bytes", Bytes({0, 3, 0}), Bytes({0, 3, 0, 0, 0xFF})},
        {"one byte", Bytes({9}), Bytes({9, 0, 0, 0, 0xFF})},
        {"write without its status byte", Bytes({0, 4, 0, 10}), Bytes({0, 4, 0, 10, 0xFF})},
        {"write of 254 bytes", Bytes({0, 4, 0, 10, 0xFF}) + std::string(254, 'x'), Bytes({0, 4, 0, 10, 0xFF})},
        {"read", Bytes({0, 3, 0, 10}), Bytes({0, 3, 0, 10, 0, 0x01, 0x2C})},
        {"write", Bytes({0, 4, 0, 11, 0xFF, 7}), Bytes({0, 4, 0, 11, 0})},
    };
    for (const Case& c : cases) {
        const size_t before = emulator.RequestCount();
        EXPECT_EQ(RawRequest(s, c.request), c.reply) << c.what;
        const bool touchesLine = std::string(c.what) == "read" || std::string(c.what) == "write";
        EXPECT_EQ(emulator.RequestCount(), before + (touchesLine ? 1 : 0)) << c.what;
    }
    EXPECT_EQ(emulator.LastWritten(0, 11), std::vector<uint8_t>{7});
    EXPECT_TRUE(server->WaitConsole("ServerThread: usCommand: default\n"));
    ::close(s);
}

TEST_F(RelayTest, Accepts4095PayloadBytesAndDropsTheClientOf4096) {
    const int s = Connect(server->Port());
    ASSERT_NE(s, -1);
    EXPECT_EQ(RawRequest(s, Bytes({0, 6, 0, 1, 0xFF}) + std::string(4090, 'd')), Bytes({0, 6, 0, 1, 0}));
    ASSERT_TRUE(SendRaw(s, Framed(Bytes({0, 6, 0, 1, 0xFF}) + std::string(4091, 'd'))));
    EXPECT_TRUE(ClosedByPeer(s, 5s));
    ::close(s);
    EXPECT_TRUE(server->WaitConsole("ServerThread: iRelust: ERR_SOCKET_DATA_LENGTH\n"));
}

TEST_F(RelayTest, WritesOfAWholeSmsRecordReachTheController) {
    auto client = OpenClient();
    std::string record(182, '\0');
    record.replace(0, 4, "1234");
    record.replace(21, 5, "TILA?");
    EXPECT_TRUE(client->SetSNVT(0x0062, record.data(), static_cast<int>(record.size())));
    const auto written = emulator.LastWritten(0, 0x62);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(std::string(written->begin(), written->end()), record);
}

TEST_F(RelayTest, HostileClientsNeverStopAWellBehavedOne) {
    auto good = OpenClient();
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0}, wrong{0};
    std::thread reader([&] {
        while (!stop) {
            if (ReadsVariable(*good))
                ++answers;
            else
                ++wrong;
        }
    });
    auto answersGrow = [&] {
        const int start = answers.load();
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (answers.load() < start + 5 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        return answers.load() >= start + 5;
    };

    // Garbage, a length of 4 GB and an empty message: each is dropped.
    for (const std::string& bytes : {std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n"),
                                     Bytes({0xFF, 0xFF, 0xFF, 0xFF}), Framed("")}) {
        const int s = Connect(server->Port());
        ASSERT_TRUE(SendRaw(s, bytes));
        EXPECT_TRUE(ClosedByPeer(s, 5s));
        ::close(s);
    }
    EXPECT_TRUE(answersGrow());

    // Half a message that stalls: the others are served meanwhile, and the
    // staller is dropped once its time is up; an idle client stays.
    const int idle = Connect(server->Port());
    const int stalled = Connect(server->Port());
    ASSERT_TRUE(SendRaw(stalled, Bytes({0, 0, 0, 40, 0, 3})));
    EXPECT_TRUE(answersGrow());
    EXPECT_TRUE(ClosedByPeer(stalled, 5s));
    ::close(stalled);

    // A request whose sender closes before the reply.
    for (int i = 0; i < 5; ++i) {
        const int s = Connect(server->Port());
        SendRaw(s, Framed(Bytes({0, 3, 0, 10})));
        ::close(s);
    }
    EXPECT_TRUE(answersGrow());

    // 70 connections: the set fills up to 64 and the rest are closed at once.
    std::vector<int> crowd;
    for (int i = 0; i < 70; ++i) crowd.push_back(Connect(server->Port()));
    // The good client and the idle one hold two places.
    EXPECT_EQ(CountClosed(crowd, 70 - (64 - 2), 5s), 70 - (64 - 2));
    EXPECT_TRUE(answersGrow());
    for (int s : crowd) ::close(s);

    stop = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(good->IsServerConnection());
    std::string reply;
    EXPECT_EQ(RawRequest(idle, Bytes({0, 5, 0, 1, 0xFF})), Bytes({0, 5, 0, 1, 0, 1}));
    ::close(idle);
}

// A client that sends requests (reads of the longest variable) and never
// reads its replies; its socket buffers are small.
class NonReader {
public:
    explicit NonReader(int port) {
        m_Socket = testsupport::ConnectLoopback(port, 4096);
        if (m_Socket == -1) return;
        m_Sender = std::thread([this] {
            std::string requests;
            for (int i = 0; i < 1000; ++i) requests += Framed(Bytes({0, 3, 0, 12}));
            // Ends once the server has dropped the connection.
            while (SendRaw(m_Socket, requests)) {
            }
        });
    }
    ~NonReader() {
        if (m_Socket == -1) return;
        ::shutdown(m_Socket, SHUT_RDWR);
        if (m_Sender.joinable()) m_Sender.join();
        ::close(m_Socket);
    }
    // It holds replies it has not read, so only the end of its connection tells.
    bool Dropped() const {
        pollfd p{m_Socket, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }

private:
    int m_Socket = -1;
    std::thread m_Sender;
};

// A reply that does not leave at once waits for its own client's socket
// while the others are served; that client is dropped once its reply has
// not left within the time limit. Before, every other client waited for
// that limit.
TEST_F(RelayTest, AClientThatTakesNoRepliesHoldsUpNobody) {
    emulator.SetVariable(0, 12, std::vector<uint8_t>(253, 0x5A));
    auto good = OpenClient();
    NonReader stalled(server->Port());
    auto longest = std::chrono::steady_clock::duration::zero();
    int reads = 0, failed = 0;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!stalled.Dropped() && std::chrono::steady_clock::now() < end) {
        const auto start = std::chrono::steady_clock::now();
        failed += ReadsVariable(*good) ? 0 : 1;
        ++reads;
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
    }
    ASSERT_TRUE(stalled.Dropped());
    EXPECT_TRUE(server->WaitConsole("ServerThread: takaisin iResult: ERR_SOCKET_WRITE\n"));
    EXPECT_EQ(failed, 0) << reads;
    EXPECT_LT(longest, REPLY_SEND_TIME_LIMIT) << "the good client waited for the other's reply to leave";
    EXPECT_TRUE(ReadsVariable(*good));
}

// A client that sends many requests before it reads any reply (its small
// receive window fills, the replies wait and the requests pile up behind
// them) still gets every reply, in order, once it reads; however the
// requests and replies are cut into segments, each request that has come
// is served and each reply that can leave leaves.
TEST_F(RelayTest, AClientThatReadsLateGetsEveryReplyOfItsStreamOfRequests) {
    const std::string request = Framed(Bytes({0, 5, 0, 3, 0}));
    const std::string reply = Framed(Bytes({0, 5, 0, 3, 0, 0}));
    for (const int window : {4096, 65536}) {
        SCOPED_TRACE(window);
        const int s = testsupport::ConnectLoopback(server->Port(), window);
        ASSERT_NE(s, -1);
        constexpr int kRequests = 20000;
        std::atomic<bool> sent{true}, over{false};
        std::thread sender([&] {
            // Odd pieces, so that requests are cut anywhere.
            std::string all;
            for (int i = 0; i < kRequests; ++i) all += request;
            for (std::size_t at = 0; at < all.size() && sent; at += 997) sent = SendRaw(s, all.substr(at, 997));
            over = true;
        });
        // Nothing read until replies fill the window and the requests wait
        // behind them (or all have gone).
        EXPECT_TRUE(WaitUntil([&] {
            int unread = 0, unsent = 0;
            ::ioctl(s, FIONREAD, &unread);
            ::ioctl(s, SIOCOUTQ, &unsent);
            return unread >= 1000 && (unsent > 0 || over);
        }));
        int replies = 0;
        std::string got;
        while (replies < kRequests && RecvExactly(s, got, reply.size(), 1500ms) && got == reply) {
            // Then slowly: the window opens a little at a time.
            if (++replies % 300 == 0) std::this_thread::sleep_for(1ms);
        }
        // A sender still held up by requests nobody reads is let go.
        ::shutdown(s, SHUT_RDWR);
        sender.join();
        EXPECT_EQ(replies, kRequests);
        ::close(s);
    }
}

TEST_F(RelayTest, SeveralClientsAtOnceEachGetTheirOwnAnswers) {
    constexpr int kClients = 8;
    for (int i = 0; i < kClients; ++i)
        emulator.SetVariable(0, 20 + i, {static_cast<uint8_t>(i), static_cast<uint8_t>(0xA0 + i)});
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            TClientConnection client("127.0.0.1", server->Port());
            if (!client.ServerConnect() || !client.DeviceConnect(kComPort)) {
                ++wrong;
                return;
            }
            for (int n = 0; n < 50; ++n) {
                char data[256];
                int length = 0;
                if (!client.GetSNVT(20 + i, data, &length) || length != 2 || data[0] != i ||
                    static_cast<uint8_t>(data[1]) != 0xA0 + i)
                    ++wrong;
            }
            client.DeviceDisconnect();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The line takes requests in the order they came: requests sent while the
// line is busy wait only for those before them, and the busy client's next
// request waits for all of them.
TEST_F(RelayTest, RequestsReachTheLineInTheOrderTheyCame) {
    for (int v : {20, 21, 22, 23}) emulator.SetVariable(0, v, {static_cast<uint8_t>(v)});
    auto busy = OpenClient();
    emulators::LineFaults slow;
    slow.delay = 300ms;
    slow.remaining = 1;
    emulator.SetControllerFaults(0, slow);
    emulator.ClearRequests();
    std::thread twice([&] {
        char data[256];
        int length = 0;
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(busy->GetSNVT(20, data, &length));
    });
    // No early return while the reading thread runs: it ends by itself.
    EXPECT_TRUE(emulator.WaitForRequests(1, 5s));
    std::vector<int> others;
    for (int v : {21, 22, 23}) {
        others.push_back(Connect(server->Port()));
        EXPECT_TRUE(SendRaw(others.back(), Framed(Bytes({0, 3, 0, v}))));
    }
    twice.join();
    for (int i = 0; i < 3; ++i) {
        std::string reply;
        EXPECT_TRUE(RecvMessage(others[i], reply));
        EXPECT_EQ(reply, Bytes({0, 3, 0, 21 + i, 0, 21 + i}));
        ::close(others[i]);
    }
    std::vector<int> order;
    for (const auto& request : emulator.Requests()) order.push_back(request.variable);
    EXPECT_EQ(order, (std::vector<int>{20, 21, 22, 23, 20}));
}

}  // namespace
