#pragma once
// Where the Latin-1 text of the caller and the GSM default alphabet of the
// modem differ in this system: the Finnish and Swedish letters, the
// underscore, and the characters of the extension table (^ { } \ [ ~ ] |),
// which the modem takes as two septets, the escape 1B and their position.
// Both change a zero-terminated text in place.
#include <cstddef>

namespace cellgate {

constexpr char kGsmEscape = 0x1B;

// `size` is the room the text has, its terminator included: an extension
// character that no longer fits is left out, with what follows it.
void ToGsmAlphabet(char* text, size_t size);
void FromGsmAlphabet(char* text);
// True for a position of the extension table (the byte after an escape).
bool IsGsmExtension(char position);

}  // namespace cellgate
