#pragma once
// The page model of the emulated printers: what a sheet of paper carries after a printer has
// taken a stream of bytes. Characters keep their cell (left edge, baseline, advance) and style;
// bit images are kept as one bitmap per page for each dot size the page used, at the printer's
// own resolution. Positions are in units of 1/10800 inch, which every pitch, line spacing and
// dot size of these printers divides exactly (1/720 pitch steps, 1/216 and 1/180 line steps,
// 1/60 ... 1/600 dots).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nj::emu {

constexpr int32_t kUnitsPerInch = 10800;
constexpr int32_t inches(double in) {
    return static_cast<int32_t>(in * kUnitsPerInch + 0.5);
}
constexpr int32_t kLetterWidth = inches(8.5);
constexpr int32_t kLetterHeight = inches(11);

// The printer families the program has drivers for.
enum class Family : uint8_t { epson9, epson24, ibm9, ibm24, hp };

// "epson9", "epson24", "ibm9", "ibm24", "hp".
const char* family_name(Family f);
// The family of a name above; false for any other name.
bool family_from_name(std::string_view name, Family* out);

enum GlyphStyle : uint8_t {
    kBold = 0x01,       // emphasized or double-strike
    kUnderline = 0x02,  // underlined cell
    kItalic = 0x04,
};

// One character on the page: a byte of the PC character set (code page 437).
struct Glyph {
    int32_t x = 0;        // left edge of the cell
    int32_t y = 0;        // baseline
    int32_t advance = 0;  // width of the cell
    uint8_t ch = 0;
    uint8_t style = 0;
};

// The dots of one dot size on a page: bit (x, y) is dot x of row y, a row packed low bit first
// (dot 0 is bit 0 of byte 0), rows `stride` bytes apart. Dot (0, 0) is the top left corner of
// the sheet. Only the band of rows from the first to the last that holds a dot is kept: `bits`
// begins with row `first_row` and holds held_rows() rows; every row outside the band is blank.
struct Bitmap {
    int32_t dot_w = 0;  // units a dot wide
    int32_t dot_h = 0;  // units a dot high
    int32_t cols = 0;
    int32_t rows = 0;
    int32_t stride = 0;
    int32_t first_row = 0;
    std::vector<uint8_t> bits;

    int32_t held_rows() const {
        return stride > 0 ? static_cast<int32_t>(bits.size() / static_cast<std::size_t>(stride))
                          : 0;
    }
    bool get(int32_t x, int32_t y) const {
        const int32_t r = y - first_row;
        return x >= 0 && x < cols && r >= 0 && r < held_rows() &&
               (bits[static_cast<std::size_t>(r) * stride + (x >> 3)] >> (x & 7) & 1);
    }
};

struct Page {
    int32_t width = kLetterWidth;
    int32_t height = kLetterHeight;
    std::vector<Glyph> glyphs;
    std::vector<Bitmap> images;

    bool blank() const { return glyphs.empty() && images.empty(); }
    // Sets the dot at (x, y) units in the bitmap of dots dot_w x dot_h, made on first use. False
    // when the page already has as many bitmaps as it may.
    bool set_dot(int32_t x, int32_t y, int32_t dot_w, int32_t dot_h);
};

// Where finished pages go, one at a time, in order.
class PageSink {
  public:
    virtual ~PageSink() = default;
    virtual void page(const Page& p) = 0;
};

// What the emulator met besides the pages.
struct EmulationReport {
    int pages = 0;
    int unknown_codes = 0;     // codes the printer does not know, skipped by the language's framing
    bool page_limit = false;   // the stream had more pages than a run may make; the rest is dropped
    bool glyph_limit = false;  // a page had more characters than a page may hold; the rest dropped
    bool image_limit = false;  // a page had more dot sizes than a page may hold
};

// Limits that keep any stream within bounded memory and output.
struct Limits {
    int max_pages = 10000;
    int max_glyphs_per_page = 40000;
    int max_images_per_page = 8;
};

// Runs the bytes through the printer of `family` and hands every sheet to `sink`. A sheet is
// finished by a form feed (or its printer's eject), by the paper running past the page length,
// and at the end of the stream when something is on it.
EmulationReport emulate(Family family, std::string_view bytes, PageSink& sink,
                        const Limits& limits = Limits{});

// The warning a run shows about what the printer skipped ("" when nothing was skipped).
std::string emulation_warning(const EmulationReport& r);

}  // namespace nj::emu
