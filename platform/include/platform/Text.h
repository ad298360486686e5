#pragma once
// Text encodings. Inside the system strings are UTF-8; bytes that cross to a
// controller or a modem are Latin-1, converted here and nowhere else.
#include <string>

namespace platform {

bool IsValidUtf8(const std::string& bytes);
std::string Latin1ToUtf8(const std::string& latin1);
// Characters outside Latin-1, and bytes that are no valid UTF-8, become '?'.
std::string Utf8ToLatin1(const std::string& utf8);

// A text file as UTF-8: read as UTF-8, or as Latin-1 when it is not valid
// UTF-8 (files written by older installations). A leading UTF-8 byte-order mark is
// dropped. False when the file cannot be read.
bool ReadTextFile(const std::string& path, std::string& utf8Out);

// Cut to at most maxBytes bytes, never in the middle of a UTF-8 sequence.
std::string TruncateUtf8(const std::string& text, size_t maxBytes);

// ASCII-only case changes and comparison (names, keys, commands).
std::string AsciiUpper(std::string s);
std::string AsciiLower(std::string s);
bool EqualsNoCase(const std::string& a, const std::string& b);

}  // namespace platform
