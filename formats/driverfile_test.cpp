/*
 * These tests pin down both directions of the driver file format: text is parsed into lines of a
 * key with either a code or a list of numbers, and such lines are written back as text. Most cases
 * build the input as a string and compare whole Line values. Lookups by code number or key and the
 * sizes of the two stores are checked alongside. The writer is tested against the parser, so a
 * change to quoting, separators or line ends has to be made on both sides.
 */
#include "formats/driverfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nj::drv {
namespace {

DriverFile parse(const std::string& s) {
    return parse_driver(std::vector<unsigned char>(s.begin(), s.end()));
}

TEST(DriverFile, ReadsCodesAsTheProgramDoes) {
    const DriverFile f = parse(
        "A=\"\x1B"
        "E\"\r\n"                  // quoted, CR dropped
        "C=   \x1B-1\n"            // blanks after '=' skipped, no quote: to the end of the line
        "D= \"\x1B-0\" comment\n"  // the code ends at the quote
        "E\n"                      // no '=': an empty code
        "F=\"=\"\"\n"              // only one quote is skipped
        "\n"                       // an empty line
        "G=\"last\"");             // no line feed: not read
    ASSERT_EQ(f.lines.size(), 6u);
    // The literal is split because E is a hex digit and would otherwise be taken into the \x1B
    // escape.
    EXPECT_EQ(f.lines[0], (Line{'A',
                                "\x1B"
                                "E",
                                {}}));
    EXPECT_EQ(f.lines[1], (Line{'C', "\x1B-1", {}}));
    EXPECT_EQ(f.lines[2], (Line{'D', "\x1B-0", {}}));
    EXPECT_EQ(f.lines[3], (Line{'E', "", {}}));
    EXPECT_EQ(f.lines[4], (Line{'F', "=", {}}));
    EXPECT_EQ(f.lines[5], (Line{'\0', "", {}}));
    // Code 6 is G, whose line was dropped for want of a line feed.
    EXPECT_EQ(f.code_line(6), nullptr);
    // The number counts key letters from A = 0, not positions in the file: 3 is D, which stands at
    // lines[2].
    EXPECT_EQ(f.code_line(3), &f.lines[2]);
    for (const int n : {-1, 15, 100}) EXPECT_EQ(f.code_line(n), nullptr) << n;  // not a code
    // ESC E takes five bytes of the store (with its 0 and the filling), a seven-byte code eight.
    EXPECT_EQ(stored_code_size(2), 5u);
    EXPECT_EQ(stored_code_size(4), 5u);
    EXPECT_EQ(stored_code_size(7), 8u);
    // Six lines give only five terms: the keyless empty line takes no room, while E's empty code
    // still takes five bytes.
    EXPECT_EQ(f.code_store_used(), 5u + 5u + 5u + 5u + 5u);
}

TEST(DriverFile, ALineReadAloneReadsAsInTheFile) {
    // Carriage returns anywhere in a line are dropped, before the key too.
    for (const std::string raw : {"\rH=\"a\rb\"", "P=1\r2,3,", "", "\r", "E"}) {
        // The line feed is added here because parse_driver drops an unterminated last line, while
        // parse_line takes the text without it.
        const DriverFile f = parse(raw + "\n");
        ASSERT_EQ(f.lines.size(), 1u) << raw;
        EXPECT_EQ(parse_line(raw), f.lines[0]) << raw;
    }
    EXPECT_EQ(parse_line("\rH=\"a\rb\""), (Line{'H', "ab", {}}));
    // The carriage return goes before the number is read, so 1 and 2 join into 12.
    EXPECT_EQ(parse_line("P=1\r2,3,"), (Line{'P', "", {12, 3}}));
    EXPECT_EQ(parse_line("\r"), Line{});
}

TEST(DriverFile, ReadsGraphicLists) {
    const DriverFile f = parse(
        "P=27,75,3\nQ= \"1, -2 ,x,\n0=70000,65535,\nA=\"\x1B@\"\nA=\"\x1B"
        "E\"\n");
    ASSERT_EQ(f.lines.size(), 5u);
    EXPECT_EQ(f.lines[0].list, (std::vector<int16_t>{27, 75}));  // text after the last ',' ignored
    // The blanks and the opening quote are passed over, and an item without digits counts as 0.
    EXPECT_EQ(f.lines[1].list, (std::vector<int16_t>{1, -2, 0}));
    // 70000 - 65536 = 4464, and 65535 wraps to -1.
    EXPECT_EQ(f.lines[2].list, (std::vector<int16_t>{4464, -1}));  // kept to 16 bits
    // Each list takes one place more than its values: 2, 3 and 2 values use 3, 4 and 3.
    EXPECT_EQ(f.list_store_used(), 3u + 4u + 3u);
    EXPECT_EQ(f.code_line(0)->code,
              "\x1B"
              "E");  // the last line of a key wins
}

TEST(DriverFile, GraphicSlots) {
    const std::string keys = "PQRSTUVW!@Z1%2^6XY7908354$#";
    // Parallel to keys. Slots 9, 10, 18 and 26 have no key here, and '4' and '$' are out of step
    // (30, then 29).
    const int slots[] = {1,  2,  3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15, 16,
                         17, 19, 20, 21, 22, 23, 24, 25, 27, 28, 30, 29, 31};
    ASSERT_EQ(keys.size(), std::size(slots));
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(gbb_index(keys[i]), slots[i]) << keys[i];
    // 0 means no slot, so real slots start at 1; case matters, as 'a' has none.
    for (char k : std::string("A*a;&")) {
        EXPECT_EQ(gbb_index(k), 0) << k;
    }
}

TEST(DriverFile, WritesAndReadsBack) {
    DriverFile f;
    // The blank in front of C's code survives only because the writer quotes codes. Lists end in a
    // comma, without which the last value would be lost on reading.
    f.lines = {{'A', "\x1B@", {}},
               {'C', " \x1B-1", {}},
               {'P', "", {27, 51, 24}},
               {'\0', "", {}},
               {'X', "", {-5, 0}}};
    std::string err;
    auto out = write_driver(f, err);
    ASSERT_TRUE(out) << err;
    EXPECT_EQ(std::string(out->begin(), out->end()),
              "A=\"\x1B@\"\nC=\" \x1B-1\"\nP=27,51,24,\n\nX=-5,0,\n");
    EXPECT_EQ(parse_driver(*out), f);
}

TEST(DriverFile, WriteRefusesWhatCannotBeRead) {
    // Each entry breaks one rule. The store limits count overhead too: three lists of 83 are 249
    // values, but 3 x 84 = 252 places exceed 250. The explicit length 3 keeps the 0 byte inside
    // the string.
    const std::vector<std::pair<const char*, DriverFile>> bad = {
        {"quote in a code", {{{'A', "a\"b", {}}}}},
        {"0 byte in a code", {{{'A', std::string("a\0b", 3), {}}}}},
        {"line feed in a code", {{{'B', "a\nb", {}}}}},
        {"carriage return in a code", {{{'B', "a\rb", {}}}}},
        {"end-of-text byte in a code", {{{'B', "a\x1A", {}}}}},
        {"list under a code key", {{{'C', "", {1}}}}},
        {"code under a list key", {{{'P', "x", {}}}}},
        {"list key '=' reads back as something else", {{{'=', "", {1}}}}},
        {"codes over the 200-byte store",
         {std::vector<Line>(15, Line{'A', std::string(14, 'x'), {}})}},
        {"lists over the 250-value store",
         {std::vector<Line>(3, Line{'P', "", std::vector<int16_t>(83, 1)})}},
    };
    for (const auto& [what, f] : bad) {
        std::string err;
        EXPECT_FALSE(write_driver(f, err)) << what;
        EXPECT_FALSE(err.empty()) << what;
    }
    std::string why;
    EXPECT_TRUE(code_writable("\x1B(s0p10h12v0s0b3T", &why));
}

}  // namespace
}  // namespace nj::drv
