#include "screen/editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/paint.h"
#include "screen/screens.h"
#include "testing/screens.h"

namespace nj {
namespace {

using testing::fld;
using testing::page;
using testing::screen_of;
using testing::text;

TEST(EditStr, AmountsAreNormalised) {
    struct Case {
        const char* in;
        char letter;
        char whole;
        const char* out;
    } cases[] = {
        {"12      ", '$', 'N', "   12.00"},
        {"12.5    ", '$', 'N', "   12.50"},
        {"12.345  ", '$', 'N', "   12.34"},
        {"12.     ", '$', 'N', "   12.00"},
        {".5      ", '$', 'N', "     .50"},
        {"        ", '$', 'N', "        "},
        {"        ", '%', 'N', "        "},
        {"        ", 'Z', 'N', "     .00"},
        {"        ", '@', 'N', "     .00"},
        {"7.5   ", '%', 'N', "  7.50"},
        {"123456", '$', 'N', "******"},  // no room for the point
        {"12345 ", '$', 'N', "******"},
        {"1234.5", '$', 'N', "******"},
        {"-5    ", '$', 'N', " -5.00"},
        {"12.50   ", '$', 'Y', "   13.00"},
        {"12.49   ", '$', 'Y', "   12.00"},
        {"99.50 ", '$', 'Y', "100.00"},
        {"99.50 ", 'Z', 'Y', "100.00"},
        {"99.50 ", '%', 'Y', " 99.50"},  // percentages are not rounded
        {"-9.50 ", '$', 'Y', "-10.00"},  // the sign moves into a leading blank
        {"$9.50 ", '$', 'Y', "$10.00"},
        {"-9.50", '$', 'Y', "*****"},  // nowhere for the carry to go
        {"999.50", '$', 'Y', "******"},
        {"1234.56   ", 'X', 'N', "     1234."},
        {"1234.5    ", 'X', 'N', "     1234."},
        {"1234.567  ", 'X', 'N', "     1234."},
        {"1234      ", 'X', 'N', "     1234."},
        {"1234.     ", 'X', 'N', "     1234."},
        {"          ", 'X', 'N', "          "},
        {"123456", 'X', 'N', "******"},
    };
    for (const Case& c : cases) {
        whole_dol = c.whole;
        char buf[32];
        std::strcpy(buf, c.in);
        edit_str(buf, c.letter);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << "\" " << c.letter << ' ' << c.whole;
    }
    whole_dol = 'N';
}

TEST(EditBuffer, BufferOperations) {
    char b[8];
    std::strcpy(b, "abcdef");
    insert_char(b, 'X', 2);
    EXPECT_STREQ(b, "abXcde");
    insert_char(b, 'Y', 5);
    EXPECT_STREQ(b, "abXcdY");
    delete_char(b, 1);
    EXPECT_STREQ(b, "aXcdY ");
    EXPECT_EQ(rubout_key(b, 3), 2);
    EXPECT_STREQ(b, "aX dY ");
    EXPECT_EQ(rubout_key(b, 0), 0);
    EXPECT_STREQ(b, " X dY ");
    EXPECT_EQ(right_key(b, 4), 5);
    EXPECT_EQ(right_key(b, 5), 5);
    EXPECT_EQ(left_key(0), 0);
    EXPECT_EQ(left_key(3), 2);
    ctlend_key(b, 3);
    EXPECT_STREQ(b, " X    ");
}

class EditorTest : public testing::ScreenTest {
  protected:
    // One field of the given type and length on page 1 of slot 0, painted from `value`.
    void field_of(int type, int length) {
        load_menu(screen_of(
            {page(1, {fld(5, 20, type, length), fld(6, 20, 0x00, 4), fld(6, 40, 0x00, 4)})}));
        duser[0].uval = storage;
        duser[1].uval = other;
        duser[2].uval = other2;
        std::strcpy(other, "    ");
        std::strcpy(other2, "    ");
        set_addr(0);
    }
    void paint() { scr_dsply(0, 1, 0); }
    int32_t amount() const {
        int32_t v;
        std::memcpy(&v, storage, sizeof v);
        return v;
    }
    void set_amount(int32_t v) { std::memcpy(storage, &v, sizeof v); }
    int edit(std::initializer_list<int> keys) {
        for (int k : keys) plat::headless_push_key(k);
        const int r = data_entry(0);
        EXPECT_EQ(plat::headless_pending(), 0);
        return r;
    }
    std::string shown(int n) { return cells(5, 20, n); }

