// The screen-source compiler. See data/README.md for the language.
#include "tools/scnsrc.h"

#include <algorithm>
#include <array>
#include <limits>

#include "tools/scnparse.h"
#include "tools/scntext.h"

namespace nj::scntool {

// Compiles a screen source to its stored bytes, or to a list of errors with their places. compile
// and compile_unlimited both enter compile_impl, which parses the text and passes the result to
// compile_catalogue or compile_screens; the latter works form by form through compile_form, which
// runs one PageCompiler per page. The stages write to one shared Errors, so a stage that must know
// whether it failed compares the count before and after. Bytes leave compile_impl only when no
// error was noted. kind_for_file_name stands apart: it picks a kind from the base name, ignoring
// case and folders.
SourceKind kind_for_file_name(const std::string& name) {
    std::string base = name.substr(
        name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "NJFORMS.S91") return SourceKind::catalogue;
    if (base == "RO91.S91") return SourceKind::form_screens;
    return SourceKind::menu_screens;
}

namespace {

using namespace parse;

// ---------------------------------------------------------------------------------------------
// Canvas pages.

bool reserved_cell(char32_t c) {
    // These four characters mark fields and choices on the canvas, so a drawn text cannot contain
    // them. Raw texts do not pass through here.
    return c == U'[' || c == U']' || c == U'{' || c == U'}';
}

// Something found on the canvas, before it becomes a Text or a Field. The brackets take up cells
// but are not part of it: "{____}" drawn in columns 10-15 gives col 11 and len 4.
struct CanvasItem {
    int row = 0, col = 0;         // screen position of the first character
    std::vector<char32_t> shown;  // texts: the characters shown
    int len = 0;                  // fields: width
    // A title is a text drawn into the top line of the frame. It has a kind of its own because one
    // of them is merged into the item that stores the window.
    enum Kind { text, choice, title, field } kind = text;
    int line = 0, src_col = 0;  // where it was drawn
    int style = -1;             // from a style row; -1 = the page's default
};

// Compiles one page in steps whose order matters: scan_row collects items_, apply_styles attaches
// digits to them, and the build steps use both. items_ is not emptied, so an object serves for one
// run(). The page source and the errors are held by reference and must outlive it.
class PageCompiler {
  public:
    PageCompiler(const PageSrc& src, Errors& errors) : src_(src), errors_(errors) {}

    std::optional<Page> run() {
        Page page;
        page.number = static_cast<unsigned char>(src_.number);
        // Raw items are copied in source order, without any frame, style or character handling.
        // compile_form still puts the page through check_screen.
        if (!src_.raw.empty()) {
            for (const RawItem& r : src_.raw) page.items.push_back(r.item);
            return page;
        }
        if (src_.window) {
            const auto& w = *src_.window;
            window_ = Window{w[0], w[1], w[2], w[3]};
        }
        // errors_ may already hold messages about earlier pages, so only the difference tells
        // whether this one failed.
        const std::size_t errors_before = errors_.count();
        for (const CanvasRow& row : src_.rows) scan_row(row);
        check_frame();
        apply_styles();
        // Stopping here avoids follow-on messages: a field with a bracket error is missing from
        // items_, and build_fields would then call it declared but not drawn.
        if (errors_.count() != errors_before) return std::nullopt;
        build_texts(page);
        build_fields(page);
        if (errors_.count() != errors_before) return std::nullopt;
        return page;
    }

  private:
    // Columns count from 1. Cells outside the row read as blank, because trailing blanks are not
    // stored; plain_text relies on this when it looks one or two cells ahead.
    char32_t at(const CanvasRow& row, int c) const {
        return c >= 1 && c <= static_cast<int>(row.cells.size())
                   ? row.cells[static_cast<std::size_t>(c - 1)]
                   : U' ';
    }
    bool border(int r, int c) const { return window_ && window_->border(r, c); }
    // border has to be asked first: it is false without a window, so window_ is used only when it
    // is set.
    bool frame_cell(const CanvasRow& row, int c) const {
        return border(row.row, c) && at(row, c) == window_->frame(row.row, c);
    }
    int src_col(const CanvasRow& row, int c) const { return row.first_col + c - 1; }

    void add_item(CanvasItem item) { items_.push_back(std::move(item)); }

