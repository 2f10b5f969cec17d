// Tests of the dictionary expansion.
#include "formats/dict.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace nj {
namespace {

// Checks expand_str through taxval, the buffer that holds its result. Each call overwrites what
// the one before left there, so this helper returns a copy. The tests go from single words and
// codes without an entry to coded texts joined piece by piece and a sweep of all byte values.
std::string expanded(int code) {
    expand_str(static_cast<int16_t>(code));
    return taxval;
}

TEST(ExpandStr, Words) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0x7F, "==>"},     {0x80, "line"},   {0x8A, "instruction"}, {0x8E, "Total"},
        {0x9E, "total"},   {0x95, "Amount"}, {0x89, "amount"},      {0x9B, "Trelmark"},
        {0xA8, "through"}, {0xAB, "ate"},    {0xAF, "with"},
    };
    for (const auto& c : cases) EXPECT_EQ(expanded(c.code), c.text) << std::hex << c.code;
}

// The range is tested on the whole code before it is cut to a byte: 0x17F gives the character
// 0x7F, not "==>".
TEST(ExpandStr, CodesWithoutAnEntryStandForTheirLowByte) {
    const struct {
        int code;
        char ch;
    } cases[] = {{0xA9, '\xA9'}, {0xAA, '\xAA'}, {'A', 'A'},      {0x7E, '\x7E'},
                 {0xB0, '\xB0'}, {0x141, 'A'},   {0x17F, '\x7F'}, {-1, '\xFF'}};
    for (const auto& c : cases) EXPECT_EQ(expanded(c.code), std::string(1, c.ch)) << c.code;
}

TEST(ExpandStr, FragmentsJoinTheLettersAroundThem) {
    const struct {
        const char* coded;
        const char* text;
    } cases[] = {
        {"E\x8F", "Enter"},
        {"\x97 A \x84 NJ-1040", "Schedule A Form NJ-1040"},
        {"S\x92", "Spouse"},
        {"S\xAE", "Security"},
        {"\x87 \x80s 1 \xAD 3", "Add lines 1 to 3"},
    };
    for (const auto& c : cases) {
        std::string out;
        for (const char* p = c.coded; *p; ++p) {
            // Where char is signed, 0x8F would reach expand_str as -113, outside the range, and
            // come back as one character.
            const auto b = static_cast<unsigned char>(*p);
            if (is_dict_code(b)) {
                expand_str(b);
                out += taxval;
            } else {
                out += *p;
            }
        }
        EXPECT_EQ(out, c.text);
    }
}

TEST(ExpandStr, FortySevenEntriesOfAtMostElevenCharacters) {
    int entries = 0;
    for (int code = 0; code < 256; ++code) {
        expand_str(static_cast<int16_t>(code));
        const std::size_t len = std::strlen(taxval);
        EXPECT_LE(len, 11u);
        EXPECT_EQ(is_dict_code(static_cast<unsigned char>(code)), code >= 0x7F && code <= 0xAF);
        // The shortest words have two characters, so a length above 1 marks an entry: 49 codes
        // less 0xA9 and 0xAA leave 47.
        if (len > 1) {
            EXPECT_TRUE(is_dict_code(static_cast<unsigned char>(code))) << code;
            ++entries;
        }
    }
    EXPECT_EQ(entries, 47);
}

}  // namespace
}  // namespace nj
