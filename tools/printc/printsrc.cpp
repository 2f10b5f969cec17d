// The print-source compiler: lays the parsed pages out as the draft, data-only and graphic
// sections. See data/print/README.md for the language.
#include "tools/printc/printsrc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "state/fieldmap.h"
#include "tools/printc/printparse.h"
#include "tools/printc/printtext.h"

namespace nj::printtool {

using prt::Op;
using prt::PrintFile;
using prt::Section;

using parse::Context;
using parse::emit_item;
using parse::Item;
using parse::max_repeat;
using parse::Page;
using parse::Row;
using parse::Seg;
using parse::Source;

namespace {

// A gap of two blanks costs two bytes as blanks or as a command, so it stays text; at three the
// command is shorter. The repeat threshold below follows the same reckoning: three equal
// characters stay text, four become a repeat.
constexpr int min_gap_for_move = 3;    // blanks that a column command (two bytes) replaces
constexpr int min_run_for_repeat = 4;  // equal characters that a repeat (three bytes) replaces

// ---------------------------------------------------------------------------------------------
// Emitting text: blanks as column moves, runs as repeats, words as dictionary codes.

struct LineWriter {
    // Borrowed from the caller: the writer appends to this list between the ops that the caller
    // pushes itself, so the order of calls is the order of printing.
    std::vector<Op>& ops;
    bool direct;    // direct mode: no line buffer, a column move sends CR and blanks
    int known = 1;  // the print column the next byte goes to; 0 when not known

    // With known at 10, a move to 10 sends nothing, to 12 sends two blanks, and to 13 sends the
    // column command. A move to the left, or from an unknown column, takes the command as well,
    // because blanks can only go forward from a known place.
    void move_to(int col) {
        if (known > 0 && col >= known && col - known < min_gap_for_move) {
            if (col > known)
                ops.push_back(
                    Op::make_text(std::string(static_cast<std::size_t>(col - known), ' ')));
        } else {
            // The column travels as one byte, so the caller must keep col within 1 to 255.
            ops.push_back(Op::make_command(prt::cmd_column, {static_cast<unsigned char>(col)}));
        }
        known = col;
    }

    // Characters at `col`, blanks included.
    void text(int col, const std::string& chars) {
        // Splits the characters at wide gaps and sends the pieces one by one. "AB  CD   EF" at
        // column 5 gives "AB  CD" at 5, which leaves known at 11, then "EF" at 14, reached by a
        // column command because the gap is three. Blanks at the start and the end send nothing,
        // and known then stays behind them.
        std::size_t i = 0;
        while (i < chars.size()) {
            if (chars[i] == ' ') {
                ++i;
                continue;
            }
            std::size_t j = i;
            // A piece runs to the next gap of min_gap_for_move blanks.
            while (j < chars.size()) {
                if (chars[j] == ' ') {
                    // Looks past the blanks without moving j, so that when the piece ends here, j
                    // still stands on the first blank and the piece carries no trailing ones. A
                    // short gap is stepped over and stays inside the piece.
                    std::size_t k = j;
                    while (k < chars.size() && chars[k] == ' ') ++k;
                    if (k - j >= static_cast<std::size_t>(min_gap_for_move) || k == chars.size())
                        break;
                    j = k;
                    continue;
                }
                ++j;
            }
            move_to(col + static_cast<int>(i));
            piece(chars.substr(i, j - i));
            // Counted in characters shown, not bytes sent: piece() may shorten the text with
            // repeats and dictionary codes.
            known = col + static_cast<int>(j);
            i = j;
        }
    }

