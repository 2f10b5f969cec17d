// The page model, the sheet the interpreters mark, and the choice of interpreter.
#include "printer/pagemodel.h"

#include "printer/sheet.h"

namespace nj::emu {

namespace {

// The widest and tallest sheet any of these printers feeds.
constexpr int32_t kMaxSide = inches(22);

}  // namespace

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
        m.cols = (width + dot_w - 1) / dot_w;
        m.rows = (height + dot_h - 1) / dot_h;
        m.stride = (m.cols + 7) / 8;
        m.bits.assign(static_cast<std::size_t>(m.stride) * m.rows, 0);
        images.push_back(std::move(m));
        b = &images.back();
    }
    const int32_t cx = x / dot_w;
    const int32_t cy = y / dot_h;
    if (cx < b->cols && cy < b->rows) {
        b->bits[static_cast<std::size_t>(cy) * b->stride + (cx >> 3)] |=
            static_cast<uint8_t>(1u << (cx & 7));
    }
    return true;
}

void Sheet::glyph(int32_t x, int32_t y, int32_t advance, uint8_t ch, uint8_t style) {
    if (!open() || x < 0 || y < 0 || x >= page_.width || y >= page_.height) return;
    const uint64_t key =
        static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32 | static_cast<uint32_t>(x);
    const auto found = cells_.find(key);
    if (found != cells_.end()) {
        Glyph& g = page_.glyphs[found->second];
        if (g.advance == advance) {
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
    if (static_cast<int>(page_.glyphs.size()) >= limits_.max_glyphs_per_page) {
        report_.glyph_limit = true;
        return;
    }
    cells_[key] = page_.glyphs.size();
    page_.glyphs.push_back(Glyph{x, y, advance, ch, style});
}

void Sheet::dot(int32_t x, int32_t y, int32_t dot_w, int32_t dot_h) {
    if (!open()) return;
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

void Sheet::eject(int32_t next_width, int32_t next_height) {
    if (!open()) return;
    if (report_.pages >= limits_.max_pages) {
        report_.page_limit = true;
        return;
    }
    sink_.page(page_);
    ++report_.pages;
    page_.glyphs.clear();
    page_.images.clear();
    cells_.clear();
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
    sheet.finish();
    return report;
}

}  // namespace nj::emu
