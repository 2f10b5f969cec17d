// The dot-matrix printers: Epson 9-pin (FX and its kin) and 24-pin (LQ) in ESC/P, and the IBM
// Proprinter 9-pin and 24-pin (X24, standard graphics mode, not AGM) in IBM's codes. The printer
// is loaded with continuous paper, top of form at the top of the sheet; column 1 is 1/4 inch from
// the sheet's left edge and a line holds 8 inches. The character table is the PC's (code page
// 437), as a PC user sets the printer's switches; Epson's italic table comes with ESC t 0.
//
// Every ESC sequence a printer of the family knows is framed by its own length (fixed parameter
// bytes, a count of data bytes, or a list ended by a NUL); one it does not know is ESC and the
// one byte after it. Sequences with no mark on the paper (print quality, speed, direction) are
// taken silently; sequences that would change the paper in ways not emulated, and unknown
// sequences, are counted.
#include <array>

#include "printer/sheet.h"

namespace nj::emu {

namespace {

constexpr int32_t kLeftEdge = inches(0.2);
constexpr int32_t kLineWidth = inches(8);
// The baseline below the top pin: the seventh of the letters' nine dots, and one more so that the
// font's capitals stay on a sheet whose first line is at its very top.
constexpr int32_t kBaseline = kUnitsPerInch * 8 / 72;
constexpr uint8_t ESC = 0x1B;

class Escp {
  public:
    Escp(Family f, ByteReader& in, Sheet& sheet)
        : epson_(f == Family::epson9 || f == Family::epson24),
          pins24_(f == Family::epson24 || f == Family::ibm24),
          in_(in),
          sheet_(sheet) {
        reset();
        sheet_.set_size(kLetterWidth, page_len_);
    }

    void run() {
        while (in_.more() && sheet_.open()) byte(in_.next());
    }

  private:
    // ---- state ----
    bool epson_;
    bool pins24_;
    ByteReader& in_;
    Sheet& sheet_;

    int32_t x_ = kLeftEdge;  // the print head
    int32_t y_ = 0;          // the top pin's row on the sheet
    int32_t left_ = kLeftEdge;
    int32_t right_ = kLeftEdge + kLineWidth;
    int pitch_ = 10;  // 10, 12 or 15 characters an inch
    bool condensed_ = false;
    bool wide_line_ = false;  // SO: double width to the end of the line
    bool wide_ = false;       // ESC W
    bool emphasized_ = false;
    bool double_strike_ = false;
    bool underline_ = false;
    bool italic_ = false;
    bool italic_table_ = false;   // Epson's ESC t 0
    bool upper_controls_ = true;  // 0x80-0x9F are control codes (IBM set 1, Epson ESC 7)
    int32_t lf_ = inches(1.0 / 6);
    int32_t ibm_a_ = inches(1.0 / 6);  // IBM: the spacing ESC A stores for ESC 2
    int32_t page_len_ = kLetterHeight;
    int32_t skip_ = 0;  // skip over the perforation: the bottom margin
    std::array<int32_t, 32> tabs_{};
    int ntabs_ = 0;
    std::array<int32_t, 16> vtabs_{};
    int nvtabs_ = 0;

    void reset() {
        left_ = kLeftEdge;
        right_ = kLeftEdge + kLineWidth;
        pitch_ = 10;
        condensed_ = wide_line_ = wide_ = emphasized_ = double_strike_ = underline_ = false;
        italic_ = italic_table_ = false;
        upper_controls_ = !epson_;
        lf_ = ibm_a_ = inches(1.0 / 6);
        skip_ = 0;
        default_tabs();
        nvtabs_ = 0;
    }

    void default_tabs() {
        ntabs_ = 0;
        for (int k = 1; k <= 32; ++k) {
            const int32_t t = left_ + k * 8 * (kUnitsPerInch / 10);
            if (t >= right_) break;
            tabs_[ntabs_++] = t;
        }
    }

