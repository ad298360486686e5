#include "HayesCommandLine.h"

#include <algorithm>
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

// A switch command's value, or Error when it is above highest.
void Switch(HayesCommand& cmd, HayesCommand::Kind kind, const std::string& s, size_t& i, int highest) {
    cmd.value = Number(s, i, 0);
    cmd.kind = cmd.value <= highest ? kind : HayesCommand::Error;
}

// V.250's dial digits; every other character of a dial string is a modifier
// or ignored.
bool IsDialDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#' || c == '+' ||
           (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd');
}

}  // namespace

bool ParseHayesCommandLine(const std::string& line, HayesCommandLine& out) {
    out.commands.clear();
    const std::string up = platform::AsciiUpper(line);
    size_t at = up.find("AT");
    if (at == std::string::npos) return false;
    const std::string s = up.substr(at + 2);
    const std::string raw = line.substr(at + 2);
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i++];
        HayesCommand cmd;
        switch (c) {
            case ' ': continue;
            case 'E': Switch(cmd, HayesCommand::Echo, s, i, 1); break;
            case 'V': Switch(cmd, HayesCommand::Verbose, s, i, 1); break;
            case 'Q': Switch(cmd, HayesCommand::Quiet, s, i, 1); break;
            case 'X': Switch(cmd, HayesCommand::ResultSet, s, i, 4); break;
            case 'Z': cmd.kind = HayesCommand::Reset; Number(s, i, 0); break;
            case 'H': cmd.kind = HayesCommand::HangUp; cmd.value = Number(s, i, 0); break;
            case 'O': cmd.kind = HayesCommand::Online; Number(s, i, 0); break;
            case 'I': cmd.kind = HayesCommand::Info; Number(s, i, 0); break;
            case 'A': cmd.kind = HayesCommand::Answer; i = s.size(); break;
            case 'D': {
                // The rest of the line is the number; T and P choose tone or pulse.
                cmd.kind = HayesCommand::Dial;
                if (i < s.size() && (s[i] == 'T' || s[i] == 'P')) ++i;
                std::string number = raw.substr(i);
                while (!number.empty() && number.back() == ' ') number.pop_back();
                cmd.stayInCommandState = !number.empty() && number.back() == ';';
                if (cmd.stayInCommandState) number.pop_back();
                while (!number.empty() && number.back() == ' ') number.pop_back();
                while (!number.empty() && number.front() == ' ') number.erase(0, 1);
                cmd.text = number;
                cmd.noNumber = std::none_of(number.begin(), number.end(), IsDialDigit);
                i = s.size();
                break;
            }
            case 'S': {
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
                // Extended settings (&F, &W, &C1, &D2, \N3, %C0 ...): &F restores the
                // factory settings, &W stores the profile that Z restores.
                if (i < s.size()) {
                    char n = s[i++];
                    cmd.kind = c != '&' ? HayesCommand::Ignored
                               : n == 'F' ? HayesCommand::Factory
                               : n == 'W' ? HayesCommand::Store
                                          : HayesCommand::Ignored;
                    Number(s, i, 0);
                } else {
                    cmd.kind = HayesCommand::Error;
                }
                break;
            case '+':
                // Extended commands: this modem has none.
                cmd.kind = HayesCommand::Error;
                break;
            case 'B': case 'L': case 'M': case 'N': case 'W': case 'Y': case 'P': case 'T':
                cmd.kind = HayesCommand::Ignored;
                Number(s, i, 0);
                break;
            default:
                cmd.kind = HayesCommand::Error;
                break;
        }
        out.commands.push_back(cmd);
        if (cmd.kind == HayesCommand::Error) break;
    }
    return true;
}

}  // namespace emulators
