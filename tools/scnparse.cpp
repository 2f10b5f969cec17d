// The reader of the screen sources. See data/README.md for the language.
#include "tools/scnparse.h"

#include <algorithm>
#include <cctype>

#include "tools/scntext.h"

namespace nj::scntool::parse {

// Turns the text of a screen source into a SourceFile, reading it once from top to bottom, a line
// at a time. parse_source builds a Parser, whose constructor cuts the text into lines; run() takes
// the kind from the first meaningful line and hands each further line to catalogue_line or
// screen_line. Screen lines lean on state left by earlier ones: page_ is the page being filled,
// and last_canvas_line_ ties a style row to the row above it. A later faulty line is reported and
// reading goes on, so a returned SourceFile can still come with errors.
bool parse_number(const std::string& s, long& value) {
    if (s.empty()) return false;
    std::size_t used = 0;
    try {
        // A bare "0x" is too short for this branch. It is read as decimal, stol stops after the
        // "0", and the length check at the end refuses it.
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            value = std::stol(s.substr(2), &used, 16);
            // stol counted only the digits behind the prefix, so the prefix is added back: "0x1F"
            // gives 2 + 2 = 4, its full length.
            used += 2;
        } else {
            // stol would skip leading blanks and take a sign; asking for a digit first keeps both
            // out of decimal numbers.
            if (!std::isdigit(static_cast<unsigned char>(s[0]))) return false;
            value = std::stol(s, &used, 10);
        }
    } catch (...) {
        // stol throws when it finds no digits or the value does not fit a long; both count as "not
        // a number".
        return false;
    }
    // Trailing characters spoil the number: "12ab" ends with used = 2 of 4. value has been changed
    // by then, so use it only when the result is true.
    return used == s.size();
}

namespace {

// ---------------------------------------------------------------------------------------------
// Source lines and tokens.

struct Token {
    std::string text;
    int col = 0;          // 1-based source column
    bool quoted = false;  // text is the unescaped contents of a "..." string
};

// Splits a directive line into tokens; stops at "#" that begins a word. Quoted strings take the
// escapes \\ \" and \xHH.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& why) {
    // A quoted token ends at its closing quote, so text right behind it starts a new token even
    // without a blank. A quote inside a bare word is an ordinary character.
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // Only a "#" at the start of a word gets here; one inside a bare word or a quoted string
        // was already taken into its token, so A#1 stays whole.
        if (line[i] == '#') break;
        Token t;
        t.col = static_cast<int>(i) + 1;
        if (line[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == '\\') {
                    // A backslash at the end of the line has nothing to escape. Leaving the loop
                    // with closed still false reports it as a missing closing quote.
                    if (i + 1 >= line.size()) break;
                    const char e = line[i + 1];
                    if (e == '\\' || e == '"') {
                        t.text.push_back(e);
                        i += 2;
                    } else if (e == 'x' && i + 3 < line.size() &&
                               std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
                               std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
                        // Both digits were checked above, so stoi cannot throw: \x41 becomes the
                        // one byte 0x41, and i moves past the four characters of the escape.
                        t.text.push_back(
                            static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16)));
                        i += 4;
                    } else {
                        why = "unknown escape in a quoted string (use \\\\, \\\" or \\xHH)";
                        return false;
                    }
                    continue;
                }
                t.text.push_back(c);
                ++i;
            }
            if (!closed) {
                why = "quoted string without its closing quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                t.text.push_back(line[i++]);
        }
        out.push_back(std::move(t));
    }
    return true;
}

// The empty test must come before s[0] is read. The casts matter too: isalpha and isalnum are
// undefined for negative values, which bytes above 127 have where char is signed.
bool is_identifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

std::string trim(const std::string& s) {
    return std::string(tools::trim(s));
}

// Accepts blanks, one or two digits and a bar directly behind them. The range is left to
// screen_line, so "30|" gets the message about row numbers and not one about a bad directive.
bool is_canvas_row(const std::string& line, int& row, std::size_t& bar) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == start || i - start > 2 || i >= line.size() || line[i] != '|') return false;
    // At most two digits arrive here, so stoi can neither throw nor overflow.
    row = std::stoi(line.substr(start, i - start));
    bar = i;
    return true;
}

bool is_style_row(const std::string& line, std::size_t& bar) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i + 1 >= line.size() || line[i] != '~' || line[i + 1] != '|') return false;
    bar = i + 1;
    return true;
}

