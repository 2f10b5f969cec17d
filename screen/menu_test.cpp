#include "screen/menu.h"

#include <gtest/gtest.h>

#include <cstring>

#include "screen/editor.h"
#include "screen/paint.h"
#include "testing/screens.h"

namespace nj {
namespace {

using testing::choice;
using testing::fld;
using testing::page;
using testing::screen_of;
using testing::text;

// Page 2: a heading, then the choices 1 to 4 (texts 1-4); page 3: two choices (texts 5-6).
class MenuTest : public testing::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        load_menu(screen_of(
            {page(2, {text(4, 30, "MAIN MENU", 0x2A), choice(6, 30, "1 Work"),
                      choice(7, 30, "2 Print"), choice(8, 30, "4 Options"), choice(9, 30, "Quit")}),
             page(3, {choice(6, 30, "1 New"), choice(7, 30, "2 Load")})}));
        ekey[0] = K_ENTER;
        ekey[1] = K_ESC;
        ftbl[1] = 1;
        ftbl[10] = 4;
        scr_dsply(0, 2, 1);
    }
    // The text index of the highlighted choice of the page, or -1.
    int highlighted(int16_t page) {
        int found = -1;
        for (int i = form[0].tpg[page]; i < form[0].tpg[page + 1]; ++i) {
            if (is_choice(tuser[i]) &&
                attr_at(text_row(tuser[i]), tuser[i].tcol) == c_windowreverse) {
                EXPECT_EQ(found, -1) << "two choices highlighted";
                found = i;
            }
        }
        return found;
    }
};

TEST_F(MenuTest, ChoiceNavigationStaysWithinThePage) {
    EXPECT_EQ(first_choice(2), 1);
    EXPECT_EQ(last_choice(2), 4);
    EXPECT_EQ(next_choice(2, 2), 3);
    EXPECT_EQ(next_choice(2, 4), 1);  // the last wraps to the first of the same page
    EXPECT_EQ(prev_choice(2, 1), 4);
    EXPECT_EQ(prev_choice(3, 5), 6);  // before the page: its last choice
    EXPECT_EQ(next_choice(3, 6), 5);  // past the whole screen: text 0, then the page's first
    EXPECT_EQ(first_choice(4), -1);   // a page without choices
}

TEST_F(MenuTest, KeysMoveTheBarAndPickChoices) {
    struct Case {
        int16_t start;  // menufld on entry
        std::vector<int> keys;
        int result;
        int16_t menufld_after;
    } cases[] = {
        {0, {K_ENTER}, '1', 1},
        {3, {K_ENTER}, '4', 3},  // reopened where it was left
        {0, {K_DOWN, K_DOWN, K_ENTER}, '4', 3},
        {0, {K_UP, K_ENTER}, 'Q', 4},    // Up on the first wraps to the last
        {4, {K_DOWN, K_ENTER}, '1', 1},  // Down on the last wraps to the first
        {0, {K_TAB, K_SHIFT_TAB, K_RIGHT, K_LEFT, K_ENTER}, '1', 1},
        {2, {K_END, K_HOME, K_ENTER}, '1', 1},
        {0, {'2'}, '2', 2},                // a hot letter takes its choice at once
        {0, {'q'}, 'Q', 4},                // raised to upper case
        {0, {'7', 'x', K_ENTER}, '1', 1},  // no such choice: nothing happens
        {2, {K_ESC}, K_ESC, 2},
        {3, {K_F10}, K_F10, 3},
        {0, {K_F1}, K_F1, 1},        // an exit key of the screen comes back
        {6, {K_ENTER}, '1', 1},      // menufld of another page: the first choice
        {0, {K_F8, K_F1}, K_F1, 1},  // F8 is not an exit key here: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys[0]);
        menufld = c.start;
        for (int k : c.keys) plat::headless_push_key(k);
        EXPECT_EQ(menu_hdlr(2), c.result);
        EXPECT_EQ(menufld, c.menufld_after);
        EXPECT_EQ(plat::headless_pending(), 0);
    }
}

