// The emulated printers on byte strings: each code the shipped drivers send, and what it does to
// the page; the framing of codes a printer does not know; the limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/pagemodel.h"

namespace nj::emu {
namespace {

// The sink handed to emulate. It copies the pages in the order they are finished, so a test can
// look at them after the run.
struct Collect : PageSink {
    std::vector<Page> pages;
    void page(const Page& p) override { pages.push_back(p); }
};

// Column 1 of the dot-matrix printers, and the first baseline: 1/5 inch in, the top pin's row
// plus 8/72 inch.
constexpr int32_t kDotLeft = 2160;
// Lengths are counted in 1/10800 inch. A fifth of an inch is 2160, 8/72 inch is 1200, and a
// character at 10 to the inch is 1080 wide.
constexpr int32_t kDotBase = 1200;
// The HP logical page: 1/4 inch in; the first baseline 3/4 of a line below the 1/2-inch margin.
constexpr int32_t kHpLeft = 2700;
// 5400 is the half-inch margin, and 1350 is three quarters of a line of 1800, which is 1/6 inch.
constexpr int32_t kHpBase = 5400 + 1350;

// An expected glyph. The advance shows the pitch and any double width: 900 is 12 to the inch, 2160
// a doubled 1080.
struct G {
    int32_t x, y, advance;
    char ch;
    uint8_t style;
};

// A row that leaves out `unknown` also asserts that the emulator understood all of its codes.
struct Case {
    const char* what;
    Family family;
    std::string bytes;
    std::vector<G> glyphs;  // the glyphs of the first page, in the order printed
    int unknown = 0;
};

// A literal passed here ends at its first zero byte, so counts with a zero in them are appended as
// a std::string of stated length. Literals are also split after a hex escape where the next
// letter, such as A, would be read as another hex digit.
std::string esc(const std::string& s) {
    return "\x1b" + s;
}

// Printing a character after a code shows the code's effect, and printing another after the code
// that ends it shows that the effect stops. Blanks move the head without leaving a glyph, which is
// why a row can hold 80 blanks and still expect one glyph.
TEST(EmulatorTest, EachDriverCodeAndItsEffectOnThePage) {
    const Family E9 = Family::epson9, E24 = Family::epson24, I9 = Family::ibm9, HP = Family::hp;
    // The offsets follow from the codes. IBM's ESC A with 24 asks for 24/72 inch, or 3600, but the
    // first line feed still moves 1350, the 1/8 inch of ESC 0, until ESC 2 puts the new spacing
    // into force. ESC 3 with 18 gives 900 at 1/216 inch and 1080 at 1/180. On the HP, 60
    // decipoints are 60/720 inch, or 900. In the framing rows the glyph after the skipped bytes
    // proves the length: a count of 3 swallows "ABC" and prints the D.
    const Case cases[] = {
        {"plain text, pica",
         E9,
         "AB",
         {{kDotLeft, kDotBase, 1080, 'A', 0}, {kDotLeft + 1080, kDotBase, 1080, 'B', 0}}},
        {"emphasized on, off",
         E9,
         esc("E") + "A" + esc("F") + "B",
         {{kDotLeft, kDotBase, 1080, 'A', kBold}, {kDotLeft + 1080, kDotBase, 1080, 'B', 0}}},
        {"double-strike, and IBM's plain print (DC4 ESC H)",
         I9,
         esc("G") + "A\x14" + esc("H") + "B",
         {{kDotLeft, kDotBase, 1080, 'A', kBold}, {kDotLeft + 1080, kDotBase, 1080, 'B', 0}}},
        {"underline by the character 1 and 0",
         E9,
         esc("-1") + "A" + esc("-0") + "B",
         {{kDotLeft, kDotBase, 1080, 'A', kUnderline}, {kDotLeft + 1080, kDotBase, 1080, 'B', 0}}},
        {"underline by the byte 1 (IBM)",
         I9,
         esc("-") + "\x01" + "A" + esc("-0") + " B",
         {{kDotLeft, kDotBase, 1080, 'A', kUnderline}, {kDotLeft + 2160, kDotBase, 1080, 'B', 0}}},
        {"condensed (SI) and back (DC2)",
         E9,
         "\x0f"
         "AB\x12"
         "C",
         {{kDotLeft, kDotBase, 630, 'A', 0},
          {kDotLeft + 630, kDotBase, 630, 'B', 0},
          {kDotLeft + 1260, kDotBase, 1080, 'C', 0}}},
        {"double width to the end of the line (SO)",
         E9,
         "\x0e"
         "A\r\nB",
         {{kDotLeft, kDotBase, 2160, 'A', 0}, {kDotLeft, kDotBase + 1800, 1080, 'B', 0}}},
        {"double width on, off (ESC W)",
         I9,
         esc("W") + "\x01" + "A" + esc("W0") + "B",
         {{kDotLeft, kDotBase, 2160, 'A', 0}, {kDotLeft + 2160, kDotBase, 1080, 'B', 0}}},
        {"elite, then pica (ESC P) and letter quality (ESC x1)",
         E24,
         esc("M") + "A" + esc("P") + esc("x1") + "B",
         {{kDotLeft, kDotBase, 900, 'A', 0}, {kDotLeft + 900, kDotBase, 1080, 'B', 0}}},
        {"IBM 12 to the inch (ESC :) and the character set 2 (ESC 6)",
         I9,
         esc(":") + esc("6") + "A\x81",
         {{kDotLeft, kDotBase, 900, 'A', 0}, {kDotLeft + 900, kDotBase, 900, '\x81', 0}}},
        {"IBM character set 1: 0x80-0x9F are codes",
         I9,
         "\x81"
         "A\xb3",
         {{kDotLeft, kDotBase, 1080, 'A', 0}, {kDotLeft + 1080, kDotBase, 1080, '\xb3', 0}}},
        {"8 lines an inch (ESC 0), then 6 (ESC 2)",
         E9,
         esc("0") + "\nA" + esc("2") + "\nB",
         {{kDotLeft, kDotBase + 1350, 1080, 'A', 0},
          {kDotLeft, kDotBase + 1350 + 1800, 1080, 'B', 0}}},
        {"IBM: ESC A n/72 waits for ESC 2",
         I9,
         esc("0") + esc("A") +
             "\x18"
             "\rA\n\rB" +
             esc("2") + "\n\rC",
         {{kDotLeft, kDotBase, 1080, 'A', 0},
          {kDotLeft, kDotBase + 1350, 1080, 'B', 0},
          {kDotLeft, kDotBase + 1350 + 3600, 1080, 'C', 0}}},
        {"ESC 3 18: 18/216 inch on a 9-pin",
         E9,
         esc("3") + "\x12"
                    "\nA",
         {{kDotLeft, kDotBase + 900, 1080, 'A', 0}}},
        {"ESC 3 18: 18/180 inch on an Epson 24-pin",
         E24,
         esc("3") + "\x12"
                    "\nA",
         {{kDotLeft, kDotBase + 1080, 1080, 'A', 0}}},
        {"a tab goes to the next multiple of 8 columns",
         E9,
         "\tA",
         {{kDotLeft + 8 * 1080, kDotBase, 1080, 'A', 0}}},
        {"overprinting a character makes it bold",
         E9,
         "A\rA",
         {{kDotLeft, kDotBase, 1080, 'A', kBold}}},
        {"an underscore over a character underlines it",
         E9,
         "A\r_",
         {{kDotLeft, kDotBase, 1080, 'A', kUnderline}}},
        {"past 80 columns the line wraps",
         E9,
         std::string(80, ' ') + "A",
         {{kDotLeft, kDotBase + 1800, 1080, 'A', 0}}},
        {"an unknown ESC is ESC and one byte",
         E9,
         esc("~") + "A",
         {{kDotLeft, kDotBase, 1080, 'A', 0}},
         1},
        {"an extended ESC ( command is framed by its length",
         E9,
         esc("(x") + std::string("\x02\x00", 2) + "ZZB",
         {{kDotLeft, kDotBase, 1080, 'B', 0}},
         1},
        {"IBM's ESC [ commands are framed by their length",
         I9,
         esc("[@") + std::string("\x03\x00", 2) + "ZZZB",
         {{kDotLeft, kDotBase, 1080, 'B', 0}},
         1},
        {"IBM 9-pin has no ESC *", I9, esc("*") + "B", {{kDotLeft, kDotBase, 1080, 'B', 0}}, 1},
        // HP
        {"HP: reset, PC-8 Courier 10 to the inch",
         HP,
         esc("E") + esc("(10U") + esc("(s0p10h12v0s0b3T") + "AB",
         {{kHpLeft, kHpBase, 1080, 'A', 0}, {kHpLeft + 1080, kHpBase, 1080, 'B', 0}}},
        {"HP: compressed 16.66 and back",
         HP,
         esc("(s16.66H") + "A" + esc("(s10H") + "B",
         {{kHpLeft, kHpBase, 648, 'A', 0}, {kHpLeft + 648, kHpBase, 1080, 'B', 0}}},
        {"HP: bold and medium",
         HP,
         esc("(s3B") + "A" + esc("(s0B") + "B",
         {{kHpLeft, kHpBase, 1080, 'A', kBold}, {kHpLeft + 1080, kHpBase, 1080, 'B', 0}}},
        {"HP: underline on, off",
         HP,
         esc("&d0D") + "A" + esc("&d@") + "B",
         {{kHpLeft, kHpBase, 1080, 'A', kUnderline}, {kHpLeft + 1080, kHpBase, 1080, 'B', 0}}},
        {"HP: 8 lines an inch", HP, esc("&l8D") + "\nA", {{kHpLeft, kHpBase + 1350, 1080, 'A', 0}}},
        {"HP: row, column, decipoints",
         HP,
         esc("&a2R") + esc("&a10C") + "A" + esc("&a+60V") + esc("&a720H") + "B",
         {{kHpLeft + 10 * 1080, kHpBase + 2 * 1800, 1080, 'A', 0},
          {kHpLeft + 10800, kHpBase + 2 * 1800 + 900, 1080, 'B', 0}}},
        {"HP: combined parameters",
         HP,
         esc("&l0e6D") + esc("&a0R") + "A",
         {{kHpLeft, 1350, 1080, 'A', 0}}},
        {"HP: an unknown sequence is skipped whole",
         HP,
         esc("&z12Q") + esc("~") + "A",
         {{kHpLeft, kHpBase, 1080, 'A', 0}},
         2},
        {"HP: data of an unknown sequence are skipped by its count",
         HP,
         esc("*c3W") + "ABCD",
         {{kHpLeft, kHpBase, 1080, 'D', 0}},
         1},
        {"HP: the dot-matrix bit image is no HP code",
         HP,
         esc("K") + std::string("\x01\x00", 2) + "~A",
         {{kHpLeft, kHpBase, 1080, '~', 0}, {kHpLeft + 1080, kHpBase, 1080, 'A', 0}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Collect out;
        const EmulationReport r = emulate(c.family, c.bytes, out);
        EXPECT_EQ(r.unknown_codes, c.unknown);
        // This and the glyph count below have to stop the test when they fail, because the lines
        // after them index by these sizes.
        ASSERT_EQ(out.pages.size(), 1u);
        const auto& gs = out.pages[0].glyphs;
        ASSERT_EQ(gs.size(), c.glyphs.size());
        for (std::size_t k = 0; k < gs.size(); ++k) {
            EXPECT_EQ(gs[k].x, c.glyphs[k].x) << k;
            EXPECT_EQ(gs[k].y, c.glyphs[k].y) << k;
            EXPECT_EQ(gs[k].advance, c.glyphs[k].advance) << k;
            // Plain char may be signed, in which case '\x81' would compare as -127 with the page's
            // 129. The cast makes both sides unsigned.
            EXPECT_EQ(gs[k].ch, static_cast<uint8_t>(c.glyphs[k].ch)) << k;
            EXPECT_EQ(gs[k].style, c.glyphs[k].style) << k;
        }
    }
}

// Checks where one sheet ends and the next begins, through form feeds, overflow, page length codes
// and resets.
TEST(EmulatorTest, SheetsAndTheirSizes) {
    struct Sheets {
        const char* what;
        Family family;
        std::string bytes;
        int pages;
        int32_t height;  // of the first sheet
    };
    // At 1800 a line an 11-inch sheet (118800) holds 66 lines, so 67 line feeds put the A on the
    // second. Five inches are 54000, and legal paper's 14 inches are 151200. In the reset row, A
    // leaves by the form feed, B by the reset, and C is on the sheet still open at the end, which
    // makes three.
    const Sheets cases[] = {
        {"a form feed ends a sheet, an empty end makes none", Family::epson9, "A\fB\f", 2, 118800},
        {"a blank sheet fed by a form feed is a page", Family::epson9, "\f\fA", 3, 118800},
        {"the paper runs past 11 inches onto the next sheet", Family::ibm9,
         std::string(67, '\n') + "A", 2, 118800},
        {"ESC C 0 n: n inches", Family::epson9, esc("C") + std::string("\x00\x05", 2) + "A", 1,
         54000},
        {"ESC C n: n lines", Family::epson24,
         esc("C") + "\x21"
                    "A",
         1, 33 * 1800},
        {"HP: the eject and a reset with marks on the sheet", Family::hp,
         "A\f"
         "B" +
             esc("E") + "C",
         3, 118800},
        {"HP: legal paper", Family::hp, esc("&l3A") + "A", 1, 151200},
        {"HP: past the text length of 60 lines", Family::hp, std::string(61, '\n') + "A", 2,
         118800},
    };
    for (const Sheets& c : cases) {
        SCOPED_TRACE(c.what);
        Collect out;
        emulate(c.family, c.bytes, out);
        ASSERT_EQ(static_cast<int>(out.pages.size()), c.pages);
        EXPECT_EQ(out.pages[0].height, c.height);
        // The width is 8.5 inches in all the rows, so codes that change the length must leave it
        // alone.
        EXPECT_EQ(out.pages[0].width, 91800);
    }
}

TEST(EmulatorTest, BitImagesAtTheirOwnResolution) {
    // ESC K: 60 dots an inch across, the 9-pin's 72 down; the top bit is the top pin.
    Collect out;
    // The count comes low byte first, so 02 00 announces two columns. The first, 80, fires the top
    // pin and the second, 01, the bottom one of eight.
    emulate(Family::epson9,
            "\x1b"
            "K" +
                std::string("\x02\x00\x80\x01", 4) + "A",
            out);
    ASSERT_EQ(out.pages.size(), 1u);
    ASSERT_EQ(out.pages[0].images.size(), 1u);
    const Bitmap& b = out.pages[0].images[0];
    // 10800/60 is 180 across, and 10800/72 is 150 down.
    EXPECT_EQ(b.dot_w, 180);
    EXPECT_EQ(b.dot_h, 150);
    // Bitmap positions count dots from the sheet's corner, so the left edge is column 2160/180 =
    // 12. The first baseline lies eight rows of 150 down, which puts the top pin in row 0.
    EXPECT_TRUE(b.get(kDotLeft / 180, 0));
    EXPECT_TRUE(b.get(kDotLeft / 180 + 1, 7));
    EXPECT_FALSE(b.get(kDotLeft / 180 + 1, 0));
    ASSERT_EQ(out.pages[0].glyphs.size(), 1u);
    EXPECT_EQ(out.pages[0].glyphs[0].x, kDotLeft + 360);  // the image moved the head

    // The Epson 24-pin: the 8-dot rows are 1/60 inch; its 24-dot mode ESC * 39 is 180 by 180.
    Collect e24;
    // One column of 01 in the 8-dot mode, then one 24-dot column of three bytes, 00 00 01. The two
    // dot sizes differ, so the page keeps two bitmaps.
    emulate(Family::epson24,
            "\x1b"
            "K" +
                std::string("\x01\x00\x01", 3) + "\x1b*\x27" +
                std::string("\x01\x00\x00\x00\x01", 5),
            e24);
    ASSERT_EQ(e24.pages[0].images.size(), 2u);
    EXPECT_EQ(e24.pages[0].images[0].dot_h, 180);
    EXPECT_TRUE(e24.pages[0].images[0].get(kDotLeft / 180, 7));
    EXPECT_EQ(e24.pages[0].images[1].dot_w, 60);
    EXPECT_EQ(e24.pages[0].images[1].dot_h, 60);
    // The first image moved the head by 180, so this column starts at 2340/60 = 39. The last bit
    // of the third byte is the lowest of the 24 pins, row 23.
    EXPECT_TRUE(e24.pages[0].images[1].get((kDotLeft + 180) / 60, 23));

    // PCL raster: 300 dots an inch from the left margin, rows downward; runs compression.
    Collect hp;
    // The first row is sent plain: 80 sets its leftmost dot. The second is sent as a run, where
    // the count 01 means one repeat, so FF is laid down twice.
    emulate(Family::hp, "\x1b*t300R\x1b*r0A\x1b*b1W\x80\x1b*b1M\x1b*b2W\x01\xff\x1b*rB", hp);
    ASSERT_EQ(hp.pages[0].images.size(), 1u);
    const Bitmap& r = hp.pages[0].images[0];
    EXPECT_EQ(r.dot_w, 36);
    const int32_t x0 = kHpLeft / 36;
    // 6750/36 is 187.5, and the integer division takes row 187.
    const int32_t y0 = kHpBase / 36;
    EXPECT_TRUE(r.get(x0, y0));
    EXPECT_FALSE(r.get(x0 + 1, y0));
    // Two bytes of FF make 16 dots. The check after the loop shows that the run stops there.
    for (int k = 0; k < 16; ++k) EXPECT_TRUE(r.get(x0 + k, y0 + 1)) << k;
    EXPECT_FALSE(r.get(x0 + 16, y0 + 1));
}

TEST(EmulatorTest, ABitmapHoldsTheBandOfRowsItsDotsTake) {
    // Rows below the band and above it widen it; the rows between read blank.
    Page p;
    // The order matters: the band begins at row 10, then has to grow upwards to row 3 and
    // downwards to row 20. The positions are multiples of 36, so the dots fall on whole rows and
    // columns.
    ASSERT_TRUE(p.set_dot(0, 10 * 36, 36, 36));
    ASSERT_TRUE(p.set_dot(5 * 36, 3 * 36, 36, 36));
    ASSERT_TRUE(p.set_dot(9 * 36, 20 * 36, 36, 36));
    ASSERT_EQ(p.images.size(), 1u);
    const Bitmap& b = p.images[0];
    // `rows` counts the whole sheet at this dot size, however few of them are held.
    EXPECT_EQ(b.rows, kLetterHeight / 36);
    EXPECT_EQ(b.first_row, 3);
    // Rows 3 to 20 inclusive are 18.
    EXPECT_EQ(b.held_rows(), 18);
    // Goes over the whole sheet and not just the band, so rows that aren't held must read as blank
    // too.
    for (int32_t y = 0; y < b.rows; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            const bool set = (x == 0 && y == 10) || (x == 5 && y == 3) || (x == 9 && y == 20);
            EXPECT_EQ(b.get(x, y), set) << x << "," << y;
        }
    }
    // A sheet with no dots of a size keeps no rows of it.
    Page q;
    // A dot left of the sheet is accepted and dropped, without a bitmap being made for its size.
    EXPECT_TRUE(q.set_dot(-1, 0, 36, 36));
    EXPECT_TRUE(q.images.empty());
}

TEST(EmulatorTest, ACellStruckAgainIsFoundAmongAFullSheetOfThem) {
    // 14 lines of 70 characters, then the same again from the top (bold), and on the next sheet
    // underscores over them (underlined): every cell found again, none added.
    std::string line;
    // Letters alone, because a blank would leave no glyph and an underscore would underline. The
    // count expected below relies on 70 glyphs a line.
    for (int k = 0; k < 70; ++k) line.push_back(static_cast<char>('A' + k % 26));
    std::string sheet;
    for (int r = 0; r < 14; ++r) sheet += line + "\r\n";
    // Goes back to the first row and column without ejecting the sheet, so what follows strikes
    // the same cells.
    const std::string top = esc("&a0R") + esc("&a0C");
    std::string under;
    for (int r = 0; r < 14; ++r) under += std::string(70, '_') + "\r\n";
    Collect out;
    emulate(Family::hp, sheet + top + sheet + "\f" + sheet + top + under, out);
    ASSERT_EQ(out.pages.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        const Page& p = out.pages[static_cast<std::size_t>(n)];
        // 14 lines of 70 are 980 glyphs; if struck cells were added anew there would be 1960.
        ASSERT_EQ(p.glyphs.size(), 14u * 70u) << n;
        for (std::size_t i = 0; i < p.glyphs.size(); ++i) {
            // The glyphs keep the order of the first strike, and on the second sheet the
            // underscores must not replace the letters.
            EXPECT_EQ(p.glyphs[i].ch, line[i % 70]) << n << " " << i;
            EXPECT_EQ(p.glyphs[i].style, n == 0 ? kBold : kUnderline) << n << " " << i;
        }
    }
}

TEST(EmulatorTest, LimitsKeepAnyStreamBounded) {
    Limits small;
    small.max_pages = 2;
    small.max_glyphs_per_page = 3;
    Collect out;
    // Four sheets are sent with room for two, and five letters with room for three. The surplus is
    // dropped and the report says which limits were met.
    EmulationReport r = emulate(Family::epson9, "ABCDE\fB\fC\fD", out, small);
    EXPECT_EQ(out.pages.size(), 2u);
    EXPECT_EQ(out.pages[0].glyphs.size(), 3u);
    EXPECT_TRUE(r.page_limit);
    EXPECT_TRUE(r.glyph_limit);
    EXPECT_NE(emulation_warning(r).find("too many pages"), std::string::npos);
    // A stream cut inside a command, and a huge image count, end quietly.
    for (Family f : {Family::epson9, Family::epson24, Family::ibm9, Family::ibm24, Family::hp}) {
        // Each stream goes to all five families, so a printer also meets the other makers' codes.
        // The image counts promise far more data than follows, and a count of 65535 columns comes
        // with none at all.
        for (const std::string& s :
             {esc("K") + "\xff\xff", esc("*") + "\x27\xff\xff\x01", esc("&l"), esc("*b99999999W"),
              esc("&a-99999999V") + "A",
              // no space between lines, then a top margin and a page
              esc("&l0C") + esc("&l2E") + esc("&l3A") + "\nA", esc("&k0.001H") + "\tA"}) {
            Collect c;
            emulate(f, s, c);
            // Some streams leave no mark and may give no page. More than one would mean that a
            // huge count or a zero line spacing had fed paper.
            EXPECT_LE(c.pages.size(), 1u);
        }
    }
    EXPECT_EQ(emulation_warning(EmulationReport{}), "");
    // Starts from a fresh report, since the limits met above would otherwise add their own text to
    // the warning compared here.
    r = EmulationReport{};
    r.unknown_codes = 3;
    EXPECT_EQ(emulation_warning(r), "3 printer codes not understood");
}

}  // namespace
}  // namespace nj::emu