    void scan_row(const CanvasRow& row) {
        const int r = row.row;
        const int last = static_cast<int>(row.cells.size());
        // The loop header has no step, so each branch must move c on, by one cell or past the item
        // it has read; a branch that did not would loop forever.
        for (int c = 1; c <= last;) {
            const char32_t ch = at(row, c);
            if (border(r, c)) {
                if (frame_cell(row, c)) {
                    ++c;
                    continue;
                }
                // In the top and bottom lines, the whole run up to the next frame character is one
                // text, blanks included. A caption with a blank on each side keeps both, and its
                // col is that of the first blank, which is where its style digit must stand.
                if (r == window_->top || r == window_->bottom) {
                    const int s = c;
                    bool any = false;
                    while (c <= window_->right && !frame_cell(row, c)) {
                        if (reserved_cell(at(row, c)))
                            errors_.add(row.line, src_col(row, c),
                                        "a window frame cannot hold a field or a menu choice");
                        any = any || at(row, c) != U' ';
                        ++c;
                    }
                    if (!any) {
                        errors_.add(row.line, src_col(row, s),
                                    "the frame of the window is not drawn here");
                        continue;
                    }
                    CanvasItem it;
                    it.row = r;
                    it.col = s;
                    it.kind = r == window_->top ? CanvasItem::title : CanvasItem::text;
                    for (int k = s; k < c; ++k) it.shown.push_back(at(row, k));
                    it.line = row.line;
                    it.src_col = src_col(row, s);
                    add_item(std::move(it));
                    continue;
                }
                // Left over here are the side lines of the frame. A blank or a bracket is an error
                // there, but another character starts a text that covers the frame at that place.
                if (ch == U' ' || reserved_cell(ch)) {
                    errors_.add(row.line, src_col(row, c),
                                "the frame of the window is not drawn here");
                    ++c;
                    continue;
                }
                c = plain_text(row, c);
                continue;
            }
            if (ch == U' ') {
                ++c;
            } else if (ch == U'[' || ch == U'{') {
                c = bracketed(row, c);
            } else if (ch == U']' || ch == U'}') {
                errors_.add(row.line, src_col(row, c),
                            std::string("a \"") + (ch == U']' ? ']' : '}') +
                                "\" without its opening bracket");
                ++c;
            } else {
                c = plain_text(row, c);
            }
        }
    }

    // A text from column s: single blanks join words, two blanks, a bracket or the frame end it.
    int plain_text(const CanvasRow& row, int s) {
        // Grows the text from s while words follow. "Total due", two blanks and "Paid" gives
        // "Total due" here, and "Paid" on a later call from scan_row. A cell that shows its proper
        // frame character ends the text, as does the right edge of the screen.
        const int r = row.row;
        auto word_cell = [&](int c) {
            if (c > cols) return false;
            const char32_t ch = at(row, c);
            return ch != U' ' && !reserved_cell(ch) && !frame_cell(row, c);
        };
        int e = s;
        while (true) {
            if (word_cell(e + 1)) {
                ++e;
            } else if (at(row, e + 1) == U' ' && !border(r, e + 1) && word_cell(e + 2)) {
                // The blank is taken together with the first character of the next word, so a text
                // does not end in a blank. A blank that lies on the frame does not join words;
                // scan_row comes to it next and reports the gap.
                e += 2;
            } else {
                break;
            }
        }
        CanvasItem it;
        it.row = r;
        it.col = s;
        it.kind = CanvasItem::text;
        for (int k = s; k <= e; ++k) it.shown.push_back(at(row, k));
        it.line = row.line;
        it.src_col = src_col(row, s);
        add_item(std::move(it));
        return e + 1;
    }

