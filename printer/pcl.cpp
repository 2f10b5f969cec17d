// The HP LaserJet and DeskJet printers (PCL). The logical page of a portrait Letter sheet starts
// 1/4 inch from its left edge; the default page has a top margin of 1/2 inch and 60 lines of text
// at 6 lines an inch, Courier 10 to the inch, the PC-8 character set (code page 437's
// characters).
//
// Framing: ESC and a byte from '!' to '/' begin a parameterized sequence (a group byte from '`'
// to '~' may follow), then values each ended by a parameter byte, lower case when another value
// follows, upper case at the end; a 'W' parameter carries that many data bytes. ESC and a byte
// from '0' to '~' is a two-byte sequence. Anything not known is skipped whole and counted.
#include <cmath>
#include <cstdlib>

#include "printer/sheet.h"

namespace nj::emu {

namespace {

// In units these are 2700, 15 and 36, all exact.
constexpr int32_t kLogicalLeft = inches(0.25);
constexpr int32_t kDecipoint = kUnitsPerInch / 720;
constexpr int32_t kPclDot = kUnitsPerInch / 300;
constexpr uint8_t ESC = 0x1B;

// One number of a parameterized sequence. An absent one reads as 0.
struct Value {
    bool present = false;
    bool sign = false;  // written with + or -: a relative move
    double v = 0;       // read within +-1e7
    // Cuts toward zero, so 2.7 gives 2. The bound on v keeps the cast in range.
    int32_t whole() const { return static_cast<int32_t>(v); }
    // v times a unit, kept within a range no sheet comes near.
    int32_t times(double unit) const {
        // Limited before the cast, because converting a double too large for int32_t is undefined:
        // 1e7 lines of 1800 units become 1e8.
        const double u = v * unit;
        return static_cast<int32_t>(u > 1e8 ? 1e8 : u < -1e8 ? -1e8 : u);
    }
};

// Reads the stream byte by byte and keeps the printer's state: paper, margins, pitch, style,
// cursor and raster position. Most codes only change that state; print and raster_row make the
// marks. Horizontal positions leave out kLogicalLeft, which is added just as a mark is made, while
// vertical ones count from the top of the sheet.
class Pcl {
  public:
    // reset comes first, since set_size needs its paper size and home its margins and line height.
    Pcl(ByteReader& in, Sheet& sheet) : in_(in), sheet_(sheet) {
        reset();
        sheet_.set_size(width_, height_);
        home();
    }

    // One call of byte may take a whole escape sequence with its data, so each turn starts at a
    // fresh code.
    void run() {
        while (in_.more() && sheet_.open()) byte(in_.next());
    }

  private:
    ByteReader& in_;
    Sheet& sheet_;

    int32_t width_ = kLetterWidth;
    int32_t height_ = kLetterHeight;
    bool landscape_ = false;
    int32_t vmi_ = inches(1.0 / 6);
    int32_t hmi_ = inches(1.0 / 10);
    int32_t top_ = inches(0.5);
    // Height of the text area below top_; line_feed ejects when the baseline passes its end.
    int32_t text_len_ = 60 * inches(1.0 / 6);
    bool perf_skip_ = true;
    int32_t left_ = 0;  // margins, from the logical page's left edge
    int32_t right_ = inches(8);
    bool bold_ = false;
    bool italic_ = false;
    bool underline_ = false;
    int32_t x_ = 0;  // cursor, from the logical page's left edge
    int32_t y_ = 0;  // cursor (the baseline), from the top of the sheet
    // raster graphics
    int32_t raster_dot_ = kUnitsPerInch / 75;
    // True between the start and end of graphics. raster_x_ counts from the logical page's left
    // edge, raster_y_ from the top of the sheet.
    bool raster_ = false;
    int32_t raster_x_ = 0;
    int32_t raster_y_ = 0;
    int compression_ = 0;
    // The last decoded row, the base for compression 3.
    std::vector<uint8_t> seed_;