    // Sends "A-----B" as the text "A", a repeat of '-' with operand 4, and the text "B".
    // Characters that are not repeated collect in pending, so that encode_words sees whole words
    // instead of single runs. The column is not tracked here; text() sets it afterwards.
    void piece(const std::string& s) {
        std::string pending;
        auto flush = [&] {
            if (!pending.empty()) ops.push_back(Op::make_text(encode_words(pending)));
            pending.clear();
        };
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t j = i;
            while (j < s.size() && s[j] == s[i]) ++j;
            const std::size_t run = j - i;
            if (s[i] != ' ' && run >= static_cast<std::size_t>(min_run_for_repeat)) {
                // What was collected comes before the run on paper, so it must go out before the
                // repeat does.
                flush();
                std::size_t left = run;
                while (left > 0) {
                    // A run longer than max_repeat becomes several repeats. A rest shorter than
                    // min_run_for_repeat goes to pending and is sent with the text that follows,
                    // where it costs less than another command.
                    const std::size_t n = std::min<std::size_t>(left, max_repeat);
                    if (n < static_cast<std::size_t>(min_run_for_repeat)) {
                        pending.append(n, s[i]);
                    } else {
                        // The operand is the count less one: 3 stands for four characters.
                        ops.push_back(Op::make_command(
                            prt::cmd_repeat,
                            {static_cast<unsigned char>(s[i]), static_cast<unsigned char>(n - 1)}));
                    }
                    left -= n;
                }
            } else {
                pending.append(run, s[i]);
            }
            i = j;
        }
        flush();
    }
};

// The graphic cells of a page: rules drawn as bit images 6 dots wide and 12 dots high per
// character cell (two bands of six dots, each band one line of 1/12 inch on a 9-pin printer).
constexpr int dots_per_col = 6;
// Dot rows 0 to 5 of a character cell fall in the first band and 6 to 11 in the second.
constexpr int band_dots = 6;

// Leaves out '+', so that a junction beside another junction does not by itself count as meeting a
// horizontal rule.
bool horizontal_rule(char c) {
    return c == '-' || c == '=' || c == '_';
}

// Which characters of the page are rules: '|' always; '-' and '=' in runs of two or more or next
// to a junction; '_' in runs of two or more; '+' when a rule meets it.
struct RuleGrid {
    // The rows as text, from index 0; they may differ in length. The marks in rule have the same
    // shape, true where the character is drawn as dots and not printed as text.
    std::vector<std::string> grid;
    std::vector<std::vector<bool>> rule;

    // Any place outside the page reads as a blank, which lets the neighbour tests run at the edges
    // and past the end of a shorter row without checks of their own.
    char at(int r, int c) const {
        if (r < 0 || r >= static_cast<int>(grid.size())) return ' ';
        const auto& g = grid[static_cast<std::size_t>(r)];
        if (c < 0 || c >= static_cast<int>(g.size())) return ' ';
        return g[static_cast<std::size_t>(c)];
    }
    // Takes the same 0-based row and column as at(), and answers false outside the page.
    bool is_rule(int r, int c) const {
        if (r < 0 || r >= static_cast<int>(rule.size())) return false;
        const auto& g = rule[static_cast<std::size_t>(r)];
        if (c < 0 || c >= static_cast<int>(g.size())) return false;
        return g[static_cast<std::size_t>(c)];
    }

    // Marks a row in two passes, because a '+' depends on the marks of the '-', '=' and '_' beside
    // it, including the one to its right. The rows above and below are consulted by character and
    // not by mark, so the rows can be done from top to bottom.
    explicit RuleGrid(const std::vector<std::string>& rows) : grid(rows) {
        rule.resize(grid.size());
        for (std::size_t r = 0; r < grid.size(); ++r) {
            const auto& g = grid[r];
            rule[r].assign(g.size(), false);
            for (std::size_t c = 0; c < g.size(); ++c) {
                const char ch = g[c];
                const int ri = static_cast<int>(r), ci = static_cast<int>(c);
                if (ch == '|') {
                    rule[r][c] = true;
                } else if (ch == '-' || ch == '=' || ch == '_') {
                    const char l = at(ri, ci - 1), rt = at(ri, ci + 1);
                    // The hyphen in "W-2" has no equal neighbour and no '+', so it stays text; in
                    // "--" or "+-" it is a rule. A single '_' beside a '+' stays text too.
                    rule[r][c] = l == ch || rt == ch || (ch != '_' && (l == '+' || rt == '+'));
                }
            }
            for (std::size_t c = 0; c < g.size(); ++c) {
                if (g[c] != '+') continue;
                const int ri = static_cast<int>(r), ci = static_cast<int>(c);
                const bool h = (is_rule(ri, ci - 1) && horizontal_rule(at(ri, ci - 1))) ||
                               (is_rule(ri, ci + 1) && horizontal_rule(at(ri, ci + 1)));
                // Another '+' directly above or below is enough, whether or not that one is itself
                // marked as a rule.
                const bool v = at(ri - 1, ci) == '|' || at(ri + 1, ci) == '|' ||
                               at(ri - 1, ci) == '+' || at(ri + 1, ci) == '+';
                rule[r][c] = h || v;
            }
        }
    }