    // The spacing units of the line commands: ESC 3 and ESC J in n/216 (9-pin, IBM) or n/180
    // (Epson 24-pin); ESC A in n/72 (9-pin, IBM) or n/60 (Epson 24-pin).
    int32_t fine_step() const {
        return epson_ && pins24_ ? kUnitsPerInch / 180 : kUnitsPerInch / 216;
    }
    int32_t coarse_step() const {
        return epson_ && pins24_ ? kUnitsPerInch / 60 : kUnitsPerInch / 72;
    }
    // The rows of an 8-dot image: 1/72 inch on the 9-pin printers and the IBM 24-pin in its
    // standard mode, 1/60 on the Epson 24-pin.
    int32_t dot8_h() const { return epson_ && pins24_ ? kUnitsPerInch / 60 : kUnitsPerInch / 72; }

    int32_t advance() const {
        int32_t a = kUnitsPerInch / pitch_;
        if (condensed_ && pitch_ == 10) a = kUnitsPerInch * 7 / 120;  // 17.14 to the inch
        if (condensed_ && pitch_ == 12) a = kUnitsPerInch / 20;
        if (wide_ || wide_line_) a *= 2;
        return a;
    }

    uint8_t style() const {
        return static_cast<uint8_t>((emphasized_ || double_strike_ ? kBold : 0) |
                                    (underline_ ? kUnderline : 0) | (italic_ ? kItalic : 0));
    }

    // ---- paper movement ----
    void carriage_return() { x_ = left_; }

    void feed(int32_t by) {
        y_ += by;
        if (skip_ > 0 && y_ > page_len_ - skip_ && y_ < page_len_) {
            y_ = page_len_;
        }
        while (y_ >= page_len_ && sheet_.open()) {
            sheet_.eject(kLetterWidth, page_len_);
            y_ -= page_len_;
        }
    }

    void line_feed() {
        feed(lf_);
        wide_line_ = false;
        if (epson_) carriage_return();
    }

    void form_feed() {
        sheet_.eject(kLetterWidth, page_len_);
        y_ = 0;
        wide_line_ = false;
        carriage_return();
    }

    void vertical_tab() {
        for (int k = 0; k < nvtabs_; ++k) {
            if (vtabs_[k] > y_) {
                feed(vtabs_[k] - y_);
                wide_line_ = false;
                carriage_return();
                return;
            }
        }
        line_feed();
    }

    void tab() {
        for (int k = 0; k < ntabs_; ++k) {
            if (tabs_[k] > x_) {
                x_ = tabs_[k];
                return;
            }
        }
    }

    void print(uint8_t ch, uint8_t extra_style = 0) {
        const int32_t a = advance();
        if (x_ + a > right_) {
            carriage_return();
            feed(lf_);
            wide_line_ = false;
        }
        const uint8_t s = static_cast<uint8_t>(style() | extra_style);
        if (ch != ' ' || (s & kUnderline)) sheet_.glyph(x_, y_ + kBaseline, a, ch, s);
        x_ += a;
    }

    // ---- bit images ----
    // `cols` columns of `bytes` bytes each (1: 8 dots, 2: 9 dots as ESC ^ sends them, 3: 24
    // dots), dots dot_w wide and dot_h high, the top dot at the head's top pin.
    void image(int32_t cols, int bytes, int32_t dot_w, int32_t dot_h) {
        const std::string_view d = in_.take(static_cast<std::size_t>(cols) * bytes);
        const int32_t have = static_cast<int32_t>(d.size()) / bytes;
        for (int32_t c = 0; c < have; ++c) {
            const int32_t x = x_ + c * dot_w;
            if (x + dot_w > right_) break;
            if (bytes == 2) {
                const auto hi = static_cast<uint8_t>(d[2 * c]);
                const auto lo = static_cast<uint8_t>(d[2 * c + 1]);
                for (int p = 0; p < 8; ++p) {
                    if (hi >> (7 - p) & 1) sheet_.dot(x, y_ + p * dot_h, dot_w, dot_h);
                }
                if (lo & 0x80) sheet_.dot(x, y_ + 8 * dot_h, dot_w, dot_h);
                continue;
            }
            for (int k = 0; k < bytes; ++k) {
                const auto v = static_cast<uint8_t>(d[static_cast<std::size_t>(c) * bytes + k]);
                for (int p = 0; p < 8; ++p) {
                    if (v >> (7 - p) & 1) sheet_.dot(x, y_ + (k * 8 + p) * dot_h, dot_w, dot_h);
                }
            }
        }
        x_ += cols * dot_w;
    }