    // Paper and line height are set before default_margins, which computes from them. The cursor
    // is left to the caller's home, and the seed is cleared when raster graphics next start.
    void reset() {
        landscape_ = false;
        width_ = kLetterWidth;
        height_ = kLetterHeight;
        vmi_ = inches(1.0 / 6);
        hmi_ = inches(1.0 / 10);
        default_margins();
        perf_skip_ = true;
        bold_ = italic_ = underline_ = false;
        raster_dot_ = kUnitsPerInch / 75;
        raster_ = false;
        compression_ = 0;
    }

    void default_margins() {
        top_ = inches(0.5);
        // On Letter, 118800 less two margins of 5400 leaves 108000, which is 60 lines of 1800.
        text_len_ = whole_lines(height_ - top_ - inches(0.5));
        left_ = 0;
        right_ = width_ - 2 * kLogicalLeft;
    }

    // The room of the whole lines that fit in `room`; all of it when lines take no room (VMI 0).
    int32_t whole_lines(int32_t room) const { return vmi_ > 0 ? room / vmi_ * vmi_ : room; }

    // The first line's baseline: 3/4 of a line below the top margin.
    void home() {
        x_ = left_;
        // With the defaults this is 5400 + 1350 = 6750.
        y_ = top_ + vmi_ * 3 / 4;
    }

    // Hands over the current paper size for the next sheet, which is how a size chosen on a marked
    // sheet takes effect. A form feed also brings the cursor back to the left margin.
    void eject() {
        sheet_.eject(width_, height_);
        home();
    }

    void line_feed() {
        y_ += vmi_;
        // By default the 60th baseline is 112950, within the limit of 113400; the next, 114750,
        // starts a new sheet.
        if (perf_skip_ && y_ > top_ + text_len_) eject();
    }

    void print(uint8_t ch) {
        // A cell may pass the right margin by up to half its width, which absorbs rounding in the
        // pitch. Beyond that the character is dropped, not wrapped, though the cursor still
        // advances. Spaces leave a glyph only when underlined.
        if (x_ + hmi_ <= right_ + hmi_ / 2 && (ch != ' ' || underline_)) {
            const uint8_t s = static_cast<uint8_t>((bold_ ? kBold : 0) | (italic_ ? kItalic : 0) |
                                                   (underline_ ? kUnderline : 0));
            sheet_.glyph(kLogicalLeft + x_, y_, hmi_, ch, s);
        }
        x_ += hmi_;
    }

    void byte(int b) {
        switch (b) {
            case 0x0D:
                x_ = left_;
                return;
            case 0x0A:
                line_feed();
                return;
            case 0x0C:
                eject();
                return;
            case 0x08:
                // Stops at the left margin. Backing up to strike the same cell again is what
                // Sheet::glyph turns into bold or underline.
                x_ = x_ - hmi_ < left_ ? left_ : x_ - hmi_;
                return;
            case 0x09: {
                const int32_t tab = 8 * hmi_;
                // Stops lie every 8 columns from the left margin: column 3 goes to 8, and column 8
                // to 16.
                if (tab > 0) x_ = (x_ - left_) / tab * tab + tab + left_;
                if (x_ > width_) x_ = width_;
                return;
            }
            case ESC:
                escape();
                return;
            default:
                break;
        }
        if (b < 0x20) return;  // SO, SI and the other controls: no mark
        print(static_cast<uint8_t>(b));
    }

    // Reads an optional sign, digits and points, leaving the parameter byte unread. False means
    // the text ran past 32 characters, and the caller then gives up the sequence.
    bool read_value(Value* v) {
        std::string digits;
        int c = in_.peek();
        if (c == '+' || c == '-') {
            v->sign = true;
            digits.push_back(static_cast<char>(in_.next()));
            c = in_.peek();
        }
        while ((c >= '0' && c <= '9') || c == '.') {
            digits.push_back(static_cast<char>(in_.next()));
            c = in_.peek();
            if (digits.size() > 32) return false;
        }
        v->present = !digits.empty() && digits != "+" && digits != "-";
        // strtod stops at a second point, so 1.2.3 reads as 1.2.
        v->v = v->present ? std::strtod(digits.c_str(), nullptr) : 0;
        // A number out of range becomes 0 rather than the nearest bound.
        if (!std::isfinite(v->v) || std::fabs(v->v) > 1e7) v->v = 0;
        return true;
    }

