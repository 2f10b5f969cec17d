/*
 * Checks the painting of texts, fields, marks and the question window. Each screen test builds a
 * small screen in memory, loads it into slot 0, paints it and reads characters and colours back
 * from the headless console. Field values are reached through pointers in duser, so a test points
 * them at its own variables after load_menu and before scr_dsply, and keeps those variables alive
 * while it paints. Pages are numbered on purpose, because pages 6, 12 and 17 get special treatment
 * in the painting code.
 */
#include "screen/paint.h"

#include <gtest/gtest.h>

#include <cstring>

#include "screen/menu.h"
#include "testing/screens.h"

namespace nj {
namespace {

using testing::choice;
using testing::fld;
using testing::page;
using testing::screen_of;
using testing::text;

class PaintTest : public testing::ScreenTest {};

TEST_F(PaintTest, DecodeTypeNamesEveryCode) {
    const char* letters = "ABYIN$%Z@XXXXXXX";
    for (int code = 0; code < 16; ++code) {
        EXPECT_EQ(decode_type(static_cast<unsigned char>(code)), letters[code]) << code;
        // The letter depends on the low four bits alone, so flags in the high bits must not change
        // it; codes 9 to 15 all give X.
        EXPECT_EQ(decode_type(static_cast<unsigned char>(code | 0xC0)), letters[code]) << code;
    }
}

TEST_F(PaintTest, FieldsShowTheirValuesByLetter) {
    // Amounts are held in hundredths: type 5 shows 123456 as 1234.56, while type 9 drops the
    // hundredths without rounding, so that 99 shows as "0." and -250 as "-2.". Type 4 shows its
    // number whole.
    struct Case {
        int type, len;
        const char* a;  // a text value, or
        int32_t v;      // a number (16 bits for I)
        const char* shown;
    } cases[] = {
        {0x00, 5, "AB   ", 0, "AB___"},
        {0x00, 3, "   ", 0, "___"},
        {0x01, 1, "x", 0, "x"},
        {0x02, 1, "_", 0, "_"},
        {0x03, 3, nullptr, 0, "___"},
        {0x03, 4, nullptr, 42, "  42"},
        {0x04, 6, nullptr, 0, "      "},
        {0x04, 6, nullptr, 1234, "  1234"},
        {0x05, 9, nullptr, 0, "         "},
        {0x05, 9, nullptr, 123456, "  1234.56"},
        {0x05, 5, nullptr, 5, "  .05"},
        {0x05, 9, nullptr, -123456, " -1234.56"},
        {0x05, 4, nullptr, 123456, "1234.56"},  // not cut: it runs over to the right
        {0x06, 6, nullptr, 750, "  7.50"},
        {0x07, 8, nullptr, 0, "    0.00"},
        {0x08, 8, nullptr, 0, "    0.00"},
        {0x07, 8, nullptr, 99, "     .99"},
        {0x09, 6, nullptr, 99, "    0."},
        {0x09, 6, nullptr, -250, "   -2."},
        {0x09, 6, nullptr, 123456, " 1234."},
        {0x09, 6, nullptr, 0, "      "},
    };
    std::vector<scn::Item> items;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // One row for each case: the 21 cases take rows 2 to 22, all on page 1, so that one call
        // paints them together.
        items.push_back(fld(static_cast<int>(2 + i), 10, cases[i].type, cases[i].len));
    }
    load_menu(screen_of({page(1, items)}));
    char texts[std::size(cases)][16];
    int16_t ints[std::size(cases)];
    int32_t longs[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        if (c.a) {
            std::strcpy(texts[i], c.a);
            duser[i].uval = texts[i];
        } else if (c.type == 0x03) {
            ints[i] = static_cast<int16_t>(c.v);
            duser[i].uval = &ints[i];
        } else {
            longs[i] = c.v;
            duser[i].uval = &longs[i];
        }
    }
    scr_dsply(0, 1, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int row = static_cast<int>(2 + i);
        // The length compared is that of the expected text, not of the field, so the case that
        // runs over its four columns is seen whole.
        EXPECT_EQ(cells(row, 10, static_cast<int>(std::strlen(cases[i].shown))), cases[i].shown)
            << "case " << i;
        EXPECT_EQ(attr_at(row, 10), c_data) << i;
    }
}

TEST_F(PaintTest, MarksShowSupportedAndOverriddenLinesAndWindowFieldsUseWindowColours) {
    // The fourth code, 0x15, is type 5 with the window bit added, which changes the colour and not
    // the letter.
    load_menu(screen_of({page(
        1, {fld(3, 10, 0x05, 6), fld(4, 10, 0x05, 6), fld(5, 10, 0x05, 6), fld(6, 10, 0x15, 6)})}));
    int32_t v[4] = {100, 200, 300, 400};
    for (int i = 0; i < 4; ++i) duser[i].uval = &v[i];
    // A status of 128 or more gives "O", a smaller one other than zero gives "*", and zero gives
    // no mark. The mark stands three columns left of the field, here 10 - 3 = 7.
    puser[0] = 0x81;
    puser[1] = 0x02;
    puser[2] = 0;
    scr_dsply(0, 1, 0);
    EXPECT_EQ(cells(3, 7, 1), "O");
    EXPECT_EQ(attr_at(3, 7), c_hightext);
    EXPECT_EQ(cells(4, 7, 1), "*");
    EXPECT_EQ(cells(5, 7, 1), " ");
    EXPECT_EQ(attr_at(6, 10), c_windowdata);
}

TEST_F(PaintTest, TextFieldsOfTheReturnListKeepTheirBlanks) {
    // Both pages hold the same field with the same text, so the page number alone makes the
    // difference between kept blanks and underscores.
    load_menu(screen_of({page(12, {fld(3, 10, 0x00, 5)}), page(13, {fld(3, 10, 0x00, 5)})}));
    char a[6] = "AB   ";
    char b[6] = "AB   ";
    duser[0].uval = a;
    duser[1].uval = b;
    scr_dsply(0, 12, 0);
    EXPECT_EQ(cells(3, 10, 5), "AB   ");
    scr_dsply(0, 13, 0);
    EXPECT_EQ(cells(3, 10, 5), "AB___");
}

TEST_F(PaintTest, TextsWithStylesRunsWordsAndWindows) {
    // A repeat of ten: "<", the count 0x0A, then the character to repeat.
    const std::string run =
        "<\x0A\xC4"
        "x";
    load_menu(
        screen_of({page(2, {text(5, 20, "@ 04 10 12 50Menu", 0x2A),  // window, then text
                            text(6, 20, "@ 04 10 12 50", 0x1A),      // printed literally
                            text(7, 15, run), text(8, 15, "\x8A!"), text(9, 15, "z", 0x3A)})}));
    scr_dsply(0, 2, 1);
    // The frame of the window command: corners and a side.
    EXPECT_EQ(plat::vscreen().ch(4, 10), 0xC9);
    EXPECT_EQ(plat::vscreen().ch(12, 50), 0xBC);
    EXPECT_EQ(plat::vscreen().ch(8, 10), 0xBA);
    EXPECT_EQ(attr_at(4, 10), c_windowbord);
    // Its text goes on at the item's column, in the style's colour.
    EXPECT_EQ(cells(5, 20, 4), "Menu");
    EXPECT_EQ(attr_at(5, 20), c_windowtext);
    // A window command is looked for in the first text of a page only, so the same 13 bytes in the
    // second text are shown as they stand.
    EXPECT_EQ(cells(6, 20, 13), "@ 04 10 12 50");
    EXPECT_EQ(attr_at(6, 20), c_hightext);
    // The repeat fills columns 15 to 24, which puts the "x" after it at column 25.
    for (int c = 15; c < 25; ++c) EXPECT_EQ(plat::vscreen().ch(7, c), 0xC4) << c;
    EXPECT_EQ(cells(7, 25, 1), "x");
    // One code byte expands to eleven characters, so the "!" lands at column 26.
    EXPECT_EQ(cells(8, 15, 12), "instruction!");
    EXPECT_EQ(attr_at(8, 15), c_normtext);
    EXPECT_EQ(attr_at(9, 15), c_windowdata);
}

// Texts, runs and words run off the right edge of their row, never into the next one.
TEST_F(PaintTest, TextsRunsAndWordsStopAtTheRowsEnd) {
    load_menu(screen_of(
        {page(3, {text(5, 76, "abcdefgh"), text(9, 78, "<\x05-z"), text(11, 74, "ab\x8A")})}));
    // Column 76 leaves room for five of the eight letters, column 78 for three of the five dashes,
    // and the word that starts at column 76 after "ab" is cut to "instr".
    plat::vscreen().clear(0x07);
    display_text(0, 3);
    EXPECT_EQ(cells(5, 76, 5), "abcde");
    EXPECT_EQ(cells(6, 1, 4), "    ");
    EXPECT_EQ(cells(9, 78, 3), "---");
    EXPECT_EQ(cells(10, 1, 3), "   ");
    EXPECT_EQ(cells(11, 74, 7), "abinstr");
    EXPECT_EQ(cells(12, 1, 4), "    ");
    int row = 0, col = 0, start = 0;
    get_cursor_pos(&row, &col, &start);
    // The text painted last is the one on row 11. The cursor stays on its last column instead of
    // moving on to the next row.
    EXPECT_EQ(row, 11);
    EXPECT_EQ(col, 80);
}

// A run of plain bytes ends at a repeat, at a word when words are shown, and nowhere else: a "<"
// without the two bytes of a repeat after it, a byte beside the words' range and an "@" outside
// a window's first text are plain.
TEST_F(PaintTest, PlainRunsEndAtRepeatsAndWordsOnly) {
    // Some literals are split after an escape because a "b" directly behind it would be read as
    // one more hex digit.
    const struct {
        const char* text;
        bool words;
        const char* shown;
    } cases[] = {
        {"ab<", false, "ab<"},
        {"ab<x", false, "ab<x"},
        {"ab<\x03=cd", false, "ab===cd"},
        {"<\x02+", false, "++"},
        {"a\x8A"
         "b",
         false,
         "a\x8A"
         "b"},
        {"a\x8A"
         "b",
         true, "ainstructionb"},
        {"a\x7E\xB0"
         "b",
         true,
         "a\x7E\xB0"
         "b"},
        {"x@y<", true, "x@y<"},
    };
    for (const auto& c : cases) {
        plat::vscreen().clear(0x07);
        const int end = put_screen_text(3, 1, c.text, c.words);
        const std::string shown = c.shown;
        // One cell more than the text is compared, to show that nothing was written behind it.
        EXPECT_EQ(cells(3, 1, static_cast<int>(shown.size()) + 1), shown + " ") << c.text;
        // The text starts at column 1, so the column after it is its shown length plus one, with
        // repeats and words counted as expanded.
        EXPECT_EQ(end, static_cast<int>(shown.size()) + 1) << c.text;
    }
}

TEST_F(PaintTest, MenuChoicesShowTheirHotLetterExceptInTheFormCatalogue) {
    // Both pages hold a choice at the same place; display_text leaves the hot letter out on page
    // 17 alone.
    load_menu(screen_of({page(2, {choice(5, 20, "1 Work")}), page(17, {choice(5, 20, "Form")})}));
    scr_dsply(0, 2, 1);
    EXPECT_EQ(attr_at(5, 20), c_windowdata);
    EXPECT_EQ(attr_at(5, 21), c_windowtext);
    EXPECT_EQ(attr_at(5, 25), c_windowtext);
    scr_dsply(0, 17, 1);
    EXPECT_EQ(attr_at(5, 20), c_windowtext);  // style 2 throughout
    EXPECT_EQ(attr_at(5, 21), c_windowtext);
}

TEST_F(PaintTest, ATextOnRowOneClearsTheTitleArea) {
    load_menu(screen_of({page(1, {text(1, 30, "Title")})}));
    scr_attr = c_hightext;
    scr_puts(1, 1, "an old title that was much longer than the new one");
    // The clearing for a text on row 1 covers columns 1 to 60, so what stands from column 66 must
    // survive.
    scr_puts(1, 66, "clock");
    display_text(0, 1);
    EXPECT_EQ(cells(1, 1, 29), std::string(29, ' '));
    EXPECT_EQ(attr_at(1, 1), c_clear);
    EXPECT_EQ(cells(1, 30, 5), "Title");
    EXPECT_EQ(cells(1, 66, 5), "clock");
}

TEST_F(PaintTest, SetpageFindsTheFieldsPage) {
    load_menu(screen_of({page(1, {fld(3, 10, 0, 2), fld(4, 10, 0, 2)}), page(2, {fld(3, 10, 0, 2)}),
                         page(3, {text(3, 3, "no fields")})}));
    EXPECT_EQ(setpage(0, 0), 1);
    EXPECT_EQ(setpage(0, 1), 1);
    EXPECT_EQ(setpage(0, 2), 2);
    // Page 3 has no fields and cannot match by range; setpage gets here by falling back to the
    // last page.
    EXPECT_EQ(setpage(0, 40), 3);  // beyond every page: the last page
}

// Loads a question window for prompt, which writes its question into the second text of page 6.
// That item has to exist, or the question would not be shown; the three choices supply Yes, No and
// one answer that prompt does not know.
class PromptTest : public PaintTest {
  protected:
    void SetUp() override {
        // The base fixture is set up first, before a screen is loaded.
        PaintTest::SetUp();
        load_menu(screen_of(
            {page(6, {text(8, 20, "@ 08 20 14 60", 0x2A), text(10, 30, "?", 0x2A),
                      choice(12, 30, "Yes"), choice(12, 40, "No"), choice(12, 50, "Later")})}));
    }
};

TEST_F(PromptTest, QuestionIsCentredAndAnswered) {
    // Enter alone answers yes because prompt starts on the first choice, and one Down moves on to
    // No. "L" picks a choice that is neither, which rings the bell and counts as no.
    struct Case {
        std::vector<int> keys;
        int16_t answer;
        int bells;
    } cases[] = {
        {{'Y'}, 1, 0},
        {{'y'}, 1, 0},
        {{K_F9}, 1, 0},
        {{K_ENTER}, 1, 0},
        {{'N'}, 0, 0},
        {{'n'}, 0, 0},
        {{K_ESC}, 0, 0},
        {{K_F10}, 0, 0},
        {{K_DOWN, K_ENTER}, 0, 0},
        {{'L'}, 0, 1},
        {{'x', K_F2, 'Y'}, 1, 0},  // no such choice; F2 not offered
    };
    const char* q = "Replace the return ?";  // 20 characters
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys[0]);
        // prompt empties ekey before it reads a key, so F2 is passed over in the last case instead
        // of ending the question.
        ekey[0] = K_F2;  // the caller's exit keys do not reach the question
        for (int k : c.keys) plat::headless_push_key(k);
        const int bells = plat::headless_bells();
        EXPECT_EQ(prompt(q), c.answer);
        EXPECT_EQ(plat::headless_bells() - bells, c.bells);
        // Nothing left in the queue shows that ignored keys were read as well and that the
        // question ended on the last one.
        EXPECT_EQ(plat::headless_pending(), 0);
        // Centring puts 20 characters at column 40 - 20 / 2 = 30.
        EXPECT_EQ(cells(10, 30, 20), q);
        EXPECT_EQ(plat::vscreen().ch(8, 20), 0xC9);
    }
    // prompt leaves its own keys in the tables and on the bar, so a caller has to set up its keys
    // again afterwards.
    EXPECT_EQ(ftbl[9], 11);
    EXPECT_EQ(ftbl[10], 12);
    EXPECT_EQ(ftbl[1], 0);
    // The slot of F9 starts at column 8 * 8 + 1 = 65, and the two slots together reach column 80.
    EXPECT_EQ(cells(25, 65, 16), "F9  Yes F0  No  ");
}

}  // namespace
}  // namespace nj