    char storage[32] = {};
    char other[5] = {};
    char other2[5] = {};
};

TEST_F(EditorTest, MoneyEntries) {
    struct Case {
        int32_t before;
        std::vector<int> keys;
        int32_t after;
        const char* shown;
        char whole;
    } cases[] = {
        {123456, {'5', K_TAB}, 500, "         5.00", 'N'},
        {123456,
         {K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, '9', K_TAB},
         129456,
         "      1294.56",
         'N'},  // overtype in the middle of "      1234.56"
        {0, {'1', '2', K_TAB}, 1200, "        12.00", 'N'},
        {0, {'1', '2', '.', '5', K_TAB}, 1250, "        12.50", 'N'},
        {0, {'1', '2', '.', '3', '4', '5', K_TAB}, 1234, "        12.34", 'N'},
        {0, {'-', '4', '0', K_TAB}, -4000, "       -40.00", 'N'},
        {0, {'9', '9', '.', '5', '0', K_TAB}, 10000, "       100.00", 'Y'},
        {700, {K_CTRL_END, K_TAB}, 0, "             ", 'N'},
        {700, {K_TAB}, 700, "         7.00", 'N'},          // nothing typed: value and text kept
        {0, {'1', 'a', K_TAB}, 100, "         1.00", 'N'},  // a letter is refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        field_of(0x05, 13);
        whole_dol = c.whole;
        set_amount(c.before);
        paint();
        saved = 1;
        std::vector<int> keys = c.keys;
        for (int k : keys) plat::headless_push_key(k);
        EXPECT_EQ(data_entry(0), K_TAB);
        EXPECT_EQ(amount(), c.after);
        EXPECT_EQ(shown(13), c.shown);
        EXPECT_EQ(attr_at(5, 20), c_data);
        EXPECT_EQ(saved, c.before == c.after && keys.size() == 1 ? 1 : 0);
    }
}

TEST_F(EditorTest, EntriesOfEachLetter) {
    struct Case {
        int type, len;
        std::vector<int> keys;
        int bells;
        std::string stored;  // text fields: the text; others: the number as text
    } cases[] = {
        {0x05, 6, {'1', '2', '3', '4', '5', '6', K_TAB}, 0, "0"},  // no room: all "*"
        {0x06, 6, {'7', '.', '5', K_TAB}, 0, "750"},
        {0x06, 6, {'7', '-', K_TAB}, 1, "700"},
        {0x09, 10, {'1', '2', '3', '4', '.', '5', '6', K_TAB}, 0, "123400"},
        {0x07, 8, {K_CTRL_END, K_TAB}, 0, "0"},
        {0x02, 1, {'y', K_TAB}, 0, "Y"},
        {0x02, 1, {'5', K_TAB}, 1, "_"},
        {0x02, 1, {'n', K_TAB}, 0, "N"},
        {0x03, 4, {'4', '2', K_TAB}, 0, "42"},
        {0x03, 4, {K_CTRL_END, K_TAB}, 0, "0"},
        {0x03, 4, {'x', K_TAB}, 1, "0"},
        {0x04, 8, {'1', '2', '3', K_TAB}, 0, "123"},
        {0x00, 6, {'A', 'b', ' ', '1', '#', K_TAB}, 0, "Ab 1# "},
        {0x00, 6, {'A', K_INS, K_HOME}, 0, "A     "},  // Home ends the entry
        {0x01, 1, {'%', K_TAB}, 0, "%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.stored);
        field_of(c.type, c.len);
        std::memset(storage, 0, sizeof storage);
        if (c.type == 0x00) std::memset(storage, ' ', static_cast<std::size_t>(c.len));
        if (c.type == 0x02) storage[0] = '_';
        paint();
        insert_mode = 0;
        const int bells = plat::headless_bells();
        for (int k : c.keys) plat::headless_push_key(k);
        EXPECT_EQ(data_entry(0), c.keys.back());
        EXPECT_EQ(plat::headless_bells() - bells, c.bells);
        std::string got;
        switch (c.type) {
            case 0x00:
                got = storage;
                break;
            case 0x01:
            case 0x02:
                got = std::string(1, storage[0]);
                break;
            case 0x03: {
                int16_t v;
                std::memcpy(&v, storage, sizeof v);
                got = std::to_string(v);
                break;
            }
            default:
                got = std::to_string(amount());
                break;
        }
        EXPECT_EQ(got, c.stored);
    }
    insert_mode = 0;
}

TEST_F(EditorTest, AFieldIsNeverBoundToAValueItWouldReachPast) {
    struct Case {
        int type, len;
        std::size_t room;
        Holds holds;
        bool bound;
    } cases[] = {
        {0x00, 2, 3, Holds::text, true},
        {0x00, 3, 3, Holds::text, false},
        {0x00, 25, 3, Holds::text, false},
        {0x01, 1, 1, Holds::character, true},
        {0x02, 1, 1, Holds::character, true},
        {0x03, 4, 1, Holds::i16, false},
        {0x03, 4, 2, Holds::i16, true},
        {0x04, 8, 2, Holds::i16, false},
        {0x05, 13, 3, Holds::i32, false},
        {0x05, 13, 4, Holds::i32, true},
        {0x06, 6, 1, Holds::character, false},
        {0x09, 10, 4, Holds::i32, true},
        // A text of no width on a character would be painted until some NUL after it; a number
        // on a text, or a mark on a number, reads another kind.
        {0x00, 0, 1, Holds::character, false},
        {0x05, 8, 26, Holds::text, false},
        {0x01, 1, 4, Holds::i32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.len));
        field_of(c.type, c.len);
        std::memset(storage, 'g', sizeof storage);
        EXPECT_EQ(bind_value(duser[0], {storage, c.room, c.holds}), c.bound);
        EXPECT_EQ(duser[0].uval, c.bound ? static_cast<void*>(storage) : nullptr);
        // Whatever is typed, nothing is written past the value (nor anywhere, when refused).
        paint();
        for (int k : std::initializer_list<int>{'1', 'y', '2', K_TAB}) {
            plat::headless_push_key(k);
        }
        data_entry(0);
        const std::size_t untouched = c.bound ? c.room : 0;
        EXPECT_EQ(std::string(storage + untouched, sizeof storage - untouched),
                  std::string(sizeof storage - untouched, 'g'));
    }
    // A page binds its fields in turn; one that does not fit, or a value with no field left,
    // makes the page unusable.
    load_menu(screen_of({page(1, {fld(5, 20, 0x00, 2), fld(6, 20, 0x00, 25)})}));
    char two[3], three[3], four[26];
    EXPECT_TRUE(bind_page(1, {value_of(two), value_of(four)}));
    EXPECT_FALSE(bind_page(1, {value_of(two), value_of(three)}));
    EXPECT_EQ(duser[0].uval, static_cast<void*>(two));
    EXPECT_EQ(duser[1].uval, nullptr);
    EXPECT_FALSE(bind_page(1, {value_of(two), value_of(four), value_of(three)}));
    EXPECT_FALSE(bind_page(2, {value_of(two)}));
}

TEST_F(EditorTest, EditingKeysAndInsertMode) {
    field_of(0x00, 6);
    std::strcpy(storage, "abcdef");
    paint();
    insert_mode = 0;
    // Overtype at 1, Ins on, insert at 2, Del at 3, Backspace, Left, Right; Ins off again.
    EXPECT_EQ(edit({K_RIGHT, 'X', K_INS, 'Y', K_DEL, K_BACKSPACE, K_LEFT, K_RIGHT, K_INS, K_TAB}),
              K_TAB);
    // "abcdef" -> "aXcdef" -> insert Y at 2 "aXYcde" -> Del at 3 "aXYde " -> Backspace at 3
    // blanks position 2 "aX de ".
    EXPECT_STREQ(storage, "aX de ");
    EXPECT_EQ(insert_mode, 0);
    EXPECT_EQ(cells(24, 65, 3), "   ");
    EXPECT_EQ(edit({K_INS, K_TAB}), K_TAB);
    EXPECT_EQ(insert_mode, 1);
    EXPECT_EQ(cells(24, 65, 3), "INS");
    EXPECT_EQ(attr_at(24, 65), c_status);
    EXPECT_EQ(edit({K_RIGHT, K_RIGHT, 'Z', K_TAB}), K_TAB);  // the insert flag carries over
    EXPECT_STREQ(storage, "aXZ de");
    insert_mode = 0;
}

// A field that ends at the last column is painted up to it, while it is edited and after; the
// next row is left alone.
TEST_F(EditorTest, AFieldEndingAtTheLastColumnStaysInItsRow) {
    load_menu(screen_of({page(1, {fld(5, 73, 0x00, 8)})}));
    duser[0].uval = storage;
    std::memcpy(storage, "        ", 9);
    set_addr(0);
    paint();
    scr_attr = 0x07;
    scr_puts(6, 1, "keep");
    insert_mode = 0;
    for (int k : {'A', 'B', 'C', 'D', 'E', 'F', 'G'}) plat::headless_push_key(k);
    EXPECT_TRUE(runs_dry([] { data_entry(0); }));
    EXPECT_EQ(cells(5, 72, 9), " ABCDEFG ");
    EXPECT_EQ(attr_at(5, 80), c_datareverse);
    EXPECT_EQ(cells(6, 1, 4), "keep");
    EXPECT_EQ(edit({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', K_TAB}), K_TAB);
    EXPECT_STREQ(storage, "ABCDEFGH");
    EXPECT_EQ(cells(5, 72, 9), " ABCDEFGH");
    EXPECT_EQ(cells(6, 1, 4), "keep");
}

TEST_F(EditorTest, EndingKeys) {
    field_of(0x00, 4);
    std::strcpy(storage, "    ");
    paint();
    ftbl[1] = 1;
    ekey[0] = K_ESC;
    ekey[1] = K_ALT_R;
    EXPECT_EQ(edit({K_F1}), -K_F1);
    EXPECT_EQ(edit({K_ESC}), -K_ESC);
    EXPECT_EQ(edit({K_ALT_R}), -K_ALT_R);
    EXPECT_EQ(edit({K_F2, K_ENTER}), K_ENTER);  // F2 not offered: a bell, then Enter
    for (int k : {K_TAB, K_ENTER, K_SHIFT_TAB, K_HOME, K_UP, K_END, K_DOWN}) {
        EXPECT_EQ(edit({k}), k);
    }
    EXPECT_EQ(edit({K_PGDN, K_TAB}), K_TAB);  // page keys only with page_adv
    page_adv = 1;
    EXPECT_EQ(edit({K_PGDN}), K_PGDN);
    EXPECT_EQ(edit({K_PGUP}), K_PGUP);
    auto_skip = 'Y';
    EXPECT_EQ(edit({'a', 'b', 'c', 'd'}), K_TAB);  // the last position moves on by itself
    EXPECT_STREQ(storage, "abcd");
}

TEST_F(EditorTest, SupportedLinesRefuseTyping) {
    field_of(0x05, 9);
    set_amount(12345);
    puser[0] = 3;
    paint();
    const int bells = plat::headless_bells();
    plat::headless_push_keys({'5', K_CTRL_END});
    EXPECT_THROW(data_entry(0), plat::HeadlessDry);  // stopped while waiting for the next key
    EXPECT_EQ(cells(24, 3, 45), "Entry not permitted. Supporting form present.");
    EXPECT_EQ(plat::headless_bells() - bells, 2);
    EXPECT_EQ(edit({K_TAB}), K_TAB);  // moving on is allowed
    EXPECT_EQ(amount(), 12345);
    EXPECT_EQ(shown(9), "   123.45");
    puser[0] = 0x80;  // an override mark does not stop typing
    EXPECT_EQ(edit({'5', K_TAB}), K_TAB);
    EXPECT_EQ(amount(), 500);
}

TEST_F(EditorTest, AmountsBeyondTheLimitStayInTheField) {
    field_of(0x05, 14);
    set_amount(700);
    paint();
    const int bells = plat::headless_bells();
    // 99999999999 dollars does not fit; the entry is refused and stays open until fixed.
    plat::headless_push_keys({'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', K_TAB});
    plat::headless_push_keys(
        {K_CTRL_END, '2', '1', '4', '7', '4', '8', '3', '6', '.', '4', '7', K_TAB});
    EXPECT_EQ(data_entry(0), K_TAB);
    EXPECT_EQ(amount(), 2147483647);
    EXPECT_EQ(plat::headless_bells() - bells, 1);
    EXPECT_EQ(plat::headless_pending(), 0);
    // Whole numbers and 16-bit integers likewise.
    field_of(0x04, 11);
    paint();
    plat::headless_push_keys(
        {'3', '0', '0', '0', '0', '0', '0', '0', '0', '0', K_TAB, K_CTRL_END, '7', K_TAB});
    EXPECT_EQ(data_entry(0), K_TAB);
    EXPECT_EQ(amount(), 7);
    field_of(0x03, 5);
    paint();
    plat::headless_push_keys(
        {'4', '0', '0', '0', '0', K_TAB, K_CTRL_END, '3', '2', '7', '6', '7', K_TAB});
    EXPECT_EQ(data_entry(0), K_TAB);
    int16_t v;
    std::memcpy(&v, storage, sizeof v);
    EXPECT_EQ(v, 32767);
}

TEST_F(EditorTest, KeyClasses) {
    ekey[0] = K_ENTER;
    ekey[1] = '+';
    ftbl[3] = 22;
    struct Case {
        int key, cls;
    } cases[] = {{'0', 1},      {'9', 1},    {'a', 2},         {'Z', 2},    {' ', 3},
                 {K_ENTER, -1}, {'+', -1},   {K_F3, -1},       {K_F4, 0},   {'$', 4},
                 {'~', 4},      {K_TAB, 5},  {K_SHIFT_TAB, 5}, {K_HOME, 5}, {K_UP, 5},
                 {K_END, 5},    {K_DOWN, 5}, {K_PGUP, 0},      {K_PGDN, 0}, {K_BACKSPACE, 0},
                 {K_LEFT, 0},   {K_DEL, 0},  {K_CTRL_END, 0},  {K_ESC, 0}};
    for (const Case& c : cases) EXPECT_EQ(key_typ(c.key), c.cls) << c.key;
    ekey[2] = '5';  // a digit is never an exit key
    EXPECT_EQ(key_typ('5'), 1);
    page_adv = 1;
    EXPECT_EQ(key_typ(K_PGUP), 5);
}

TEST_F(EditorTest, FieldMovement) {
    // Page 1: fields 0-3 (field 1 skipped; 0 and 1 on row 3); page 2: fields 4-5; page 3 none.
    load_menu(screen_of(
        {page(1, {fld(3, 5, 0, 2), fld(3, 20, 0, 0x82), fld(3, 40, 0, 2), fld(5, 5, 0, 2)}),
         page(2, {fld(3, 5, 0, 2), fld(4, 5, 0, 2)}), page(3, {text(3, 3, "x")})}));
    EXPECT_EQ(first_field(0, 1), 0);
    EXPECT_EQ(last_field(0, 1), 3);
    EXPECT_EQ(next_field(0, 1, 0), 2);
    EXPECT_EQ(next_field(0, 1, 3), 0);  // from the last of the page to its first
    EXPECT_EQ(next_field(0, 2, 5), 4);  // past the form's last field
    EXPECT_EQ(prev_field(0, 1, 2), 0);
    EXPECT_EQ(prev_field(0, 1, 0), 3);
    EXPECT_EQ(prev_field(0, 2, 4), 5);  // the previous one is on another page
    EXPECT_EQ(next_line(0, 1, 0), 3);   // field 2 is on the same row
    EXPECT_EQ(next_line(0, 1, 3), 0);   // the next row is on another page
    EXPECT_EQ(next_page(0, 1), 4);
    EXPECT_EQ(next_page(0, 2), -1);  // page 3 has no fields
    EXPECT_EQ(next_page(0, 3), 0);   // after the last page, page 1
    EXPECT_EQ(prev_page(0, 1), -1);  // before page 1, the last page
    EXPECT_EQ(prev_page(0, 2), 0);
    EXPECT_EQ(first_field(0, 3), -1);
}

}  // namespace
}  // namespace nj
