#pragma once
// What the emulator programs share: reading "--name value" / "--name=value"
// arguments, and running until SIGINT or SIGTERM.
#include <optional>
#include <string>
#include <vector>

namespace emulators {

class ProgramArgs {
public:
    ProgramArgs(int argc, char** argv);
    bool Done() const { return m_Pos >= m_Args.size(); }
    // The option name of the next argument ("--com"), consumed.
    std::string NextOption();
    // The option's value: the text after "=" or the next argument; nullopt
    // when there is none.
    std::optional<std::string> Value();

private:
    std::vector<std::string> m_Args;
    size_t m_Pos = 0;
    std::optional<std::string> m_Inline;
};

// The line options both programs take: --com, --port-dir, --device, --baud
// and --print-path. False when the option is none of them; error is set when
// its value is bad.
struct LineArgs {
    std::string devicePath;
    int comNumber = 0;
    std::string portFolder;
    int baud = 9600;
    bool printPath = false;
};
bool TakeLineOption(ProgramArgs& args, const std::string& option, LineArgs& line, std::string& error);
// Their usage lines; what names the thing on the line ("the line", "the modem").
std::string LineOptionsHelp(const std::string& what, int defaultBaud);

// Whole-text integer; nullopt for anything else.
std::optional<long> ParseWhole(const std::string& text);

// Blocks SIGINT and SIGTERM for the calling thread and every thread it
// starts later; call first in main.
void BlockTerminationSignals();
// Waits until one of them arrives; returns its number.
int WaitForTerminationSignal();

}  // namespace emulators
