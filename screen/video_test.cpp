#include "screen/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/screenbuf.h"
#include "screen/keystat.h"

namespace nj {
namespace {

plat::ScreenBuf& vs() {
    return plat::vscreen();
}

class Video : public testing::Test {
  protected:
    void SetUp() override {
        plat::headless_on_dry(nullptr);
        plat::console_start_headless();
        monitor = 'C';
        default_colours();
        errflag = 0;
        timebuf[0] = '\0';
        get_cursor_size();
        dos_keystat(1);  // the indicators' memory agrees with the headless keyboard (0)
    }
    // Fills the whole screen with a pattern, so that what changed can be told from what did not.
    static void pattern() {
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c)
                vs().put(r, c, static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(r));
    }
};

TEST_F(Video, ScrollZeroClearsTheWindowInScrAttrAndNothingElse) {
    struct Window {
        int top, left, bottom, right;
    };
    // A window within the rows, rows the whole width, one cell, the whole screen.
    for (const Window w : {Window{3, 10, 5, 20}, Window{3, 1, 22, 80}, Window{25, 80, 25, 80},
                           Window{1, 1, 25, 80}}) {
        pattern();
        scr_attr = 0x4E;
        scr_scrup(0, w.top, w.left, w.bottom, w.right);
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                const bool inside = r >= w.top && r <= w.bottom && c >= w.left && c <= w.right;
                if (inside) {
                    EXPECT_EQ(vs().ch(r, c), ' ') << r << "," << c;
                    EXPECT_EQ(vs().attr(r, c), 0x4E) << r << "," << c;
                } else {
                    EXPECT_EQ(vs().ch(r, c), 'A' + (r + c) % 26) << r << "," << c;
                    EXPECT_EQ(vs().attr(r, c), r);
                }
            }
        }
    }
}

TEST_F(Video, ScrollUpMovesRowsAndBlanksTheBottom) {
    pattern();
    scr_attr = 0x17;
    scr_scrup(2, 10, 1, 14, 80);
    for (int c = 1; c <= 80; ++c) {
        EXPECT_EQ(vs().ch(10, c), 'A' + (12 + c) % 26);  // row 12 moved up to 10
        EXPECT_EQ(vs().ch(12, c), 'A' + (14 + c) % 26);
        EXPECT_EQ(vs().ch(13, c), ' ');
        EXPECT_EQ(vs().attr(14, c), 0x17);
        EXPECT_EQ(vs().ch(15, c), 'A' + (15 + c) % 26);  // below the window: untouched
    }
    // A count of the window's height or more clears it; a rectangle off the screen is cut.
    scr_scrup(7, 20, 1, 22, 80);
    EXPECT_EQ(vs().ch(21, 5), ' ');
    scr_scrup(0, 24, 70, 40, 200);
    EXPECT_EQ(vs().ch(25, 80), ' ');
    EXPECT_EQ(vs().ch(23, 80), 'A' + (23 + 80) % 26);
}

TEST_F(Video, SaveAndRestoreRoundTrip) {
    pattern();
    std::vector<unsigned char> buf(2 * 6 * 21, 0xEE);
    savescreen(5, 30, 10, 50, buf.data());
    // Row by row, character then attribute.
    EXPECT_EQ(buf[0], vs().ch(5, 30));
    EXPECT_EQ(buf[1], vs().attr(5, 30));
    EXPECT_EQ(buf[2 * 21], vs().ch(6, 30));
    EXPECT_EQ(buf[buf.size() - 1], vs().attr(10, 50));
    plat::ScreenBuf before = vs();
    orvan_draw_window(5, 30, 10, 50);
    EXPECT_NE(std::memcmp(before.mem, vs().mem, plat::kScreenBytes), 0);
    restorescreen(5, 30, 10, 50, buf.data());
    EXPECT_EQ(std::memcmp(before.mem, vs().mem, plat::kScreenBytes), 0);
}

