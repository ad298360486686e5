/*
 * Turns a mode string into serial line settings, accepting either key=value words or the
 * comma-separated form. BuildCommDcb splits the text with Words, drops a leading device name and
 * lets the first remaining word decide which form the whole text takes. ApplyKeyValue and
 * ApplyOldForm then hand the values to small parsers, which return false on text they do not know
 * and leave their output untouched. Changes gather in a local copy that replaces the caller's
 * record only once the whole text has been accepted.
 */
#include "CommDcb.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/ComPorts.h"
#include "platform/Text.h"

namespace cellgate {
namespace {

// Runs of separators yield no empty words, so two blanks between settings count as one.
std::vector<std::string> Words(const std::string& text, const char* separators) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (std::string(separators).find(c) != std::string::npos) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Nine digits at most, so the value fits an unsigned long of 32 bits. Signs, blanks and empty text
// are refused here, since strtoul would accept them.
bool ParseNumber(const std::string& text, unsigned long& out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    out = std::strtoul(text.c_str(), nullptr, 10);
    return true;
}

// The mode command's two-digit short forms.
unsigned long Baud(unsigned long value) {
    switch (value) {
        case 11: return 110;
        case 15: return 150;
        case 30: return 300;
        case 60: return 600;
        case 12: return 1200;
        case 24: return 2400;
        case 48: return 4800;
        case 96: return 9600;
        case 19: return 19200;
        // Other rates pass as they are, so 96 and 9600 both give 9600.
        default: return value;
    }
}

bool ParseParity(const std::string& v, unsigned& out) {
    if (v.size() != 1) return false;
    // The old form passes the letter as typed, so its case is folded here.
    switch (std::tolower(static_cast<unsigned char>(v[0]))) {
        case 'n': out = NOPARITY; return true;
        case 'o': out = ODDPARITY; return true;
        case 'e': out = EVENPARITY; return true;
        case 'm': out = MARKPARITY; return true;
        case 's': out = SPACEPARITY; return true;
        default: return false;
    }
}

bool ParseStop(const std::string& v, unsigned& out) {
    if (v == "1") out = ONESTOPBIT;
    else if (v == "1.5") out = ONE5STOPBITS;
    else if (v == "2") out = TWOSTOPBITS;
    else return false;
    return true;
}

bool ParseData(const std::string& v, unsigned& out) {
    unsigned long n = 0;
    if (!ParseNumber(v, n) || n < 5 || n > 8) return false;
    out = static_cast<unsigned>(n);
    return true;
}

bool ParseOnOff(const std::string& v, unsigned& out) {
    if (v == "on") out = 1;
    else if (v == "off") out = 0;
    else return false;
    return true;
}

bool ApplyKeyValue(const std::string& key, const std::string& value, CommDcb& d, bool& stopGiven) {
    unsigned long n = 0;
    if (key == "baud") {
        if (!ParseNumber(value, n) || n == 0) return false;
        d.BaudRate = Baud(n);
        return true;
    }
    if (key == "parity") return ParseParity(value, d.Parity);
    if (key == "data") return ParseData(value, d.ByteSize);
    if (key == "stop") {
        stopGiven = true;
        return ParseStop(value, d.StopBits);
    }
    if (key == "to") {   // infinite time-out: the serial layer sets its own time-outs
        // The value must still be on or off, or the whole string is refused.
        unsigned ignored = 0;
        return ParseOnOff(value, ignored);
    }
    if (key == "xon") {
        unsigned on = 0;
        if (!ParseOnOff(value, on)) return false;
        d.fOutX = d.fInX = on;
        return true;
    }
    if (key == "odsr") return ParseOnOff(value, d.fOutxDsrFlow);
    if (key == "octs") return ParseOnOff(value, d.fOutxCtsFlow);
    if (key == "idsr") return ParseOnOff(value, d.fDsrSensitivity);
    if (key == "dtr") {
        // The comma operator stores the setting first and then yields true. ParseOnOff would
        // refuse "hs", so it is tested before.
        if (value == "hs") return d.fDtrControl = DTR_CONTROL_HANDSHAKE, true;
        unsigned on = 0;
        if (!ParseOnOff(value, on)) return false;
        d.fDtrControl = on ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
        return true;
    }
    if (key == "rts") {
        if (value == "hs") return d.fRtsControl = RTS_CONTROL_HANDSHAKE, true;
        if (value == "tg") return d.fRtsControl = RTS_CONTROL_TOGGLE, true;
        unsigned on = 0;
        if (!ParseOnOff(value, on)) return false;
        d.fRtsControl = on ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
        return true;
    }
    return false;
}

// "9600,n,8,1": speed, parity, data bits, stop bits, each optional.
bool ApplyOldForm(const std::string& text, CommDcb& d, bool& stopGiven) {
    // Words would drop empty fields and shift the later ones. Here an empty field holds its place
    // and keeps the current setting: "1200,,7" sets 1200 bit/s and seven data bits and leaves
    // parity alone.
    std::vector<std::string> fields;
    std::string field;
    for (char c : text) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != ' ') {
            field.push_back(c);
        }
    }
    // The last field has no comma after it. This push also guarantees that fields[0] exists, even
    // for empty text.
    fields.push_back(field);
    if (fields.size() > 5) return false;
    unsigned long n = 0;
    if (!fields[0].empty()) {
        if (!ParseNumber(fields[0], n) || n == 0) return false;
        d.BaudRate = Baud(n);
    }
    if (fields.size() > 1 && !fields[1].empty() && !ParseParity(fields[1], d.Parity)) return false;
    if (fields.size() > 2 && !fields[2].empty() && !ParseData(fields[2], d.ByteSize)) return false;
    if (fields.size() > 3 && !fields[3].empty()) {
        if (!ParseStop(fields[3], d.StopBits)) return false;
        stopGiven = true;
    }
    if (fields.size() > 4 && !fields[4].empty()) {
        // The retry letter is checked and then dropped, as CommDcb has no field for it.
        const std::string retry = platform::AsciiLower(fields[4]);
        if (retry != "p" && retry != "e" && retry != "b" && retry != "r" && retry != "n") return false;
    }
    return true;
}

}  // namespace

