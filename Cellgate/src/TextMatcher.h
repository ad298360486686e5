#pragma once
// Matches one expected text in a byte stream the way the modem dialogue
// always has: a byte that breaks the match starts it again at the first
// character and is not itself tried as a new first character.
#include <cstddef>
#include <cstring>

namespace cellgate {

class TextMatcher {
public:
    explicit TextMatcher(const char* text) : m_Text(text), m_Length(text ? std::strlen(text) : 0) {}

    // True when this byte completes the text; a null or empty text never matches.
    bool Feed(char byte) {
        if (m_Length == 0) return false;
        if (byte != m_Text[m_Pos]) {
            m_Pos = 0;
            return false;
        }
        if (++m_Pos < m_Length) return false;
        m_Pos = 0;
        return true;
    }

private:
    const char* m_Text;
    size_t m_Length;
    size_t m_Pos = 0;
};

}  // namespace cellgate