    // Reads a choice or a field whose opening bracket is at s and returns the column behind it.
    // Errors found once the closing bracket is known also return there, so one bad item gives one
    // message and the rest of the row is still read.
    int bracketed(const CanvasRow& row, int s) {
        const bool choice = at(row, s) == U'[';
        const char32_t close = choice ? U']' : U'}';
        int e = s + 1;
        const int last = static_cast<int>(row.cells.size());
        while (e <= last && at(row, e) != close) ++e;
        if (e > last) {
            errors_.add(row.line, src_col(row, s),
                        choice ? "a menu choice \"[\" without its \"]\""
                               : "a field \"{\" without its \"}\"");
            // Without a closing bracket there is no telling where the item ends, so the rest of
            // the row is skipped.
            return last + 1;
        }
        for (int k = s; k <= e; ++k) {
            // The brackets are tested as well, so a field is refused even when only its closing
            // bracket falls on the frame.
            if (border(row.row, k)) {
                errors_.add(row.line, src_col(row, k),
                            "a field or menu choice cannot touch the window frame");
                return e + 1;
            }
            if (k > s && k < e && reserved_cell(at(row, k))) {
                errors_.add(row.line, src_col(row, k), "a bracket inside a field or menu choice");
                return e + 1;
            }
        }
        CanvasItem it;
        it.row = row.row;
        it.col = s + 1;
        it.line = row.line;
        it.src_col = src_col(row, s + 1);
        if (choice) {
            // "[]" is refused, but "{}" passes as a field of width 0, a width that field_decl
            // accepts too.
            if (e == s + 1) {
                errors_.add(row.line, src_col(row, s), "an empty menu choice");
                return e + 1;
            }
            it.kind = CanvasItem::choice;
            for (int k = s + 1; k < e; ++k) it.shown.push_back(at(row, k));
        } else {
            for (int k = s + 1; k < e; ++k) {
                if (at(row, k) != U'_') {
                    errors_.add(row.line, src_col(row, k),
                                "a field is drawn as \"{\", underscores, \"}\"");
                    return e + 1;
                }
            }
            it.kind = CanvasItem::field;
            it.len = e - s - 1;
        }
        add_item(std::move(it));
        return e + 1;
    }

    // Finds what scan_row cannot see: window rows that are not drawn at all, and rows that end
    // before the right side of the frame. It stops at the first gap, so a window that was not
    // drawn gives one message and not one per row.
    void check_frame() {
        if (!window_) return;
        const Window& w = *window_;
        for (int r = w.top; r <= w.bottom; ++r) {
            const auto row = std::find_if(src_.rows.begin(), src_.rows.end(),
                                          [r](const CanvasRow& cr) { return cr.row == r; });
            if (row == src_.rows.end()) {
                errors_.add(src_.window_line, 1,
                            "row " + std::to_string(r) +
                                " of the window is not drawn; draw its frame on the canvas");
                return;
            }
            if (static_cast<int>(row->cells.size()) < w.right) {
                // Points at the first missing cell: with first_col 4 and 60 cells drawn, that is
                // source column 64.
                errors_.add(row->line, row->first_col + static_cast<int>(row->cells.size()),
                            "the frame of the window is not drawn out to column " +
                                std::to_string(w.right));
                return;
            }
        }
    }

    void apply_styles() {
        for (const CanvasRow& row : src_.rows) {
            if (!row.has_style) continue;
            for (std::size_t k = 0; k < row.style.size(); ++k) {
                const char32_t ch = row.style[k];
                if (ch == U' ') continue;
                const int c = static_cast<int>(k) + 1;
                const int scol = row.first_col + static_cast<int>(k);
                if (ch < U'0' || ch > U'3') {
                    errors_.add(row.style_line, scol, "a style row holds only the digits 0-3");
                    continue;
                }
                // The digit must stand exactly under the first character; for a choice that is the
                // cell after "[", not the bracket. Fields are left out because their drawn items
                // carry no style into the page.
                auto it = std::find_if(items_.begin(), items_.end(), [&](const CanvasItem& i) {
                    return i.row == row.row && i.col == c && i.kind != CanvasItem::field;
                });
                if (it == items_.end()) {
                    errors_.add(row.style_line, scol,
                                "a style digit stands under the first character of a text");
                    continue;
                }
                it->style = static_cast<int>(ch - U'0');
            }
        }
    }

    // Works character by character so that the message can point at the exact cell, and gives up
    // at the first that fails. There are two reasons to fail: the character has no byte in the
    // code page, or its byte is scn::item_end.
    std::optional<std::string> cp437_of(const CanvasItem& it) {
        std::string out;
        for (std::size_t k = 0; k < it.shown.size(); ++k) {
            const auto b = byte_of(it.shown[k]);
            if (!b || *b == scn::item_end) {
                errors_.add(it.line, it.src_col + static_cast<int>(k),
                            "character " + code_point_name(it.shown[k]) +
                                (b ? " cannot be stored in a screen text"
                                   : " is not in the screen's character set (code page 437)"));
                return std::nullopt;
            }
            out.push_back(static_cast<char>(*b));
        }
        return out;
    }

