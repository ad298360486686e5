// modem-emulator: a Hayes-type modem on a pseudo-terminal (or a serial
// device) whose calls reach emulated heating controllers, until SIGINT or
// SIGTERM.
#include <iostream>

#include "emulators/ControllerCommandLine.h"
#include "emulators/ControllerEmulator.h"
#include "emulators/HayesModemEmulator.h"
#include "emulators/ProgramSupport.h"

using namespace emulators;

namespace {

void Usage() {
    std::cout << "Usage: modem-emulator [options]\n"
                 "A Hayes-type modem for tests and demos: answers AT commands on a fresh\n"
                 "pseudo-terminal (or --device); ATD connects to emulated controllers. Hang up\n"
                 "with \"+++\" (guard time of silence before and after) and ATH. Runs until Ctrl-C.\n"
                 "Modem:\n"
              << LineOptionsHelp("the modem", 9600)
              << "  --answer MODE      what a dial gets: connect, busy, no-carrier, no-answer,\n"
                 "                     no-dial or silent (default connect)\n"
                 "  --connect-speed N  speed in \"CONNECT N\" (default 9600)\n"
                 "  --guard-ms N       escape guard time (default 1000)\n"
              << ControllerOptionsHelp() << "  --help             this text\n";
}

// Matches the exact lower-case word; an unknown one returns false and leaves a unchanged.
bool ParseAnswer(const std::string& s, DialAnswer& a) {
    if (s == "connect") a = DialAnswer::Connect;
    else if (s == "busy") a = DialAnswer::Busy;
    else if (s == "no-carrier") a = DialAnswer::NoCarrier;
    else if (s == "no-answer") a = DialAnswer::NoAnswer;
    else if (s == "no-dial") a = DialAnswer::NoDialTone;
    else if (s == "silent") a = DialAnswer::Silent;
    else return false;
    return true;
}

}  // namespace

// Returns 0 after help or a normal stop, 1 when an emulator cannot be started or set up, and 2 for
// a bad option.
int main(int argc, char** argv) {
    // Comes before the emulators start their threads, because a POSIX thread inherits the signal
    // mask of the thread that creates it.
    BlockTerminationSignals();
    LineArgs line;
    ControllerSetup setup;
    // The controllers are reached through the links the modem opens for its calls, so they need no
    // line of their own.
    setup.options.openLine = false;
    DialAnswer answer = DialAnswer::Connect;
    int connectSpeed = 9600;
    long guardMs = 1000;
    ProgramArgs args(argc, argv);
    while (!args.Done()) {
        std::string opt = args.NextOption();
        std::string error;
        if (opt == "--help" || opt == "-h") {
            Usage();
            return 0;
        }
        if (TakeLineOption(args, opt, line, error)) {
            // one of the line options
        } else if (opt == "--answer" || opt == "--connect-speed" || opt == "--guard-ms") {
            auto v = args.Value();
            // Parsed for --answer too, where the number is not used, so "busy" giving none does no
            // harm. The lower limit differs: --guard-ms 0 is accepted, --connect-speed 0 is an
            // error.
            auto n = v ? ParseWhole(*v) : std::nullopt;
            if (!v) error = opt + " needs a value";
            else if (opt == "--answer") {
                if (!ParseAnswer(*v, answer)) error = "--answer: unknown mode '" + *v + "'";
            } else if (!n || *n < (opt == "--guard-ms" ? 0 : 1))
                error = opt + ": '" + *v + "' is not a valid number";
            else if (opt == "--connect-speed") connectSpeed = static_cast<int>(*n);
            else guardMs = *n;
        } else if (!TakeControllerOption(args, opt, setup, error)) {
            error = "unknown option " + opt + " (see --help)";
        }
        // Checked after whichever branch took the option, so a bad value and an unknown option end
        // the same way.
        if (!error.empty()) {
            std::cerr << "modem-emulator: " << error << "\n";
            return 2;
        }
    }

    HayesModemOptions modemOptions;
    modemOptions.devicePath = line.devicePath;
    modemOptions.comNumber = line.comNumber;
    modemOptions.portFolder = line.portFolder;
    modemOptions.baud = line.baud;
    // Declared before the modem so that it is destroyed after it: the modem's calls hold links
    // into the controllers.
    ControllerEmulator controllers;
    HayesModemEmulator modem;
    std::string error;
    // The controllers get the speed that CONNECT announces, not the baud rate of the modem's own
    // line.
    setup.options.baud = connectSpeed;
    // The steps run in this order and stop at the first failure, whose text is then in error. The
    // destructors stop what had already started.
    if (!controllers.Start(setup.options, &error) || !ApplyControllerSetup(controllers, setup, error) ||
        !modem.Start(modemOptions, &error)) {
        std::cerr << "modem-emulator: " << error << "\n";
        return 1;
    }
    // The modem thread is already running here, and the setters lock against it. A dial before
    // this line would get NO CARRIER, so the path is printed after the settings are in place.
    modem.SetController(&controllers);
    modem.SetDialAnswer(answer);
    modem.SetConnectSpeed(connectSpeed);
    modem.SetGuardTime(std::chrono::milliseconds(guardMs));
    PrintStarted("modem-emulator: modem on ", modem.TerminalPath(), modem.ComLinkPath(), line.printPath, setup);

    WaitForTerminationSignal();
    // The modem stops first: its thread drops any open link before the controllers behind it go.
    // The call count stays readable afterwards.
    modem.Stop();
    controllers.Stop();
    std::cerr << "modem-emulator: stopped after " << modem.CallCount() << " calls\n";
    return 0;
}
