/*
 * Builds the byte frames of the controller's line and packs text messages into fixed-size records.
 * BuildFrame lays out the fields and closes them with FrameSum. EncodeSmsRecord takes UTF-8
 * through Latin-1 into the controller's alphabet before filling two zero-padded fields, and
 * DecodeSmsRecord takes the same steps backwards. No state is kept between calls.
 */
#include "emulators/ControllerFrame.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Text.h"

namespace emulators {

// Adds modulo 256, so carries are lost: hex F0 + 20 gives 10.
uint8_t FrameSum(const uint8_t* bytes, size_t count) {
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

std::vector<uint8_t> BuildFrame(uint8_t command, uint8_t device, uint8_t variable,
                                const std::vector<uint8_t>& data) {
    // Data beyond the limit is cut without a report, so Length must come from n and not from
    // data.size().
    size_t n = std::min(data.size(), kFrameMaxData);
    std::vector<uint8_t> f;
    f.reserve(n + 6);
    f.push_back(kFrameStx);
    f.push_back(command);
    // Length counts device and variable too: three data bytes give 5 in a frame of 9 bytes, which
    // FrameParser finds as Length + 4.
    f.push_back(static_cast<uint8_t>(n + 2));
    f.push_back(device);
    f.push_back(variable);
    f.insert(f.end(), data.begin(), data.begin() + static_cast<long>(n));
    // The sum starts after STX and covers everything up to the last data byte.
    f.push_back(FrameSum(f.data() + 1, f.size() - 1));
    return f;
}

namespace {

// The controller keeps Ä Å Ö ä å ö ü and _ at the byte values of the GSM
// default alphabet.
constexpr std::array<std::pair<uint8_t, uint8_t>, 8> kAlphabet{{
    {0xC4, 0x5B}, {0xC5, 0x0E}, {0xD6, 0x5C}, {0xE4, 0x7B},
    {0xE5, 0x0F}, {0xF6, 0x7C}, {0xFC, 0x7E}, {0x5F, 0x11},
}};

}  // namespace

std::string ToControllerAlphabet(const std::string& latin1) {
    std::string out = latin1;
    for (char& c : out) {
        for (auto [from, to] : kAlphabet)
            if (static_cast<uint8_t>(c) == from) {
                c = static_cast<char>(to);
                break;
            }
    }
    return out;
}

std::string FromControllerAlphabet(const std::string& controllerText) {
    std::string out = controllerText;
    for (char& c : out) {
        // The same table read the other way round; bytes without an entry pass unchanged.
        for (auto [to, from] : kAlphabet)
            if (static_cast<uint8_t>(c) == from) {
                c = static_cast<char>(to);
                break;
            }
    }
    return out;
}

std::vector<uint8_t> EncodeSmsRecord(const SmsMessage& message) {
    std::vector<uint8_t> r(kSmsRecordSize, 0);
    // One byte less than the field, so that a terminating zero remains.
    std::string number = message.number.substr(0, kSmsNumberSize - 1);
    std::memcpy(r.data(), number.data(), number.size());
    // Converting before the cut makes each character one byte, so the limit cannot split a UTF-8
    // sequence.
    std::string text = ToControllerAlphabet(platform::Utf8ToLatin1(message.text));
    text = text.substr(0, kSmsTextSize - 1);
    std::memcpy(r.data() + kSmsNumberSize, text.data(), text.size());
    return r;
}

namespace {

std::string ZeroTerminated(const uint8_t* p, size_t max) {
    // The bound ends the scan when a field is full and has no zero.
    size_t n = 0;
    while (n < max && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

SmsMessage DecodeSmsRecord(const std::vector<uint8_t>& record) {
    std::vector<uint8_t> r = record;
    // A short record is padded with zeros, so its absent fields read as empty text; a longer one
    // is cut.
    r.resize(kSmsRecordSize, 0);
    SmsMessage m;
    m.number = ZeroTerminated(r.data(), kSmsNumberSize);
    m.text = platform::Latin1ToUtf8(
        FromControllerAlphabet(ZeroTerminated(r.data() + kSmsNumberSize, kSmsTextSize)));
    return m;
}

}  // namespace emulators