    // The style goes in from bit 4 up: 2 becomes 0x20, 3 becomes 0x30. Both sources of a style,
    // the page's directives and the style rows, have been held to 0-3, so no higher bit is
    // touched.
    static unsigned char text_type(bool choice, int style) {
        return static_cast<unsigned char>((choice ? scn::kind_choice : scn::kind_text) |
                                          (style << 4));
    }

    // Stores the window with its title first, then the other texts and the choices by row and
    // column. Fields are left to build_fields, so they follow all texts in the page.
    void build_texts(Page& page) {
        std::vector<const CanvasItem*> texts;
        const CanvasItem* title = nullptr;
        for (const CanvasItem& it : items_) {
            if (it.kind == CanvasItem::field) continue;
            // Only the leftmost title goes into the window item. Further ones, parted from it by
            // frame characters, stay in the list and are stored as ordinary texts.
            if (it.kind == CanvasItem::title && (!title || it.col < title->col)) title = &it;
            texts.push_back(&it);
        }
        std::sort(texts.begin(), texts.end(), [](const CanvasItem* a, const CanvasItem* b) {
            return a->row != b->row ? a->row < b->row : a->col < b->col;
        });
        // True until one text item has been stored, and passed on to encode_text. The window item
        // counts as the first, so the flag is cleared after it as well.
        bool first = true;
        if (window_) {
            const Window& w = *window_;
            // Writes two digits with a leading zero, 5 as "05". Window corners have been checked
            // against the screen size, so two digits are enough.
            auto two = [](int v) {
                return std::string(1, static_cast<char>('0' + v / 10)) +
                       static_cast<char>('0' + v % 10);
            };
            Text t;
            t.row = static_cast<unsigned char>(w.top);
            t.col = static_cast<unsigned char>(w.left);
            // A window from row 5, column 10 to row 20, column 70 gives "@ 05 10 20 70". A title
            // is appended directly behind that.
            t.bytes =
                "@ " + two(w.top) + " " + two(w.left) + " " + two(w.bottom) + " " + two(w.right);
            int style = src_.style;
            if (title) {
                const auto shown = cp437_of(*title);
                // cp437_of has already noted the error, and run() will drop the whole page, so
                // nothing half built gets out.
                if (!shown) return;
                // With a title the item takes the title's column. The left side of the window is
                // not lost, since it is written in the bytes.
                t.col = static_cast<unsigned char>(title->col);
                t.bytes += encode_text(*shown, src_.dictionary, true);
                if (title->style >= 0) style = title->style;
            }
            t.type = text_type(false, style);
            page.items.emplace_back(std::move(t));
            first = false;
        }
        for (const CanvasItem* it : texts) {
            if (it == title) continue;
            const auto shown = cp437_of(*it);
            if (!shown) continue;
            const bool choice = it->kind == CanvasItem::choice;
            // A digit from a style row wins over the page's default, and choices have a default of
            // their own.
            const int style = it->style >= 0 ? it->style : choice ? src_.choices : src_.style;
            Text t;
            t.row = static_cast<unsigned char>(it->row);
            t.col = static_cast<unsigned char>(it->col);
            t.type = text_type(choice, style);
            // Choices are encoded without the dictionary, whatever the page's setting is.
            t.bytes = encode_text(*shown, src_.dictionary && !choice, first);
            page.items.emplace_back(std::move(t));
            first = false;
        }
    }

