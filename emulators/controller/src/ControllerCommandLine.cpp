/*
 * Turns command-line options into a ControllerSetup and then carries that setup over to a
 * ControllerEmulator. TakeControllerOption gets one option at a time and only gathers values in
 * the setup; ApplyControllerSetup later adds the controllers and sets clock, seed, answer delay
 * and faults. Problems are reported as text in an error string, which the caller has to look at
 * besides the return value. AddController searches the folder that Start stored, so Start has to
 * run before ApplyControllerSetup if --xml-dir is to count.
 */
#include "emulators/ControllerCommandLine.h"

#include <cctype>
#include <iostream>

namespace emulators {

namespace {

// Empty fields are kept: "0::X" gives "0", "" and "X". Even an empty string gives one empty field,
// so callers may read element 0 without checking the size.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    // The extra pass at i == s.size() closes the last field, which has no separator after it.
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// Blanks and commas are dropped before the digits are paired, so "55AA", "55 AA" and "55,AA" give
// the same two bytes. No digits or an odd count leaves out untouched, but a bad pair leaves the
// pairs before it there; use out only after true.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& out) {
    std::string digits;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != ',') digits += c;
    if (digits.empty() || digits.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < digits.size(); i += 2) {
        auto v = ParseWhole("0x" + digits.substr(i, 2));
        if (!v) return false;
        out.push_back(static_cast<uint8_t>(*v));
    }
    return true;
}

}  // namespace

// "0:QM-410:ABCD:old" gives address 0, model QM-410, name ABCD and identification by variable 1.
// Missing trailing fields keep the ControllerSpec defaults, while an empty name field sets an
// empty name. The address range is left to AddController. After false, spec may be partly filled.
bool ParseControllerSpec(const std::string& text, ControllerSpec& spec, std::string* error) {
    auto parts = Split(text, ':');
    auto address = ParseWhole(parts[0]);
    if (parts.size() < 2 || !address || parts[1].empty() || parts.size() > 4) {
        if (error) *error = "controller '" + text + "' is not ADDRESS:MODEL[:NAME[:old|new]]";
        return false;
    }
    spec = ControllerSpec{};
    spec.address = static_cast<int>(*address);
    spec.model = parts[1];
    if (parts.size() > 2) spec.name = parts[2];
    if (parts.size() > 3) {
        if (parts[3] == "old") spec.identification = Identification::Variable1;
        else if (parts[3] == "new") spec.identification = Identification::Variable95;
        else {
            if (error) *error = "controller generation must be old or new, not '" + parts[3] + "'";
            return false;
        }
    }
    return true;
}

// True means the option was recognised, even when its value is missing or bad; then error holds
// the reason. False leaves the option to the caller, with no value taken from args. The error
// string must be empty on entry, because needNumber judges success by it.
bool TakeControllerOption(ProgramArgs& args, const std::string& option, ControllerSetup& s,
                          std::string& error) {
    // Options without a value first.
    if (option == "--freeze") return s.freeze = true;
    // The assignment yields true, so one statement sets the flag and reports the option as
    // recognised.
    if (option == "--wrong-sum") return s.faults.wrongChecksum = true;
    if (option == "--error-bit") return s.faults.errorBit = true;
    if (option == "--silent") return s.faults.silent = true;
    if (option == "--pace") return s.pace = true;

    static const std::vector<std::string> valued = {"--controller", "--xml-dir", "--speed-up", "--seed",
                                                    "--sms-delay",  "--noise",   "--cut",      "--from-address",
                                                    "--delay"};
    bool known = false;
    for (const auto& v : valued) known = known || v == option;
    if (!known) return false;
    // The next word is taken only now that the option is known to need one.
    auto value = args.Value();
    if (!value) {
        error = option + " needs a value";
        return true;
    }
    // Parsed for every valued option; those that take text ignore an empty result.
    auto number = ParseWhole(*value);
    auto needNumber = [&](long min) {
        if (!number || *number < min) error = option + ": '" + *value + "' is not a number of at least " + std::to_string(min);
        return error.empty();
    };
    if (option == "--controller") {
        ControllerSpec spec;
        if (ParseControllerSpec(*value, spec, &error)) s.controllers.push_back(spec);
    } else if (option == "--xml-dir") {
        s.options.xmlDir = *value;
    } else if (option == "--speed-up") {
        try {
            s.speedUp = std::stod(*value);
        } catch (...) {
            s.speedUp = 0;
        }
        // Text that std::stod rejects became 0 above and fails here. Written as a negated test so
        // that NaN is refused too.
        if (!(s.speedUp > 0)) error = "--speed-up: '" + *value + "' is not a positive number";
    } else if (option == "--seed") {
        if (needNumber(0)) s.seed = static_cast<uint32_t>(*number);
    } else if (option == "--sms-delay") {
        if (needNumber(0)) s.smsDelayMs = *number;
    } else if (option == "--noise") {
        if (!ParseHexBytes(*value, s.faults.noiseBeforeStx)) error = "--noise: '" + *value + "' is not hex bytes";
    } else if (option == "--cut") {
        // 0 is a real setting: nothing of the frame goes out, though noise bytes still do.
        if (needNumber(0)) s.faults.cutAfter = static_cast<int>(*number);
    } else if (option == "--from-address") {
        // Kept to one byte, as the frame has one address byte: 300 becomes 44.
        if (needNumber(0)) s.faults.replyFromAddress = static_cast<int>(*number & 0xFF);
    } else if (option == "--delay") {
        if (needNumber(0)) s.faults.delay = std::chrono::milliseconds(*number);
    }
    return true;
}

