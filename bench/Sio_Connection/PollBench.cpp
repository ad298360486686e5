// The demo's poll through the real plug-in, Portrelay and a controller
// emulator paced at 9600 baud: its four points (three of them fields of one
// variable) read by one poll, beside the same points each read alone, as a
// poll read them before it shared a variable's reply. The two take turns
// for several rounds; both count the line's requests.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BaseOnlineConnection.h"
#include "ClientConnection.h"
#include "emulators/ControllerEmulator.h"
#include "platform/IniFile.h"
#include "testsupport/RelayFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The emulator and the plug-in's ini file both get this number, which is how the two meet on the
// same port.
constexpr int kComPort = 4;
constexpr int kPollsPerRound = 20;
constexpr int kRounds = 5;

// The demo folder's polled points: outdoor, supply and return water of group
// 1 and the supply set-point of group 2.
constexpr const char* kDemoSettings = R"(<?xml version="1.0" encoding="utf-8"?>
<TrendDrawingSettings>
  <MeasPoints>
    <MeasPointSetting id="1" groupId="1" deviceIndex="0" differenceArea="0" penWidth="1" shiftFactor="0" poll="1" penStyle="0" indexInLog="0"/>
    <MeasPointSetting id="2" groupId="1" deviceIndex="0" differenceArea="0" penWidth="1" shiftFactor="0" poll="1" penStyle="0" indexInLog="1"/>
    <MeasPointSetting id="3" groupId="1" deviceIndex="0" differenceArea="0" penWidth="1" shiftFactor="0" poll="1" penStyle="0" indexInLog="2"/>
    <MeasPointSetting id="1" groupId="2" deviceIndex="0" differenceArea="0" penWidth="1" shiftFactor="0" poll="1" penStyle="0" indexInLog="3"/>
  </MeasPoints>
</TrendDrawingSettings>
)";

// Both figures are means per poll, not totals of the round.
struct Round {
    double ms = 0;
    double requests = 0;
};

template <typename Fn>
Round Measure(emulators::ControllerEmulator& emulator, Fn poll) {
    // Clearing first keeps requests from connecting, or from the other way of polling, out of this
    // count. With 20 polls, 40 logged requests give 2.0 per poll.
    emulator.ClearRequests();
    const auto start = Clock::now();
    for (int i = 0; i < kPollsPerRound; ++i) poll();
    Round r;
    r.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kPollsPerRound;
    r.requests = static_cast<double>(emulator.Requests().size()) / kPollsPerRound;
    return r;
}

// The vector is taken by value, so sorting leaves the caller's rounds in order. It must not be
// empty; of five values it returns the third smallest.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    testsupport::TempDir temp;
    const std::string ports = temp.Path() + "/ports";
    const std::string targets = temp.Path() + "/targets";
    std::filesystem::create_directories(ports);
    std::filesystem::create_directories(targets);
    // The stream is a temporary that closes at once, so the settings are complete on disk before
    // the plug-in is pointed to this folder.
    std::ofstream(targets + "/RS-232.stn") << kDemoSettings;

    emulators::ControllerEmulator emulator;
    emulators::ControllerEmulatorOptions options;
    options.comNumber = kComPort;
    options.portFolder = ports;
    options.baud = 9600;
    std::string error;
    if (!emulator.Start(options, &error) || !emulator.AddController(emulators::ControllerSpec{}, &error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 1;
    }
    emulators::LineFaults paced;
    paced.paceBaud = 9600;
    emulator.SetFaults(paced);

    // The relay is given the same port folder as the emulator, which is already running with its
    // controller by now.
    relaytest::Portrelay relay(temp.Path(), ports);
    if (!relay.WaitListening()) {
        std::fprintf(stderr, "Portrelay did not start: %s\n", relay.ErrorOutput().c_str());
        return 1;
    }
    TClientConnection client("127.0.0.1", relay.Port());
    void* module = ::dlopen(TARVIX_BIN_DIR "/Sio_Connection.so", RTLD_NOW);
    // A library that failed to load gives a null create as well, so the check below covers both
    // the load and the symbol lookup.
    auto create = module ? reinterpret_cast<TCreateInstanceProc>(::dlsym(module, CREATE_INSTANCE_EXPORT)) : nullptr;
    if (!client.ServerConnect() || !create) {
        std::fprintf(stderr, "no server connection or no plug-in\n");
        return 1;
    }
    std::unique_ptr<CBaseOnlineConnection> connection(create());
    const std::string ini = temp.Path() + "/Tarvix RS232.ini";
    // The port number has to be in the file before LoadConnectionSettings runs. The paths and the
    // client are also handed over before that call.
    platform::IniFile(ini).WriteInteger("SioConnection", "ComPort", kComPort);
    connection->SetIniFile(ini);
    connection->SetXmlDir(TARVIX_BIN_DIR "/xml");
    connection->SetTargetsDir(targets);
    connection->SetClientConnection(&client);
    connection->LoadConnectionSettings(false);
    // The order matters: connect, find the devices, then count the points. Four is the number of
    // entries in kDemoSettings; with another count the two ways of polling would not measure what
    // the heading prints.
    if (!connection->Connect() || !connection->FindDevices() || connection->GetPollingPoints()->size() != 4) {
        std::fprintf(stderr, "the demo's controller or its four points were not found\n");
        return 1;
    }
    // This refers to the connection's own list, so it is valid just until the connection is reset
    // at the end.
    TMeasPointList& points = *connection->GetPollingPoints();

    const auto pollOnce = [&] {
        TMeasDataList values;
        connection->GetPollingPointsValues(&values);
    };
    // What a poll did before: every point read on its own.
    const auto eachAlone = [&] {
        // The same list serves both ways of polling, so they differ in how the points are read and
        // not in which.
        for (CMeasurePoint* p : points) {
            TMeasData sample;
            connection->ReadMeasurePoint(p, &sample);
        }
    };

    std::printf("The demo's poll: 4 points, 3 of them fields of one variable, 9600 baud, %d polls a round\n",
                kPollsPerRound);
    std::printf("%-6s %22s %22s %8s\n", "round", "each point alone (ms)", "one poll (ms)", "ratio");
    std::vector<double> alone, poll, aloneRequests, pollRequests;
    // Each round measures both ways back to back, so a slow spell of the machine tends to touch
    // both.
    for (int round = 0; round < kRounds; ++round) {
        const Round a = Measure(emulator, eachAlone);
        const Round p = Measure(emulator, pollOnce);
        alone.push_back(a.ms);
        poll.push_back(p.ms);
        aloneRequests.push_back(a.requests);
        pollRequests.push_back(p.requests);
        std::printf("%-6d %22.1f %22.1f %8.2f\n", round + 1, a.ms, p.ms, p.ms / a.ms);
    }
    // The closing ratio divides the two medians and is not the median of the rounds' ratios.
    // Medians of 400 ms and 200 ms print as 0.50x, and below 1 the shared poll is the faster.
    std::printf("median: each point alone %.1f ms (%.1f line requests), one poll %.1f ms (%.1f line requests): %.2fx\n",
                Median(alone), Median(aloneRequests), Median(poll), Median(pollRequests),
                Median(poll) / Median(alone));
    // The plug-in's object is destroyed while the client, the relay and the emulator still exist.
    // The module is never unloaded, so the code of its destructor is still in memory.
    connection.reset();
    return 0;
}
