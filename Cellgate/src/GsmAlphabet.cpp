#include "GsmAlphabet.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace cellgate {
namespace {

struct Extension {
    char latin1;
    char position;
};
constexpr Extension kExtensions[] = {{'\f', 0x0A}, {'^', 0x14}, {'{', 0x28}, {'}', 0x29}, {'\\', 0x2F},
                                     {'[', 0x3C},  {'~', 0x3D}, {']', 0x3E}, {'|', 0x40}};
// The euro sign has no Latin-1 form: it reaches the caller as '?'.
constexpr char kEuroPosition = 0x65;

// The default-alphabet position of a Latin-1 letter this system translates.
char Letter(uint8_t latin1) {
    switch (latin1) {
        case 0xC5:   // Å
        case 0x8F:   // Å in code pages 437 and 850
            return 0x0E;
        case 0xE5:   // å
        case 0x86:   // å in code pages 437 and 850
            return 0x0F;
        case 0xC4: return 0x5B;   // Ä
        case 0xE4: return 0x7B;   // ä
        case 0xD6: return 0x5C;   // Ö
        case 0xF6: return 0x7C;   // ö
        case 0x5F: return 0x11;   // _
        default: return static_cast<char>(latin1);
    }
}

// The Latin-1 character of a default-alphabet position this system translates.
char Basic(char gsm) {
    switch (static_cast<uint8_t>(gsm)) {
        case 0x0E: return static_cast<char>(0xC5);
        case 0x0F: return static_cast<char>(0xE5);
        case 0x5B: return static_cast<char>(0xC4);
        case 0x7B: return static_cast<char>(0xE4);
        case 0x5C: return static_cast<char>(0xD6);
        case 0x7C: return static_cast<char>(0xF6);
        case 0x11: return 0x5F;
        default: return gsm;
    }
}

}  // namespace

bool IsGsmExtension(char position) {
    for (const Extension& e : kExtensions)
        if (e.position == position) return true;
    return position == kEuroPosition;
}

void ToGsmAlphabet(char* text, size_t size) {
    std::string gsm;
    for (const char* p = text; *p; ++p) {
        const Extension* extension = nullptr;
        for (const Extension& e : kExtensions)
            if (e.latin1 == *p) extension = &e;
        const size_t length = extension ? 2 : 1;
        if (gsm.size() + length > size - 1) break;
        if (extension) {
            gsm.push_back(kGsmEscape);
            gsm.push_back(extension->position);
        } else {
            gsm.push_back(Letter(static_cast<uint8_t>(*p)));
        }
    }
    std::memcpy(text, gsm.c_str(), gsm.size() + 1);
}

void FromGsmAlphabet(char* text) {
    char* out = text;
    for (const char* p = text; *p; ++p) {
        if (*p == kGsmEscape && p[1] != 0) {
            const char position = *++p;
            char c = position == kEuroPosition ? '?' : Basic(position);   // an unknown one: its own position's
            for (const Extension& e : kExtensions)
                if (e.position == position) c = e.latin1;
            *out++ = c;
            continue;
        }
        *out++ = Basic(*p);
    }
    *out = 0;
}

}  // namespace cellgate