// Rectangles partly or wholly off the page: each saved cell is the page's cell at that row and
// column (a column beyond 80 runs on into the next row, off the page a blank), and restoring
// writes back exactly the cells on the page.
TEST_F(Video, SaveAndRestoreOffThePage) {
    struct Rect {
        int top, left, bottom, right;
    };
    for (const Rect& r : {Rect{23, 75, 27, 90}, Rect{0, -2, 2, 4}, Rect{24, 1, 26, 80},
                          Rect{26, 1, 28, 5}, Rect{10, 78, 11, 170}, Rect{3, 9, 3, 9},
                          Rect{1, 1, 25, 80}, Rect{4, 1, 9, 80}, Rect{0, 1, 25, 80}}) {
        pattern();
        const int w = r.right - r.left + 1;
        std::vector<unsigned char> buf(2 * static_cast<size_t>(w * (r.bottom - r.top + 1)), 0xEE);
        savescreen(r.top, r.left, r.bottom, r.right, buf.data());
        for (int row = r.top; row <= r.bottom; ++row) {
            for (int col = r.left; col <= r.right; ++col) {
                const size_t k = 2 * static_cast<size_t>((row - r.top) * w + (col - r.left));
                EXPECT_EQ(buf[k], vs().ch(row, col)) << row << "," << col;
                EXPECT_EQ(buf[k + 1], vs().attr(row, col)) << row << "," << col;
            }
        }
        plat::ScreenBuf expected = vs();
        for (size_t k = 0; k < buf.size(); k += 2) {
            buf[k] = static_cast<unsigned char>('0' + k % 10);
            buf[k + 1] = 0x5A;
        }
        for (int row = r.top; row <= r.bottom; ++row) {
            for (int col = r.left; col <= r.right; ++col) {
                const size_t k = 2 * static_cast<size_t>((row - r.top) * w + (col - r.left));
                expected.put(row, col, buf[k], buf[k + 1]);
            }
        }
        restorescreen(r.top, r.left, r.bottom, r.right, buf.data());
        EXPECT_EQ(std::memcmp(expected.mem, vs().mem, plat::kScreenBytes), 0)
            << r.top << "," << r.left << "," << r.bottom << "," << r.right;
    }
}

