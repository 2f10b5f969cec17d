// Tests of the message table.
#include "state/msgtext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace nj {
namespace {

// Compares the text, class character and bell of sample messages with fixed answers, then bounds
// the length of every text in the table. The numbers -1 and 44 lie just outside the table and must
// answer exactly like the empty entries 8 and 38.
TEST(MsgText, TextsClassesAndBell) {
    const struct {
        int n;
        const char* body;
        char cls;
        bool bell;
    } cases[] = {
        {0, "Program disk not in B: or not installed", '2', true},
        {2, "Invalid value", '1', true},
        {8, "", '\0', false},
        {24, "Drive and/or path invalid.", '1', true},
        {31, "Bad date format. Enter as MM-DD-YY (01-01-92)", '2', true},
        {38, "", '\0', false},
        {42, "Calculator result exceeds Orvan limits", '1', true},
        {43, "", ' ', true},
        {-1, "", '\0', false},
        {44, "", '\0', false},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(msg_body(c.n), c.body) << c.n;
        EXPECT_EQ(msg_class(c.n), c.cls) << c.n;
        EXPECT_EQ(msg_sounds_bell(c.n), c.bell) << c.n;
    }
}

// Columns 3 to 53 hold 53 - 3 + 1 = 51 characters; the tail of a longer text would survive the
// clearing.
TEST(MsgText, EveryTextFitsTheStatusLineBeforeTheIndicators) {
    // Messages are written from column 3 and columns 1-53 are cleared before each one.
    for (int n = 0; n < kMessageCount; ++n) EXPECT_LE(std::strlen(msg_body(n)), 51u) << n;
}

}  // namespace
}  // namespace nj
