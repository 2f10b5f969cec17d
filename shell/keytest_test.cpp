/*
 * Checks the names given to key codes and the list that the key test screen draws, feeding the
 * screen from a headless queue instead of a terminal.
 */
#include "shell/keytest.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless.h"
#include "platform/screenbuf.h"

namespace nj {
namespace {

TEST(KeyTest, NamesOfKeyCodes) {
    // The codes are written as numbers, so a changed key constant fails here instead of changing
    // both sides of the comparison.
    const std::pair<int, const char*> names[] = {
        {181, "F1"},         {190, "F10"},       {206, "Shift-F1"},  {225, "Ctrl-F10"},
        {228, "Alt-F3"},     {133, "F11"},       {134, "F12"},       {137, "Shift-Tab"},
        {239, "Ctrl-End"},   {241, "Ctrl-Home"}, {254, "Ctrl-PgUp"}, {193, "Home"},
        {205, "Del"},        {141, "Alt-R"},     {153, "Alt-S"},     {138, "Alt-Q"},
        {172, "Alt-M"},      {242, "Alt-1"},     {251, "Alt-0"},     {252, "Alt-minus"},
        {253, "Alt-equals"}, {8, "Backspace"},   {9, "Tab"},         {13, "Enter"},
        {27, "Esc"},         {32, "Space"},      {1, "Ctrl-A"},      {26, "Ctrl-Z"},
        {97, "'a'"},         {43, "'+'"},        {255, "code 255"},
    };
    for (auto [code, name] : names) EXPECT_EQ(key_name(code), name) << code;
}

TEST(KeyTest, ListsEachKeyUntilEscIsPressedTwice) {
    plat::headless_on_dry(nullptr);
    plat::console_start_headless();
    // An Esc between two other keys does not end it; the key after the second Esc stays queued.
    plat::headless_push_bytes("a\033OP");
    plat::headless_push_keys({27, 'b', 27, 27, 'z'});
    keytest();
    // The loop ends at the second Esc in a row, so only 'z' is left.
    EXPECT_EQ(plat::headless_pending(), 1);
    const plat::ScreenBuf& s = plat::vscreen();
    const char* expect[] = {"#1       97  'a'", "#2      181  F1",  "#3       27  Esc",
                            "#4       98  'b'", "#5       27  Esc", "#6       27  Esc"};
    // Six lines ending at row 21 start at row 16. Text is drawn from column 2, hence the substr
    // from 1.
    for (int i = 0; i < 6; ++i) {
        const std::string line(expect[i]);
        EXPECT_EQ(s.row_text(16 + i).substr(1, line.size()), line) << i;
    }
    // Row 15 still being blank shows that the list scrolled just six times.
    EXPECT_EQ(s.row_text(15).substr(0, 10), std::string(10, ' '));
    EXPECT_NE(s.row_text(1).find("nj91 key test"), std::string::npos);
}

}  // namespace
}  // namespace nj
