#pragma once
// The sheet in the printer while a stream is emulated: the page being marked, the limits, and
// the report. Shared by the ESC/P and PCL interpreters.
#include <cstdint>
#include <string_view>
#include <vector>

#include "printer/pagemodel.h"

namespace nj::emu {

class Sheet {
  public:
    Sheet(PageSink& sink, const Limits& limits, EmulationReport& report)
        : sink_(sink), limits_(limits), report_(report) {}

    // False once the page limit is reached: the stream is then read no further.
    bool open() const { return !report_.page_limit; }
    Page& page() { return page_; }
    bool marked() const { return !page_.blank(); }

    // Puts a character in its cell. Striking a cell again with the same character makes it bold,
    // an underscore over a character (or a character over an underscore) underlines it.
    void glyph(int32_t x, int32_t y, int32_t advance, uint8_t ch, uint8_t style);
    void dot(int32_t x, int32_t y, int32_t dot_w, int32_t dot_h);
    // The sheet leaves the printer; the next one has the size given.
    void eject(int32_t next_width, int32_t next_height);
    // At the end of the stream: a sheet with marks on it leaves the printer.
    void finish();
    void unknown() { ++report_.unknown_codes; }
    void set_size(int32_t width, int32_t height) {
        page_.width = width;
        page_.height = height;
    }

  private:
    PageSink& sink_;
    const Limits& limits_;
    EmulationReport& report_;
    Page page_;
    // The glyph last struck at each cell (x, y) of the page: an open-addressed table of glyph
    // indexes plus one (0 an empty slot), a power of two slots, at most half of them in use. It
    // is kept from sheet to sheet and emptied in place, so that a character costs no allocation.
    std::vector<uint32_t> cells_;
    std::size_t cells_used_ = 0;

    uint32_t* cell_slot(int32_t x, int32_t y);
    void clear_cells();
};

// A reader over the stream with the bounds checks every command needs.
class ByteReader {
  public:
    explicit ByteReader(std::string_view b) : b_(b) {}
    bool more() const { return i_ < b_.size(); }
    std::size_t left() const { return b_.size() - i_; }
    int peek() const { return more() ? static_cast<unsigned char>(b_[i_]) : -1; }
    int next() { return more() ? static_cast<unsigned char>(b_[i_++]) : -1; }
    // The next n bytes (fewer at the end of the stream).
    std::string_view take(std::size_t n) {
        const std::size_t k = n < left() ? n : left();
        const std::string_view s = b_.substr(i_, k);
        i_ += k;
        return s;
    }

  private:
    std::string_view b_;
    std::size_t i_ = 0;
};

void emulate_escp(Family family, ByteReader& in, Sheet& sheet);
void emulate_pcl(ByteReader& in, Sheet& sheet);

}  // namespace nj::emu
