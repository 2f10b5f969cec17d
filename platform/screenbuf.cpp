#include "platform/screenbuf.h"

namespace nj::plat {

ScreenBuf& vscreen() {
    // Blank from the start (constant initialisation): asked for at every cell the program
    // writes, it is never checked for a first use.
    constinit static ScreenBuf screen;
    return screen;
}

int ScreenBuf::cell_index(int row, int col) {
    if (row < 1 || row > kScreenRows || col < 1) return -1;
    // A column past 80 goes on at the start of the next row, as on the video page:
    // docs/fidelity.md, "The screen, the terminal and the keyboard".
    // Computed wide: a huge column must not wrap around into the page.
    const long long idx = static_cast<long long>(row - 1) * kScreenCols + (col - 1);
    return idx < kScreenCells ? static_cast<int>(idx) : -1;
}

uint8_t ScreenBuf::ch(int row, int col) const {
    const int i = cell_index(row, col);
    return i < 0 ? uint8_t{' '} : mem[2 * i];
}

uint8_t ScreenBuf::attr(int row, int col) const {
    const int i = cell_index(row, col);
    return i < 0 ? uint8_t{0x07} : mem[2 * i + 1];
}

void ScreenBuf::put(int row, int col, uint8_t c, uint8_t a) {
    const int i = cell_index(row, col);
    if (i < 0) return;
    mem[2 * i] = c;
    mem[2 * i + 1] = a;
}

std::string ScreenBuf::row_text(int row) const {
    std::string s;
    if (row < 1 || row > kScreenRows) return s;
    s.reserve(kScreenCols);
    for (int c = 1; c <= kScreenCols; ++c) s.push_back(static_cast<char>(ch(row, c)));
    return s;
}

}  // namespace nj::plat
