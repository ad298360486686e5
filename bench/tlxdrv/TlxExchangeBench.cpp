// Read exchanges through TLX_Write and TLX_Read against the controller
// emulator on a pseudo-terminal:
//  (a) unpaced: what one exchange costs in software (wall clock, and the CPU
//      time of the calling thread, which is the driver's own share), beside
//      a bare exchange over the same pseudo-terminal (write the request,
//      wait, read the reply: the least any driver can do), in alternating
//      rounds of the same run;
//  (b) replies paced at 4800 and 9600 baud: measured exchange time over the
//      line time of the reply frame, the physical limit (the request crosses
//      the pseudo-terminal at once, so it has no line time here);
//  (c) a controller that never answers: requests of one variable back to
//      back (each waits out the time-out of the one before for its late
//      reply before it goes out) beside requests that alternate between two
//      variables (which never wait), in the same run.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "emulators/ControllerEmulator.h"
#include "platform/SerialPort.h"
#include "tlxdrv.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// One exchange; the reply's data length, or -1 when it failed.
int Exchange(uint16_t address) {
    if (TLX_Write(0, 1, address, FRAME_SNVT_READ, nullptr, 0) != TLX_OK) return -1;
    uint8_t buf[TLX_READ_BUFFER_SIZE], ok = 0;
    uint16_t length = 0;
    if (TLX_Read(0, 1, nullptr, nullptr, &ok, buf, &length) != TLX_OK) return -1;
    return length;
}

// The request frame for variable 45 of device 1, and its reply's length.
constexpr uint8_t kRequest[] = {FRAME_STX, FRAME_SNVT_READ, 2, 0x01, 0x2D, 0xB1};

// One bare exchange on the port: the request written, the reply read as it
// comes, as a frame (its length from its Length byte). False when it failed.
bool BareExchange(int fd) {
    if (::write(fd, kRequest, sizeof kRequest) != static_cast<ssize_t>(sizeof kRequest)) return false;
    uint8_t reply[FRAME_MAX_DATA + 6];
    size_t have = 0, need = 3;
    while (have < need) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) return false;
        const ssize_t n = ::read(fd, reply + have, sizeof reply - have);
        if (n <= 0) return false;
        have += static_cast<size_t>(n);
        if (have >= 3) need = reply[2] + 4u;
    }
    return true;
}

struct Round {
    double wallUs = 0, cpuUs = 0;
};

// count exchanges of one kind; false when one failed.
template <typename F>
bool Measure(int count, F exchange, Round& round) {
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i)
        if (!exchange()) return false;
    round.wallUs = std::chrono::duration<double>(Clock::now() - t0).count() / count * 1e6;
    round.cpuUs = (ThreadCpuSeconds() - cpu0) / count * 1e6;
    return true;
}

bool OpenLine() { return TLX_Open(0, 0, 0, nullptr, nullptr, nullptr, 0) == TLX_OK; }

// The driver holds the port for itself: the bare rounds run while its line
// is closed, on a descriptor of their own.
bool BareRound(int count, Round& round) {
    TLX_Close(0, 1);
    const int fd = platform::OpenComPort(1);
    platform::LineSettings settings;
    settings.baud = 4800;
    bool ok = fd >= 0 && platform::ApplyLineSettings(fd, settings);
    for (int i = 0; ok && i < 50; ++i) ok = BareExchange(fd);
    ok = ok && Measure(count, [fd] { return BareExchange(fd); }, round);
    platform::CloseSerialDevice(fd);
    return OpenLine() && ok;
}

bool DriverRound(int count, Round& round) {
    for (int i = 0; i < 50; ++i)
        if (Exchange(0x012D) < 0) return false;
    return Measure(count, [] { return Exchange(0x012D) >= 0; }, round);
}