TEST_F(MenuTest, ShortcutKeysBecomeChoiceLettersWhenTheyEndInput) {
    const std::pair<int, int> shortcuts[] = {
        {K_F8, '1'}, {K_ALT_D, '2'}, {K_F2, '3'},    {K_F7, '4'},    {K_PLUS, '5'},
        {133, '5'},  {K_ALT_T, '6'}, {K_ALT_S, '7'}, {K_ALT_F, '8'}, {K_F3, '9'}};
    std::vector<scn::Item> items;
    for (int i = 1; i <= 9; ++i) items.push_back(choice(2 + i, 30, std::to_string(i) + " Choice"));
    load_menu(screen_of({page(16, items)}));
    clear_key();
    ftbl[2] = 5;
    ftbl[3] = 22;
    ftbl[7] = 21;
    ftbl[8] = 6;
    const int others[] = {K_ALT_D, K_PLUS, 133, K_ALT_T, K_ALT_S, K_ALT_F};
    for (std::size_t i = 0; i < std::size(others); ++i) ekey[i] = static_cast<int16_t>(others[i]);
    for (auto [key, letter] : shortcuts) {
        menufld = 0;
        plat::headless_push_key(key);
        EXPECT_EQ(menu_hdlr(16), letter) << key;
        EXPECT_STREQ(tuser[menufld].tptr,
                     (std::string(1, static_cast<char>(letter)) + " Choice").c_str());
    }
}

TEST_F(MenuTest, TheBarIsPaintedAndTakenOff) {
    menufld = 0;
    plat::headless_push_keys({K_DOWN});
    EXPECT_THROW(menu_hdlr(2), plat::HeadlessDry);
    EXPECT_EQ(highlighted(2), 2);
    EXPECT_EQ(attr_at(6, 29), c_windowtext);  // the old choice, blank before it too
    EXPECT_EQ(attr_at(6, 30), c_windowdata);  // its hot letter stands out again
    EXPECT_EQ(attr_at(6, 31), c_windowtext);
    EXPECT_EQ(attr_at(7, 29), c_windowreverse);
    EXPECT_EQ(attr_at(7, 37), c_windowreverse);  // the blank after "2 Print"
}

class ListTest : public testing::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Two columns of forms on three rows; text 0 is a heading; "Sch C" has style 3.
        load_menu(screen_of(
            {page(17, {text(3, 20, "FORMS", 0x2A), choice(5, 10, "NJ-1040"), choice(5, 40, "Sch A"),
                       choice(6, 10, "NR"), choice(6, 40, "Sch C", 3), choice(7, 10, "List")})}));
    }
};

TEST_F(ListTest, ArrowsMoveByRowAndColumn) {
    struct Case {
        std::vector<int> keys;
        int result;
    } cases[] = {
        {{K_ENTER}, 1},
        {{K_RIGHT, K_ENTER}, 2},
        {{K_RIGHT, K_RIGHT, K_ENTER}, 1},  // wraps within the row
        {{K_LEFT, K_ENTER}, 2},
        {{K_TAB, K_SHIFT_TAB, K_ENTER}, 1},
        {{K_DOWN, K_DOWN, K_ENTER}, 3},
        {{K_UP, K_ENTER}, 5},
        {{K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_RIGHT, K_ENTER}, 5},  // alone on its row
        {{K_END, K_ENTER}, 5},
        {{K_END, K_HOME, 'x', K_F1, K_ENTER}, 1},  // other keys are ignored
        {{K_DOWN, K_ESC}, -1},
        {{K_F10}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size());
        menufld = 0;
        for (int k : c.keys) plat::headless_push_key(k);
        EXPECT_EQ(list_hdlr(17), c.result);
        EXPECT_EQ(plat::headless_pending(), 0);
    }
    menufld = 0;
    plat::headless_push_keys({K_DOWN, K_ESC});
    EXPECT_EQ(list_hdlr(17), -1);
    EXPECT_EQ(menufld, 2);  // Esc keeps the choice it was on
}

