/*
 * Gives the emulator programs their argument reading and their orderly shutdown. A program loops
 * over NextOption and offers each name to TakeLineOption, which fetches a value only for an option
 * it knows. For shutdown, the signals must be blocked before other threads start and are then
 * collected by one waiting thread.
 */
#include "emulators/ProgramSupport.h"

#include <csignal>
#include <cstdlib>
#include <pthread.h>

namespace emulators {

ProgramArgs::ProgramArgs(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) m_Args.emplace_back(argv[i]);
}

// Call only while Done() is false, as the position is not checked here. An inline value nobody
// took is dropped, so it cannot pass to the next option.
std::string ProgramArgs::NextOption() {
    m_Inline.reset();
    std::string a = m_Args[m_Pos++];
    size_t eq = a.find('=');
    // The split is at the first equals sign: "--device=a=b" gives "--device" and "a=b".
    if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
        m_Inline = a.substr(eq + 1);
        a = a.substr(0, eq);
    }
    return a;
}

std::optional<std::string> ProgramArgs::Value() {
    if (m_Inline) {
        auto v = m_Inline;
        m_Inline.reset();
        return v;
    }
    // The next argument is taken as it is, even when it starts with "--".
    if (m_Pos >= m_Args.size()) return std::nullopt;
    return m_Args[m_Pos++];
}

bool TakeLineOption(ProgramArgs& args, const std::string& option, LineArgs& line, std::string& error) {
    if (option == "--print-path") return line.printPath = true;
    if (option != "--com" && option != "--port-dir" && option != "--device" && option != "--baud") return false;
    auto v = args.Value();
    // Parsed ahead for the numeric options; the text options are handled first below, so they
    // accept any value. A bad value still returns true, so the caller must look at error as well.
    auto n = v ? ParseWhole(*v) : std::nullopt;
    if (!v) error = option + " needs a value";
    else if (option == "--port-dir") line.portFolder = *v;
    else if (option == "--device") line.devicePath = *v;
    else if (!n || *n < 1) error = option + ": '" + *v + "' is not a positive number";
    else if (option == "--com") line.comNumber = static_cast<int>(*n);
    else line.baud = static_cast<int>(*n);
    return true;
}

std::string LineOptionsHelp(const std::string& what, int defaultBaud) {
    return "  --com N            publish " + what + " as COMN in the port folder\n"
           "  --port-dir DIR     port folder (default $TARVIX_PORT_DIR, else ~/.config/tarvix/ports)\n"
           "  --device PATH      open this serial device instead of a pseudo-terminal\n"
           "  --baud N           device speed (default " + std::to_string(defaultBaud) + ")\n"
           "  --print-path       print the terminal's path on standard output\n";
}

std::optional<long> ParseWhole(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // Base 0 follows the C prefixes: "0x10" is 16 and "010" is 8. In "96a" parsing stops at the
    // letter, so the text is refused.
    long v = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0') return std::nullopt;
    return v;
}

namespace {

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void BlockTerminationSignals() {
    sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int WaitForTerminationSignal() {
    sigset_t set = TerminationSet();
    int sig = 0;
    // Needs the signals blocked beforehand, or their default action could end the process before
    // the clean-up after this wait.
    sigwait(&set, &sig);
    return sig;
}

}  // namespace emulators
