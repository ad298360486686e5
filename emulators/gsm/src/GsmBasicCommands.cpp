// The V.250 basic commands of the emulated modem (the letters, the "&"
// commands and the S-registers), with the value ranges a modem takes.
#include <cctype>

#include "GsmModemIdentity.h"
#include "emulators/GsmModemEmulator.h"

namespace emulators {
namespace {

struct Register {
    int number;
    int initial;
    int low;
    int high;
};

// S0 rings before answering, S3 the line's end, S4 the line feed, S5 the
// backspace, S6 the pause before blind dialling, S7 the wait for a
// connection, S8 the comma pause, S10 the delay before a lost carrier hangs up.
constexpr Register kRegisters[] = {{0, 0, 0, 255},  {3, 13, 0, 127}, {4, 10, 0, 127}, {5, 8, 0, 127},
                                   {6, 2, 2, 10},   {7, 50, 1, 255}, {8, 2, 0, 255},  {10, 14, 1, 254}};

const Register* FindRegister(int number) {
    for (const Register& r : kRegisters)
        if (r.number == number) return &r;
    return nullptr;
}

// The digits at `i`, moved past; -1 when there are none or too many.
int Digits(const std::string& line, size_t& i) {
    int value = -1;
    size_t n = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        if (++n > 3) return -2;
        value = (value < 0 ? 0 : value * 10) + (line[i++] - '0');
    }
    return value;
}

}  // namespace

void GsmModemEmulator::ResetRegisters() {
    m_Registers.clear();
    for (const Register& r : kRegisters) m_Registers[r.number] = r.initial;
}

int GsmModemEmulator::RegisterValue(int number) const {
    const auto r = m_Registers.find(number);
    return r == m_Registers.end() ? 0 : r->second;
}

GsmModemEmulator::Result GsmModemEmulator::ExecuteBasic(const std::string& line, size_t& i,
                                                        std::vector<std::string>& info) {
    const Result ok{}, error{Result::Error};
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
    if (c == '&') {
        if (i >= line.size()) return error;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i++])));
    }
    if (c == 'S') {
        const int number = Digits(line, i);
        const Register* r = FindRegister(number < 0 ? 0 : number);
        if (number == -2 || !r || i >= line.size()) return error;
        if (line[i] == '?') {
            ++i;
            const std::string digits = std::to_string(RegisterValue(r->number));
            info.push_back(std::string(3 - digits.size(), '0') + digits);   // three digits, as V.250 has them
            return ok;
        }
        if (line[i] != '=') return error;
        ++i;
        int value = Digits(line, i);
        if (value == -1) value = 0;   // "S0=" sets 0
        if (value < r->low || value > r->high) return error;
        m_Registers[r->number] = value;
        return ok;
    }
    int value = Digits(line, i);
    if (value == -1) value = 0;
    // The highest value of each command; '\0' for one this modem has not.
    auto highest = [](char command) -> int {
        switch (command) {
            case 'E': case 'V': case 'Q': case 'c': return 1;
            case 'X': return 4;
            case 'L': return 3;
            case 'M': case 'd': return 2;
            case 'Z': case 'I': case 'H': case 'f': return 0;
            default: return -1;
        }
    };
    if (value < 0 || value > highest(c)) return error;
    switch (c) {
        case 'E': m_Echo = value != 0; break;
        case 'V': m_Verbose = value != 0; break;
        case 'Q': m_Quiet = value != 0; break;
        case 'I':
            info.push_back(kManufacturer);
            info.push_back(kModel);
            info.push_back(std::string("Revision: ") + kRevision);
            break;
        case 'Z':
        case 'f': {
            const bool unlocked = m_SimUnlocked;
            PowerOn();
            m_SimUnlocked = unlocked;   // a reset of the settings does not power the SIM off
            break;
        }
        default: break;   // H (no call to end), L and M (no speaker), X, &C and &D: nothing to change here
    }
    return ok;
}

}  // namespace emulators
