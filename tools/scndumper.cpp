// The screen-file dumper: a compiled file printed back as source. See data/README.md for the
// language.
#include <algorithm>
#include <array>
#include <variant>

#include "platform/cp437.h"
#include "tools/scnsrc.h"
#include "tools/scntext.h"

namespace nj::scntool {

namespace {

using scn::Field;
using scn::Item;
using scn::Page;
using scn::Screen;
using scn::Text;

// Quotes a byte string for raw lines and for labels that cannot stand bare. Quotes and backslashes
// get a backslash, and bytes outside 0x20 to 0x7E become \x and their hex digits, so a byte 0x07
// ends up as \x07.
std::string escaped(const std::string& bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (b >= 0x20 && b <= 0x7E) {
            out.push_back(ch);
        } else {
            // The first two characters of hex2's result are cut off, because \x takes the place of
            // the prefix that the raw lines keep.
            out += "\\x" + hex2(b).substr(2);
        }
    }
    return out + "\"";
}

// The ruler's "##|" is as wide as the two-digit row number and bar before each drawn row, so its
// marks stand over the right columns. Column 5 shows '+', column 10 shows '1', column 20 shows '2'
// and the rest show '.'.
std::string ruler() {
    std::string r = "##|";
    for (int c = 1; c <= cols; ++c) {
        r.push_back(c % 10 == 0 ? static_cast<char>('0' + (c / 10) % 10) : c % 5 == 0 ? '+' : '.');
    }
    return r;
}

std::string two_digit(int v) {
    return (v < 10 ? " " : "") + std::to_string(v);
}

// The fallback for pages that cannot be drawn. Items are written in stored order with their
// positions and type bytes spelled out, so texts and fields may alternate or overlap here, which a
// drawing does not allow.
void render_raw(const Page& page, std::string& out) {
    out += "page " + std::to_string(page.number) + "\n";
    for (const Item& it : page.items) {
        if (const auto* t = std::get_if<Text>(&it)) {
            out += "raw text " + std::to_string(t->row) + " " + std::to_string(t->col) + " " +
                   hex2(t->type) + " " + escaped(t->bytes) + "\n";
        } else {
            const auto& f = std::get<Field>(it);
            out += "raw field " + std::to_string(f.row) + " " + std::to_string(f.col) + " " +
                   hex2(f.type) + " " + hex2(f.length);
            if (f.supform) out += " supform " + std::to_string(*f.supform);
            if (f.label) out += " label " + escaped(*f.label);
            out += "\n";
        }
    }
}

struct WindowCommand {
    int top, left, bottom, right;
};

// Recognises a window command at the start of a text: '@', then four two-digit numbers at bytes 2,
// 5, 8 and 11. The bytes between the numbers are not examined; if the compiler would write others,
// the comparison in render_page rejects the drawing.
std::optional<WindowCommand> window_of(const std::string& bytes) {
    if (bytes.size() < scn::window_command_size || bytes[0] != '@') return std::nullopt;
    for (std::size_t k : {2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u}) {
        if (!std::isdigit(static_cast<unsigned char>(bytes[k]))) return std::nullopt;
    }
    auto num = [&](std::size_t k) { return (bytes[k] - '0') * 10 + (bytes[k + 1] - '0'); };
    return WindowCommand{num(2), num(5), num(8), num(11)};
}

// Styles index a four-element array, so they must lie in 0 to 3. On a tie the lowest style wins,
// as max_element returns the first maximum: {2, 1, 2, 1} gives 1.
int most_common(const std::vector<int>& v, int fallback) {
    if (v.empty()) return fallback;
    std::array<int, 4> count{};
    for (int s : v) ++count[static_cast<std::size_t>(s)];
    return static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
}

// Draws a page on the canvas; nullopt when some item cannot be drawn at all.
std::optional<std::string> render_canvas(const Page& page, int first_field, bool dictionary) {
    // Rows and columns count from 1 as in the file, so index 0 stays unused. A cell's `used` flag
    // is kept apart from its character because a blank that belongs to a text must be told from an
    // empty cell.
    std::array<std::array<char32_t, cols + 2>, rows + 1> grid{};
    std::array<std::array<bool, cols + 2>, rows + 1> used{};
    std::array<std::array<char, cols + 2>, rows + 1> styles{};
    for (auto& r : grid) r.fill(U' ');
    for (auto& r : styles) r.fill(' ');
    // Places one character, or returns false when the cell is off the screen or taken. With
    // may_cover_frame set, any taken cell may be overwritten, not just the frame, so overlapping
    // texts get drawn and it is render_page's comparison that finds the loss.
    auto put = [&](int r, int c, char32_t ch, bool may_cover_frame) {
        if (r < 1 || r > rows || c < 1 || c > cols) return false;
        if (used[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] && !may_cover_frame)
            return false;
        grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = ch;
        used[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = true;
        return true;
    };
    const auto texts = page.texts();
    const auto fields = page.fields();
    // Texts come first in a drawn page, fields after them.
    bool seen_field = false;
    for (const Item& it : page.items) {
        if (std::holds_alternative<Field>(it)) seen_field = true;
        if (std::holds_alternative<Text>(it) && seen_field) return std::nullopt;
    }
    std::optional<WindowCommand> win;
    std::size_t first_plain = 0;
    std::vector<int> text_styles, choice_styles;
    if (!texts.empty()) {
        win = window_of(texts[0]->bytes);
        if (win) first_plain = 1;
    }
    // The window's text is left out of this count. Its style serves as the page style only when
    // the page has no other plain text.
    for (std::size_t k = first_plain; k < texts.size(); ++k)
        (texts[k]->is_choice() ? choice_styles : text_styles).push_back(texts[k]->style());
    const int page_style = most_common(text_styles, win ? texts[0]->style() : 0);
    const int page_choices = most_common(choice_styles, 0);
    std::string head = "page " + std::to_string(page.number) + "\n";
    if (win) {
        const Window w{win->top, win->left, win->bottom, win->right};
        if (w.top >= w.bottom || w.left >= w.right || w.bottom > rows || w.right > cols)
            return std::nullopt;
        // The frame goes in before any text, so that titles and texts can then be laid over it.
        for (int r = w.top; r <= w.bottom; ++r) {
            for (int c = w.left; c <= w.right; ++c) {
                if (w.border(r, c)) put(r, c, w.frame(r, c), false);
            }
        }
        head += "window " + std::to_string(w.top) + " " + std::to_string(w.left) + " " +
                std::to_string(w.bottom) + " " + std::to_string(w.right) + "\n";
        // Whatever follows the fixed-size command in the first text is the window's title.
        const std::string title_bytes = texts[0]->bytes.substr(scn::window_command_size);
        if (!title_bytes.empty()) {
            const auto shown = shown_text(title_bytes, true, true);
            if (!shown) return std::nullopt;
            for (std::size_t k = 0; k < shown->size(); ++k) {
                const auto b = static_cast<unsigned char>((*shown)[k]);
                put(texts[0]->row, texts[0]->col + static_cast<int>(k), plat::cp437_to_unicode(b),
                    true);
            }
            if (texts[0]->style() != page_style)
                styles[texts[0]->row][texts[0]->col] = static_cast<char>('0' + texts[0]->style());
        } else if (texts[0]->style() != page_style) {
            // A style mark needs a title to stand under. A window without one can be drawn only if
            // its style is the page's.
            return std::nullopt;
        }
    }
    if (page_style != 0) head += "style " + std::to_string(page_style) + "\n";
    if (page_choices != 0) head += "choices " + std::to_string(page_choices) + "\n";
    if (!dictionary) head += "dictionary off\n";
    for (std::size_t k = first_plain; k < texts.size(); ++k) {
        const Text& t = *texts[k];
        // The second argument is false for choices; the third is true only for the page's first
        // text, which is the window's own text when there is one.
        const auto shown = shown_text(t.bytes, !t.is_choice(), k == 0);
        if (!shown || shown->empty()) return std::nullopt;
        const int r = t.row;
        int c = t.col;
        // The brackets take the cells on both sides of a choice and may not cover anything. A
        // choice in column 1 has no room for '[' and sends the page to the raw listing.
        if (t.is_choice() && !put(r, c - 1, U'[', false)) return std::nullopt;
        for (char ch : *shown) {
            if (!put(r, c++, plat::cp437_to_unicode(static_cast<unsigned char>(ch)), true))
                return std::nullopt;
        }
        if (t.is_choice() && !put(r, c, U']', false)) return std::nullopt;
        const int deflt = t.is_choice() ? page_choices : page_style;
        // Only a departure from the page's default is marked, at the text's first character rather
        // than at the bracket.
        if (t.style() != deflt) styles[t.row][t.col] = static_cast<char>('0' + t.style());
    }
    std::vector<std::pair<int, int>> order;
    for (const Field* f : fields) {
        const int r = f->row, c = f->col;
        // A field also needs a free cell on each side for its braces. One at column 10 of length 5
        // takes columns 9 to 15, so the next on that row can start at 17 at the earliest.
        if (!put(r, c - 1, U'{', false)) return std::nullopt;
        for (int k = 0; k < f->len(); ++k) {
            if (!put(r, c + k, U'_', false)) return std::nullopt;
        }
        if (!put(r, c + f->len(), U'}', false)) return std::nullopt;
        order.emplace_back(r, c);
    }
    // The drawing shows where fields are but not their stored order. If that order is not by row
    // and then column, every field line below gets an explicit "at".
    const bool in_order = std::is_sorted(order.begin(), order.end());
    std::string out = head + ruler() + "\n";
    for (int r = 1; r <= rows; ++r) {
        int last = 0;
        for (int c = 1; c <= cols; ++c) {
            // The last used cell ends the row, not the last visible character, so trailing blanks
            // of a text survive.
            if (used[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) last = c;
        }
        if (last == 0) continue;
        out += two_digit(r) + "|";
        for (int c = 1; c <= last; ++c) {
            const char32_t ch = grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            append_utf8(out, ch);
        }
        out += "\n";
        std::string st(styles[static_cast<std::size_t>(r)].begin() + 1,
                       styles[static_cast<std::size_t>(r)].begin() + cols + 1);
        // For a row without marks find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole string is erased and no style line is written.
        st.erase(st.find_last_not_of(' ') + 1);
        if (!st.empty()) out += " ~|" + st + "\n";
    }
    std::optional<Window> window;
    if (win) window = Window{win->top, win->left, win->bottom, win->right};
    int index = first_field;
    for (const Field* f : fields) {
        const int kind = f->type & 0x0F;
        // The low four bits of the type are the kind and the high four may be 0 or 1. A type such
        // as 0x20 has no letter notation here, so the page is listed raw.
        if ((f->type >> 4) > 1 || kind > scn::kind_X) return std::nullopt;
        std::string line = "f" + std::to_string(index++);
        // Pads the name to six characters, but by at least one blank, so a long field number never
        // runs into the letter.
        line.resize(std::max<std::size_t>(line.size() + 1, 6), ' ');
        line += std::string(1, f->letter()) + " " + std::to_string(f->len());
        // A field counts as in the window when its first and last columns are both inside; at
        // column 10 with length 5 these are 10 and 14. The max makes a field of length 0 test its
        // own column. "window" or "plain" is written only where the field differs from this.
        const bool auto_window = window && window->inside(f->row, f->col) &&
                                 window->inside(f->row, f->col + std::max<int>(f->len(), 1) - 1);
        if (f->skip()) line += " skip";
        if (f->window() != auto_window) line += f->window() ? " window" : " plain";
        if (f->label) {
            // Beside a label a supform of 0 is left out, while without a label even 0 is written,
            // since its presence is itself part of the field.
            if (*f->supform != 0) line += " supform " + std::to_string(*f->supform);
            const bool bare = std::all_of(f->label->begin(), f->label->end(), [](char ch) {
                return ch > 0x20 && ch < 0x7F && ch != '"' && ch != '#';
            });
            line += " label " + (bare ? *f->label : escaped(*f->label));
        } else if (f->supform) {
            line += " supform " + std::to_string(*f->supform);
        }
        if (!in_order) line += " at " + std::to_string(f->row) + "," + std::to_string(f->col);
        out += line + "\n";
    }
    return out;
}

// The page as source: drawn when the drawing compiles back to the same items, else listed.
std::string render_page(const Page& page, int first_field) {
    for (bool dictionary : {true, false}) {
        auto drawn = render_canvas(page, first_field, dictionary);
        // The dictionary flag changes nothing but a header line, so a page that cannot be drawn
        // with it cannot be drawn without it either.
        if (!drawn) break;
        // The page is compiled alone as a menu screen, even when it comes from a form, and without
        // size limits, so that only the drawing is put to the test.
        CompileInput probe{"(dump)", "menu-screens\n" + *drawn, std::nullopt, std::nullopt};
        const CompileResult res = compile_unlimited(probe);
        if (!res.ok()) continue;
        scn::ParseError err;
        const scn::Limits open{SIZE_MAX, SIZE_MAX};
        auto back = scn::parse_screen(std::span<const unsigned char>(res.bytes), open, err);
        // Equality of the parsed items is what lets a drawing stand for the page. A mismatch with
        // the dictionary on leads to a second try with it off, then to the raw listing.
        if (back && back->pages.size() == 1 && back->pages[0] == page) return *drawn;
    }
    std::string out;
    render_raw(page, out);
    return out;
}

std::string render_screen(const Screen& screen) {
    std::string out;
    int field = 0;
    for (const Page& p : screen.pages) {
        out += "\n" + render_page(p, field);
        // Field numbers run on through the pages of one screen: after a first page with three
        // fields the second starts at f3. Each form starts again at f0.
        field += static_cast<int>(p.fields().size());
    }
    return out;
}

// Quotes a cell whose blanks, emptiness or special characters would be lost or misread between the
// bars. The width is a minimum: longer values are not cut.
std::string catalogue_cell(const std::string& s, std::size_t width) {
    std::string v = s;
    const bool quote = s.empty() || s.front() == ' ' || s.back() == ' ' ||
                       s.find_first_of("|#\"") != std::string::npos;
    if (quote) v = "\"" + s + "\"";
    if (v.size() < width) v.resize(width, ' ');
    return v;
}

}  // namespace

// On failure `error` is set while `text` may already hold part of the dump, so callers must check
// ok() before using the text.
DumpResult dump(std::span<const unsigned char> data, SourceKind kind, const std::string& name) {
    DumpResult res;
    scn::ParseError err;
    const scn::Limits open{SIZE_MAX, SIZE_MAX};
    std::string base = name.substr(
        name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    res.text = "# " + base + " as source (scndump)\n";
    if (kind == SourceKind::catalogue) {
        auto cat = scn::parse_catalogue(data, err);
        if (!cat) {
            res.error = "offset " + std::to_string(err.offset) + ": " + err.message;
            return res;
        }
        // The starting widths are those of the headings "name" and "worksheet"; the 2 added to
        // each value leaves room for quotes.
        std::size_t wname = 4, wflag = 9;
        for (const auto& l : cat->lines) {
            wname = std::max(wname, l.name.size() + 2);
            wflag = std::max(wflag, l.flag_field.size() + 2);
        }
        res.text += "catalogue\n#type | " + catalogue_cell("name", wname) + " | " +
                    catalogue_cell("worksheet", wflag) + " | copies | description\n";
        for (std::size_t k = 0; k < cat->lines.size(); ++k) {
            const auto& l = cat->lines[k];
            res.text += "  " + catalogue_cell(std::to_string(k), 3) + " | " +
                        catalogue_cell(l.name, wname) + " | " +
                        catalogue_cell(l.flag_field, wflag) + " | " +
                        catalogue_cell(l.copies_field, 6) + " | " + catalogue_cell(l.desc, 0) +
                        "\n";
        }
        return res;
    }
    if (kind == SourceKind::menu_screens) {
        std::size_t used = 0;
        auto screen = scn::parse_screen(data, open, err, &used);
        if (!screen) {
            res.error = "offset " + std::to_string(err.offset) + ": " + err.message;
            return res;
        }
        res.text += "menu-screens\n";
        if (!screen->end_marker) res.text += "no-end-marker\n";
        // Bytes past the screen have no notation in the source, so they are reported in a comment
        // and do not come back on compiling.
        if (used != data.size())
            res.text += "# " + std::to_string(data.size() - used) +
                        " bytes after the end marker are not part of the screen\n";
        res.text += render_screen(*screen);
        return res;
    }
    auto index = scn::parse_index(data, err);
    if (!index) {
        res.error = err.message;
        return res;
    }
    res.text += "form-screens\n";
    // Tracks where the next stream would start if streams followed the index without gaps. A
    // stream at 100 that uses 50 bytes makes 150 the next expected offset; another position is
    // noted in a comment and does not stop the dump.
    std::size_t expected = scn::index_size;
    for (int k = 1; k < scn::form_types; ++k) {
        const std::int32_t off = index->offset(k);
        if (off == 0) continue;
        // The signed comparison comes first and rejects negative offsets, so the cast to size_t
        // after it cannot turn one into a huge value.
        if (off < static_cast<std::int32_t>(scn::index_size) ||
            static_cast<std::size_t>(off) >= data.size()) {
            res.error = "form " + std::to_string(k) + ": offset " + std::to_string(off) +
                        " is not inside the file";
            return res;
        }
        std::size_t used = 0;
        auto screen =
            scn::parse_screen(data.subspan(static_cast<std::size_t>(off)), open, err, &used);
        if (!screen) {
            // The parser counts from the start of the stream it was given, so the stream's own
            // offset is added to name a position in the file.
            res.error = "form " + std::to_string(k) + ", offset " +
                        std::to_string(static_cast<std::size_t>(off) + err.offset) + ": " +
                        err.message;
            return res;
        }
        res.text += "\nform " + std::to_string(k) + "\n";
        if (static_cast<std::size_t>(off) != expected)
            res.text += "# this stream starts at offset " + std::to_string(off) +
                        "; a compiled file puts it at " + std::to_string(expected) + "\n";
        if (!screen->end_marker) res.text += "# this stream has no end marker\n";
        res.text += render_screen(*screen);
        expected = static_cast<std::size_t>(off) + used;
    }
    if (index->entries[scn::form_types - 1] != 0)
        res.text += "# the eleventh index entry holds " +
                    std::to_string(index->entries[scn::form_types - 1]) + "; a compiled file 0\n";
    return res;
}

}  // namespace nj::scntool