TEST_F(ListTest, HighlightShowsTheChoicesColourOnBlackOrBlackOnGrey) {
    struct Case {
        char mon;
        unsigned char bkgd, wtext, wdata, style2, other;
    } cases[] = {
        {'C', 0x30, 0x30, 0x3F, 0x07, 0x0F},  // text colour 0 on cyan becomes 7
        {'C', 0x10, 0x1E, 0x1A, 0x0E, 0x0A}, {'C', 0x00, 0x07, 0x0F, 0x70, 0x7F},
        {'C', 0x00, 0x07, 0x07, 0x70, 0x7F}, {'C', 0x00, 0x07, 0x0B, 0x70, 0x7B},
        {'M', 0x00, 0x07, 0x0F, 0x70, 0x78},
    };
    for (const Case& c : cases) {
        monitor = c.mon;
        c_windowbkgd = c.bkgd;
        c_windowtext = c.wtext;
        c_windowdata = c.wdata;
        menufld = 0;
        plat::headless_push_keys({K_RIGHT});
        EXPECT_THROW(list_hdlr(17), plat::HeadlessDry);
        EXPECT_EQ(attr_at(5, 40), c.style2);  // "Sch A", style 2
        EXPECT_EQ(attr_at(5, 39), c.style2);  // the blank before it
        EXPECT_EQ(attr_at(5, 10), c.wtext);   // the choice left behind, style 2
        menufld = 0;
        plat::headless_push_keys({K_DOWN, K_DOWN, K_DOWN});
        EXPECT_THROW(list_hdlr(17), plat::HeadlessDry);
        EXPECT_EQ(attr_at(6, 40), c.other);  // "Sch C", style 3
        EXPECT_EQ(attr_at(6, 10), c.wtext);
        menufld = 0;
        plat::headless_push_keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN});
        EXPECT_THROW(list_hdlr(17), plat::HeadlessDry);
        EXPECT_EQ(attr_at(6, 40), c.wdata);  // left behind, not style 2
    }
}

class ScreenHandlerTest : public testing::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Page 3: three enterable text fields (one on a second row) and a skipped one.
        load_menu(
            screen_of({page(3, {text(3, 5, "Window", 0x2A), fld(5, 20, 0x10, 4),
                                fld(5, 30, 0x10, 4), fld(6, 20, 0x10, 0x84), fld(7, 20, 0x10, 4)}),
                       page(4, {fld(5, 20, 0x10, 4)})}));
        for (int i = 0; i < 5; ++i) {
            std::strcpy(values[i], "    ");
            duser[i].uval = values[i];
        }
        ekey[0] = K_ESC;
        ftbl[1] = 1;
        ftbl[10] = 4;
        scr_dsply(0, 3, 1);
    }
    char values[5][5];
};

TEST_F(ScreenHandlerTest, KeysWalkTheFieldsUntilAnExitKey) {
    plat::headless_push_keys(
        {'a', K_TAB, 'b', K_ENTER, 'c', K_UP, 'B', K_DOWN, 'C', K_HOME, 'A', K_END, 'D', K_F10});
    EXPECT_EQ(scr_hdlr(0, 3), K_F10);
    EXPECT_STREQ(values[0], "A   ");
    EXPECT_STREQ(values[1], "B   ");
    EXPECT_STREQ(values[2], "    ");  // skipped
    EXPECT_STREQ(values[3], "D   ");
    EXPECT_EQ(cells(7, 20, 4), "D   ");  // the entry as it was left
}

TEST_F(ScreenHandlerTest, WrappingFromTheLastFieldEndsTheScreenWithItsKey) {
    eop_key = K_F2;
    plat::headless_push_keys({K_TAB, K_TAB, K_TAB});
    EXPECT_EQ(scr_hdlr(0, 3), K_F2);
    EXPECT_EQ(plat::headless_pending(), 0);
    eop_key = 0;
    plat::headless_push_keys({K_TAB, K_TAB, K_TAB, 'x', K_ESC});
    EXPECT_EQ(scr_hdlr(0, 3), K_ESC);
    EXPECT_STREQ(values[0], "x   ");  // wrapped round to the first field
}

TEST_F(ScreenHandlerTest, PageKeysPaintTheOtherPage) {
    page_adv = 1;
    plat::headless_push_keys({K_PGDN, 'z', K_PGUP, K_ESC});
    EXPECT_EQ(scr_hdlr(0, 3), K_ESC);
    EXPECT_STREQ(values[4], "z   ");
    EXPECT_EQ(cells(3, 5, 6), "Window");  // page 3 was painted again
}

class CheckInputTest : public testing::ScreenTest {};

