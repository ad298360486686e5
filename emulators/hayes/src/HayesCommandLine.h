#pragma once
// Splits an AT command line ("ATE0V1S12=50D0401234") into its commands.
#include <string>
#include <vector>

namespace emulators {

struct HayesCommand {
    enum Kind {
        Echo, Verbose, Quiet, ResultSet, Reset, Factory, Store, SetRegister, QueryRegister, HangUp, Dial, Answer,
        Online, Info, Ignored, Error
    };
    Kind kind = Ignored;
    int value = 0;       // the command's number (E0 -> 0); register value for S
    int reg = 0;         // S register number
    std::string text;    // dial string, the modifier ";" taken off
    bool stayInCommandState = false;   // the dial string ended in ";"
    bool noNumber = false;             // the dial string holds no dial digit
};

struct HayesCommandLine {
    std::vector<HayesCommand> commands;
};

// False when the line does not begin with "AT" (case-insensitive; blanks
// and anything before the "AT" are skipped). A command the modem does not
// know becomes Error and ends the list; so does every extended ("+")
// command, since this modem has none, an S register or value above 255, and
// a value out of its command's range (E, V, Q: 0 or 1; X: 0 to 4).
bool ParseHayesCommandLine(const std::string& line, HayesCommandLine& out);

}  // namespace emulators