    // Pairs declarations with drawn fields in two passes. Those with "at" claim their places
    // first, and the rest then take what is left in reading order; the other way round, a field
    // without "at" could take a place that another one names. The result is stored in the order of
    // the declarations, not of the canvas.
    void build_fields(Page& page) {
        std::vector<const CanvasItem*> drawn;
        for (const CanvasItem& it : items_) {
            if (it.kind == CanvasItem::field) drawn.push_back(&it);
        }
        std::sort(drawn.begin(), drawn.end(), [](const CanvasItem* a, const CanvasItem* b) {
            return a->row != b->row ? a->row < b->row : a->col < b->col;
        });
        std::vector<bool> claimed(drawn.size(), false);
        // Holds pointers into items_, so nothing may be added to items_ from here on.
        std::vector<const CanvasItem*> match(src_.fields.size(), nullptr);
        for (std::size_t d = 0; d < src_.fields.size(); ++d) {
            const FieldDecl& decl = src_.fields[d];
            if (!decl.at) continue;
            for (std::size_t k = 0; k < drawn.size(); ++k) {
                if (drawn[k]->row == decl.at->first && drawn[k]->col == decl.at->second) {
                    if (claimed[k]) {
                        errors_.add(decl.line, 1, "two fields are declared at the same place");
                    }
                    claimed[k] = true;
                    match[d] = drawn[k];
                }
            }
            if (!match[d])
                errors_.add(decl.line, 1,
                            "no field is drawn at row " + std::to_string(decl.at->first) +
                                ", column " + std::to_string(decl.at->second) +
                                " (a field starts after its \"{\")");
        }
        // next only moves forward, because the fields behind it are all claimed. With three drawn
        // fields and the second claimed through "at", two plain declarations get the first and the
        // third.
        std::size_t next = 0;
        for (std::size_t d = 0; d < src_.fields.size(); ++d) {
            if (src_.fields[d].at) continue;
            while (next < drawn.size() && claimed[next]) ++next;
            if (next == drawn.size()) {
                errors_.add(src_.fields[d].line, 1,
                            "field \"" + src_.fields[d].name + "\" is declared but not drawn");
                return;
            }
            claimed[next] = true;
            match[d] = drawn[next];
        }
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            if (!claimed[k]) {
                // src_col is the cell behind the opening bracket, so one less points at the
                // bracket itself.
                errors_.add(drawn[k]->line, drawn[k]->src_col - 1,
                            "a field is drawn here but not declared");
                return;
            }
        }
        for (std::size_t d = 0; d < src_.fields.size(); ++d) {
            const FieldDecl& decl = src_.fields[d];
            const CanvasItem& it = *match[d];
            // Goes on to the next declaration, so that the wrong widths of a page are reported
            // together.
            if (decl.len != it.len) {
                errors_.add(decl.line, 1,
                            "field \"" + decl.name + "\" is declared " + std::to_string(decl.len) +
                                " wide but drawn " + std::to_string(it.len) + " wide on line " +
                                std::to_string(it.line));
                continue;
            }
            // "window" or "plain" in the declaration decides; otherwise the first and the last
            // column must both lie inside the window. Column 11 with width 4 tests 11 and 14.
            // max() keeps a field of width 0 from testing the column before its start.
            const bool in_window =
                decl.window.value_or(window_ && window_->inside(it.row, it.col) &&
                                     window_->inside(it.row, it.col + std::max(it.len, 1) - 1));
            Field f;
            f.row = static_cast<unsigned char>(it.row);
            f.col = static_cast<unsigned char>(it.col);
            f.type = static_cast<unsigned char>(scn::kind_of_letter(decl.letter) |
                                                (in_window ? 0x10 : 0));
            // A width of at most 80, which is 0x50, leaves the top bit free for the skip flag: 80
            // with skip is stored as 0xD0.
            f.length = static_cast<unsigned char>(decl.len | (decl.skip ? 0x80 : 0));
            if (decl.supform) f.supform = static_cast<unsigned char>(*decl.supform);
            if (decl.label) {
                if (!f.supform) f.supform = 0;
                f.label = *decl.label;
            }
            page.items.emplace_back(std::move(f));
        }
    }

