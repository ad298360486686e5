/*
 * Checks the fixed-size SMS record, its character conversions and the rule for the continuation
 * mark "jatkuu". The two alphabet functions translate a record's text in place, and each table row
 * runs through a fresh record. MakeDeviceSms turns UTF-8 into a zero-padded Latin-1 record and
 * returns true when something had to be cut, and the SmsText and SmsNumber functions read it back.
 * IsContinued works on plain strings: it returns whether the mark counts and hands back the
 * remaining text through its second argument.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DeviceSms.h"
#include "MessageHandler.h"

namespace {

// Every other byte is zero, so the text ends after its first character. A translation that stopped
// at the terminator would leave the byte at 160 unchanged and fail the test.
TDeviceSms WithTextByte(unsigned char b) {
    TDeviceSms r{};
    r.Text[0] = static_cast<char>(b);
    r.Text[160] = static_cast<char>(b);   // behind the terminating zero too
    r.Number[0] = static_cast<char>(b);   // never translated
    return r;
}

struct AlphabetCase {
    unsigned char in;
    unsigned char out;
};

TEST(DeviceSms, ToDeviceAlphabetOverWholeTextNotNumber) {
    // Two inputs can share an output: 0xC4 and 0x5B both end as 0x5B, so the translation cannot be
    // undone without loss.
    const AlphabetCase cases[] = {{0xC4, 0x5B}, {0xC5, 0x0E}, {0xD6, 0x5C}, {0xE4, 0x7B}, {0xE5, 0x0F},
                                  {0xF6, 0x7C}, {0xFC, 0x7E}, {0x5F, 0x11},
                                  // the controller's own letters pass unchanged
                                  {0x5B, 0x5B}, {0x5C, 0x5C}, {0x7B, 0x7B}, {0x7C, 0x7C}, {0x7E, 0x7E}, {'A', 'A'}};
    for (const auto& c : cases) {
        TDeviceSms r = WithTextByte(c.in);
        ToDeviceAlphabet(r);
        // The cast matters where plain char is signed: 0xC4 would otherwise compare as a negative
        // number. The code is printed as an int to keep raw bytes out of the failure text.
        EXPECT_EQ(static_cast<unsigned char>(r.Text[0]), c.out) << int(c.in);
        EXPECT_EQ(static_cast<unsigned char>(r.Text[160]), c.out) << int(c.in);
        EXPECT_EQ(static_cast<unsigned char>(r.Number[0]), c.in);
    }
}

TEST(DeviceSms, FromDeviceAlphabetIncludingCodePageLetters) {
    const AlphabetCase cases[] = {{0x0E, 0xC5}, {0x0F, 0xE5}, {0x11, 0x5F}, {0x5B, 0xC4}, {0x5C, 0xD6}, {0x7B, 0xE4},
                                  {0x7C, 0xF6}, {0x7E, 0xFC}, {0xE1, 0xE4}, {0xEF, 0xF6}, {0x8E, 0xC5}, {0x8F, 0xE5},
                                  // not each other's inverse: ä stays ä on the way back
                                  {0xE4, 0xE4}, {'z', 'z'}};
    for (const auto& c : cases) {
        TDeviceSms r = WithTextByte(c.in);
        FromDeviceAlphabet(r);
        EXPECT_EQ(static_cast<unsigned char>(r.Text[0]), c.out) << int(c.in);
        EXPECT_EQ(static_cast<unsigned char>(r.Text[160]), c.out) << int(c.in);
        EXPECT_EQ(static_cast<unsigned char>(r.Number[0]), c.in);
    }
}

TEST(DeviceSms, RecordFromUtf8IsZeroedLatin1WithUnknownCharactersAsQuestionMarks) {
    TDeviceSms r;
    // A non-zero fill makes any byte that MakeDeviceSms leaves untouched show up in the loops
    // below.
    std::memset(&r, 0x55, sizeof r);
    // False although the euro sign was lost: replacing a character does not count as cutting.
    EXPECT_FALSE(MakeDeviceSms("1234", "Hälytys € ok", r));
    EXPECT_STREQ(r.Number, "1234");
    EXPECT_EQ(SmsTextLatin1(r), "H\xE4lytys ? ok");
    EXPECT_EQ(SmsTextUtf8(r), "Hälytys ? ok");
    for (std::size_t i = 5; i < SMS_NUMBER_SIZE; ++i) EXPECT_EQ(r.Number[i], 0);
    // The converted text has 12 characters, so this range starts at its terminator and runs to the
    // end of the field.
    for (std::size_t i = 12; i < SMS_TEXT_SIZE; ++i) EXPECT_EQ(r.Text[i], 0);
}

TEST(DeviceSms, OverLongTextAndSenderAreCutOnCharacterBoundaries) {
    TDeviceSms r;
    const std::string text = std::string(159, 'a') + "ää";   // 161 characters, 163 bytes of UTF-8
    // Both fields are too long. The sender's 22 characters are cut to 20, and the text keeps 160
    // of its 161 characters, so one whole "ä" survives.
    EXPECT_TRUE(MakeDeviceSms("+358401234567890123456", text, r));
    EXPECT_EQ(SmsTextUtf8(r), std::string(159, 'a') + "ä");
    EXPECT_EQ(SmsNumberUtf8(r), "+3584012345678901234");
    EXPECT_EQ(r.Text[160], 0);
    // Exactly 160 characters fit, however many bytes their UTF-8 takes.
    std::string umlauts;
    for (int i = 0; i < 80; ++i) umlauts += "ö";
    EXPECT_FALSE(MakeDeviceSms("1234", std::string(80, 'a') + umlauts, r));
    EXPECT_EQ(SmsTextLatin1(r).size(), 160u);
}

TEST(IsContinued, MarkRules) {
    struct Case {
        std::string text;
        bool continued;
        std::string rest;
    };
    // Puts the mark at position 155, counted from 1, so that it ends exactly at the 160th
    // character.
    const std::string long154(154, 'x');
    // A single mark counts from position 100 on and then stays in the text. An earlier one is
    // taken out, and the spaces around it remain. With two marks only the first is removed, and
    // the text counts as continued even though the second starts at position 11.
    const Case cases[] = {
        {"jatkuu", false, ""},                                            // nothing left: not shown
        {long154 + "jatkuu", true, long154 + "jatkuu"},                   // mark at 155 ends a long part
        {"abcd jatkuu 123456789", false, "abcd  123456789"},              // a single early mark is dropped
        {std::string(98, 'y') + "jatkuu", false, std::string(98, 'y')},   // at position 99: dropped
        {std::string(99, 'y') + "jatkuu", true, std::string(99, 'y') + "jatkuu"},   // at 100: counts
        {"jatkuu ja jatkuu", true, " ja jatkuu"},                         // a second mark counts
        {"Jatkuu", false, "Jatkuu"},                                      // case-sensitive
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string rest;
        EXPECT_EQ(IsContinued(c.text, &rest), c.continued) << c.text;
        // The remaining text is checked for both results, since it is filled in even when the
        // function returns false.
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

}  // namespace
