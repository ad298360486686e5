// The GSM 03.38 default alphabet as a phone shows it.
#include <cstdint>
#include <string>

#include "emulators/GsmModemEmulator.h"
#include "platform/Text.h"

namespace emulators {
namespace {

// Latin-1 byte of each GSM position; 0 where the character is not in Latin-1
// (the Greek capitals and the escape to the extension table).
constexpr uint8_t kGsmToLatin1[128] = {
    '@',  0xA3, '$',  0xA5, 0xE8, 0xE9, 0xF9, 0xEC, 0xF2, 0xC7, '\n', 0xD8, 0xF8, '\r', 0xC5, 0xE5,
    0,    '_',  0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0xC6, 0xE6, 0xDF, 0xC9,
    ' ',  '!',  '"',  '#',  0xA4, '%',  '&',  '\'', '(',  ')',  '*',  '+',  ',',  '-',  '.',  '/',
    '0',  '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  ':',  ';',  '<',  '=',  '>',  '?',
    0xA1, 'A',  'B',  'C',  'D',  'E',  'F',  'G',  'H',  'I',  'J',  'K',  'L',  'M',  'N',  'O',
    'P',  'Q',  'R',  'S',  'T',  'U',  'V',  'W',  'X',  'Y',  'Z',  0xC4, 0xD6, 0xD1, 0xDC, 0xA7,
    0xBF, 'a',  'b',  'c',  'd',  'e',  'f',  'g',  'h',  'i',  'j',  'k',  'l',  'm',  'n',  'o',
    'p',  'q',  'r',  's',  't',  'u',  'v',  'w',  'x',  'y',  'z',  0xE4, 0xF6, 0xF1, 0xFC, 0xE0,
};

}  // namespace

std::string Utf8ToGsm(const std::string& utf8) {
    std::string out;
    for (char c : platform::Utf8ToLatin1(utf8)) {
        const auto latin1 = static_cast<uint8_t>(c);
        char gsm = '?';
        for (int i = 0; i < 128; ++i) {
            if (kGsmToLatin1[i] != 0 && kGsmToLatin1[i] == latin1) {
                gsm = static_cast<char>(i);
                break;
            }
        }
        out.push_back(gsm);
    }
    return out;
}

std::string GsmToUtf8(const std::string& gsm) {
    std::string latin1;
    for (char c : gsm) {
        const auto b = static_cast<uint8_t>(c);
        const uint8_t l = b < 128 ? kGsmToLatin1[b] : 0;
        latin1.push_back(l != 0 ? static_cast<char>(l) : '?');
    }
    return platform::Latin1ToUtf8(latin1);
}

}  // namespace emulators