TEST_F(CheckInputTest, DirectoriesAreCompletedOrRefused) {
    td.write("C/TAX/X", "");
    load_menu(screen_of({page(3, {fld(5, 20, 0x10, 20, 0, "DIR")})}));
    struct Case {
        const char* typed;
        int ok;
        const char* stored;
    } cases[] = {
        {"c", 1, "c:\\"},          {"c:", 1, "c:\\"},           {"C:\\", 1, "C:\\"},
        {"C:\\TAX", 1, "C:\\TAX"}, {"c:\\tax  ", 1, "c:\\tax"}, {"", 1, "                    "},
        {"C:\\NOPE", 0, nullptr},  {"1:\\", 0, nullptr},        {"\\TAX", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        char value[21];
        std::snprintf(value, sizeof value, "%-20s", c.typed);
        duser[0].uval = value;
        errflag = 0;
        EXPECT_EQ(check_input(0, 3), c.ok);
        if (c.ok) {
            EXPECT_STREQ(value, c.stored);
            EXPECT_EQ(errflag, 0);
        } else {
            EXPECT_EQ(cells(24, 3, 26), "Drive and/or path invalid.");
            EXPECT_EQ(errflag, 1);
        }
    }
}

// Only a text field holds a path: a one-character field labelled "DIR" has a one-byte value
// with no room for the completed drive, and is left as typed.
TEST_F(CheckInputTest, ACharacterFieldLabelledAsADirectoryIsNotCompleted) {
    load_menu(screen_of({page(3, {fld(5, 20, 0x11, 3, 0, "DIR")})}));
    struct {
        char value = 'C';
        char after[7] = {};
    } bound;
    duser[0].uval = &bound.value;
    EXPECT_EQ(check_input(0, 3), 1);
    EXPECT_EQ(bound.value, 'C');
    for (char c : bound.after) EXPECT_EQ(c, '\0');
}

TEST_F(CheckInputTest, OptionColourAndPortChecks) {
    const scn::Screen options =
        screen_of({page(3, {fld(5, 20, 0x10, 1), fld(5, 20, 0x10, 1), fld(5, 20, 0x10, 1),
                            fld(5, 20, 0x10, 1), fld(5, 20, 0x10, 1), fld(5, 20, 0x10, 1),
                            fld(5, 20, 0x10, 1)}),
                   page(4, {fld(5, 20, 0x10, 2), fld(6, 20, 0x10, 2)})});
    const scn::Screen printing =
        screen_of({page(8, {fld(5, 20, 0x10, 1), fld(6, 20, 0x10, 1), fld(7, 20, 0x10, 1)})});
    testing::ScreenTest::write_menu(optscr, options);
    testing::ScreenTest::write_menu(printscr, printing);
    struct Case {
        const char* file;
        int16_t page;
        int16_t field;  // index in the screen
        const char* value;
        int ok;
    } cases[] = {
        {optscr, 3, 6, "1", 1},   {optscr, 3, 6, "4", 1},   {optscr, 3, 6, "5", 0},
        {optscr, 3, 6, "0", 0},   {optscr, 3, 5, "9", 1},  // only the sort order is checked
        {optscr, 4, 7, "1_", 1},  {optscr, 4, 7, "15", 1},  {optscr, 4, 7, "16", 0},
        {optscr, 4, 7, " 7", 1},  {optscr, 4, 8, "__", 1},  {optscr, 4, 8, "1a", 0},
        {printscr, 8, 0, "3", 1}, {printscr, 8, 1, "4", 0}, {printscr, 8, 2, "9", 1},
        {menuscr, 3, 6, "5", 1},  // another screen file: no check
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.value);
        if (std::strcmp(c.file, menuscr) == 0) testing::ScreenTest::write_menu(menuscr, options);
        std::strcpy(screen, c.file);
        form[0].inuse = 0;
        ASSERT_EQ(load_forms(0), 1);
        char value[3];
        std::strcpy(value, c.value);
        duser[c.field].uval = value;
        errflag = 0;
        EXPECT_EQ(check_input(c.field, c.page), c.ok);
        if (!c.ok) {
            EXPECT_EQ(cells(24, 3, 13), "Invalid value");
        }
    }
}

}  // namespace
}  // namespace nj