// Words that cannot name a field. When screen_line searches this list the page directives have
// already returned, so what it catches is a word that opens a source, standing again further down.
const char* const reserved_words[] = {"page",         "form",       "window",       "style",
                                      "choices",      "dictionary", "raw",          "menu-screens",
                                      "form-screens", "catalogue",  "no-end-marker"};

class Parser {
  public:
    // Cuts at each newline and drops one carriage return before it, so both styles of line ending
    // read alike. Empty lines are kept, because index plus one is the line number in messages. "a"
    // with a newline gives "a" and an empty line.
    Parser(const std::string& text, Errors& errors) : errors_(errors) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(std::move(line));
            if (end == text.size()) break;
            start = end + 1;
        }
    }

    // The result is empty only when the kind line is wrong or missing, since no later line can be
    // understood without a kind.
    std::optional<SourceFile> run() {
        SourceFile file;
        bool have_kind = false;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            const std::string& line = lines_[i];
            const std::string t = trim(line);
            // This cannot swallow part of a drawing: a canvas row starts with a digit and a style
            // row with "~", so a "#" inside them is kept.
            if (t.empty() || t[0] == '#') continue;
            if (!have_kind) {
                std::vector<Token> tok;
                std::string why;
                // The kind must stand alone on its line. A comment behind it is allowed, because
                // tokenize has dropped it before the tokens are counted.
                if (!tokenize(line, tok, why) || tok.size() != 1 ||
                    (tok[0].text != "menu-screens" && tok[0].text != "form-screens" &&
                     tok[0].text != "catalogue")) {
                    errors_.add(n, 1,
                                "a source begins with \"menu-screens\", \"form-screens\" or "
                                "\"catalogue\"");
                    return std::nullopt;
                }
                have_kind = true;
                file.kind = tok[0].text == "catalogue"      ? SourceKind::catalogue
                            : tok[0].text == "form-screens" ? SourceKind::form_screens
                                                            : SourceKind::menu_screens;
                // A menu source has no "form" lines, so its one form is made here; "page" needs a
                // form to add to.
                if (file.kind == SourceKind::menu_screens) file.forms.push_back(FormSrc{n, 0, {}});
                continue;
            }
            if (file.kind == SourceKind::catalogue) {
                catalogue_line(file, n, line);
            } else {
                screen_line(file, n, line);
            }
        }
        if (!have_kind) {
            errors_.add(1, 1, "empty source");
            return std::nullopt;
        }
        return file;
    }

  private:
    // Splits at bars outside quotes and does not use tokenize, so names and descriptions can hold
    // blanks without being quoted.
    void catalogue_line(SourceFile& file, int n, const std::string& line) {
        CatalogueRow row;
        row.line = n;
        std::size_t part = 0;
        std::string cur;
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                quoted = !quoted;
                // The quotes stay in for now so that the trimming below stops at them: a quoted "
                // A " keeps its inner blanks, an unquoted one loses them.
                cur.push_back(c);
            } else if (c == '|' && !quoted) {
                // Columns past the fifth are counted but not stored; the check after the loop then
                // sees 6 parts, for example, and refuses the line.
                if (part < row.parts.size()) row.parts[part] = cur;
                ++part;
                cur.clear();
            } else if (c == '#' && !quoted && (i == 0 || line[i - 1] == ' ')) {
                break;
            } else {
                cur.push_back(c);
            }
        }
        // No bar follows the last column, so it is stored here; counting it makes four bars come
        // to five parts.
        if (part < row.parts.size()) row.parts[part] = cur;
        ++part;
        if (part != row.parts.size()) {
            errors_.add(n, 1,
                        "a catalogue line has five columns: type | name | worksheet | copies | "
                        "description");
            return;
        }
        for (std::string& p : row.parts) {
            p = trim(p);
            // The size test stops a lone quote from being taken for both the opening and the
            // closing one.
            if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
        }
        file.catalogue.push_back(std::move(row));
    }

    PageSrc* page() { return page_; }

    // Canvas and style rows are tried before the line is cut into tokens, because drawn text may
    // hold quotes and "#" that tokenize would take as its own. The first failed check ends the
    // line.
    void screen_line(SourceFile& file, int n, const std::string& line) {
        int row = 0;
        std::size_t bar = 0;
        if (is_canvas_row(line, row, bar)) {
            if (!page_) return errors_.add(n, 1, "a canvas row belongs to a page");
            if (!page_->raw.empty())
                return errors_.add(n, 1, "a page is either drawn or listed item by item");
            if (row < 1 || row > rows) return errors_.add(n, 1, "canvas rows are numbered 1-25");
            // Looking through all rows before testing the order lets a repeated row be named with
            // the line that drew it first, and not be called out of order.
            for (const CanvasRow& r : page_->rows) {
                if (r.row == row) {
                    return errors_.add(n, 1,
                                       "row " + std::to_string(row) +
                                           " is drawn twice (first on line " +
                                           std::to_string(r.line) + ")");
                }
            }
            if (!page_->rows.empty() && page_->rows.back().row > row)
                return errors_.add(n, 1, "canvas rows must be drawn top to bottom");
            CanvasRow cr;
            cr.line = n;
            cr.row = row;
            // bar counts from 0 but source columns from 1: in " 5|Name" bar is 2, the bar stands
            // in column 3 and cell 1 in column 4.
            cr.first_col = static_cast<int>(bar) + 2;
            if (!decode_utf8(line.substr(bar + 1), cr.cells))
                return errors_.add(n, cr.first_col, "the row is not valid UTF-8");
            for (std::size_t k = 0; k < cr.cells.size(); ++k) {
                if (cr.cells[k] == U'\t')
                    return errors_.add(n, cr.first_col + static_cast<int>(k),
                                       "a tab in a canvas row; draw blanks instead");
            }
            while (!cr.cells.empty() && cr.cells.back() == U' ') cr.cells.pop_back();
            // A row may be closed with a "|" in cell 81, which is dropped so that the width check
            // passes. Trailing blanks had to go first, or a blank behind the bar would hide it. A
            // "|" in an earlier cell stays as drawn.
            if (cr.cells.size() == cols + 1 && cr.cells.back() == U'|') cr.cells.pop_back();
            if (cr.cells.size() > static_cast<std::size_t>(cols))
                return errors_.add(n, cr.first_col + cols, "the row runs past column 80");
            page_->rows.push_back(std::move(cr));
            last_canvas_line_ = n;
            return;
        }
        if (is_style_row(line, bar)) {
            // Only a canvas row moves last_canvas_line_, so a second style row, or one parted from
            // its row by an empty line or a comment, is refused.
            if (!page_ || page_->rows.empty() || last_canvas_line_ != n - 1)
                return errors_.add(n, 1, "a style row \"~|\" goes right below its canvas row");
            CanvasRow& cr = page_->rows.back();
            cr.has_style = true;
            cr.style_line = n;
            if (!decode_utf8(line.substr(bar + 1), cr.style))
                return errors_.add(n, 1, "the row is not valid UTF-8");
            // apply_styles reports places in the style row with the first_col of the canvas row,
            // which is right only while both bars stand in the same column.
            if (static_cast<int>(bar) + 2 != cr.first_col)
                return errors_.add(n, 1, "the \"|\" of a style row must stand under its row's");
            return;
        }
        std::vector<Token> tok;
        std::string why;
        if (!tokenize(line, tok, why)) return errors_.add(n, 1, why);
        if (tok.empty()) return;
        const std::string& w = tok[0].text;
        // Reads token k as a number from lo to hi and reports a failure itself, so callers just
        // return. A missing token has no column of its own and is reported at column 1.
        auto number_at = [&](std::size_t k, long lo, long hi, const char* what, long& v) {
            if (k >= tok.size() || !parse_number(tok[k].text, v) || v < lo || v > hi) {
                errors_.add(n, k < tok.size() ? tok[k].col : 1,
                            std::string(what) + " must be a number " + std::to_string(lo) + "-" +
                                std::to_string(hi));
                return false;
            }
            return true;
        };
        if (w == "no-end-marker") {
            // page_ is null until the first "page", which is how a setting given too late is
            // noticed.
            if (file.kind != SourceKind::menu_screens || page_)
                return errors_.add(n, 1,
                                   "\"no-end-marker\" is a setting of a menu-screen file, given "
                                   "before its pages");
            file.end_marker = false;
            return;
        }
        if (w == "form") {
            if (file.kind != SourceKind::form_screens)
                return errors_.add(n, 1, "\"form\" sections belong to the form-screen file");
            long v = 0;
            if (!number_at(1, 1, 10, "the form type", v)) return;
            if (tok.size() > 2)
                return errors_.add(n, tok[2].col, "unexpected words after the form");
            // Equal numbers are refused as well. compile_screens uses the number as an index, so a
            // repeat would overwrite the earlier form.
            if (!file.forms.empty() && file.forms.back().number >= v)
                return errors_.add(n, 1, "forms must come in increasing order, each once");
            file.forms.push_back(FormSrc{n, static_cast<int>(v), {}});
            // The new form has no page yet. Without this reset, lines before its first "page"
            // would go into the last page of the form before it.
            page_ = nullptr;
            return;
        }
        if (w == "page") {
            if (file.forms.empty()) return errors_.add(n, 1, "a page belongs to a form");
            long v = 0;
            if (!number_at(1, 0, scn::max_page, "the page number", v)) return;
            if (tok.size() > 2)
                return errors_.add(n, tok[2].col, "unexpected words after the page");
            auto& pages = file.forms.back().pages;
            if (!pages.empty() && pages.back().number >= v)
                return errors_.add(n, 1, "pages must come in increasing order, each once");
            pages.push_back(PageSrc{});
            // push_back may move the pages in memory, so the pointer is taken again after each one
            // and the old one must not be used.
            page_ = &pages.back();
            page_->line = n;
            page_->number = static_cast<int>(v);
            return;
        }
        if (!page_) return errors_.add(n, 1, "\"" + w + "\" belongs to a page");
        if (w == "window") {
            std::array<long, 4> v{};
            const char* names[] = {"the top row", "the left column", "the bottom row",
                                   "the right column"};
            const long hi[] = {rows, cols, rows, cols};
            for (std::size_t k = 0; k < 4; ++k) {
                // Token 0 is the word itself, hence k + 1. The order top, left, bottom, right is
                // kept when PageCompiler builds its Window from the four numbers.
                if (!number_at(k + 1, 1, hi[k], names[k], v[k])) return;
            }
            if (v[0] >= v[2] || v[1] >= v[3])
                return errors_.add(n, 1, "a window needs at least two rows and two columns");
            if (page_->window) return errors_.add(n, 1, "a page has at most one window");
            page_->window = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                             static_cast<int>(v[3])};
            page_->window_line = n;
            return;
        }
        if (w == "style" || w == "choices") {
            long v = 0;
            if (!number_at(1, 0, 3, "a style", v)) return;
            (w == "style" ? page_->style : page_->choices) = static_cast<int>(v);
            return;
        }
        if (w == "dictionary") {
            if (tok.size() != 2 || (tok[1].text != "on" && tok[1].text != "off"))
                return errors_.add(n, 1, "\"dictionary\" takes \"on\" or \"off\"");
            page_->dictionary = tok[1].text == "on";
            return;
        }
        if (w == "raw") return raw_item(n, tok);
        if (std::find(std::begin(reserved_words), std::end(reserved_words), w) !=
            std::end(reserved_words))
            return errors_.add(n, tok[0].col, "\"" + w + "\" is not expected here");
        // Whatever is left is taken as a field, so a misspelt directive gets the messages of
        // field_decl.
        field_decl(n, tok);
    }

    // The field is added only at the end, so a line with an error leaves the page's list as it
    // was. The order of the list matters: build_fields stores the fields in it.
    void field_decl(int n, const std::vector<Token>& tok) {
        if (!is_identifier(tok[0].text))
            return errors_.add(n, tok[0].col,
                               "expected a field declaration: name, data letter, width");
        FieldDecl d;
        d.line = n;
        d.name = tok[0].text;
        if (tok.size() < 3 || tok[1].text.size() != 1 || scn::kind_of_letter(tok[1].text[0]) < 0)
            return errors_.add(n, tok.size() > 1 ? tok[1].col : 1,
                               "a field declaration is: name, data letter (A B Y I N $ % Z @ X), "
                               "width, then flags");
        d.letter = tok[1].text[0];
        long v = 0;
        if (!parse_number(tok[2].text, v) || v < 0 || v > scn::max_field_width)
            return errors_.add(n, tok[2].col, "the width must be a number 0-80");
        d.len = static_cast<int>(v);
        for (std::size_t k = 3; k < tok.size(); ++k) {
            const std::string& f = tok[k].text;
            if (f == "skip") {
                d.skip = true;
            } else if (f == "window" || f == "plain") {
                // "window" sets true and "plain" sets false. With neither, the optional stays
                // empty and build_fields decides from where the field is drawn.
                d.window = f == "window";
            } else if (f == "supform") {
                if (k + 1 >= tok.size() || !parse_number(tok[k + 1].text, v) || v < 0 ||
                    v > scn::form_types - 1)
                    return errors_.add(n, tok[k].col, "\"supform\" takes a form type 0-10");
                d.supform = static_cast<int>(v);
                // Steps over the value just used; otherwise the loop would read it as the next
                // flag and refuse it.
                ++k;
            } else if (f == "label") {
                if (k + 1 >= tok.size())
                    return errors_.add(n, tok[k].col, "\"label\" takes a text");
                d.label = tok[k + 1].text;
                ++k;
            } else if (f == "at") {
                // The position must be one token: "5,10" works, while "5, 10" is cut at the blank
                // and leaves nothing behind the comma.
                const std::string pos = k + 1 < tok.size() ? tok[k + 1].text : "";
                const auto comma = pos.find(',');
                long r = 0, c = 0;
                if (comma == std::string::npos || !parse_number(pos.substr(0, comma), r) ||
                    !parse_number(pos.substr(comma + 1), c) || r < 1 || r > rows || c < 1 ||
                    c > cols)
                    return errors_.add(n, tok[k].col, "\"at\" takes row,column");
                d.at = std::make_pair(static_cast<int>(r), static_cast<int>(c));
                ++k;
            } else {
                return errors_.add(n, tok[k].col, "unknown field flag \"" + f + "\"");
            }
        }
        for (const FieldDecl& other : page_->fields) {
            if (other.name == d.name)
                return errors_.add(n, tok[0].col,
                                   "field \"" + d.name + "\" is declared twice on this page");
        }
        page_->fields.push_back(std::move(d));
    }

    void raw_item(int n, const std::vector<Token>& tok) {
        if (!page_->rows.empty() || !page_->fields.empty())
            return errors_.add(n, 1, "a page is either drawn or listed item by item");
        // The limit of 255 is there because each value ends up in an unsigned char, where 256
        // would turn into 0.
        auto num = [&](std::size_t k, long& v) {
            if (k >= tok.size() || !parse_number(tok[k].text, v) || v < 0 || v > 255) {
                errors_.add(n, k < tok.size() ? tok[k].col : 1, "expected a byte value 0-255");
                return false;
            }
            return true;
        };
        long row = 0, col = 0, type = 0;
        if (tok.size() < 2 || (tok[1].text != "text" && tok[1].text != "field"))
            return errors_.add(n, 1, "\"raw\" lists a \"text\" or a \"field\"");
        if (!num(2, row) || !num(3, col) || !num(4, type)) return;
        if (tok[1].text == "text") {
            if (tok.size() != 6 || !tok[5].quoted)
                return errors_.add(n, 1, "raw text row column type \"bytes\"");
            RawItem& item = page_->raw.emplace_back();
            item.line = n;
            item.item.emplace<Text>(Text{static_cast<unsigned char>(row),
                                         static_cast<unsigned char>(col),
                                         static_cast<unsigned char>(type), tok[5].text});
            return;
        }
        long length = 0;
        if (!num(5, length)) return;
        Field f{static_cast<unsigned char>(row),
                static_cast<unsigned char>(col),
                static_cast<unsigned char>(type),
                static_cast<unsigned char>(length),
                std::nullopt,
                std::nullopt};
        // Options come as pairs of word and value, hence the step of two. A "supform" without its
        // value is caught by num, a "label" without one by the k + 1 test.
        for (std::size_t k = 6; k < tok.size(); k += 2) {
            if (tok[k].text == "supform") {
                long v = 0;
                if (!num(k + 1, v)) return;
                f.supform = static_cast<unsigned char>(v);
            } else if (tok[k].text == "label" && k + 1 < tok.size()) {
                f.label = tok[k + 1].text;
            } else {
                return errors_.add(n, tok[k].col, "raw field takes supform N and label \"bytes\"");
            }
        }
        // A label brings a supform along: if none was given it becomes 0. build_fields does the
        // same for drawn fields.
        if (f.label && !f.supform) f.supform = 0;
        RawItem& item = page_->raw.emplace_back();
        item.line = n;
        item.item.emplace<Field>(std::move(f));
    }

    Errors& errors_;
    std::vector<std::string> lines_;
    PageSrc* page_ = nullptr;
    // Starts so low that no line matches it, so a style row cannot pass before a canvas row has
    // been read.
    int last_canvas_line_ = -10;
};

}  // namespace

std::optional<SourceFile> parse_source(const std::string& text, Errors& errors) {
    return Parser(text, errors).run();
}

}  // namespace nj::scntool::parse
