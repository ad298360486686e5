/*
 * Numbers are turned into text and back without regard to the locale. Integer parsing goes through
 * one strict parser, and its callers differ just in how they report a failure: exception, empty
 * optional or default. Floating point parsing first measures the longest numeric prefix and then
 * converts it, so the strict and the lenient reader share both steps. Output is built from 15
 * significant digits.
 */
#include "platform/Convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal may use all 32 bits ("$FFFFFFFF" is -1), decimal must fit an int.
std::optional<int> ParseInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    // The sign stands before the hexadecimal prefix, so "-$10" is -16 while "$-10" is refused.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, a lone sign or a bare prefix is no number.
    if (i == text.size()) return std::nullopt;
    unsigned long long value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        // Trailing blanks end up here too: " 12" is 12, but "12 " is refused.
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        // Testing after each digit keeps value within 32 bits, so the next multiplication cannot
        // overflow 64 bits however long the text is.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    if (hex) {
        const auto bits = static_cast<unsigned>(value);
        const int v = static_cast<int>(bits);
        // Negated as unsigned, where wrapping is defined: "-$FFFFFFFF" gives 1.
        return negative ? static_cast<int>(0u - bits) : v;
    }
    if (negative) {
        // The negative side reaches one further, to -2147483648; the negation is done in 64 bits
        // because the positive value does not fit an int.
        if (value > 2147483648ull) return std::nullopt;
        return static_cast<int>(-static_cast<long long>(value));
    }
    if (value > 2147483647ull) return std::nullopt;
    return static_cast<int>(value);
}

// Length of the longest leading part of s[from..] that forms a decimal number.
size_t NumberLength(const std::string& s, size_t from) {
    size_t i = from;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        size_t j = i + 1, frac = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++frac;
        // A digit on either side of the point is enough: ".5" and "5." are numbers, "." is not.
        if (digits + frac > 0) i = j, digits += frac;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const size_t expStart = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        // An exponent counts only with digits, so for "2e" or "2e+" the number ends after the "2".
        if (j > expStart) i = j;
    }
    return i - from;
}

std::optional<double> ParseNumberAt(const std::string& s, size_t from, size_t len) {
    if (len == 0) return std::nullopt;
    size_t i = from;
    bool negative = false;
    // from_chars takes no leading "+", so the sign is removed here and applied at the end.
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    double value = 0;
    // from_chars is locale independent; a huge exponent gives out of range, read as infinity.
    const auto r = std::from_chars(s.data() + i, s.data() + from + len, value);
    if (r.ec == std::errc::result_out_of_range) {
        value = std::strtod(std::string(s, i, from + len - i).c_str(), nullptr);   // +-inf or 0
    } else if (r.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace

int StrToInt(const std::string& text) {
    if (auto v = ParseInt(text)) return *v;
    throw ConvertError("'" + text + "' is not a valid integer value");
}

std::optional<int> TryStrToInt(const std::string& text) { return ParseInt(text); }

int StrToIntDef(const std::string& text, int def) { return ParseInt(text).value_or(def); }

std::string IntToStr(long long value) { return std::to_string(value); }

std::string IntToHex(unsigned long long value, int digits) {
    char buf[32];
    // The width is a minimum, held to 0..16; a longer value is not cut. 255 with 4 digits gives
    // "00FF".
    std::snprintf(buf, sizeof buf, "%0*llX", digits < 0 ? 0 : (digits > 16 ? 16 : digits), value);
    return buf;
}

std::string FloatToStr(double value, char decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // 15 significant digits: d.dddddddddddddde+XX
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string s = buf;
    const bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    const size_t e = s.find('e');
    // Drops the point: 1500 is printed as "1.50000000000000e+03", leaves "15" once the zeros are
    // gone, and with exponent 4 is written as "1500".
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    const int exp10 = std::atoi(s.c_str() + e + 1);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // Negative zero ends here as well and loses its sign.
    if (digits.empty()) return "0";
    // Decimal exponent with the value taken as 0.ddd x 10^exponent.
    const int exponent = exp10 + 1;
    std::string out = negative ? "-" : "";
    // Plain notation covers 0.0001 up to 15 integer digits: 0.0001234 has exponent -3 and stays
    // plain, while 0.00001 becomes "1E-5" and 10^15 becomes "1E15".
    if (exponent > 15 || exponent < -3) {
        out += digits[0];
        if (digits.size() > 1) out += decimalSeparator + digits.substr(1);
        out += "E" + std::to_string(exponent - 1);
    } else if (exponent <= 0) {
        out += "0";
        out += decimalSeparator;
        out += std::string(static_cast<size_t>(-exponent), '0') + digits;
    } else {
        const auto intLen = static_cast<size_t>(exponent);
        if (digits.size() <= intLen) {
            out += digits + std::string(intLen - digits.size(), '0');
        } else {
            out += digits.substr(0, intLen);
            out += decimalSeparator;
            out += digits.substr(intLen);
        }
    }
    return out;
}

std::optional<double> ParseLeadingDouble(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    // Text after the number is ignored: "12.5 mm" gives 12.5. With no number in front the length
    // is 0 and the result is empty.
    return ParseNumberAt(text, i, NumberLength(text, i));
}

double StrToFloat(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t len = NumberLength(text, i);
    size_t end = i + len;
    while (end < text.size() && IsBlank(text[end])) ++end;
    // Here the number must fill the text, apart from blanks on both sides.
    if (len > 0 && end == text.size()) {
        if (auto v = ParseNumberAt(text, i, len)) return *v;
    }
    throw ConvertError("'" + text + "' is not a valid floating point value");
}

}  // namespace platform