    // Densities of the 8-dot modes: ESC K, L, Y, Z and ESC * 0-7; -1 for a mode the printer
    // lacks.
    static int32_t dot8_width(int mode) {
        constexpr int32_t w[] = {180, 90, 90, 45, 135, 150, 120, 75};
        return mode >= 0 && mode < 8 ? w[mode] : -1;
    }
    // The 24-dot modes of ESC * (24-pin printers): 32 60, 33 120, 38 90, 39 180, 40 360 dots an
    // inch.
    static int32_t dot24_width(int mode) {
        switch (mode) {
            case 32:
                return 180;
            case 33:
                return 90;
            case 38:
                return 120;
            case 39:
                return 60;
            case 40:
                return 30;
            default:
                return -1;
        }
    }

    bool count(int* n) {
        const int lo = in_.next();
        const int hi = in_.next();
        if (lo < 0 || hi < 0) return false;
        *n = lo + 256 * hi;
        return true;
    }

    // A list of values ended by a NUL, at most `max` of them (a longer list is read to its NUL).
    template <std::size_t N>
    int value_list(std::array<int32_t, N>& out, int32_t unit, int32_t origin, int32_t prev_limit) {
        int n = 0;
        int32_t prev = prev_limit;
        for (;;) {
            const int v = in_.next();
            if (v <= 0) break;
            const int32_t pos = origin + v * unit;
            if (pos <= prev) break;  // a value below the one before ends the list
            if (n < static_cast<int>(N)) out[n++] = pos;
            prev = pos;
        }
        return n;
    }

    void skip_to_nul() {
        for (int v = in_.next(); v > 0; v = in_.next()) {
        }
    }

    // ---- bytes ----
    void byte(int b) {
        if (b >= 0x80) {
            if (epson_ && italic_table_) {
                if (b < 0xA0 && upper_controls_) return control(b & 0x7F);
                return print(static_cast<uint8_t>(b & 0x7F), kItalic);
            }
            if (b < 0xA0 && upper_controls_) return control(b & 0x7F);
            return print(static_cast<uint8_t>(b));
        }
        if (b < 0x20) return control(b);
        if (b == 0x7F) return;  // DEL
        print(static_cast<uint8_t>(b));
    }

    void control(int b) {
        switch (b) {
            case 0x08:  // BS
                x_ = x_ - advance() < left_ ? left_ : x_ - advance();
                break;
            case 0x09:
                tab();
                break;
            case 0x0A:
                line_feed();
                break;
            case 0x0B:
                vertical_tab();
                break;
            case 0x0C:
                form_feed();
                break;
            case 0x0D:
                carriage_return();
                break;
            case 0x0E:
                wide_line_ = true;
                break;
            case 0x0F:
                condensed_ = true;
                break;
            case 0x12:
                condensed_ = false;
                break;
            case 0x14:
                wide_line_ = false;
                break;
            case ESC:
                escape();
                break;
            default:  // NUL, BEL, DC1, DC3, CAN and the rest: nothing on the paper
                break;
        }
    }