TEST_F(Video, WindowFrame) {
    scr_attr = 0x07;
    orvan_draw_window(2, 3, 5, 9);
    const std::string top = vs().row_text(2).substr(2, 7);
    EXPECT_EQ(top, "\xC9\xCD\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(vs().row_text(3).substr(2, 7), "\xBA     \xBA");
    EXPECT_EQ(vs().row_text(5).substr(2, 7), "\xC8\xCD\xCD\xCD\xCD\xCD\xBC");
    EXPECT_EQ(vs().attr(2, 3), c_windowbord);
    EXPECT_EQ(vs().attr(3, 5), c_windowtext);
    EXPECT_EQ(vs().ch(2, 10), ' ');
    EXPECT_EQ(scr_attr, c_windowbord);
}

TEST_F(Video, CharacterOutputLeavesTheCursorOnTheLastCellWritten) {
    int row = 0, col = 0, start = 0;
    scr_attr = 0x1E;
    scr_putc(4, 7, 'x');
    get_cursor_pos(&row, &col, &start);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(col, 7);
    scr_puts(6, 2, "Total");
    get_cursor_pos(&row, &col, &start);
    EXPECT_EQ(col, 6);
    EXPECT_EQ(vs().row_text(6).substr(1, 5), "Total");
    EXPECT_EQ(vs().attr(6, 6), 0x1E);
    scr_putcm(8, 1, '-', 4);
    EXPECT_EQ(vs().row_text(8).substr(0, 5), "---- ");
    EXPECT_EQ(scr_getc(6, 3), 'o');
    get_cursor_pos(&row, &col, &start);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(col, 3);
    // As on the real screen, output past column 80 goes on at the start of the next row, and
    // output past the last cell is lost.
    scr_puts(10, 79, "abcd");
    EXPECT_EQ(vs().row_text(10).substr(78), "ab");
    EXPECT_EQ(vs().row_text(11).substr(0, 2), "cd");
    scr_putcm(25, 78, '#', 50);
    EXPECT_EQ(vs().row_text(25).substr(77), "###");
    scr_puts(25, 80, "zz");
    EXPECT_EQ(vs().ch(25, 80), 'z');
    // Cells left of column 1 and rows off the page are not written, the rest of the run is.
    scr_puts(12, -1, "abcd");
    EXPECT_EQ(vs().row_text(12).substr(0, 3), "cd ");
    EXPECT_EQ(vs().row_text(11).substr(78), "  ");
    const std::string before = vs().row_text(1) + vs().row_text(25);
    scr_puts(0, 5, "lost");
    scr_puts(26, 1, "lost");
    EXPECT_EQ(vs().row_text(1) + vs().row_text(25), before);
    scr_puts(12, -5, "ab");
    EXPECT_EQ(vs().row_text(12).substr(0, 3), "cd ");
    get_cursor_pos(&row, &col, &start);
    EXPECT_EQ(col, -4);
}

// A run is put as its characters are put one by one, at every edge of the page: before column 1,
// across the end of a row, over the last cell, on a row off the page, at a huge column.
TEST_F(Video, ARunPutsTheCellsItsCharactersPutOneByOne) {
    struct Case {
        int row, col, n;
    } cases[] = {{3, 5, 10},  {3, 0, 4},    {3, -6, 9},   {3, -6, 7},          {3, -6, 6},
                 {7, 75, 12}, {25, 70, 20}, {25, 80, 3},  {0, 10, 5},          {26, 1, 5},
                 {24, 81, 4}, {24, 160, 2}, {1, 1, 2000}, {1, 2000000000, 40}, {5, 3, 0},
                 {9, 1, 5},   {9, 1, 6},    {9, 1, 7},    {9, 1, 8},           {9, 1, 15},
                 {9, 1, 16},  {9, 1, 17},   {9, 1, 31},   {9, 1, 32},          {9, 1, 33},
                 {9, 1, 80},  {25, 66, 15}};
    for (const Case& c : cases) {
        std::string chars(static_cast<std::size_t>(c.n), ' ');
        for (std::size_t i = 0; i < chars.size(); ++i) chars[i] = static_cast<char>('a' + i % 26);
        pattern();
        scr_attr = 0x5C;
        set_cursor_pos(9, 9);
        for (int i = 0; i < c.n; ++i)
            scr_putc(c.row, c.col + i, chars[static_cast<std::size_t>(i)]);
        const plat::ScreenBuf one_by_one = vs();
        pattern();
        set_cursor_pos(9, 9);
        scr_putn(c.row, c.col, chars.data(), c.n);
        EXPECT_EQ(std::memcmp(one_by_one.mem, vs().mem, plat::kScreenBytes), 0)
            << c.row << "," << c.col << "," << c.n;
        EXPECT_EQ(vs().cursor_row, one_by_one.cursor_row) << c.row << "," << c.col << "," << c.n;
        EXPECT_EQ(vs().cursor_col, one_by_one.cursor_col) << c.row << "," << c.col << "," << c.n;
    }
}

// A repeated character and a scroll's blank rows cover exactly their cells, at any length.
TEST_F(Video, RepeatsAndBlankRowsCoverExactlyTheirCells) {
    for (const int n : {1, 2, 3, 5, 8, 33, 80, 81, 255}) {
        pattern();
        scr_attr = 0x2B;
        scr_putcm(4, 7, '=', n);
        for (int i = 0; i < plat::kScreenCells; ++i) {
            const int r = i / 80 + 1, c = i % 80 + 1;
            const int from = 3 * 80 + 6;
            const bool inside = i >= from && i < from + n;
            EXPECT_EQ(vs().ch(r, c), inside ? '=' : 'A' + (r + c) % 26)
                << n << " " << r << "," << c;
            EXPECT_EQ(vs().attr(r, c), inside ? 0x2B : r) << n << " " << r << "," << c;
        }
    }
    for (const int width : {1, 2, 7, 80}) {
        pattern();
        scr_attr = 0x61;
        scr_scrup(2, 10, 1, 14, width);
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                const bool blank = r >= 13 && r <= 14 && c <= width;
                const bool moved = r >= 10 && r <= 12 && c <= width;
                const int from_row = moved ? r + 2 : r;
                EXPECT_EQ(vs().ch(r, c), blank ? ' ' : 'A' + (from_row + c) % 26)
                    << width << " " << r << "," << c;
                EXPECT_EQ(vs().attr(r, c), blank ? 0x61 : from_row)
                    << width << " " << r << "," << c;
            }
        }
    }
}