bool BuildCommDcb(const std::string& mode, CommDcb& dcb) {
    CommDcb d = dcb;
    // These resets come before the parsing, so that words such as xon=on or rts=hs can override
    // them.
    d.fOutX = d.fInX = 0;
    d.fOutxCtsFlow = d.fOutxDsrFlow = 0;
    d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fRtsControl = RTS_CONTROL_ENABLE;
    bool stopGiven = false;

    std::vector<std::string> words = Words(mode, " \t");
    if (!words.empty() && platform::ComNumber(words.front()) > 0) words.erase(words.begin());
    // Text with nothing left after the device name counts as key form: the loop does not run and
    // the call succeeds with just the resets above.
    const bool keyForm = words.empty() || words.front().find('=') != std::string::npos;
    if (keyForm) {
        for (const std::string& word : words) {
            const size_t eq = word.find('=');
            if (eq == std::string::npos || eq == 0) return false;
            const std::string key = platform::AsciiLower(word.substr(0, eq));
            const std::string value = platform::AsciiLower(word.substr(eq + 1));
            if (!ApplyKeyValue(key, value, d, stopGiven)) return false;
        }
    } else {
        std::string rest;
        // Joining the words lets "9600, n, 8, 1" be read as "9600,n,8,1".
        for (const std::string& w : words) rest += w;
        if (!ApplyOldForm(rest, d, stopGiven)) return false;
    }
    // stopGiven tells an explicit single stop bit from an untouched setting: "110,e,7" gets two
    // stop bits, while "110,e,7,1" keeps one.
    if (d.BaudRate == 110 && !stopGiven) d.StopBits = TWOSTOPBITS;
    dcb = d;
    return true;
}

}  // namespace cellgate
