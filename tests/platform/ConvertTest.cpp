/*
 * Pins down the exact texts that number conversions accept and produce, including error messages.
 * Integers and floats are tried through tables of text and expected value. The parsing of floats
 * runs under a Finnish locale, where the C library's decimal sign is a comma, to show that the
 * results do not depend on it.
 */
#include "platform/Convert.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>

using namespace platform;

TEST(StrToInt, AcceptsWhatTheClassLibraryAccepts) {
    // Decimal text must fit the signed range, while hex may fill all 32 bits: $FFFFFFFF is -1, but
    // 2147483648 and the 33-bit $100000000 are refused. A leading blank is allowed, a trailing one
    // is not.
    struct Case { const char* text; std::optional<int> value; } cases[] = {
        {" 42", 42}, {"-7", -7}, {"+3", 3}, {"$1F", 31}, {"0x1f", 31}, {"0X1F", 31},
        {"-2147483648", -2147483647 - 1}, {"2147483647", 2147483647}, {"$FFFFFFFF", -1},
        {"", std::nullopt}, {"12a", std::nullopt}, {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt}, {"1.5", std::nullopt}, {"42 ", std::nullopt},
        {"$", std::nullopt}, {"0x", std::nullopt}, {"-", std::nullopt}, {"$100000000", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TryStrToInt(c.text), c.value) << '"' << c.text << '"';
        // The fallback -99 is no case's own value, so a wrongly refused text cannot pass
        // unnoticed.
        EXPECT_EQ(StrToIntDef(c.text, -99), c.value.value_or(-99)) << '"' << c.text << '"';
    }
}

TEST(StrToInt, ErrorCarriesTheClassLibraryMessage) {
    try {
        StrToInt("12a");
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
    }
    EXPECT_EQ(StrToInt("0x10"), 16);
}

TEST(IntToText, DecimalAndHex) {
    EXPECT_EQ(IntToStr(-12), "-12");
    EXPECT_EQ(IntToHex(0x1f, 4), "001F");
    // The digit count is a minimum: longer values are not cut.
    EXPECT_EQ(IntToHex(0x12345, 2), "12345");
}

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
    // The exponent form starts at 1E15 and below 0.0001; between them the number is written out.
    // Negative zero loses its sign.
    struct Case { double value; const char* text; } cases[] = {
        {0, "0"}, {1, "1"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {1e15, "1E15"}, {1e14, "100000000000000"},
        {123456789012345.0, "123456789012345"}, {1e-5, "1E-5"}, {0.0001, "0.0001"}, {1.5e-7, "1.5E-7"},
        {123456789012345678.0, "1.23456789012346E17"}, {1.0 / 3, "0.333333333333333"}, {-0.0, "0"},
        {20.05, "20.05"}, {1e300, "1E300"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
    EXPECT_EQ(FloatToStr(-2.5, ','), "-2,5");
}

class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips instead of failing on machines that lack the locale.
        if (!std::setlocale(LC_ALL, "fi_FI.UTF-8")) GTEST_SKIP() << "fi_FI.UTF-8 not installed";
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    // The locale is process-wide, so the tests that follow need it restored.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(DecimalCommaLocale, ParseLeadingDoubleTakesTheLongestNumber) {
    // An unfinished exponent is left out, so "1e+" gives 1, and "20,5" stops at the comma although
    // the locale uses it.
    struct Case { const char* text; std::optional<double> value; } cases[] = {
        {"20.5abc", 20.5}, {"1e3x", 1000.0}, {"-.5", -0.5}, {"abc", std::nullopt}, {" 7", 7.0},
        {"1e", 1.0}, {"1e+", 1.0}, {"2.", 2.0}, {".", std::nullopt}, {"-", std::nullopt},
        {"+4.25E-2;", 0.0425}, {"20,5", 20.0}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseLeadingDouble(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(FloatToStr(0.5), "0.5");
}

TEST_F(DecimalCommaLocale, StrToFloatNeedsTheWholeText) {
    // Unlike StrToInt, blanks are accepted on both sides.
    EXPECT_DOUBLE_EQ(StrToFloat(" 12.5 "), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloat("-1E2"), -100.0);
    try {
        StrToFloat("12.5x");
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'12.5x' is not a valid floating point value");
    }
    EXPECT_THROW(StrToFloat(""), ConvertError);
    EXPECT_THROW(StrToFloat("1,5"), ConvertError);
}
