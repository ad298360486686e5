#pragma once
// The 182-byte text-message record exchanged with a controller through its
// message variables, and the byte substitution between the simulator's
// Latin-1 text and the controller's alphabet.
#include <cstddef>
#include <string>

constexpr std::size_t SMS_NUMBER_SIZE = 21;   // 20 characters and the terminating zero
constexpr std::size_t SMS_TEXT_SIZE = 161;    // 160 characters and the terminating zero
constexpr std::size_t SMS_MAX_NUMBER = SMS_NUMBER_SIZE - 1;
constexpr std::size_t SMS_MAX_TEXT = SMS_TEXT_SIZE - 1;

struct TDeviceSms {
    char Number[SMS_NUMBER_SIZE];   // sender or addressee, Latin-1, zero-terminated
    char Text[SMS_TEXT_SIZE];       // the message, zero-terminated
};
static_assert(sizeof(TDeviceSms) == 182, "the record is the data of a message variable");

// Over all 161 bytes of Text (also behind the terminating zero); Number is
// never translated. The two directions are not each other's inverse.
void ToDeviceAlphabet(TDeviceSms& record);
void FromDeviceAlphabet(TDeviceSms& record);

// A zeroed record with the sender and the text, both UTF-8: converted to
// Latin-1 ("?" for a character without a Latin-1 form) and cut to 20 and
// 160 characters. Returns true when either had to be cut.
bool MakeDeviceSms(const std::string& numberUtf8, const std::string& textUtf8, TDeviceSms& record);

// The text up to its terminating zero (Latin-1), and as UTF-8.
std::string SmsTextLatin1(const TDeviceSms& record);
std::string SmsTextUtf8(const TDeviceSms& record);
std::string SmsNumberUtf8(const TDeviceSms& record);
