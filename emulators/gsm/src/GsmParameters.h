#pragma once
// The parameters of an extended AT command: split at commas, read as numbers.
#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace emulators {

// Splits "a,\"b,c\",d" at commas outside quotes and drops the quotes.
inline std::vector<std::string> Params(const std::string& text) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) out.emplace_back();
        else out.back().push_back(c);
    }
    return out;
}

// A decimal parameter within [low, high]; an empty one takes `empty`.
inline bool Number(const std::string& text, int low, int high, int& value, int empty = -1) {
    if (text.empty()) {
        value = empty;
        return empty >= low;
    }
    if (text.size() > 6) return false;
    int v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return v >= low && v <= high;
}

inline bool OneOf(int value, std::initializer_list<int> allowed) {
    for (int a : allowed)
        if (a == value) return true;
    return false;
}

// The form of an extended command from what follows its name: "?" reads,
// "=..." sets (with its parameters), nothing acts; "=?" tests.
struct CommandForm {
    explicit CommandForm(const std::string& rest)
        : read(rest == "?"),
          set(!read && rest != "=?" && !rest.empty() && rest[0] == '='),
          action(rest.empty()),
          params(set ? Params(rest.substr(1)) : std::vector<std::string>{}) {}
    bool read;
    bool set;
    bool action;
    std::vector<std::string> params;
};

}  // namespace emulators