    void escape() {
        const int c = in_.next();
        if (c < 0) return;
        if (c >= '!' && c <= '/') return parameterized(c);
        if (c == 'E') {
            // A marked sheet is ejected before the state is reset; an unmarked one gives no blank
            // page.
            if (sheet_.marked()) sheet_.eject(width_, height_);
            reset();
            sheet_.set_size(width_, height_);
            home();
            return;
        }
        if (c == '9') {  // clear the horizontal margins
            left_ = 0;
            right_ = width_ - 2 * kLogicalLeft;
            return;
        }
        if (c == '=') {  // half line feed
            // Unlike line_feed, this does not test for the end of the text area.
            y_ += vmi_ / 2;
            return;
        }
        // Accepted without effect, so not counted as unknown.
        if (c == 'Y' || c == 'Z') return;  // display functions
        sheet_.unknown();
    }

    // Handles combined sequences. In ESC &l1o66P the group is l; the value 1 goes with o, whose
    // lower case says more follows, and 66 with P, which ends it. Each pair is carried out as soon
    // as it is read.
    void parameterized(int c) {
        int group = 0;
        // Group 0 means none was given, as in ESC (10U.
        if (in_.peek() >= 0x60 && in_.peek() <= 0x7E) group = in_.next();
        for (;;) {
            Value v;
            if (!read_value(&v)) return sheet_.unknown();
            const int p = in_.next();
            if (p < 0) return;
            const bool last = p >= 0x40 && p <= 0x5E;
            if (!last && !(p >= 0x60 && p <= 0x7E)) return sheet_.unknown();
            // Lower case is folded to upper, so 'o' (0x6F) and 'O' (0x4F) reach command as the
            // same key.
            const int key = last ? p : p - 0x20;
            if (key == 'W') {
                const int32_t n = v.whole() < 0 ? 0 : v.whole();
                // The data is taken whatever the group, so binary bytes are not read as text or
                // codes.
                const std::string_view data = in_.take(static_cast<std::size_t>(n));
                if (c == '*' && group == 'b') {
                    raster_row(data);
                } else if (c == '&' && group == 'p') {
                    // Goes straight to print, so control values here are drawn as characters
                    // instead of acting.
                    for (char ch : data) print(static_cast<uint8_t>(ch));
                } else if (!(c == '(' && group == 's') && !(c == ')' && group == 's')) {
                    sheet_.unknown();
                }
            } else if (!command(c, group, key, v)) {
                // Only this parameter is counted; the loop goes on with the next one in the
                // sequence.
                sheet_.unknown();
            }
            if (last) return;
        }
    }