    const PageSrc& src_;
    Errors& errors_;
    std::optional<Window> window_;
    std::vector<CanvasItem> items_;
};

// ---------------------------------------------------------------------------------------------
// Whole files.

std::string pct(std::size_t used, std::size_t room) {
    return std::to_string(used) + " of " + std::to_string(room);
}

// Goes through all pages even after one has failed, to collect their errors, but gives a screen
// only when each page succeeded. The caller must still check the room limits.
std::optional<Screen> compile_form(const FormSrc& form, bool end_marker, Errors& errors) {
    Screen screen;
    screen.end_marker = end_marker;
    const std::size_t before = errors.count();
    for (const PageSrc& p : form.pages) {
        PageCompiler pc(p, errors);
        auto page = pc.run();
        if (!page) continue;
        // The page is first checked alone and without room limits, so that a fault of its own is
        // reported at its line. It is copied for this because it is moved into the real screen
        // afterwards.
        Screen one;
        one.pages.push_back(*page);
        const scn::Limits open{std::numeric_limits<std::size_t>::max(),
                               std::numeric_limits<std::size_t>::max()};
        if (std::string why = scn::check_screen(one, open); !why.empty()) {
            errors.add(p.line, 1, why);
            continue;
        }
        screen.pages.push_back(std::move(*page));
    }
    if (errors.count() != before) return std::nullopt;
    // Comes after the error test, so a form whose pages all failed is not also told that it has
    // none.
    if (screen.pages.empty()) {
        errors.add(form.line, 1, "a screen needs at least one page");
        return std::nullopt;
    }
    return screen;
}

CompileResult compile_catalogue(const SourceFile& file, Errors& errors) {
    CompileResult res;
    res.kind = SourceKind::catalogue;
    scn::Catalogue cat;
    for (const CatalogueRow& row : file.catalogue) {
        const std::size_t k = cat.lines.size();
        long type = 0;
        if (!parse_number(row.parts[0], type) || type != static_cast<long>(k)) {
            errors.add(row.line, 1,
                       "form types are listed in order from 0; this line must be type " +
                           std::to_string(k));
            // Leaves at once, because this line was not added and the following ones would be
            // compared with a count that stayed behind.
            return res;
        }
        if (row.parts[1].empty() || row.parts[4].empty())
            errors.add(row.line, 1, "a form needs a short name and a description");
        if (row.parts[2].empty())
            errors.add(row.line, 1, "the worksheet column needs a flag (Y or N)");
        long copies = 0;
        // parse_number also takes hexadecimal, but the column is passed on as written, so the
        // digit test refuses "0x10" although 16 is in range.
        if (!parse_number(row.parts[3], copies) || copies > 255 ||
            row.parts[3].find_first_not_of("0123456789") != std::string::npos)
            errors.add(row.line, 1, "copies must be a number 0-255");
        // Starts at 1 because column 0 has already been read as a number and cannot hold a comma.
        for (std::size_t p = 1; p < row.parts.size(); ++p) {
            if (row.parts[p].find(',') != std::string::npos)
                errors.add(row.line, 1,
                           "a comma ends a field of the catalogue; write none in \"" +
                               row.parts[p] + "\"");
        }
        // The order here is not that of the source columns: the description, last in the source,
        // comes second.
        scn::CatalogueLine line{row.parts[1], row.parts[4], row.parts[2], row.parts[3]};
        cat.lines.push_back(std::move(line));
    }
    // Place 0, 0 is used for faults of the file as a whole, which no single line can be blamed
    // for.
    if (cat.lines.size() != static_cast<std::size_t>(scn::form_types))
        errors.add(0, 0,
                   "the catalogue lists " + std::to_string(cat.lines.size()) +
                       " form types; it must list the 11 types 0-10");
    if (std::string why = scn::check_catalogue(cat); !why.empty()) errors.add(0, 0, why);
    if (errors.any()) return res;
    res.bytes = scn::write_catalogue(cat);
    std::size_t names = 0, descs = 0;
    for (const auto& l : cat.lines) {
        // One byte is added for each entry besides its text, so a name of 7 characters counts as
        // 8.
        names += l.name.size() + 1;
        descs += l.desc.size() + 1;
    }
    res.summary = "11 forms, names " + pct(names, scn::name_room) + " bytes, descriptions " +
                  pct(descs, scn::desc_room) + " bytes";
    return res;
}

CompileResult compile_screens(const SourceFile& file, const CompileInput& input, Errors& errors,
                              bool unlimited) {
    CompileResult res;
    res.kind = file.kind;
    const std::size_t slot0 = input.slot0_labels.value_or(0);
    if (file.kind == SourceKind::menu_screens) {
        // front() exists even when the source has no pages, because Parser::run adds the form as
        // soon as it reads "menu-screens".
        auto screen = compile_form(file.forms.front(), file.end_marker, errors);
        if (!screen) return res;
        scn::Limits limits = scn::menu_limits;
        // The order matters: the usual limits come first, then the label room the caller measured,
        // and an unlimited run overrides both.
        if (input.slot0_labels) limits.label_room = *input.slot0_labels;
        if (unlimited) limits = {SIZE_MAX, SIZE_MAX};
        if (std::string why = scn::check_screen(*screen, limits); !why.empty()) {
            // The hint is added only when the label room given by the caller was exceeded. It also
            // looks for the word "labels" in the text from check_screen, so rewording that message
            // there would lose the hint.
            if (input.slot0_labels && screen->label_bytes() > *input.slot0_labels &&
                why.find("labels") != std::string::npos)
                why +=
                    " (the labels of the menu-screen file loaded first; every later one "
                    "writes over that room)";
            errors.add(0, 0, why);
            return res;
        }
        res.bytes = scn::write_screen(*screen);
        res.summary = std::to_string(screen->pages.size()) + " pages, texts " +
                      pct(static_cast<std::size_t>(screen->text_count()), scn::max_texts) +
                      ", text bytes " + pct(screen->text_bytes(), scn::menu_text_room) +
                      ", fields " +
                      pct(static_cast<std::size_t>(screen->field_count()), scn::max_fields) +
                      ", label bytes " + std::to_string(screen->label_bytes());
        return res;
    }
    std::array<std::optional<Screen>, scn::form_types> screens;
    // Running total of label bytes. It starts with those of slot 0 because the forms share one
    // pool with it, so the room left for a form depends on the forms before it.
    std::size_t labels = slot0;
    std::string summary;
    for (const FormSrc& form : file.forms) {
        auto screen = compile_form(form, true, errors);
        if (!screen) continue;
        // The sizes are unsigned, so subtracting a total larger than the pool would wrap round to
        // a huge room. A large slot 0 or an unlimited run can bring that about, hence the stop at
        // 0.
        const std::size_t left = labels > scn::label_pool ? 0 : scn::label_pool - labels;
        scn::Limits limits{scn::form_text_room, left};
        if (unlimited) limits = {SIZE_MAX, SIZE_MAX};
        if (std::string why = scn::check_screen(*screen, limits); !why.empty()) {
            errors.add(form.line, 1,
                       "form " + std::to_string(form.number) + ": " + why +
                           (why.find("labels") != std::string::npos
                                ? " (the label pool of 2600 bytes is shared by slot 0 and all "
                                  "ten forms)"
                                : ""));
            continue;
        }
        // A form that was refused has left the loop before this, so its labels take no room from
        // later forms.
        labels += screen->label_bytes();
        // The catalogue is optional and may be shorter than the form number, so its size is tested
        // before it is indexed.
        if (input.catalogue &&
            input.catalogue->lines.size() > static_cast<std::size_t>(form.number)) {
            bool lists = false;
            for (const Field* f : screen->all_fields()) lists = lists || f->supform_type() == 5;
            const std::string& desc =
                input.catalogue->lines[static_cast<std::size_t>(form.number)].desc;
            // The limit on the description applies only if some field of the form has supform type
            // 5; 31 characters still pass, 32 do not.
            if (lists && desc.size() > 31)
                errors.add(form.line, 1,
                           "form " + std::to_string(form.number) +
                               " has lines that take supporting detail lists, so its description "
                               "may have at most 31 characters; \"" +
                               desc + "\" has " + std::to_string(desc.size()));
        }
        summary += (summary.empty() ? "" : "; ") + std::string("form ") +
                   std::to_string(form.number) + ": " + std::to_string(screen->pages.size()) +
                   " pages, " + std::to_string(screen->field_count()) + " fields, text bytes " +
                   pct(screen->text_bytes(), scn::form_text_room);
        // Must stay last in the loop, since screen is emptied by the move. The parser lets form
        // numbers run from 1 to 10, so entry 0 of the array stays unset.
        screens[static_cast<std::size_t>(form.number)] = std::move(screen);
    }
    // any() is enough here because compile_impl does not call this function after a parse error. A
    // source without forms gets through and is written with no screens set.
    if (errors.any()) return res;
    res.bytes = scn::write_form_file(screens);
    res.summary = (summary.empty() ? std::string("no form screens yet") : summary) +
                  "; label bytes " + pct(labels, scn::label_pool);
    return res;
}

CompileResult compile_impl(const CompileInput& input, bool unlimited) {
    Errors errors(input.name);
    auto file = parse_source(input.text, errors);
    CompileResult res;
    // Both tests are needed: the parser returns a file even when it has reported errors in some of
    // its lines.
    if (file && !errors.any()) {
        if (file->kind == SourceKind::catalogue) {
            res = compile_catalogue(*file, errors);
        } else {
            res = compile_screens(*file, input, errors, unlimited);
        }
    }
    // take() moves the list out, so errors must not be asked again; the next line looks at
    // res.errors instead.
    res.errors = errors.take();
    if (!res.errors.empty()) res.bytes.clear();
    return res;
}

}  // namespace

CompileResult compile(const CompileInput& input) {
    return compile_impl(input, false);
}

// Lifts only the room limits for text and labels; the other checks of check_screen still apply. A
// catalogue compiles just as with compile, because the flag is not passed to compile_catalogue.
CompileResult compile_unlimited(const CompileInput& input) {
    return compile_impl(input, true);
}

}  // namespace nj::scntool