bool Unpaced(int count) {
    constexpr int kRounds = 4;
    std::vector<double> bare, driver, driverCpu;
    for (int r = 0; r < kRounds; ++r) {
        Round b, d;
        if (!BareRound(count / kRounds, b) || !DriverRound(count / kRounds, d)) return false;
        bare.push_back(b.wallUs);
        driver.push_back(d.wallUs);
        driverCpu.push_back(d.cpuUs);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    std::printf("(a) unpaced, %d exchanges of variable 45 in %d alternating rounds of each kind:\n", count, kRounds);
    std::printf("    bare exchange  %.1f us wall clock (write, wait, read; pseudo-terminal and emulator)\n",
                median(bare));
    std::printf("    line driver    %.1f us wall clock, ratio %.3f to the bare exchange (goal <= 1.1)\n",
                median(driver), median(driver) / median(bare));
    std::printf("    %.1f us per exchange CPU time of the driver's thread (goal < 300 us)\n", median(driverCpu));
    return true;
}

bool Paced(emulators::ControllerEmulator& controllers, int baud, uint16_t address, int count) {
    emulators::LineFaults faults;
    faults.paceBaud = baud;
    controllers.SetFaults(faults);
    int length = Exchange(address);
    if (length < 0) return false;
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i)
        if (Exchange(address) != length) return false;
    const double perExchange = std::chrono::duration<double>(Clock::now() - t0).count() / count;
    const double lineTime = (length + 6) * 10.0 / baud;
    std::printf("(b) %4d baud, variable %3d (%3d-byte reply): %7.2f ms measured, %7.2f ms line time, "
                "ratio %.4f%s\n",
                baud, address & 0xFF, length + 6, perExchange * 1e3, lineTime * 1e3,
                perExchange / lineTime, baud == 4800 ? " (goal < 1.05)" : "");
    controllers.ClearFaults();
    return true;
}

// The first request of a series, which no earlier one holds up, is not timed.
double MsPerRequest(int count, uint16_t (*address)(int)) {
    Exchange(address(-1));
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i) Exchange(address(i));
    return std::chrono::duration<double>(Clock::now() - t0).count() / count * 1e3;
}

bool Dead(emulators::ControllerEmulator& controllers, int count) {
    emulators::LineFaults faults;
    faults.silent = true;
    controllers.SetFaults(faults);
    const double same = MsPerRequest(count, [](int) -> uint16_t { return 0x012D; });
    const double alternating = MsPerRequest(count, [](int i) -> uint16_t { return i % 2 == 0 ? 0x012D : 0x0145; });
    std::printf("(c) no answer, %d requests each: one variable back to back %.1f ms a request, "
                "two variables alternating %.1f ms; the late-reply wait adds %.1f ms a request\n",
                count, same, alternating, same - alternating);
    controllers.ClearFaults();
    return Exchange(0x012D) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    std::string folder = (std::filesystem::temp_directory_path() / "tlxdrv-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    setenv("TARVIX_PORT_DIR", folder.c_str(), 1);

    emulators::ControllerEmulator controllers;
    emulators::ControllerEmulatorOptions options;
    options.comNumber = 1;
    options.xmlDir = TARVIX_SOURCE_DIR "/data/xml";
    std::string error;
    emulators::ControllerSpec device;
    device.address = 1;
    if (!controllers.Start(options, &error) || !controllers.AddController(device, &error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 1;
    }
    controllers.Freeze(true);
    TLX_module_open();
    if (!OpenLine()) {
        std::fprintf(stderr, "cannot open COM1\n");
        return 1;
    }

    bool ok = Unpaced(count);
    for (int baud : {4800, 9600}) {
        ok = ok && Paced(controllers, baud, 0x012D, 40);
        ok = ok && Paced(controllers, baud, 0x0163, 10);
    }
    ok = ok && Dead(controllers, 8);
    TLX_Close(0, 1);
    TLX_module_close();
    controllers.Stop();
    std::filesystem::remove_all(folder);
    if (!ok) std::fprintf(stderr, "an exchange failed\n");
    return ok ? 0 : 1;
}
