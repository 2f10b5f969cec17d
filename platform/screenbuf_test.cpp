#include "platform/screenbuf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace nj::plat {
namespace {

TEST(ScreenBuf, CellsLieWhereTheVideoPageHadThem) {
    struct P {
        int row, col, index;
    };
    const P cases[] = {
        {1, 1, 0},       {1, 80, 79},         {2, 1, 80},
        {25, 80, 1999},  {1, 81, 80},  // a column past the row's end is the next row's first cell
        {24, 160, 1999}, {24, 161, -1},       {25, 81, -1},  // the last cell, then past it
        {0, 5, -1},      {26, 1, -1},         {3, 0, -1},
        {3, -7, -1},     {1, 2000000000, -1},  // no overflow into the page
    };
    for (const P& p : cases)
        EXPECT_EQ(ScreenBuf::cell_index(p.row, p.col), p.index) << p.row << "," << p.col;
}

TEST(ScreenBuf, WritesOutsideThePageAreDroppedAndReadsAnswerBlank) {
    ScreenBuf s;
    s.put(5, 7, 'A', 0x1E);
    EXPECT_EQ(s.mem[(5 - 1) * kRowBytes + (7 - 1) * 2], 'A');
    EXPECT_EQ(s.mem[(5 - 1) * kRowBytes + (7 - 1) * 2 + 1], 0x1E);
    const ScreenBuf before = s;
    s.put(0, 1, 'x', 0x70);
    s.put(26, 1, 'x', 0x70);
    s.put(25, 81, 'x', 0x70);
    s.put(-3, -3, 'x', 0x70);
    EXPECT_EQ(std::memcmp(before.mem, s.mem, kScreenBytes), 0);
    EXPECT_EQ(s.ch(30, 1), ' ');
    EXPECT_EQ(s.attr(30, 1), 0x07);
    EXPECT_EQ(s.row_text(5).substr(6, 2), "A ");
    EXPECT_EQ(s.row_text(5).size(), 80u);
    EXPECT_EQ(s.row_text(26), "");
}

}  // namespace
}  // namespace nj::plat
