// The GSM 03.38 default alphabet and its extension table as a phone shows
// them. An extension character takes two septets: the escape 1B and its
// position in the extension table.
#include <cstdint>
#include <string>

#include "emulators/GsmModemEmulator.h"

namespace emulators {
namespace {

constexpr uint8_t kEscape = 0x1B;

// The character of each position; 0 for the escape.
constexpr char32_t kGsmToUnicode[128] = {
    U'@',    0xA3,    U'$',    0xA5,    0xE8,    0xE9,    0xF9,    0xEC,    0xF2,    0xC7,    U'\n',   0xD8,
    0xF8,    U'\r',   0xC5,    0xE5,    0x394,   U'_',    0x3A6,   0x393,   0x39B,   0x3A9,   0x3A0,   0x3A8,
    0x3A3,   0x398,   0x39E,   0,       0xC6,    0xE6,    0xDF,    0xC9,    U' ',    U'!',    U'"',    U'#',
    0xA4,    U'%',    U'&',    U'\'',   U'(',    U')',    U'*',    U'+',    U',',    U'-',    U'.',    U'/',
    U'0',    U'1',    U'2',    U'3',    U'4',    U'5',    U'6',    U'7',    U'8',    U'9',    U':',    U';',
    U'<',    U'=',    U'>',    U'?',    0xA1,    U'A',    U'B',    U'C',    U'D',    U'E',    U'F',    U'G',
    U'H',    U'I',    U'J',    U'K',    U'L',    U'M',    U'N',    U'O',    U'P',    U'Q',    U'R',    U'S',
    U'T',    U'U',    U'V',    U'W',    U'X',    U'Y',    U'Z',    0xC4,    0xD6,    0xD1,    0xDC,    0xA7,
    0xBF,    U'a',    U'b',    U'c',    U'd',    U'e',    U'f',    U'g',    U'h',    U'i',    U'j',    U'k',
    U'l',    U'm',    U'n',    U'o',    U'p',    U'q',    U'r',    U's',    U't',    U'u',    U'v',    U'w',
    U'x',    U'y',    U'z',    0xE4,    0xF6,    0xF1,    0xFC,    0xE0,
};

struct Extension {
    uint8_t position;
    char32_t character;
};
constexpr Extension kExtensions[] = {{0x0A, 0x0C}, {0x14, U'^'}, {0x28, U'{'}, {0x29, U'}'}, {0x2F, U'\\'},
                                     {0x3C, U'['}, {0x3D, U'~'}, {0x3E, U']'},  {0x40, U'|'}, {0x65, 0x20AC}};

// The next character of a UTF-8 text; a broken sequence reads as one '?'.
char32_t NextCharacter(const std::string& utf8, size_t& i) {
    const auto b = static_cast<uint8_t>(utf8[i++]);
    if (b < 0x80) return b;
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0) return U'?';
    char32_t c = b & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        if (i >= utf8.size() || (static_cast<uint8_t>(utf8[i]) & 0xC0) != 0x80) return U'?';
        c = (c << 6) | (static_cast<uint8_t>(utf8[i++]) & 0x3F);
    }
    return c;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsGsmExtension(uint8_t position) {
    for (const Extension& e : kExtensions)
        if (e.position == position) return true;
    return false;
}

std::string Utf8ToGsm(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = NextCharacter(utf8, i);
        char gsm = '?';
        for (int p = 0; p < 128; ++p) {
            if (p != kEscape && kGsmToUnicode[p] == c) {
                gsm = static_cast<char>(p);
                break;
            }
        }
        if (gsm == '?' && c != U'?') {
            for (const Extension& e : kExtensions) {
                if (e.character != c) continue;
                out.push_back(static_cast<char>(kEscape));
                gsm = static_cast<char>(e.position);
                break;
            }
        }
        out.push_back(gsm);
    }
    return out;
}

std::string GsmToUtf8(const std::string& gsm) {
    std::string out;
    for (size_t i = 0; i < gsm.size(); ++i) {
        const auto b = static_cast<uint8_t>(gsm[i]);
        char32_t c = U'?';
        if (b == kEscape && i + 1 < gsm.size()) {
            const auto position = static_cast<uint8_t>(gsm[++i]);
            // An unknown extension shows the default character, as 03.38 says.
            c = position < 128 && position != kEscape ? kGsmToUnicode[position] : U'?';
            for (const Extension& e : kExtensions)
                if (e.position == position) c = e.character;
        } else if (b < 128 && b != kEscape) {
            c = kGsmToUnicode[b];
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace emulators
