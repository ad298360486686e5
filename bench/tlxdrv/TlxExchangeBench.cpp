// Read exchanges through TLX_Write and TLX_Read against the controller
// emulator on a pseudo-terminal:
//  (a) unpaced: what one exchange costs in software (wall clock, and the CPU
//      time of the calling thread, which is the driver's own share);
//  (b) replies paced at 4800 and 9600 baud: measured exchange time over the
//      line time of the reply frame, the physical limit (the request crosses
//      the pseudo-terminal at once, so it has no line time here).
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "emulators/ControllerEmulator.h"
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

bool Unpaced(int count) {
    for (int i = 0; i < 100; ++i)
        if (Exchange(0x012D) < 0) return false;
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i)
        if (Exchange(0x012D) < 0) return false;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = ThreadCpuSeconds() - cpu0;
    std::printf("(a) unpaced, %d exchanges of variable 45:\n", count);
    std::printf("    %.1f us per exchange wall clock (driver, pseudo-terminal and emulator)\n",
                wall / count * 1e6);
    std::printf("    %.1f us per exchange CPU time of the driver's thread (goal < 300 us)\n",
                cpu / count * 1e6);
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
    if (TLX_Open(0, 0, 0, nullptr, nullptr, nullptr, 0) != TLX_OK) {
        std::fprintf(stderr, "cannot open COM1\n");
        return 1;
    }

    bool ok = Unpaced(count);
    for (int baud : {4800, 9600}) {
        ok = ok && Paced(controllers, baud, 0x012D, 40);
        ok = ok && Paced(controllers, baud, 0x0163, 10);
    }
    TLX_Close(0, 1);
    TLX_module_close();
    controllers.Stop();
    std::filesystem::remove_all(folder);
    if (!ok) std::fprintf(stderr, "an exchange failed\n");
    return ok ? 0 : 1;
}
