/*
 * Checks the text helpers on strings given byte by byte, including malformed UTF-8 and characters
 * that Latin-1 lacks. Only the file-reading test touches the disk.
 */
#include "platform/Text.h"

#include "testsupport/TempDir.h"

using testsupport::TempDir;
#include "platform/Files.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Text, Latin1AndUtf8BothWays) {
    const std::string latin1 = "\xC5\xE5\xC4\xE4\xD6\xF6 _x";
    const std::string utf8 = "\u00c5\u00e5\u00c4\u00e4\u00d6\u00f6 _x";
    EXPECT_EQ(Latin1ToUtf8(latin1), utf8);
    EXPECT_EQ(Utf8ToLatin1(utf8), latin1);
    // A character outside Latin-1 becomes one "?", however many bytes it has: three for the first,
    // four for the last.
    EXPECT_EQ(Utf8ToLatin1("\u20ac1 \U0001F600"), "?1 ?");
    EXPECT_EQ(Utf8ToLatin1("a\xFF" "b"), "a?b");   // a stray byte is no character
}

TEST(Text, Utf8Validation) {
    EXPECT_TRUE(IsValidUtf8("plain \u00e4 \u20ac \U0001F600"));
    // In order: a lead byte alone, a cut pair, an overlong form, a surrogate, a value above
    // U+10FFFF and a cut three-byte sequence.
    for (const char* bad : {"\xE4", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

TEST(Text, ReadTextFileOfEachEncoding) {
    TempDir dir;
    struct Case { const char* name; std::string bytes; } cases[] = {
        {"utf8.txt", "S\u00e4\u00e4 ok\n"},
        {"latin1.txt", "S\xE4\xE4 ok\n"},
        {"bom.txt", "\xEF\xBB\xBFS\u00e4\u00e4 ok\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileAtomic(dir.File(c.name), c.bytes));
        std::string text;
        ASSERT_TRUE(ReadTextFile(dir.File(c.name), text)) << c.name;
        // All three files give the same UTF-8 text, and the byte order mark is gone.
        EXPECT_EQ(text, "S\u00e4\u00e4 ok\n") << c.name;
    }
    std::string text;
    EXPECT_FALSE(ReadTextFile(dir.File("missing.txt"), text));
}

TEST(Text, TruncateNeverCutsASequence) {
    const std::string s = "a\u00e4\u20ac";   // 1 + 2 + 3 bytes
    // Limit 2 would split the second character, so only "a" remains; 4 and 5 fall inside the
    // third. Limit 7 exceeds the 6 bytes.
    const char* expected[] = {"", "a", "a", "a\u00e4", "a\u00e4", "a\u00e4", "a\u00e4\u20ac", "a\u00e4\u20ac"};
    for (size_t n = 0; n < 8; ++n) EXPECT_EQ(TruncateUtf8(s, n), expected[n]) << n;
}

TEST(Text, AsciiCase) {
    EXPECT_EQ(AsciiUpper("com3 \u00e4"), "COM3 \u00e4");
    EXPECT_EQ(AsciiLower("SioConnection"), "sioconnection");
    EXPECT_TRUE(EqualsNoCase("ComPort", "COMPORT"));
    EXPECT_FALSE(EqualsNoCase("ComPort", "ComPorts"));
}
