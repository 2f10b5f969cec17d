// The federal writer's bytes, record by record.
#include "tools/mkfed/fedwriter.h"

#include <gtest/gtest.h>

#include <string>

namespace nj::fed {
namespace {

using namespace std::string_literals;

// Each case leaves the trailer out, so the expected file is just the 41-byte header and the case's
// body.
TEST(FedWriter, RecordLayouts) {
    // Length 0x29 is 41: 2 length bytes, the type, 8 for the date, 5 for the time and 25 for the
    // description, here 10 characters and 15 blanks. The s suffix covers the joined literals and
    // keeps the zero byte, where a plain C string would end.
    const std::string head =
        "\x29\x00H01/15/92"
        "09:00"s +
        "JONES 1991" + std::string(15, ' ');
    ASSERT_EQ(head.size(), 41u);
    // w is a copy, because the chained calls return a reference and the temporary behind it ends
    // with its initialiser. Numbers in the bodies have the low byte first: field 300 is 2C 01, and
    // -100000 cents is FFFE7960 in hex, so 60 79 FE FF. "AB" at width 4 makes a record of 7 + 4 +
    // 1 = 12 bytes, 0x0C.
    struct Case {
        const char* what;
        FedWriter w;
        std::string body;
    } cases[] = {
        {"nothing", FedWriter("JONES 1991").without_trailer(), ""},
        {"form", FedWriter("JONES 1991").form(37).form(-2).without_trailer(),
         "\x04\x00"
         "F\x25"
         "\x04\x00"
         "F\xFE"s},
        {"text", FedWriter("JONES 1991").text(300, "AB", 4).without_trailer(),
         "\x0C\x00"
         "D\x2C\x01\x00\x00"
         "AB  \x00"s},
        {"character and integer",
         FedWriter("JONES 1991").character(16, '2').integer(62, -2).without_trailer(),
         "\x08\x00"
         "D\x10\x00\x01\x00"
         "2"
         "\x09\x00"
         "D\x3E\x00\x03\x00\xFE\xFF"s},
        {"amount", FedWriter("JONES 1991").amount(83, -100000).without_trailer(),
         "\x0B\x00"
         "D\x53\x00\x05\x00\x60\x79\xFE\xFF"s},
        {"blocks", FedWriter("JONES 1991").block('I').without_trailer(),
         "\x03\x00I"s + std::string(3960, '\0')},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.w.ok()) << c.what;
        EXPECT_EQ(c.w.bytes(), head + c.body) << c.what;
    }
    // The trailer by default; a long description, date and time cut to their widths.
    const std::string file = FedWriter(std::string(30, 'D'), "12/31/1991", "23:59:59").bytes();
    EXPECT_EQ(file.substr(0, 41),
              "\x29\x00H12/31/19"
              "23:59"s +
                  std::string(25, 'D'));
    // The length stays 3, as it leaves out the 4,980 bytes of the block.
    EXPECT_EQ(file.substr(41), "\x03\x00S"s + std::string(4980, '\0'));
}

TEST(FedWriter, ValuesThatDoNotFitAreRefused) {
    // A record has at most 258 bytes and 7 of them precede the value, which leaves 251.
    EXPECT_TRUE(FedWriter("X").data(1, code_text, std::string(251, 'A')).ok());
    EXPECT_FALSE(FedWriter("X").data(1, code_text, std::string(252, 'A')).ok());
    EXPECT_FALSE(FedWriter("X").text(1, std::string(251, 'A')).ok());  // and its terminator
    EXPECT_FALSE(FedWriter("X").form(128).ok());
    FedWriter w("X");
    w.without_trailer().form(200);
    EXPECT_EQ(w.bytes().size(), 41u);  // left out
}

// A description gives the same file as the writer's calls.
TEST(FedWriter, FromADescription) {
    const char* text =
        "# the Smiths\r\n"
        "description SMITH JOHN 1991\n"
        "time 10:15\n"
        "form 1\n"
        "text 0 JOHN\n"
        "width 20\n"
        "  text 1 SMITH\n"
        "char 16 2\n"
        "int 62 -3\n"
        "amount 83 1234.5\n"
        "amount 84 -.07\n"
        "amount 85 12\n"
        "block B\n"
        "form 43\n"
        "text 12 NJ";
    std::string bytes, error;
    ASSERT_TRUE(build_from_description(text, &bytes, &error)) << error;
    FedWriter w("SMITH JOHN 1991", "01/15/92", "10:15");
    w.form(1).text(0, "JOHN").text(1, "SMITH", 20).character(16, '2').integer(62, -3);
    // 1234.5 dollars is 123450 cents. "NJ" is padded too, since a width stays in force across a
    // form line.
    w.amount(83, 123450).amount(84, -7).amount(85, 1200).block('B').form(43).text(12, "NJ", 20);
    EXPECT_EQ(bytes, w.bytes());

    ASSERT_TRUE(build_from_description("no-trailer\n", &bytes, &error));
    EXPECT_EQ(bytes.size(), 41u);

    // Some cases sit one step past a limit: 21474836.48 dollars is 2147483648 cents, one more than
    // a signed 32-bit value holds, and a text of width 251 needs 252 bytes with its zero.
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"form x", "line 1: a form type is a number from -128 to 127"},
        {"\nform 300", "line 2: a form type is a number from -128 to 127"},
        {"amount 83 1.234", "line 1: an amount is dollars with two decimals"},
        {"amount 83 99999999999", "line 1: an amount is dollars with two decimals"},
        {"amount 83 21474836.48", "line 1: an amount is dollars with two decimals"},
        {"int 62 40000", "line 1: an integer is from -32768 to 32767"},
        {"char 16 ab", "line 1: a character item takes one character"},
        {"text -1 X", "line 1: a field number is a number from 0 to 65535"},
        {"block S", "line 1: a block is I or B"},
        {"colour red", "line 1: unknown item"},
        {"width 250\ntext 1 X\nwidth 251\ntext 2 Y", "line 4: the value does not fit in a record"},
        {"width 256", "line 1: a width is a number from 0 to 255"},
    };
    for (const Bad& b : bad) {
        // Neighbouring cases expect the same message, so one left from the case before could pass
        // for a new one.
        error.clear();
        EXPECT_FALSE(build_from_description(b.text, &bytes, &error)) << b.text;
        EXPECT_EQ(error, b.error) << b.text;
    }
}

}  // namespace
}  // namespace nj::fed