TEST_F(Video, CursorHideShowAndShape) {
    int row = 0, col = 0, start = 0;
    set_cursor_pos(3, 9);
    set_cursor(1);
    get_cursor_pos(&row, &col, &start);
    EXPECT_EQ(start, 0x20);
    EXPECT_FALSE(vs().cursor_visible());
    set_cursor(0);
    get_cursor_pos(&row, &col, &start);
    EXPECT_EQ(start, cursor_start);
    EXPECT_EQ(vs().cursor_end, cursor_end);
    EXPECT_TRUE(vs().cursor_visible());
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 9);
}

TEST_F(Video, ClockRepaintsOnlyWhenTheMinuteChangesAndKeepsTheCursor) {
    plat::headless_set_time({1992, 4, 7, 9, 5, 12});
    set_cursor_pos(12, 34);
    set_cursor(0);
    scr_attr = 0x4F;
    get_time();
    EXPECT_EQ(vs().row_text(1).substr(65, 14), "04/07/92 09:05");
    EXPECT_EQ(vs().attr(1, 66), c_hightext);
    EXPECT_EQ(vs().attr(1, 79), c_hightext);
    EXPECT_STREQ(timebuf, "09:05");
    EXPECT_STREQ(date, "04/07/92");
    int row = 0, col = 0, start = 0;
    get_cursor_pos(&row, &col, &start);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(col, 34);
    EXPECT_TRUE(vs().cursor_visible());
    EXPECT_EQ(scr_attr, 0x4F);  // the caller's drawing colour is left alone

    // Same minute: nothing is painted.
    vs().put(1, 75, '?', 0x07);
    plat::headless_set_time({1992, 4, 7, 9, 5, 59});
    get_time();
    EXPECT_EQ(vs().ch(1, 75), '?');

    // Next minute, with the cursor hidden: painted, and the cursor stays hidden.
    set_cursor(1);
    plat::headless_set_time({1992, 4, 8, 0, 0, 1});
    get_time();
    EXPECT_EQ(vs().row_text(1).substr(65, 14), "04/08/92 00:00");
    get_cursor_pos(&row, &col, &start);
    EXPECT_EQ(start, 0x20);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(col, 34);

    // An emptied timebuf forces a repaint within the same minute.
    vs().put(1, 75, '?', 0x07);
    timebuf[0] = '\0';
    get_time();
    EXPECT_EQ(vs().ch(1, 75), '0');
}

TEST_F(Video, AKeyWhileAMessageStandsWipesTheMessageArea) {
    scr_attr = 0x1B;
    scr_puts(24, 1, std::string(79, 'm').c_str());
    errflag = 1;
    set_cursor_pos(7, 8);
    set_cursor(0);
    scr_attr = 0x5A;
    plat::headless_push_key(K_F10);
    EXPECT_EQ(read_key(), K_F10);
    EXPECT_EQ(errflag, 0);
    for (int c = 1; c <= 53; ++c) {
        EXPECT_EQ(vs().ch(24, c), ' ') << c;
        EXPECT_EQ(vs().attr(24, c), c_clear) << c;
    }
    EXPECT_EQ(vs().ch(24, 54), 'm');  // the indicators' part of the row stays
    int row = 0, col = 0, start = 0;
    get_cursor_pos(&row, &col, &start);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 8);
    EXPECT_TRUE(vs().cursor_visible());
    EXPECT_EQ(scr_attr, 0x5A);

    // Without a message the row is left alone.
    plat::headless_push_key('a');
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(vs().ch(24, 54), 'm');
}

