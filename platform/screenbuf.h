#pragma once
// The virtual 80 x 25 text screen: one page of text-mode video memory (a character byte in CP437
// and an attribute byte per cell, row after row) and the cursor. Every drawing routine of the
// program works here; the terminal backend only ever shows it, and nothing is ever read back from
// the terminal.
//
// Cells are addressed the way the video hardware addresses them: the cell of (row, column),
// counted from 1, lies at byte offset (row - 1) * 160 + (column - 1) * 2. A column beyond 80
// therefore lands on the following row, as it did on the real screen; anything that would fall
// outside the page is dropped (reads answer a blank).
#include <cstdint>
#include <string>

namespace nj::plat {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kScreenCells = kScreenRows * kScreenCols;
constexpr int kScreenBytes = kScreenCells * 2;  // 4000
constexpr int kRowBytes = kScreenCols * 2;      // 160

// A cursor whose start line has this bit set is hidden.
constexpr uint8_t kCursorHiddenBit = 0x20;
// The shape of a visible cursor on a colour adapter: an underline on scan lines 6-7.
constexpr uint8_t kCursorStartDefault = 6;
constexpr uint8_t kCursorEndDefault = 7;

struct ScreenBuf {
    unsigned char mem[kScreenBytes];  // the text page
    int cursor_row = 1;               // as last set; may lie outside the screen
    int cursor_col = 1;
    uint8_t cursor_start = kCursorStartDefault;
    uint8_t cursor_end = kCursorEndDefault;

    // Made blank at compile time, so that the program's screen needs no first-use check.
    constexpr ScreenBuf() { clear(0x07); }

    // Blanks every cell with the attribute (a text-mode switch blanks with 0x07).
    constexpr void clear(uint8_t attr) {
        for (int i = 0; i < kScreenCells; ++i) {
            mem[2 * i] = ' ';
            mem[2 * i + 1] = attr;
        }
    }

    // Index (0-1999) of the cell of (row, col), or -1 when it falls outside the page.
    static int cell_index(int row, int col);

    uint8_t ch(int row, int col) const;    // ' ' outside the page
    uint8_t attr(int row, int col) const;  // 0x07 outside the page
    // Writes one cell; outside the page nothing happens.
    void put(int row, int col, uint8_t c, uint8_t a);

    bool cursor_visible() const { return (cursor_start & kCursorHiddenBit) == 0; }

    // The 80 character bytes of a row (1-25) as they stand, for tests and diagnostics.
    std::string row_text(int row) const;
};

// The program's one screen.
ScreenBuf& vscreen();

}  // namespace nj::plat
