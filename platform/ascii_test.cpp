// Character classes and case as the C locale has them.
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <cctype>

namespace nj::plat {
namespace {

// The program runs in the C locale; these must answer exactly what <cctype> answers there, for
// every byte (the ones from 0x80 up included).
TEST(Ascii, AnswersAsTheCLocaleForEveryByte) {
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        SCOPED_TRACE(b);
        EXPECT_EQ(ascii_digit(c), std::isdigit(c) != 0);
        EXPECT_EQ(ascii_alnum(c), std::isalnum(c) != 0);
        EXPECT_EQ(ascii_space(c), std::isspace(c) != 0);
        EXPECT_EQ(ascii_upper(c), static_cast<char>(std::toupper(c)));
        EXPECT_EQ(ascii_lower(c), static_cast<char>(std::tolower(c)));
    }
}

}  // namespace
}  // namespace nj::plat