TEST_F(Video, WaitingWithNoKeyPaintsTheClockThenEndsTheRun) {
    plat::headless_set_time({1992, 1, 2, 13, 45, 0});
    EXPECT_THROW(wait_for_keyboardhit(), plat::HeadlessDry);
    EXPECT_EQ(vs().row_text(1).substr(74, 5), "13:45");
}

TEST_F(Video, KeysArriveInTheProgramsCoding) {
    // The bytes of a terminal, through the decoder, give the codes the program tests for.
    plat::headless_push_bytes(
        "\033[21~\033[Z\033[1;5F\033[H\033OA\033[5~\033[4~\033[6~\033[2~\033[3~");
    plat::headless_push_bytes("\033r\033t\033s\033d\033f\x7f\t\r\033");
    const int expect[] = {K_F10,   K_SHIFT_TAB, K_CTRL_END, K_HOME,  K_UP,    K_PGUP,  K_END,
                          K_PGDN,  K_INS,       K_DEL,      K_ALT_R, K_ALT_T, K_ALT_S, K_ALT_D,
                          K_ALT_F, K_BACKSPACE, K_TAB,      K_ENTER, K_ESC};
    for (int k : expect) EXPECT_EQ(read_key(), k);
}

TEST_F(Video, DefaultColoursFollowTheMonitor) {
    monitor = 'M';
    default_colours();
    EXPECT_EQ(c_clear, 0x00);
    EXPECT_EQ(c_datareverse, 0x70);
    monitor = 'C';
    default_colours();
    EXPECT_EQ(c_clear, 0x17);
    EXPECT_EQ(c_windowreverse, 0x0F);
    plat::headless_set_monochrome(true);
    EXPECT_EQ(bios_monitor(), 'M');
    plat::headless_set_monochrome(false);
    EXPECT_EQ(bios_monitor(), 'C');
}

TEST_F(Video, IndicatorsFollowTheLockKeysAndKeepTheCursor) {
    set_cursor_pos(9, 9);
    set_cursor(1);
    scr_attr = 0x07;
    plat::headless_set_kbflags(0x40);  // Caps Lock
    dos_keystat(0);
    EXPECT_EQ(vs().row_text(24).substr(55, 8), "    CAPS");
    EXPECT_EQ(vs().attr(24, 60), c_status);
    plat::headless_set_kbflags(0x60);  // and Num Lock
    dos_keystat(0);
    EXPECT_EQ(vs().row_text(24).substr(55, 8), "NUM CAPS");
    // No change: no repaint.
    vs().put(24, 56, '?', 0x07);
    dos_keystat(0);
    EXPECT_EQ(vs().ch(24, 56), '?');
    dos_keystat(1);  // forced
    EXPECT_EQ(vs().ch(24, 56), 'N');
    plat::headless_set_kbflags(0);
    dos_keystat(0);
    EXPECT_EQ(vs().row_text(24).substr(55, 8), "        ");
    int row = 0, col = 0, start = 0;
    get_cursor_pos(&row, &col, &start);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(col, 9);
    EXPECT_EQ(start, 0x20);
    EXPECT_EQ(scr_attr, 0x07);
    // The idle wait looks at them before it sleeps.
    plat::headless_set_kbflags(0x40);
    EXPECT_THROW(wait_for_keyboardhit(), plat::HeadlessDry);
    EXPECT_EQ(vs().row_text(24).substr(59, 4), "CAPS");
}

}  // namespace
}  // namespace nj
