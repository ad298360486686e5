#pragma once
// Number conversions of the class library that several parts quote.
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// The class library's conversion error; what() is its message, for instance
// "'abc' is not a valid integer value".
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// StrToInt: optional leading blanks, an optional sign, decimal digits, or
// hexadecimal after "$" or "0x"; anything else (trailing text included) and
// values outside 32 bits throw ConvertError.
int StrToInt(const std::string& text);
std::optional<int> TryStrToInt(const std::string& text);
int StrToIntDef(const std::string& text, int def);

// IntToStr / IntToHex.
std::string IntToStr(long long value);
std::string IntToHex(unsigned long long value, int digits);

// FloatToStr: the general format, up to 15 significant digits, no trailing
// zeros, an exponent ("1E20", "1E-5") for very large or small values, and the
// given decimal separator.
std::string FloatToStr(double value, char decimalSeparator = '.');

// Reads a decimal number with a full stop whatever the locale, taking the
// longest leading part that forms a number (after leading blanks); nullopt
// when no leading part is a number.
std::optional<double> ParseLeadingDouble(const std::string& text);
// The whole text must be a number (blanks around allowed), full stop as the
// separator; throws ConvertError "'x' is not a valid floating point value".
double StrToFloat(const std::string& text);

}  // namespace platform