// The model list repeats ControllerEmulator::KnownModels and the 1000 ms repeats the emulator's
// initial answer delay, so change them together.
std::string ControllerOptionsHelp() {
    return "Controllers:\n"
           "  --controller ADDR:MODEL[:NAME[:old|new]]\n"
           "                     add a controller (repeatable; default 0:QM-410:ABCD).\n"
           "                     Models: QM-410 QM-270 QM-390K QM-850 QM-14 QM-390R.\n"
           "                     old: identified by variable 1 (QM-390R always is).\n"
           "  --xml-dir DIR      device description files (default: the program's xml/)\n"
           "  --speed-up F       plant time runs F times faster (demos)\n"
           "  --freeze           plant values stand still\n"
           "  --seed N           noise seed, for repeatable values\n"
           "  --sms-delay MS     time before a text message is answered (default 1000)\n"
           "Faults on every reply:\n"
           "  --noise HEX        bytes before STX, e.g. --noise 55AA\n"
           "  --wrong-sum        sum byte off by one\n"
           "  --error-bit        error bit set in the command byte\n"
           "  --silent           no replies at all\n"
           "  --cut N            only the first N bytes of each reply\n"
           "  --from-address N   replies claim to come from device N\n"
           "  --delay MS         wait before each reply\n"
           "  --pace             bytes paced at the line speed (8N1, 10 bits a byte)\n";
}

// With printPath, standard output carries nothing but the terminal path, so a script can read it;
// the text for people goes to standard error. std::endl flushes the path at once, even into a
// pipe.
void PrintStarted(const std::string& lead, const std::string& terminal, const std::string& comLink,
                  bool printPath, const ControllerSetup& setup) {
    if (printPath) std::cout << terminal << std::endl;
    std::cerr << lead << terminal;
    if (!comLink.empty()) std::cerr << ", published as " << comLink;
    std::cerr << "\n";
    for (const auto& spec : setup.controllers)
        std::cerr << "  device " << spec.address << ": " << spec.model << " \"" << spec.name << "\"\n";
    std::cerr << "Ctrl-C ends." << std::endl;
}

// Stops at the first controller that is refused. Those added before it stay, and the settings
// below are then not applied.
bool ApplyControllerSetup(ControllerEmulator& emulator, ControllerSetup& s, std::string& error) {
    if (s.controllers.empty()) s.controllers.push_back(ControllerSpec{});
    for (const auto& spec : s.controllers)
        if (!emulator.AddController(spec, &error)) return false;
    emulator.SetSpeedUp(s.speedUp);
    // Tests whether a seed was given, not its value, so --seed 0 takes effect.
    if (s.seed) emulator.SetSeed(*s.seed);
    if (s.freeze) emulator.Freeze(true);
    if (s.smsDelayMs) emulator.SetSmsAnswerDelay(std::chrono::milliseconds(*s.smsDelayMs));
    // Must come before SetFaults, which copies the faults.
    if (s.pace) s.faults.paceBaud = s.options.baud;
    emulator.SetFaults(s.faults);
    return true;
}

}  // namespace emulators
