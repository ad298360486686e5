/*
 * Splits a Hayes command line into a list of commands without carrying any of them out. One index
 * walks an upper-cased copy of the text, and the number reader moves that same index past the
 * digits it uses. Parsing stops at the first error, which is kept as the last entry, so a caller
 * can still act on the commands before it.
 */
#include "HayesCommandLine.h"

#include <cctype>

#include "platform/Text.h"

namespace emulators {

namespace {

// Without a digit it returns def and leaves i where it was. Reading stops once the value reaches
// 100000, which rules out overflow: "1234567" gives 123456 and leaves the 7 to be parsed as the
// next command.
int Number(const std::string& s, size_t& i, int def) {
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return def;
    int v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && v < 100000) v = v * 10 + (s[i++] - '0');
    return v;
}

}  // namespace

bool ParseHayesCommandLine(const std::string& line, HayesCommandLine& out) {
    out.commands.clear();
    const std::string up = platform::AsciiUpper(line);
    // Anything before the first "AT" is skipped. A bare "AT" returns true with an empty list; only
    // a line without "AT" returns false.
    size_t at = up.find("AT");
    if (at == std::string::npos) return false;
    const std::string s = up.substr(at + 2);
    // The dialled text is cut from this copy to keep its case. Both copies share the index i, so
    // upper-casing must not change the length.
    const std::string raw = line.substr(at + 2);
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i++];
        HayesCommand cmd;
        switch (c) {
            case ' ': continue;
            case 'E': cmd.kind = HayesCommand::Echo; cmd.value = Number(s, i, 0); break;
            case 'V': cmd.kind = HayesCommand::Verbose; cmd.value = Number(s, i, 0); break;
            case 'Q': cmd.kind = HayesCommand::Quiet; cmd.value = Number(s, i, 0); break;
            case 'Z': cmd.kind = HayesCommand::Reset; Number(s, i, 0); break;
            case 'H': cmd.kind = HayesCommand::HangUp; cmd.value = Number(s, i, 0); break;
            case 'O': cmd.kind = HayesCommand::Online; Number(s, i, 0); break;
            case 'I': cmd.kind = HayesCommand::Info; Number(s, i, 0); break;
            case 'A': cmd.kind = HayesCommand::Answer; i = s.size(); break;
            case 'D': {
                // The rest of the line is the number; T and P choose tone or pulse.
                cmd.kind = HayesCommand::Dial;
                // "ATDT 123 " gives the number "123": the T is skipped and the outer spaces are
                // trimmed.
                if (i < s.size() && (s[i] == 'T' || s[i] == 'P')) ++i;
                std::string number = raw.substr(i);
                while (!number.empty() && number.back() == ' ') number.pop_back();
                while (!number.empty() && number.front() == ' ') number.erase(0, 1);
                cmd.text = number;
                i = s.size();
                break;
            }
            case 'S': {
                // "S12=50" yields register 12 with value 50 and "S12?" a query. A register
                // followed by neither sign is an error, and so is "S12=300", being above 255.
                cmd.reg = Number(s, i, 0);
                if (i < s.size() && s[i] == '=') {
                    ++i;
                    cmd.kind = HayesCommand::SetRegister;
                    cmd.value = Number(s, i, 0);
                } else if (i < s.size() && s[i] == '?') {
                    ++i;
                    cmd.kind = HayesCommand::QueryRegister;
                } else {
                    cmd.kind = HayesCommand::Error;
                }
                if (cmd.reg > 255 || cmd.value > 255) cmd.kind = HayesCommand::Error;
                break;
            }
            case '&':
            case '\\':
            case '%':
                // Extended settings (&F, &C1, &D2, \N3, %C0 ...): &F restores the factory settings.
                if (i < s.size()) {
                    // The letter and its digits are consumed even when the setting is ignored;
                    // otherwise the D in "&D2" would be parsed as a dial.
                    char n = s[i++];
                    cmd.kind = c == '&' && n == 'F' ? HayesCommand::Factory : HayesCommand::Ignored;
                    Number(s, i, 0);
                } else {
                    cmd.kind = HayesCommand::Error;
                }
                break;
            case '+':
                // Extended commands: this modem has none.
                cmd.kind = HayesCommand::Error;
                break;
            case 'B': case 'L': case 'M': case 'N': case 'W': case 'X': case 'Y': case 'P': case 'T':
                cmd.kind = HayesCommand::Ignored;
                Number(s, i, 0);
                break;
            default:
                cmd.kind = HayesCommand::Error;
                break;
        }
        out.commands.push_back(cmd);
        // Tested after the push, so the caller finds the error in the list.
        if (cmd.kind == HayesCommand::Error) break;
    }
    return true;
}

}  // namespace emulators
