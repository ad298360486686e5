/*
 * Swaps single bytes through two switch tables, one for each direction. One byte replaces one byte
 * and no replacement is zero, so the text keeps its length and its end.
 */
#include "GsmAlphabet.h"

#include <cstdint>

namespace cellgate {

// The 0x8F and 0x86 forms do not survive a round trip: 0x8F becomes 0x0E, which FromGsmAlphabet
// turns into 0xC5.
void ToGsmAlphabet(char* text) {
    for (char* p = text; *p; ++p) {
        // Where char is signed, 0xC5 would be negative and match no case without this cast.
        switch (static_cast<uint8_t>(*p)) {
            case 0xC5:   // Å
            case 0x8F:   // Å in code pages 437 and 850
                *p = 0x0E;
                break;
            case 0xE5:   // å
            case 0x86:   // å in code pages 437 and 850
                *p = 0x0F;
                break;
            case 0xC4: *p = 0x5B; break;   // Ä
            case 0xE4: *p = 0x7B; break;   // ä
            case 0xD6: *p = 0x5C; break;   // Ö
            case 0xF6: *p = 0x7C; break;   // ö
            case 0x5F: *p = 0x11; break;   // _
            default: break;
        }
    }
}

void FromGsmAlphabet(char* text) {
    for (char* p = text; *p; ++p) {
        switch (static_cast<uint8_t>(*p)) {
            case 0x0E: *p = static_cast<char>(0xC5); break;
            case 0x0F: *p = static_cast<char>(0xE5); break;
            case 0x5B: *p = static_cast<char>(0xC4); break;
            case 0x7B: *p = static_cast<char>(0xE4); break;
            case 0x5C: *p = static_cast<char>(0xD6); break;
            case 0x7C: *p = static_cast<char>(0xF6); break;
            case 0x11: *p = 0x5F; break;
            default: break;
        }
    }
}

}  // namespace cellgate