    // One parameter of a parameterized sequence; false when it is not known.
    bool command(int c, int group, int key, const Value& v) {
        const int32_t n = v.whole();
        if (c == '&' && group == 'l') {
            switch (key) {
                case 'O':
                    if (n == 0 || n == 1) {
                        landscape_ = n == 1;
                        // Swaps only when the sides do not yet match the orientation, so asking
                        // for landscape twice does not turn the sheet back. set_paper restores the
                        // margins and cursor either way.
                        set_paper(landscape_ ? height_ > width_ : width_ > height_);
                    }
                    return true;
                case 'A': {
                    int32_t w = 0, h = 0;
                    if (n == 1) w = inches(7.25), h = inches(10.5);
                    if (n == 2) w = inches(8.5), h = inches(11);
                    if (n == 3) w = inches(8.5), h = inches(14);
                    if (n == 26) w = kUnitsPerInch * 210 / 254, h = kUnitsPerInch * 297 / 254;
                    // Any other size number is ignored but not counted as unknown.
                    if (w == 0) return true;
                    width_ = landscape_ ? h : w;
                    height_ = landscape_ ? w : h;
                    if (!sheet_.marked()) sheet_.set_size(width_, height_);
                    default_margins();
                    home();
                    return true;
                }
                case 'P':
                    if (n > 0 && n <= 255) {
                        // Page length in lines at the current spacing: 66 lines of 1800 make
                        // 118800, or 11 inches. The bounds match those of Sheet::eject, and the
                        // cursor stays where it is.
                        height_ = n * vmi_;
                        if (height_ < inches(1)) height_ = inches(1);
                        if (height_ > inches(22)) height_ = inches(22);
                        if (!sheet_.marked()) sheet_.set_size(width_, height_);
                        default_margins();
                    }
                    return true;
                case 'E':
                    if (n >= 0 && n < 1000 && n * vmi_ < height_) {
                        top_ = n * vmi_;
                        text_len_ = whole_lines(height_ - top_ - inches(0.5));
                        // A top margin near the foot of the sheet can leave no room, or less than
                        // none; one line is kept.
                        if (text_len_ < vmi_) text_len_ = vmi_;
                    }
                    return true;
                case 'F':
                    // Ignored when the text would run past the bottom of the sheet.
                    if (n > 0 && n < 1000 && top_ + n * vmi_ <= height_) text_len_ = n * vmi_;
                    return true;
                case 'L':
                    perf_skip_ = n == 1;
                    return true;
                case 'D':
                    // Each of these divides 10800 exactly, so the line height has no rounding.
                    if (n == 1 || n == 2 || n == 3 || n == 4 || n == 6 || n == 8 || n == 12 ||
                        n == 16 || n == 24 || n == 48) {
                        vmi_ = kUnitsPerInch / n;
                    }
                    return true;
                case 'C':
                    if (v.v >= 0 && v.v <= 336) {
                        // The value counts 1/48 inch: 8 gives 1800. Zero is allowed, and
                        // whole_lines guards its division for it.
                        vmi_ = static_cast<int32_t>(v.v * kUnitsPerInch / 48);
                    }
                    return true;
                case 'H':
                case 'X':
                case 'S':
                case 'G':
                    return true;  // paper source, copies, duplex: no mark
                default:
                    return false;
            }
        }
        if (c == '&' && group == 'a') {
            const auto move = [&v](int32_t cur, int32_t to) { return v.sign ? cur + to : to; };
            switch (key) {
                case 'R':
                    // Row 0 has its baseline 3/4 of a line below the top margin, so that offset is
                    // taken off before the move and put back after. Row 10 by default lands at
                    // 18000 + 6750 = 24750.
                    y_ = move(y_ - top_ - vmi_ * 3 / 4, v.times(vmi_)) + top_ + vmi_ * 3 / 4;
                    break;
                case 'C':
                    x_ = move(x_, v.times(hmi_));
                    break;
                case 'H':
                    x_ = move(x_, v.times(kDecipoint));
                    break;
                case 'V':
                    // Measured from the top margin itself, without the 3/4 line that rows use.
                    y_ = move(y_ - top_, v.times(kDecipoint)) + top_;
                    break;
                case 'L':
                    // A margin that would reach the right one is ignored, and the cursor is not
                    // moved.
                    if (n >= 0 && n < 1000 && n * hmi_ < right_) left_ = n * hmi_;
                    return true;
                case 'M':
                    // The column named is still printable, so the margin is its far edge: 79 gives
                    // 80 cells of 1080, or 86400.
                    if (n >= 0 && n < 1000 && (n + 1) * hmi_ > left_) right_ = (n + 1) * hmi_;
                    if (right_ > width_ - 2 * kLogicalLeft) right_ = width_ - 2 * kLogicalLeft;
                    return true;
                default:
                    return false;
            }
            clamp();
            return true;
        }
        if (c == '*' && group == 'p') {
            // Dots of 1/300 inch: 300 moves to 10800. X counts from the logical page's left edge,
            // Y from the top margin.
            if (key == 'X')
                x_ = v.sign ? x_ + v.times(kPclDot) : v.times(kPclDot);
            else if (key == 'Y')
                y_ = (v.sign ? y_ - top_ + v.times(kPclDot) : v.times(kPclDot)) + top_;
            else
                return false;
            clamp();
            return true;
        }
        if (c == '&' && group == 'k') {
            // Counts 1/120 inch, so 12 gives 1080, and the lower bound keeps the cell width above
            // zero. An H out of range falls through to false and is counted as unknown. S picks a
            // fixed pitch: 2 gives 646 units, 4 gives 900, others 1080.
            if (key == 'H' && v.v >= 0.1 && v.v < 1200)
                hmi_ = v.times(kUnitsPerInch / 120.0);
            else if (key == 'S')
                hmi_ = n == 2 ? kUnitsPerInch * 10 / 167 : n == 4 ? inches(1.0 / 12) : inches(0.1);
            else if (key != 'G')
                return false;
            return true;
        }
        if (c == '&' && group == 'd') {
            if (key == 'D')
                underline_ = true;
            else if (key == '@')
                underline_ = false;
            else
                return false;
            return true;
        }
        if (c == '&' && group == 's') return key == 'C';
        if ((c == '(' || c == ')') && group == 0) return true;  // a symbol set: PC-8 is kept
        if (c == '(' && group == 's') {
            switch (key) {
                case 'H':
                    // Characters per inch: 10 gives 1080. The lower bound also keeps zero out of
                    // the division.
                    if (v.v >= 1 && v.v <= 100) hmi_ = static_cast<int32_t>(kUnitsPerInch / v.v);
                    return true;
                case 'B':
                    bold_ = n > 0;
                    return true;
                case 'S':
                    italic_ = n & 1;
                    return true;
                case 'V':
                case 'T':
                case 'P':
                case 'Q':
                    return true;  // height, typeface, spacing, quality: Courier in its pitch
                default:
                    return false;
            }
        }
        if (c == ')' && group == 's') return true;  // the secondary font
        if (c == '*' && group == 't') {
            if (key != 'R') return false;
            // All of these divide 10800, from 144 units a dot at 75 down to 18 at 600. Other
            // values keep the current size.
            if (n == 75 || n == 100 || n == 150 || n == 200 || n == 300 || n == 600) {
                raster_dot_ = kUnitsPerInch / n;
            }
            return true;
        }
        if (c == '*' && group == 'r') {
            switch (key) {
                case 'A':
                    raster_ = true;
                    // Value 1 starts at the cursor's column, any other at the logical page's left
                    // edge.
                    raster_x_ = n == 1 ? x_ : 0;
                    raster_y_ = y_;
                    seed_.clear();
                    return true;
                case 'B':
                case 'C':
                    // Text goes on below the last row. An end without a start leaves the cursor
                    // alone.
                    if (raster_) y_ = raster_y_;
                    raster_ = false;
                    return true;
                case 'S':
                case 'T':
                case 'F':
                    return true;
                default:
                    return false;
            }
        }
        if (c == '*' && group == 'b') {
            if (key == 'M') {
                // Stored even when it is not one of the four; decode then copies the row as it
                // stands.
                compression_ = n;
                return n == 0 || n == 1 || n == 2 || n == 3;
            }
            if (key == 'Y') {
                if (!raster_) start_raster_here();
                // Skips rows downward only: 10 rows at 75 dots an inch add 1440 units. The seed is
                // cleared below, so a following row of differences builds on a blank one.
                if (n > 0 && raster_y_ < height_) raster_y_ += v.times(raster_dot_);
                if (raster_y_ > height_) raster_y_ = height_;
                seed_.clear();
                return true;
            }
            return false;
        }
        return false;
    }

