/*
 * Checks the text helpers with tables of inputs and expected results, weighted towards the edges:
 * missing places, the lowest and highest byte, and empty or all-blank text.
 */
#include "tools/toolsrc.h"

#include <gtest/gtest.h>

#include <string>

namespace nj::tools {
namespace {

TEST(ToolSrc, DiagnosticNamesOnlyThePlaceItHas) {
    struct Case {
        int line, col;
        const char* want;
    } cases[] = {
        {0, 0, "a.src: bad"},
        {0, 7, "a.src: bad"},  // a column without a line is not shown
        {3, 0, "a.src:3: bad"},
        {3, 7, "a.src:3:7: bad"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((Diagnostic{"a.src", c.line, c.col, "bad"}.str()), c.want)
            << c.line << ":" << c.col;
    }
}

TEST(ToolSrc, HexDigits) {
    struct Case {
        unsigned char b;
        const char* want;
    } cases[] = {{0x00, "00"}, {0x0A, "0A"}, {0xA0, "A0"}, {0xFF, "FF"}, {0x7e, "7E"}};
    // The byte is printed as an int, so a failure shows its number and not a raw character.
    for (const Case& c : cases) EXPECT_EQ(hex_digits(c.b), c.want) << int(c.b);
}

TEST(ToolSrc, TrimKeepsCarriageReturnsThatOnlyALineDrops) {
    struct Case {
        const char* in;
        const char* trimmed;
        const char* line;
    } cases[] = {
        {"", "", ""},
        {" \t ", "", ""},
        {"  a b\t", "a b", "a b"},
        {"a\r", "a\r", "a"},
        {"\ra \r\t\r", "\ra \r\t\r", "\ra"},
        {" a\r ", "a\r", "a"},
        {"\t x", "x", "x"},
    };
    // Both functions get the same input, to show where they differ. For "\ra \r\t\r", trim stops
    // at the carriage returns at both ends, while trim_line strips the tail down to "\ra" and
    // keeps the leading one.
    for (const Case& c : cases) {
        EXPECT_EQ(trim(c.in), c.trimmed) << '"' << c.in << '"';
        EXPECT_EQ(trim_line(c.in), c.line) << '"' << c.in << '"';
    }
}

}  // namespace
}  // namespace nj::tools
