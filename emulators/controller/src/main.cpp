// controller-emulator: heating controllers on a pseudo-terminal (or a serial
// device) until SIGINT or SIGTERM.
#include <cstdio>
#include <iostream>

#include "emulators/ControllerCommandLine.h"
#include "emulators/ControllerEmulator.h"
#include "emulators/ProgramSupport.h"

using namespace emulators;

namespace {

void Usage() {
    std::cout << "Usage: controller-emulator [options]\n"
                 "Heating controllers on an RS-232 line, for tests and demos. Opens a fresh\n"
                 "pseudo-terminal (or --device) and serves controller frames until Ctrl-C.\n"
                 "Line (--baud is also the speed of paced replies):\n"
              << LineOptionsHelp("the line", 4800) << ControllerOptionsHelp() << "  --help             this text\n";
}

}  // namespace

// Exit status 0 means help or a normal stop, 2 a command line that was refused, and 1 a failure to
// start or to apply the setup.
int main(int argc, char** argv) {
    BlockTerminationSignals();
    ControllerSetup setup;
    LineArgs line;
    // Seeds the line speed with the controller's own default, since line.baud is copied back below
    // whether or not --baud was given.
    line.baud = setup.options.baud;
    ProgramArgs args(argc, argv);
    while (!args.Done()) {
        std::string opt = args.NextOption();
        std::string error;
        if (opt == "--help" || opt == "-h") {
            Usage();
            return 0;
        }
        // The line options get the first chance at each option, then the controller's. One that
        // neither accepts becomes an error here, and the check below stops on that as well as on
        // an error set by a taker.
        if (!TakeLineOption(args, opt, line, error) && !TakeControllerOption(args, opt, setup, error)) {
            error = "unknown option " + opt + " (see --help)";
        }
        if (!error.empty()) {
            std::cerr << "controller-emulator: " << error << "\n";
            return 2;
        }
    }

    setup.options.devicePath = line.devicePath;
    setup.options.comNumber = line.comNumber;
    setup.options.portFolder = line.portFolder;
    setup.options.baud = line.baud;
    ControllerEmulator emulator;
    std::string error;
    // The order matters: the setup is applied to an emulator that has started, and a failed Start
    // skips it. Both report through the same error text.
    if (!emulator.Start(setup.options, &error) || !ApplyControllerSetup(emulator, setup, error)) {
        std::cerr << "controller-emulator: " << error << "\n";
        return 1;
    }
    PrintStarted("controller-emulator: line ", emulator.TerminalPath(), emulator.ComLinkPath(), line.printPath, setup);

    WaitForTerminationSignal();
    emulator.Stop();
    std::cerr << "controller-emulator: stopped after " << emulator.RequestCount() << " requests\n";
    return 0;
}
