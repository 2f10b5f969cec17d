// The page model, the sheet the interpreters mark, and the choice of interpreter.
#include "printer/pagemodel.h"

#include <cstring>

#include "printer/sheet.h"

namespace nj::emu {

namespace {

// The widest and tallest sheet any of these printers feeds.
constexpr int32_t kMaxSide = inches(22);

}  // namespace

// Finds the bitmap of this dot size or makes it, then sets one bit. A dot off the sheet or without
// size returns true, since nothing was refused; false is kept for a page already full of bitmaps.
bool Page::set_dot(int32_t x, int32_t y, int32_t dot_w, int32_t dot_h) {
    if (x < 0 || y < 0 || x >= width || y >= height || dot_w <= 0 || dot_h <= 0) return true;
    Bitmap* b = nullptr;
    for (Bitmap& m : images) {
        if (m.dot_w == dot_w && m.dot_h == dot_h) {
            b = &m;
            break;
        }
    }
    if (b == nullptr) {
        if (images.size() >= 8) return false;
        Bitmap m;
        m.dot_w = dot_w;
        m.dot_h = dot_h;
        // Rounded up so that a dot cut by the right or bottom edge still has a place: a width of
        // 91800 with dots of 144 gives 638 columns and a stride of 80 bytes.
        m.cols = (width + dot_w - 1) / dot_w;
        m.rows = (height + dot_h - 1) / dot_h;
        m.stride = (m.cols + 7) / 8;
        images.push_back(std::move(m));
        // Taken after push_back, which may move the whole vector.
        b = &images.back();
    }
    const int32_t cx = x / dot_w;
    const int32_t cy = y / dot_h;
    if (cx >= b->cols || cy >= b->rows) return true;
    // The band grows to take the row: rows below it are added at its end, rows above it before
    // it, each blank.
    const auto stride = static_cast<std::size_t>(b->stride);
    const int32_t held = b->held_rows();
    if (held == 0) {
        b->first_row = cy;
        b->bits.assign(stride, 0);
    } else if (cy < b->first_row) {
        // With first_row 10 and cy 7, three blank rows go in front, and the rows already held move
        // up in memory.
        b->bits.insert(b->bits.begin(), static_cast<std::size_t>(b->first_row - cy) * stride, 0);
        b->first_row = cy;
    } else if (cy >= b->first_row + held) {
        b->bits.resize(static_cast<std::size_t>(cy - b->first_row + 1) * stride, 0);
    }
    // Column 10 is bit 2 of byte 1.
    b->bits[static_cast<std::size_t>(cy - b->first_row) * stride + (cx >> 3)] |=
        static_cast<uint8_t>(1u << (cx & 7));
    return true;
}

// An open-addressed table from position to glyph. A slot holds the glyph's index plus one, and 0
// means empty. The pointer returned is the match or the empty slot where it belongs, and it holds
// only until the next call, which may grow the table.
uint32_t* Sheet::cell_slot(int32_t x, int32_t y) {
    // At most half the slots fill, so the probe below always meets an empty one. A table of 256
    // grows once 128 positions are used.
    if (cells_.empty() || 2 * (cells_used_ + 1) > cells_.size()) {
        // Twice the slots, and every glyph of the table again in its place.
        std::vector<uint32_t> old(cells_.empty() ? 256 : cells_.size() * 2, 0);
        old.swap(cells_);
        for (const uint32_t v : old) {
            if (v == 0) continue;
            // The doubled table passes the test above, so this inner call does not grow it again.
            const Glyph& g = page_.glyphs[v - 1];
            *cell_slot(g.x, g.y) = v;
        }
    }
    const uint64_t key =
        static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32 | static_cast<uint32_t>(x);
    // The size is 256 doubled some number of times, so size minus one serves as a mask.
    const std::size_t mask = cells_.size() - 1;
    // The low 32 bits of the product depend on x alone; the shift takes the upper half, where y
    // counts too.
    for (std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask;;
         at = (at + 1) & mask) {
        const uint32_t v = cells_[at];
        if (v == 0) return &cells_[at];
        const Glyph& g = page_.glyphs[v - 1];
        if (g.x == x && g.y == y) return &cells_[at];
    }
}

// Must run before the page's glyphs are cleared, because their number decides whether the table is
// kept.
void Sheet::clear_cells() {
    if (cells_used_ == 0) return;  // a sheet without characters (a form feed after a form feed)
    // A table grown for a full page is given back rather than emptied for every sheet after it.
    if (cells_.size() > 4 * (page_.glyphs.size() + 256)) {
        cells_.clear();
        cells_.shrink_to_fit();
    } else {
        std::memset(cells_.data(), 0, cells_.size() * sizeof cells_[0]);
    }
    cells_used_ = 0;
}

// Overprinting at the same position and advance is folded into the glyph already there. Any other
// character there becomes a further glyph, and the slot then points to the newest one.
void Sheet::glyph(int32_t x, int32_t y, int32_t advance, uint8_t ch, uint8_t style) {
    if (!open() || x < 0 || y < 0 || x >= page_.width || y >= page_.height) return;
    uint32_t* const slot = cell_slot(x, y);
    if (*slot != 0) {
        Glyph& g = page_.glyphs[*slot - 1];
        if (g.advance == advance) {
            // Tested before the underscore cases, so an underscore struck twice turns bold.
            if (g.ch == ch) {
                g.style |= style | kBold;
                return;
            }
            if (ch == '_') {
                g.style |= style | kUnderline;
                return;
            }
            if (g.ch == '_') {
                g.ch = ch;
                g.style |= style | kUnderline;
                return;
            }
        }
    }
    // Checked after the merges, so a full page still takes bold and underline on what it holds.
    if (static_cast<int>(page_.glyphs.size()) >= limits_.max_glyphs_per_page) {
        report_.glyph_limit = true;
        return;
    }
    // A second glyph at a used position takes no new slot and is not counted.
    if (*slot == 0) ++cells_used_;
    *slot = static_cast<uint32_t>(page_.glyphs.size() + 1);
    page_.glyphs.push_back(Glyph{x, y, advance, ch, style});
}

void Sheet::dot(int32_t x, int32_t y, int32_t dot_w, int32_t dot_h) {
    if (!open()) return;
    // At the limit, dots of a size the page already has still go through. set_dot has its own cap
    // of 8, so the smaller of the two limits rules.
    if (static_cast<int>(page_.images.size()) >= limits_.max_images_per_page) {
        bool have = false;
        for (const Bitmap& m : page_.images) have = have || (m.dot_w == dot_w && m.dot_h == dot_h);
        if (!have) {
            report_.image_limit = true;
            return;
        }
    }
    if (!page_.set_dot(x, y, dot_w, dot_h)) report_.image_limit = true;
}

// The sink sees the page before it is emptied, and the size given applies to the sheet that
// follows, held between 1 and 22 inches.
void Sheet::eject(int32_t next_width, int32_t next_height) {
    if (!open()) return;
    if (report_.pages >= limits_.max_pages) {
        report_.page_limit = true;
        return;
    }
    sink_.page(page_);
    ++report_.pages;
    clear_cells();
    page_.glyphs.clear();
    page_.images.clear();
    page_.width = next_width < inches(1)  ? inches(1)
                  : next_width > kMaxSide ? kMaxSide
                                          : next_width;
    page_.height = next_height < inches(1)  ? inches(1)
                   : next_height > kMaxSide ? kMaxSide
                                            : next_height;
}

void Sheet::finish() {
    if (marked()) eject(page_.width, page_.height);
}

EmulationReport emulate(Family family, std::string_view bytes, PageSink& sink,
                        const Limits& limits) {
    EmulationReport report;
    Sheet sheet(sink, limits, report);
    ByteReader in(bytes);
    if (family == Family::hp) {
        emulate_pcl(in, sheet);
    } else {
        emulate_escp(family, in, sheet);
    }
    // Must come before the report is returned, as the last sheet may still add to its page count.
    sheet.finish();
    return report;
}

}  // namespace nj::emu
