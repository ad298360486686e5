#pragma once
// The one exception that leaves Pollcore: a damaged drawing-settings or
// devices file whose integer attribute is not an integer, or a drawing-settings
// file nested deeper than any the system writes. what() is the class
// library's conversion message, e.g. "'x' is not a valid integer value", or
// the reason.
#include <stdexcept>
#include <string>

class PollcoreConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
