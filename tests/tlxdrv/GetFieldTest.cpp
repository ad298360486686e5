#include <gtest/gtest.h>

#include "GetField.h"
#include "TestSupport.h"

namespace {

struct FieldCase {
    char separator;
    int index;
    const char* text;
    bool found;
    const char* field;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << '#' << c.index << " of \"" << tlxtest::Printable(c.text ? c.text : "") << '"';
}

class GetFieldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(GetFieldTable, SplitsAsExpected) {
    const FieldCase& c = GetParam();
    std::string out = "stale";
    EXPECT_EQ(GetField(c.separator, c.index, c.text, &out), c.found) << c.text << " #" << c.index;
    EXPECT_EQ(out, c.field) << c.text << " #" << c.index;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, GetFieldTable,
    ::testing::Values(
        FieldCase{',', 0, "2,19200,e,7,2", true, "2"},
        FieldCase{',', 4, "2,19200,e,7,2", true, "2"},
        FieldCase{',', 5, "2,19200,e,7,2", false, ""},
        FieldCase{',', 1, "a,,c", true, ""},
        FieldCase{',', 2, "a,b,", true, ""},
        // A quoted stretch keeps its comma and its quotes.
        FieldCase{',', 1, "a,\"b,c\",d", true, "\"b,c\""},
        FieldCase{',', 2, "a,\"b,c\",d", true, "d"},
        // An escaped quote does not close the stretch.
        FieldCase{',', 1, "a,\"x\\\",y\",z", true, "\"x\\\",y\""},
        FieldCase{',', 2, "a,\"x\\\",y\",z", true, "z"},
        // Outside quotes a backslash is an ordinary character.
        FieldCase{',', 1, "a\\,b", true, "b"},
        // An unclosed quote makes the rest of the text one field.
        FieldCase{',', 1, "a,\"b,c,d", true, "\"b,c,d"},
        FieldCase{',', 2, "a,\"b,c,d", false, ""},
        // The quote as separator has no quoting meaning.
        FieldCase{'"', 1, "a\"b,c\"d", true, "b,c"},
        FieldCase{';', 1, "ATZ\r;ATE0\r", true, "ATE0\r"},
        FieldCase{',', 0, "", false, ""},
        FieldCase{',', -1, "a", false, ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(GetField, MissingTextOrOutputFails) {
    std::string out = "x";
    EXPECT_FALSE(GetField(',', 0, nullptr, &out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(GetField(',', 0, "a", nullptr));
}

}  // namespace