    void escape() {
        const int c = in_.next();
        if (c < 0) return;
        int n = 0;
        switch (c) {
            case '@':
                if (!epson_) return sheet_.unknown();
                reset();
                return;
            case 0x0E:  // ESC SO
                wide_line_ = true;
                return;
            case 0x0F:  // ESC SI
                condensed_ = true;
                return;
            case 'E':
                emphasized_ = true;
                return;
            case 'F':
                emphasized_ = false;
                return;
            case 'G':
                double_strike_ = true;
                return;
            case 'H':
                double_strike_ = false;
                return;
            case '-':
                if ((n = in_.next()) >= 0) underline_ = n & 1;
                return;
            case 'W':
                if ((n = in_.next()) >= 0) wide_ = n & 1;
                return;
            case '0':
                lf_ = inches(1.0 / 8);
                return;
            case '1':
                lf_ = kUnitsPerInch * 7 / 72;
                return;
            case '2':
                lf_ = epson_ ? inches(1.0 / 6) : ibm_a_;
                return;
            case '3':
                if ((n = in_.next()) >= 0) lf_ = n * fine_step();
                return;
            case 'A':
                if ((n = in_.next()) < 0) return;
                if (epson_) {
                    lf_ = n * coarse_step();
                } else if (n > 0) {
                    ibm_a_ = n * coarse_step();  // takes effect at ESC 2
                }
                return;
            case 'J':
                if ((n = in_.next()) >= 0) {
                    feed(n * fine_step());
                    if (!epson_) carriage_return();
                }
                return;
            case 'C':
                if ((n = in_.next()) < 0) return;
                if (n == 0) {
                    if ((n = in_.next()) < 0) return;
                    if (n > 0) page_len_ = n * kUnitsPerInch;
                } else {
                    page_len_ = n * lf_;
                }
                page_len_ = page_len_ < inches(1)    ? inches(1)
                            : page_len_ > inches(22) ? inches(22)
                                                     : page_len_;
                sheet_.set_size(kLetterWidth, page_len_);
                if (y_ >= page_len_) y_ = 0;
                return;
            case 'N':
                if ((n = in_.next()) >= 0) skip_ = n * lf_;
                return;
            case 'O':
                skip_ = 0;
                return;
            case 'D':
                ntabs_ = value_list(tabs_, advance(), left_, left_);
                return;
            case 'B':
                nvtabs_ = value_list(vtabs_, lf_, 0, 0);
                return;
            case 'K':
            case 'L':
            case 'Y':
            case 'Z': {
                if (!count(&n)) return;
                const int mode = c == 'K' ? 0 : c == 'L' ? 1 : c == 'Y' ? 2 : 3;
                image(n, 1, dot8_width(mode), dot8_h());
                return;
            }
            case '*': {
                if (!epson_ && !pins24_) {
                    // the IBM 9-pin has no ESC *: it is ESC and '*', and what follows prints
                    sheet_.unknown();
                    return;
                }
                const int m = in_.next();
                if (m < 0 || !count(&n)) return;
                if (dot8_width(m) > 0) return image(n, 1, dot8_width(m), dot8_h());
                if (pins24_ && dot24_width(m) > 0) {
                    return image(n, 3, dot24_width(m), kUnitsPerInch / 180);
                }
                sheet_.unknown();
                in_.take(static_cast<std::size_t>(n) * (m >= 32 ? 3 : 1));
                return;
            }
            case '^': {
                if (!epson_) {  // IBM: print the next byte as a character
                    if ((n = in_.next()) >= 0) print(static_cast<uint8_t>(n));
                    return;
                }
                const int m = in_.next();
                if (m < 0 || !count(&n)) return;
                if (pins24_ || m > 1) {
                    sheet_.unknown();
                    in_.take(static_cast<std::size_t>(n) * 2);
                    return;
                }
                image(n, 2, dot8_width(m), dot8_h());
                return;
            }
            case 'P':
                if (epson_) {
                    pitch_ = 10;
                } else {
                    in_.next();  // IBM: proportional spacing on or off
                }
                return;
            case 'M':
                if (epson_) pitch_ = 12;
                return;
            case ':':
                if (epson_) {  // copy the ROM characters: no mark of its own
                    in_.take(3);
                    sheet_.unknown();
                } else {
                    pitch_ = 12;
                }
                return;
            case 'g':
                if (epson_) pitch_ = 15;
                return;
            case '!':
                if ((n = in_.next()) < 0) return;
                if (!epson_) return sheet_.unknown();
                pitch_ = n & 0x01 ? 12 : 10;
                condensed_ = n & 0x04;
                emphasized_ = n & 0x08;
                double_strike_ = n & 0x10;
                wide_ = n & 0x20;
                italic_ = n & 0x40;
                underline_ = n & 0x80;
                return;
            case '4':
                if (epson_) italic_ = true;
                return;
            case '5':
                if (epson_) {
                    italic_ = false;
                } else {
                    in_.next();  // IBM: automatic line feed on or off
                }
                return;
            case '6':
                upper_controls_ = false;
                return;
            case '7':
                upper_controls_ = true;
                return;
            case 't':
                if ((n = in_.next()) >= 0 && epson_) italic_table_ = n == 0;
                return;
            case 'l':
                if ((n = in_.next()) >= 0 && epson_) left_ = kLeftEdge + n * advance();
                if (left_ >= right_) left_ = kLeftEdge;
                return;
            case 'Q':
                if ((n = in_.next()) >= 0 && epson_ && n > 0) {
                    right_ = kLeftEdge + n * advance();
                    if (right_ > kLeftEdge + kLineWidth || right_ <= left_) {
                        right_ = kLeftEdge + kLineWidth;
                    }
                }
                return;
            case 'X': {
                const int l = in_.next();
                const int r = in_.next();
                if (l < 0 || r < 0 || epson_) {
                    if (epson_) sheet_.unknown();
                    return;
                }
                if (l > 0) left_ = kLeftEdge + (l - 1) * advance();
                if (r > 0) right_ = kLeftEdge + r * advance();
                if (right_ > kLeftEdge + kLineWidth || right_ <= left_) {
                    left_ = kLeftEdge;
                    right_ = kLeftEdge + kLineWidth;
                }
                return;
            }
            case '$':
                if (!count(&n)) return;
                if (epson_) {
                    const int32_t to = left_ + n * (kUnitsPerInch / 60);
                    if (to < right_) x_ = to;
                } else {
                    sheet_.unknown();
                }
                return;
            case '\\': {
                if (!count(&n)) return;
                if (!epson_) {  // IBM: the next n bytes print as characters, controls too
                    for (char ch : in_.take(static_cast<std::size_t>(n))) {
                        print(static_cast<uint8_t>(ch));
                    }
                    return;
                }
                const int32_t step = pins24_ ? kUnitsPerInch / 180 : kUnitsPerInch / 120;
                const int32_t to = x_ + static_cast<int16_t>(n) * step;
                if (to >= left_ && to < right_) x_ = to;
                return;
            }
            case 'R':
                if (epson_) {
                    in_.next();  // international character set
                } else {
                    default_tabs();
                    nvtabs_ = 0;
                }
                return;
            case '[':
                if (epson_) return sheet_.unknown();
                in_.next();
                if (!count(&n)) return;
                in_.take(static_cast<std::size_t>(n));
                sheet_.unknown();
                return;
            case '(': {  // the extended commands, each with its length
                if (!epson_) return sheet_.unknown();
                in_.next();
                if (!count(&n)) return;
                in_.take(static_cast<std::size_t>(n));
                sheet_.unknown();
                return;
            }
            case 'b':
                if (!epson_) return sheet_.unknown();
                in_.next();
                skip_to_nul();
                return;
            case '/':
                if (epson_) in_.next();
                return;
            case 'T':
                return;  // super- and subscript off
            case 'S':
                if (in_.next() >= 0) sheet_.unknown();  // super- or subscript: not emulated
                return;
            case '&': {  // download characters: framed, not emulated
                sheet_.unknown();
                if (!epson_) {
                    in_.take(2);  // IBM: a count and its bytes
                    return;
                }
                in_.next();
                const int first = in_.next();
                const int last = in_.next();
                if (first < 0 || last < first) return;
                for (int k = first; k <= last && in_.more(); ++k) {
                    if (pins24_) {
                        in_.next();
                        const int w = in_.next();
                        in_.next();
                        if (w < 0) return;
                        in_.take(static_cast<std::size_t>(w) * 3);
                    } else {
                        in_.take(12);
                    }
                }
                return;
            }
            case '%':
            case 'I':
            case 'U':
            case 'x':
            case 'k':
            case 's':
            case 'p':
            case 'w':
            case 'r':
            case 'q':
            case 'a':
            case 'i':
            case 'm':
            case 'j':
            case 0x19:  // ESC EM: the sheet feeder
            case '_':
                in_.next();  // one parameter byte; quality, speed, font, direction: no mark
                if (c == 'j' && epson_) return;
                if (c == '_' || c == 'r' || c == 'q' || c == 'w' || c == 'I') sheet_.unknown();
                return;
            case 'e':
            case 'f':
            case '?':
                in_.take(2);
                sheet_.unknown();
                return;
            case '<':
            case '8':
            case '9':
            case '=':
            case '#':
            case '>':
                return;  // one-direction printing, paper-out sensing, the eighth bit
            default:
                sheet_.unknown();
                return;
        }
    }
};

}  // namespace

void emulate_escp(Family family, ByteReader& in, Sheet& sheet) {
    Escp e(family, in, sheet);
    e.run();
}

}  // namespace nj::emu
