#pragma once
// The one exception that leaves Pollcore: a damaged drawing-settings or
// devices file whose integer attribute is not an integer. what() is the
// class library's conversion message, e.g. "'x' is not a valid integer value".
#include <stdexcept>
#include <string>

class PollcoreConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
