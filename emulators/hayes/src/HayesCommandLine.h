#pragma once
// Splits an AT command line ("ATE0V1S12=50D0401234") into its commands.
#include <string>
#include <vector>

namespace emulators {

struct HayesCommand {
    enum Kind {
        Echo, Verbose, Quiet, Reset, Factory, SetRegister, QueryRegister, HangUp, Dial, Answer, Online, Info,
        Ignored, Error
    };
    Kind kind = Ignored;
    int value = 0;       // the command's number (E0 -> 0); register value for S
    int reg = 0;         // S register number
    std::string text;    // dial string
};

struct HayesCommandLine {
    std::vector<HayesCommand> commands;
};

// False when the line does not begin with "AT" (case-insensitive; blanks
// and anything before the "AT" are skipped). A command the modem does not
// know becomes Error and ends the list; so does every extended ("+")
// command, since this modem has none, and an S register or value above 255.
bool ParseHayesCommandLine(const std::string& line, HayesCommandLine& out);

}  // namespace emulators