    // Holds the cursor after a move. y_ may equal height_, but Sheet::glyph draws nothing there.
    void clamp() {
        if (x_ < 0) x_ = 0;
        if (x_ > width_) x_ = width_;
        if (y_ < 0) y_ = 0;
        if (y_ > height_) y_ = height_;
    }

    void set_paper(bool swap) {
        if (swap) std::swap(width_, height_);
        // A marked sheet keeps its size; the new one reaches it through the next eject.
        if (!sheet_.marked()) sheet_.set_size(width_, height_);
        default_margins();
        home();
    }

    // For rows or skips that arrive without a start command: they begin at the left edge and the
    // current cursor height.
    void start_raster_here() {
        raster_ = true;
        raster_x_ = 0;
        raster_y_ = y_;
        seed_.clear();
    }

    // The bytes of one raster row after its compression: 0 none, 1 runs, 2 TIFF packbits, 3
    // differences from the row before.
    std::vector<uint8_t> decode(std::string_view d) {
        std::vector<uint8_t> row;
        const std::size_t cap = 8192;  // 65536 dots: wider than any sheet at 600 dots an inch
        if (compression_ == 1) {
            for (std::size_t i = 0; i + 1 < d.size() && row.size() < cap; i += 2) {
                // Pairs of count less one and byte: 3 then 0xFF gives four bytes of 0xFF. An odd
                // byte at the end is ignored.
                row.insert(row.end(), static_cast<uint8_t>(d[i]) + 1u,
                           static_cast<uint8_t>(d[i + 1]));
            }
        } else if (compression_ == 2) {
            for (std::size_t i = 0; i < d.size() && row.size() < cap;) {
                const auto ctl = static_cast<int8_t>(d[i++]);
                if (ctl >= 0) {
                    // A control of 0 to 127 copies that many bytes plus one, or as many as are
                    // left.
                    for (int k = 0; k <= ctl && i < d.size(); ++k)
                        row.push_back(static_cast<uint8_t>(d[i++]));
                } else if (ctl != -128 && i < d.size()) {
                    // A negative control repeats the next byte: -3 gives four copies. -128 does
                    // nothing and takes no byte.
                    row.insert(row.end(), static_cast<std::size_t>(1 - ctl),
                               static_cast<uint8_t>(d[i++]));
                }
            }
        } else if (compression_ == 3) {
            // Starts from the row before, so a row with no data repeats it.
            row = seed_;
            std::size_t pos = 0;
            for (std::size_t i = 0; i < d.size();) {
                const auto cmd = static_cast<uint8_t>(d[i++]);
                // The top three bits give 1 to 8 bytes to replace, the low five how far to skip
                // first: 0x42 skips 2 and replaces 3.
                int count = (cmd >> 5) + 1;
                std::size_t offset = cmd & 0x1F;
                if (offset == 31) {
                    // An offset of 31 is extended by further bytes until one is not 255: 31, 255,
                    // 4 makes 290.
                    while (i < d.size()) {
                        const auto more = static_cast<uint8_t>(d[i++]);
                        offset += more;
                        if (more != 255) break;
                    }
                }
                // Relative to the byte after the last one replaced, not to the start of the row.
                pos += offset;
                for (; count > 0 && i < d.size(); --count, ++pos) {
                    if (pos >= cap) return row;
                    if (row.size() <= pos) row.resize(pos + 1, 0);
                    row[pos] = static_cast<uint8_t>(d[i++]);
                }
            }
        } else {
            row.assign(d.begin(),
                       d.begin() + static_cast<std::ptrdiff_t>(d.size() < cap ? d.size() : cap));
        }
        // A last run or literal block may overshoot the cap, as the loops test it only between
        // blocks.
        if (row.size() > cap) row.resize(cap);
        return row;
    }

    void raster_row(std::string_view data) {
        if (!raster_) start_raster_here();
        const std::vector<uint8_t> row = decode(data);
        // Kept under every method, so a row of differences may follow one packed another way.
        seed_ = row;
        const int32_t x0 = kLogicalLeft + raster_x_;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i] == 0) continue;
            for (int b = 0; b < 8; ++b) {
                // The high bit is the leftmost dot, the reverse of how Bitmap packs its rows.
                if (row[i] >> (7 - b) & 1) {
                    const int32_t x = x0 + static_cast<int32_t>(i * 8 + b) * raster_dot_;
                    // Dots past the right edge are dropped; the row does not wrap.
                    if (x >= width_) break;
                    sheet_.dot(x, raster_y_, raster_dot_, raster_dot_);
                }
            }
        }
        // Stops moving once at or past the foot of the sheet. Further rows are still decoded but
        // leave no dots, and graphics never start a new sheet.
        if (raster_y_ < height_) raster_y_ += raster_dot_;
    }
};

}  // namespace

// Leaves the last sheet unejected when the stream ends; emulate calls finish for that.
void emulate_pcl(ByteReader& in, Sheet& sheet) {
    Pcl p(in, sheet);
    p.run();
}

}  // namespace nj::emu