    // Draws row r into 480-column bands (one byte a column, bit 6 the top dot of the band).
    void draw(int r, std::array<std::vector<unsigned char>, 2>& bands) const {
        // Clears what the caller's bands held and gives both their full width, since the dots
        // below are set by index and combined with OR.
        for (auto& b : bands)
            b.assign(static_cast<std::size_t>(prt::print_columns * dots_per_col), 0);
        auto dot = [&](int x, int y) {
            // Dot row 8 lands in band 1 at k = 2, which sets bit 0x10. The y given must be 0 to
            // 11.
            const auto band = static_cast<std::size_t>(y / band_dots);
            const int k = y % band_dots;
            bands[band][static_cast<std::size_t>(x)] |= static_cast<unsigned char>(0x40 >> k);
        };
        auto hline = [&](int x0, int x1, int y) {
            for (int x = x0; x <= x1; ++x) dot(x, y);
        };
        auto vline = [&](int x, int y0, int y1) {
            for (int y = y0; y <= y1; ++y) dot(x, y);
        };
        const auto& g = grid[static_cast<std::size_t>(r)];
        // Characters beyond the last print column are not drawn; their dots would fall outside the
        // bands.
        for (int c = 0; c < static_cast<int>(g.size()) && c < prt::print_columns; ++c) {
            if (!is_rule(r, c)) continue;
            // Column index 2 covers dots 12 to 17, with the vertical stroke at 14.
            const int x0 = c * dots_per_col, mid = x0 + 2, x1 = x0 + dots_per_col - 1;
            switch (g[static_cast<std::size_t>(c)]) {
                case '|':
                    // The full height of the cell, so that bars in consecutive rows join without a
                    // break.
                    vline(mid, 0, 11);
                    break;
                case '-':
                    // Dot row 6 is also where the upper and lower strokes of a '+' meet, so lines
                    // and junctions connect.
                    hline(x0, x1, 6);
                    break;
                case '=':
                    hline(x0, x1, 4);
                    hline(x0, x1, 8);
                    break;
                case '_':
                    hline(x0, x1, 11);
                    break;
                // A junction gets a stroke only towards the neighbours it joins, so corners and
                // tees need no characters of their own. The strokes overlap at mid and at dot row
                // 6.
                case '+': {
                    const char l = at(r, c - 1), rt = at(r, c + 1);
                    const bool left = is_rule(r, c - 1) && (l == '-' || l == '=' || l == '+');
                    const bool right = is_rule(r, c + 1) && (rt == '-' || rt == '=' || rt == '+');
                    // A '=' on either side doubles both horizontal strokes, at the same heights as
                    // the '=' cells beside them.
                    const bool dbl = l == '=' || rt == '=';
                    auto h = [&](int a, int b) {
                        if (dbl) {
                            hline(a, b, 4);
                            hline(a, b, 8);
                        } else {
                            hline(a, b, 6);
                        }
                    };
                    if (left) h(x0, mid);
                    if (right) h(mid, x1);
                    const char up = at(r - 1, c), down = at(r + 1, c);
                    if (up == '|' || up == '+') vline(mid, 0, 6);
                    if (down == '|' || down == '+') vline(mid, 6, 11);
                    // Reached by a '+' whose marked neighbours are all '_': that line runs at the
                    // foot of the cell and has no stroke here, so one dot marks the junction.
                    if (!left && !right && up != '|' && up != '+' && down != '|' && down != '+') {
                        dot(mid, 6);
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }
};

// A band as the bytes of a 9-pin bit image: ESC K n1 n2 and one byte a column. The width is cut
// after the last dot and stretched, with empty columns, until its low byte is one that a graphic
// section sends as it stands. Empty bands send nothing.
std::vector<unsigned char> band_image(const std::vector<unsigned char>& band) {
    // Ends as one more than the index of the last column with a dot. A width of 480 would split
    // into low byte 0xE0 and high byte 1.
    std::size_t w = band.size();
    while (w > 0 && band[w - 1] == 0) --w;
    if (w == 0) return {};
    // The width is part of the printed data, so its low byte has to pass through the print file
    // like any other byte. The column bytes are not tested here; compile() looks at the finished
    // text ops.
    auto ok = [](std::size_t width) {
        const auto lo = static_cast<unsigned char>(width & 0xFF);
        return prt::direct_sendable(lo) && lo != prt::section_lead;
    };
    while (!ok(w)) ++w;
    std::vector<unsigned char> out = {0x1B, 'K', static_cast<unsigned char>(w & 0xFF),
                                      static_cast<unsigned char>(w >> 8)};
    // Columns past the end of the band are filled with zeros, as the stretched width may exceed
    // the band's size.
    for (std::size_t x = 0; x < w; ++x) out.push_back(x < band.size() ? band[x] : 0);
    return out;
}

// Bytes that go to the printer unchanged: ordinary runs and pass-through commands.
void emit_raw(std::vector<Op>& ops, const std::vector<unsigned char>& bytes) {
    // Neighbouring ordinary bytes share one text op. They skip encode_words, since a printer
    // sequence must not be rewritten as dictionary codes.
    std::string run;
    for (unsigned char b : bytes) {
        if (prt::classify(b) == prt::ByteClass::command) {
            if (!run.empty()) ops.push_back(Op::make_text(run));
            run.clear();
            ops.push_back(Op::make_command(b));
        } else {
            run.push_back(static_cast<char>(b));
        }
    }
    if (!run.empty()) ops.push_back(Op::make_text(run));
}

// compile() uses draft for layout section '1', data for the other layout sections, and graphic for
// section '4' of the separate graphic file.
enum class Style { draft, data, graphic };

// A page starts with the page command alone: the program sends the user's printer set-up string
// there, which the page set-up command (codes A, M, D, F, J, K) sent after it would undo. Every
// code a page sends is taken back on the same row, so each page leaves the printer as it found it.
void render_page(const Page& page, Style style, std::vector<Op>& ops) {
    ops.push_back(Op::make_command(prt::cmd_page, {page.number}));
    if (style == Style::data) ops.push_back(Op::make_named(prt::cmd_form_name, page.laser));

    // Rows after the last one that prints something are left to the form feed.
    auto prints = [&](const Row& r) {
        // Decides whether a row counts as printing in this style. For data, captions and codes do
        // not count: if the last value stands in row 40 and captions go on to row 60, the data
        // section ends at row 40 unless a later row has items in before.
        if (!r.before.empty()) return true;
        for (const auto& s : r.segs) {
            if (s.kind == Seg::slot) return true;
            if (style != Style::data && s.kind == Seg::code) return true;
            if (style != Style::data && s.kind == Seg::text && !s.chars.empty()) return true;
        }
        return style == Style::graphic && !r.grid.empty();
    };
    // Only trailing rows are cut. An empty row in the middle stays and sends its line end, or the
    // rows below it would move up.
    std::size_t count = page.rows.size();
    while (count > 0 && !prints(page.rows[count - 1])) --count;

    if (style == Style::graphic) {
        // Line spacing of 18/216 inch: each band of six dots is one line.
        emit_raw(ops, {0x1B, '3', 18});
        std::vector<std::string> grids;
        for (const auto& r : page.rows) grids.push_back(r.grid);
        // Built from all rows of the page, so that its row indices match page.rows and a junction
        // can see the rows above and below.
        const RuleGrid rules(grids);
        for (std::size_t ri = 0; ri < count; ++ri) {
            const Row& row = page.rows[ri];
            std::array<std::vector<unsigned char>, 2> bands;
            rules.draw(static_cast<int>(ri), bands);
            // These go out ahead of the first band, while nothing of the row has been printed.
            for (const auto& it : row.before) emit_item(ops, it);
            LineWriter w{ops, true, 1};
            const auto a = band_image(bands[0]);
            if (!a.empty()) {
                emit_raw(ops, a);
                // After a bit image the print position is no longer a known text column. Zero
                // makes the first text or value send a column command, which returns the head to
                // print over the band.
                w.known = 0;
            }
            for (const auto& s : row.segs) {
                if (s.kind == Seg::text) {
                    std::string chars = s.chars;
                    for (std::size_t k = 0; k < chars.size(); ++k) {
                        // A character already drawn as dots must not be printed as well. Segment
                        // columns count from 1 and the grid from 0, so a text at column 5 starts
                        // at index 4. The blank that replaces it keeps the other characters in
                        // their columns.
                        if (rules.is_rule(static_cast<int>(ri), s.col - 1 + static_cast<int>(k))) {
                            chars[k] = ' ';
                        }
                    }
                    w.text(s.col, chars);
                } else if (s.kind == Seg::slot) {
                    w.move_to(s.col);
                    emit_item(ops, s.item);
                    // The printed width of the value is not followed here, so the next text must
                    // place itself by a column command.
                    w.known = 0;
                } else {
                    emit_item(ops, s.item);
                }
            }
            // Texts and values share the line with the upper band; the lower band gets the next
            // one. Two line ends of 1/12 inch make one row of 1/6 inch, and both are sent even
            // when the bands are empty.
            ops.push_back(Op::make_command(prt::cmd_line_end));
            emit_raw(ops, band_image(bands[1]));
            ops.push_back(Op::make_command(prt::cmd_line_end));
        }
        ops.push_back(Op::make_command(prt::cmd_code_M));  // back to 6 lines an inch
        ops.push_back(Op::make_command(prt::cmd_page_end));
        return;
    }

    for (std::size_t ri = 0; ri < count; ++ri) {
        const Row& row = page.rows[ri];
        for (const auto& it : row.before) emit_item(ops, it);
        LineWriter w{ops, false, style == Style::data ? 0 : 1};
        for (const auto& s : row.segs) {
            if (s.kind == Seg::slot) {
                if (style == Style::data) {
                    // Each value gets its own column command, whatever came before it, because the
                    // captions between the values are not sent.
                    ops.push_back(
                        Op::make_command(prt::cmd_column, {static_cast<unsigned char>(s.col)}));
                } else {
                    w.move_to(s.col);
                }
                emit_item(ops, s.item);
                w.known = 0;
            } else if (style == Style::data) {
                // Underline and the E and F codes are left out along with the captions; other
                // codes still go to the printer.
                if (s.kind == Seg::code && s.item.ch != prt::cmd_underline_on &&
                    s.item.ch != prt::cmd_underline_off && s.item.ch != prt::cmd_code_E &&
                    s.item.ch != prt::cmd_code_F) {
                    emit_item(ops, s.item);
                }
            } else if (s.kind == Seg::text) {
                w.text(s.col, s.chars);
            } else {
                emit_item(ops, s.item);
            }
        }
        // The last kept row ends with the page end in place of a line end: 40 rows give 39 line
        // ends and one page end.
        ops.push_back(Op::make_command(ri + 1 == count ? prt::cmd_page_end : prt::cmd_line_end));
    }
    // With no rows the loop never sends the page end, and the page command above would stay
    // without its partner.
    if (count == 0) ops.push_back(Op::make_command(prt::cmd_page_end));
}

// Blanks go before the cut, so they do not use up any of the eight characters. Only a to z are
// raised; other characters pass as they are.
std::string dos_base(const std::string& name) {
    std::string base;
    for (char c : name) {
        if (c == ' ') continue;
        base.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    if (base.size() > 8) base.resize(8);
    return base;
}

}  // namespace

std::string print_file_name(int form, const std::string& catalogue_name) {
    // These three forms share one file, so the catalogue name plays no part.
    if (form >= 2 && form <= 4) return "NJA.P91";
    return dos_base(catalogue_name) + ".P91";
}

std::string graphic_file_name(const std::string& catalogue_name) {
    // "DOT" goes in before the cut and counts towards the eight: "NJ-1040" gives "DOTNJ-10.P91".
    return dos_base("DOT" + catalogue_name) + ".P91";
}

// Errors are collected through cx, so one run can report several, and nothing is rendered until
// the source checks have passed. A failure in the graphic part returns with the main file already
// in res.files, so callers must go by ok() and not by the presence of files.
CompileResult compile(const CompileInput& in) {
    CompileResult res;
    Context cx{in.name, &res.errors};
    Source src;
    parse::parse_source(in, src, cx);
    if (src.file.empty()) cx.error(0, 0, "no \"file\" line names the output");
    // Form 0 passes this test, but the catalogue, line table and preview checks below ask for a
    // form above 0 and are skipped for it.
    if (src.form < 0) cx.error(0, 0, "no \"form\" line");
    // A source made of hand-written sections alone needs no pages and passes both of these tests.
    if (!src.pages.empty() && src.layout_sections.empty() && src.graphic.empty()) {
        cx.error(src.pages.front().line, 0, "pages but no \"sections\" or \"graphic\" line");
    }
    if (src.pages.empty() && (!src.layout_sections.empty() || !src.graphic.empty())) {
        cx.error(0, 0, "\"sections\" and \"graphic\" need pages");
    }
    const bool data_section = std::find(src.layout_sections.begin(), src.layout_sections.end(),
                                        '2') != src.layout_sections.end();
    for (const auto& p : src.pages) {
        if (data_section && p.laser.empty()) {
            cx.error(p.line, 0,
                     "the data-only section names each page's laser form: page " +
                         std::string(1, static_cast<char>(p.number)) + " laser NAME");
        }
    }
    if (!src.graphic.empty() && !(src.form == 1 || src.form == 8)) {
        cx.error(0, 0, "graphic pages are printed only for the main forms (1 and 8)");
    }
    if (in.catalogue_names && src.form > 0 && !src.file.empty()) {
        const auto& names = *in.catalogue_names;
        // Guards the lookup below, where the form number is the index into the names.
        if (static_cast<std::size_t>(src.form) >= names.size()) {
            cx.error(src.form_line, 0, "the catalogue has no form " + std::to_string(src.form));
        } else {
            const std::string& cname = names[static_cast<std::size_t>(src.form)];
            const std::string want = print_file_name(src.form, cname);
            if (src.file != want) {
                cx.error(src.file_line, 0,
                         "the catalogue names form " + std::to_string(src.form) + " \"" + cname +
                             "\": the program opens its print file as " + want);
            }
            const std::string gwant = graphic_file_name(cname);
            if (!src.graphic.empty() && src.graphic != gwant) {
                cx.error(src.graphic_line, 0,
                         "the catalogue names form " + std::to_string(src.form) + " \"" + cname +
                             "\": the program opens its graphic file as " + gwant);
            }
        }
    }
    if (in.lines && src.form > 0) {
        std::vector<captool::PlacedField> placed;
        for (const auto& p : src.pages) {
            // The rows without any values, kept apart from the marked copies below, for finding
            // the heading above a field.
            std::vector<std::string> drawn_rows;
            for (const auto& r : p.rows) drawn_rows.push_back(r.grid);
            for (std::size_t ri = 0; ri < p.rows.size(); ++ri) {
                const auto& r = p.rows[ri];
                std::string drawn = r.grid;
                for (const auto& sg : r.segs) {
                    if (sg.kind != Seg::slot) continue;
                    // A slot at column 10 with width 5 fills indices 9 to 13, so the row must hold
                    // at least 14 characters.
                    const auto end = static_cast<std::size_t>(sg.col - 1 + sg.width);
                    if (drawn.size() < end) drawn.resize(end, ' ');
                    for (int c = 0; c < sg.width; ++c)
                        drawn[static_cast<std::size_t>(sg.col - 1 + c)] = '~';
                }
                // A second pass, because the row copied into each record must already show all of
                // its values as '~', those to the right included.
                for (const auto& sg : r.segs) {
                    if (sg.kind != Seg::slot || !sg.member_spec || r.map.unknown) continue;
                    if (sg.item.kind != Item::field && sg.item.kind != Item::check) continue;
                    placed.push_back({r.map.form, sg.item.number, drawn, sg.col,
                                      "line " + std::to_string(r.line),
                                      captool::heading_of(drawn_rows, ri)});
                }
            }
        }
        for (auto& m : captool::check_lines(*in.lines, placed, captool::Placement::print))
            cx.error(0, 0, m);
    }
    // Rendering relies on the checks above, for instance on each page having a laser name when
    // there is a data-only section.
    if (!res.errors.empty()) return res;

    PrintFile main;
    main.sections.reserve(src.layout_sections.size() + src.streams.size());
    for (unsigned char d : src.layout_sections) {
        Section s;
        s.digit = d;
        for (const auto& p : src.pages)
            render_page(p, d == '1' ? Style::draft : Style::data, s.ops);
        main.sections.push_back(std::move(s));
    }
    // Hand-made sections follow the laid-out ones.
    for (auto& s : src.streams) main.sections.push_back(std::move(s));  // not read again
    std::string err;
    auto bytes = prt::write_print_file(main, err);
    if (!bytes) {
        cx.error(0, 0, "cannot be written as a print file: " + err);
        return res;
    }
    // Every value at its widest must print clear of the captions and of the other values.
    if (src.form > 0) {
        for (unsigned char d : src.layout_sections) {
            std::string why;
            // Works on the written bytes and not on the ops, so the encoding is tested along with
            // the layout. Hand-made sections are not previewed.
            const auto pv = preview(*bytes, d, src.form, why);
            if (!pv) {
                cx.error(0, 0, why);
                // Goes on so that clashes in the other section are still reported.
                continue;
            }
            for (const auto& c : pv->clashes) {
                cx.error(0, 0, std::string(d == '1' ? "draft " : "data-only ") + c);
            }
        }
        if (!res.errors.empty()) return res;
    }
    // Must come before the bytes are moved into res.files, since it needs their size.
    res.summary = src.file + ": " + std::to_string(src.pages.size()) + " pages, " +
                  std::to_string(bytes->size()) + " bytes";
    res.files.push_back({src.file, std::move(*bytes)});
    if (!src.graphic.empty()) {
        PrintFile g;
        Section s;
        s.digit = '4';
        for (const auto& p : src.pages) render_page(p, Style::graphic, s.ops);
        g.sections.push_back(std::move(s));
        // Statements printed after a graphic page use ordinary line ends: the file ends in a
        // section that is not a graphic one: docs/fidelity.md, "Print files and printer drivers".
        Section tail;
        tail.digit = '1';
        g.sections.push_back(std::move(tail));
        // Index 0 is the graphic section; the tail after it is empty. Only text ops are examined,
        // which include the bit images sent by emit_raw. Dictionary words are accepted although
        // they are not sendable as they stand.
        for (const auto& op : g.sections[0].ops) {
            if (op.kind != Op::text) continue;
            for (char c : op.bytes) {
                // Where char is signed, a byte of 0x80 or more would be negative without this, and
                // the message would show the wrong number.
                const auto b = static_cast<unsigned char>(c);
                if (!prt::direct_sendable(b) && prt::classify(b) != prt::ByteClass::word) {
                    cx.error(0, 0,
                             "the graphic pages hold a byte the printer would not get: " +
                                 std::to_string(b));
                    return res;
                }
            }
        }
        auto gbytes = prt::write_print_file(g, err);
        if (!gbytes) {
            cx.error(0, 0, "the graphic pages cannot be written: " + err);
            return res;
        }
        const std::string& gname = src.graphic;
        // Copied and not moved, because the summary below still asks for the size.
        res.files.push_back({gname, *gbytes});
        res.summary += "\n" + gname + ": " + std::to_string(src.pages.size()) + " graphic pages, " +
                       std::to_string(gbytes->size()) + " bytes";
    }
    return res;
}

}  // namespace nj::printtool
