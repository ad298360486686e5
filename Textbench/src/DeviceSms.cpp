#include "DeviceSms.h"

#include <array>
#include <cstring>

#include "platform/Text.h"

namespace {

using Table = std::array<unsigned char, 256>;

Table Identity() {
    Table t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    return t;
}

// The controller keeps Ä, Å, Ö, ä, å, ö, ü and the underscore at the byte
// values of its GSM alphabet.
const Table& ToDevice() {
    static const Table t = [] {
        Table m = Identity();
        m[0xC4] = 0x5B;
        m[0xC5] = 0x0E;
        m[0xD6] = 0x5C;
        m[0xE4] = 0x7B;
        m[0xE5] = 0x0F;
        m[0xF6] = 0x7C;
        m[0xFC] = 0x7E;
        m[0x5F] = 0x11;
        return m;
    }();
    return t;
}

// On the way back it also uses the code-page values of ä, ö, Å and å.
const Table& FromDevice() {
    static const Table t = [] {
        Table m = Identity();
        m[0x0E] = 0xC5;
        m[0x0F] = 0xE5;
        m[0x11] = 0x5F;
        m[0x5B] = 0xC4;
        m[0x5C] = 0xD6;
        m[0x7B] = 0xE4;
        m[0x7C] = 0xF6;
        m[0x7E] = 0xFC;
        m[0xE1] = 0xE4;
        m[0xEF] = 0xF6;
        m[0x8E] = 0xC5;
        m[0x8F] = 0xE5;
        return m;
    }();
    return t;
}

void Translate(TDeviceSms& record, const Table& table) {
    for (char& c : record.Text) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
}

std::string ZeroTerminated(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// Latin-1 has one byte per character, so any cut is on a character boundary.
bool CopyField(const std::string& utf8, char* field, std::size_t maxChars) {
    std::string latin1 = platform::Utf8ToLatin1(utf8);
    // A zero byte would end the field early; nothing after it would arrive.
    latin1 = latin1.substr(0, latin1.find('\0'));
    const bool cut = latin1.size() > maxChars;
    std::memcpy(field, latin1.data(), cut ? maxChars : latin1.size());
    return cut;
}

}  // namespace

void ToDeviceAlphabet(TDeviceSms& record) { Translate(record, ToDevice()); }

void FromDeviceAlphabet(TDeviceSms& record) { Translate(record, FromDevice()); }

bool MakeDeviceSms(const std::string& numberUtf8, const std::string& textUtf8, TDeviceSms& record) {
    std::memset(&record, 0, sizeof record);
    const bool numberCut = CopyField(numberUtf8, record.Number, SMS_MAX_NUMBER);
    const bool textCut = CopyField(textUtf8, record.Text, SMS_MAX_TEXT);
    return numberCut || textCut;
}

std::string SmsTextLatin1(const TDeviceSms& record) { return ZeroTerminated(record.Text, SMS_TEXT_SIZE); }

std::string SmsTextUtf8(const TDeviceSms& record) { return platform::Latin1ToUtf8(SmsTextLatin1(record)); }

std::string SmsNumberUtf8(const TDeviceSms& record) {
    return platform::Latin1ToUtf8(ZeroTerminated(record.Number, SMS_NUMBER_SIZE));
}
