#pragma once
// Command-line pieces shared by the emulator programs.
#include <string>

#include "emulators/ControllerEmulator.h"
#include "emulators/ProgramSupport.h"

namespace emulators {

// "ADDRESS:MODEL[:NAME[:old|new]]", e.g. "0:QM-410:ABCD" or "1:QM-410:ABCD:old".
bool ParseControllerSpec(const std::string& text, ControllerSpec& spec, std::string* error);

// The options that shape the controllers (--controller, --xml-dir,
// --speed-up, --freeze, --seed, --sms-delay and the faults). Returns false
// when the option is not one of them; sets error when its value is bad.
struct ControllerSetup {
    ControllerEmulatorOptions options;
    std::vector<ControllerSpec> controllers;
    LineFaults faults;
    bool pace = false;      // replies paced at the line speed
    double speedUp = 1.0;
    bool freeze = false;
    std::optional<uint32_t> seed;
    std::optional<long> smsDelayMs;
};
bool TakeControllerOption(ProgramArgs& args, const std::string& option, ControllerSetup& setup,
                          std::string& error);
// Usage lines of those options.
std::string ControllerOptionsHelp();
// Adds the controllers (the default 0:QM-410:ABCD when none were named) and
// applies the plant and fault settings.
bool ApplyControllerSetup(ControllerEmulator& emulator, ControllerSetup& setup, std::string& error);

// The start-up lines of a program: the terminal's path on standard output
// when asked, and what runs where on standard error.
void PrintStarted(const std::string& lead, const std::string& terminal, const std::string& comLink,
                  bool printPath, const ControllerSetup& setup);

}  // namespace emulators
