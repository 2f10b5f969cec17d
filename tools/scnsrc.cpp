// The screen-source compiler. See data/README.md for the language.
#include "tools/scnsrc.h"

#include <algorithm>
#include <array>
#include <limits>

#include "tools/scntext.h"

namespace nj::scntool {

SourceKind kind_for_file_name(const std::string& name) {
    std::string base = name.substr(
        name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "NJFORMS.S91") return SourceKind::catalogue;
    if (base == "RO91.S91") return SourceKind::form_screens;
    return SourceKind::menu_screens;
}

namespace {

using scn::Field;
using scn::Item;
using scn::Page;
using scn::Screen;
using scn::Text;

// ---------------------------------------------------------------------------------------------
// Source lines and tokens.

class Errors {
  public:
    explicit Errors(std::string file) : file_(std::move(file)) {}
    void add(int line, int col, std::string message) {
        list_.push_back({file_, line, col, std::move(message)});
    }
    bool any() const { return !list_.empty(); }
    std::size_t count() const { return list_.size(); }
    std::vector<Diagnostic> take() { return std::move(list_); }

  private:
    std::string file_;
    std::vector<Diagnostic> list_;
};

struct Token {
    std::string text;
    int col = 0;          // 1-based source column
    bool quoted = false;  // text is the unescaped contents of a "..." string
};

// Splits a directive line into tokens; stops at "#" that begins a word. Quoted strings take the
// escapes \\ \" and \xHH.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& why) {
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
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
                    if (i + 1 >= line.size()) break;
                    const char e = line[i + 1];
                    if (e == '\\' || e == '"') {
                        t.text.push_back(e);
                        i += 2;
                    } else if (e == 'x' && i + 3 < line.size() &&
                               std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
                               std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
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

bool parse_number(const std::string& s, long& value) {
    if (s.empty()) return false;
    std::size_t used = 0;
    try {
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            value = std::stol(s.substr(2), &used, 16);
            used += 2;
        } else {
            if (!std::isdigit(static_cast<unsigned char>(s[0]))) return false;
            value = std::stol(s, &used, 10);
        }
    } catch (...) {
        return false;
    }
    return used == s.size();
}

bool is_identifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

std::string trim(const std::string& s) {
    return std::string(tools::trim(s));
}

// ---------------------------------------------------------------------------------------------
// The parsed source of one page.

struct CanvasRow {
    int line = 0;
    int row = 0;
    std::vector<char32_t> cells;  // cells[0] is column 1
    int first_col = 0;            // source column of cell 1
    bool has_style = false;
    int style_line = 0;
    std::vector<char32_t> style;  // the "~|" row below it
};

struct FieldDecl {
    int line = 0;
    std::string name;
    char letter = 'A';
    int len = 0;
    bool skip = false;
    std::optional<bool> window;
    std::optional<int> supform;
    std::optional<std::string> label;
    std::optional<std::pair<int, int>> at;
};

struct RawItem {
    int line = 0;
    Item item;
};

struct PageSrc {
    int line = 0;
    int number = 0;
    std::optional<std::array<int, 4>> window;
    int window_line = 0;
    int style = 0;
    int choices = 0;
    bool dictionary = true;
    std::vector<CanvasRow> rows;
    std::vector<FieldDecl> fields;
    std::vector<RawItem> raw;
};

struct FormSrc {
    int line = 0;
    int number = 0;
    std::vector<PageSrc> pages;
};

struct CatalogueRow {
    int line = 0;
    std::array<std::string, 5> parts;
};

struct SourceFile {
    SourceKind kind = SourceKind::menu_screens;
    bool end_marker = true;
    std::vector<FormSrc> forms;  // menu screens: one form, number 0
    std::vector<CatalogueRow> catalogue;
};

bool is_canvas_row(const std::string& line, int& row, std::size_t& bar) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == start || i - start > 2 || i >= line.size() || line[i] != '|') return false;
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

const char* const reserved_words[] = {"page",         "form",       "window",       "style",
                                      "choices",      "dictionary", "raw",          "menu-screens",
                                      "form-screens", "catalogue",  "no-end-marker"};

class Parser {
  public:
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

    std::optional<SourceFile> run() {
        SourceFile file;
        bool have_kind = false;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            const std::string& line = lines_[i];
            const std::string t = trim(line);
            if (t.empty() || t[0] == '#') continue;
            if (!have_kind) {
                std::vector<Token> tok;
                std::string why;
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
                cur.push_back(c);
            } else if (c == '|' && !quoted) {
                if (part < row.parts.size()) row.parts[part] = cur;
                ++part;
                cur.clear();
            } else if (c == '#' && !quoted && (i == 0 || line[i - 1] == ' ')) {
                break;
            } else {
                cur.push_back(c);
            }
        }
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
            if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
        }
        file.catalogue.push_back(std::move(row));
    }

    PageSrc* page() { return page_; }

    void screen_line(SourceFile& file, int n, const std::string& line) {
        int row = 0;
        std::size_t bar = 0;
        if (is_canvas_row(line, row, bar)) {
            if (!page_) return errors_.add(n, 1, "a canvas row belongs to a page");
            if (!page_->raw.empty())
                return errors_.add(n, 1, "a page is either drawn or listed item by item");
            if (row < 1 || row > rows) return errors_.add(n, 1, "canvas rows are numbered 1-25");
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
            cr.first_col = static_cast<int>(bar) + 2;
            if (!decode_utf8(line.substr(bar + 1), cr.cells))
                return errors_.add(n, cr.first_col, "the row is not valid UTF-8");
            for (std::size_t k = 0; k < cr.cells.size(); ++k) {
                if (cr.cells[k] == U'\t')
                    return errors_.add(n, cr.first_col + static_cast<int>(k),
                                       "a tab in a canvas row; draw blanks instead");
            }
            while (!cr.cells.empty() && cr.cells.back() == U' ') cr.cells.pop_back();
            if (cr.cells.size() == cols + 1 && cr.cells.back() == U'|') cr.cells.pop_back();
            if (cr.cells.size() > static_cast<std::size_t>(cols))
                return errors_.add(n, cr.first_col + cols, "the row runs past column 80");
            page_->rows.push_back(std::move(cr));
            last_canvas_line_ = n;
            return;
        }
        if (is_style_row(line, bar)) {
            if (!page_ || page_->rows.empty() || last_canvas_line_ != n - 1)
                return errors_.add(n, 1, "a style row \"~|\" goes right below its canvas row");
            CanvasRow& cr = page_->rows.back();
            cr.has_style = true;
            cr.style_line = n;
            if (!decode_utf8(line.substr(bar + 1), cr.style))
                return errors_.add(n, 1, "the row is not valid UTF-8");
            if (static_cast<int>(bar) + 2 != cr.first_col)
                return errors_.add(n, 1, "the \"|\" of a style row must stand under its row's");
            return;
        }
        std::vector<Token> tok;
        std::string why;
        if (!tokenize(line, tok, why)) return errors_.add(n, 1, why);
        if (tok.empty()) return;
        const std::string& w = tok[0].text;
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
            if (!file.forms.empty() && file.forms.back().number >= v)
                return errors_.add(n, 1, "forms must come in increasing order, each once");
            file.forms.push_back(FormSrc{n, static_cast<int>(v), {}});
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
        field_decl(n, tok);
    }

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
                d.window = f == "window";
            } else if (f == "supform") {
                if (k + 1 >= tok.size() || !parse_number(tok[k + 1].text, v) || v < 0 ||
                    v > scn::form_types - 1)
                    return errors_.add(n, tok[k].col, "\"supform\" takes a form type 0-10");
                d.supform = static_cast<int>(v);
                ++k;
            } else if (f == "label") {
                if (k + 1 >= tok.size())
                    return errors_.add(n, tok[k].col, "\"label\" takes a text");
                d.label = tok[k + 1].text;
                ++k;
            } else if (f == "at") {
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
        if (f.label && !f.supform) f.supform = 0;
        RawItem& item = page_->raw.emplace_back();
        item.line = n;
        item.item.emplace<Field>(std::move(f));
    }

    Errors& errors_;
    std::vector<std::string> lines_;
    PageSrc* page_ = nullptr;
    int last_canvas_line_ = -10;
};

// ---------------------------------------------------------------------------------------------
// Canvas pages.

bool reserved_cell(char32_t c) {
    return c == U'[' || c == U']' || c == U'{' || c == U'}';
}

struct CanvasItem {
    int row = 0, col = 0;         // screen position of the first character
    std::vector<char32_t> shown;  // texts: the characters shown
    int len = 0;                  // fields: width
    enum Kind { text, choice, title, field } kind = text;
    int line = 0, src_col = 0;  // where it was drawn
    int style = -1;             // from a style row; -1 = the page's default
};

class PageCompiler {
  public:
    PageCompiler(const PageSrc& src, Errors& errors) : src_(src), errors_(errors) {}

    std::optional<Page> run() {
        Page page;
        page.number = static_cast<unsigned char>(src_.number);
        if (!src_.raw.empty()) {
            for (const RawItem& r : src_.raw) page.items.push_back(r.item);
            return page;
        }
        if (src_.window) {
            const auto& w = *src_.window;
            window_ = Window{w[0], w[1], w[2], w[3]};
        }
        const std::size_t errors_before = errors_.count();
        for (const CanvasRow& row : src_.rows) scan_row(row);
        check_frame();
        apply_styles();
        if (errors_.count() != errors_before) return std::nullopt;
        build_texts(page);
        build_fields(page);
        if (errors_.count() != errors_before) return std::nullopt;
        return page;
    }

  private:
    char32_t at(const CanvasRow& row, int c) const {
        return c >= 1 && c <= static_cast<int>(row.cells.size())
                   ? row.cells[static_cast<std::size_t>(c - 1)]
                   : U' ';
    }
    bool border(int r, int c) const { return window_ && window_->border(r, c); }
    bool frame_cell(const CanvasRow& row, int c) const {
        return border(row.row, c) && at(row, c) == window_->frame(row.row, c);
    }
    int src_col(const CanvasRow& row, int c) const { return row.first_col + c - 1; }

    void add_item(CanvasItem item) { items_.push_back(std::move(item)); }

    void scan_row(const CanvasRow& row) {
        const int r = row.row;
        const int last = static_cast<int>(row.cells.size());
        for (int c = 1; c <= last;) {
            const char32_t ch = at(row, c);
            if (border(r, c)) {
                if (frame_cell(row, c)) {
                    ++c;
                    continue;
                }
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
            return last + 1;
        }
        for (int k = s; k <= e; ++k) {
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

    static unsigned char text_type(bool choice, int style) {
        return static_cast<unsigned char>((choice ? scn::kind_choice : scn::kind_text) |
                                          (style << 4));
    }

    void build_texts(Page& page) {
        std::vector<const CanvasItem*> texts;
        const CanvasItem* title = nullptr;
        for (const CanvasItem& it : items_) {
            if (it.kind == CanvasItem::field) continue;
            if (it.kind == CanvasItem::title && (!title || it.col < title->col)) title = &it;
            texts.push_back(&it);
        }
        std::sort(texts.begin(), texts.end(), [](const CanvasItem* a, const CanvasItem* b) {
            return a->row != b->row ? a->row < b->row : a->col < b->col;
        });
        bool first = true;
        if (window_) {
            const Window& w = *window_;
            auto two = [](int v) {
                return std::string(1, static_cast<char>('0' + v / 10)) +
                       static_cast<char>('0' + v % 10);
            };
            Text t;
            t.row = static_cast<unsigned char>(w.top);
            t.col = static_cast<unsigned char>(w.left);
            t.bytes =
                "@ " + two(w.top) + " " + two(w.left) + " " + two(w.bottom) + " " + two(w.right);
            int style = src_.style;
            if (title) {
                const auto shown = cp437_of(*title);
                if (!shown) return;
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
            const int style = it->style >= 0 ? it->style : choice ? src_.choices : src_.style;
            Text t;
            t.row = static_cast<unsigned char>(it->row);
            t.col = static_cast<unsigned char>(it->col);
            t.type = text_type(choice, style);
            t.bytes = encode_text(*shown, src_.dictionary && !choice, first);
            page.items.emplace_back(std::move(t));
            first = false;
        }
    }

    void build_fields(Page& page) {
        std::vector<const CanvasItem*> drawn;
        for (const CanvasItem& it : items_) {
            if (it.kind == CanvasItem::field) drawn.push_back(&it);
        }
        std::sort(drawn.begin(), drawn.end(), [](const CanvasItem* a, const CanvasItem* b) {
            return a->row != b->row ? a->row < b->row : a->col < b->col;
        });
        std::vector<bool> claimed(drawn.size(), false);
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
                errors_.add(drawn[k]->line, drawn[k]->src_col - 1,
                            "a field is drawn here but not declared");
                return;
            }
        }
        for (std::size_t d = 0; d < src_.fields.size(); ++d) {
            const FieldDecl& decl = src_.fields[d];
            const CanvasItem& it = *match[d];
            if (decl.len != it.len) {
                errors_.add(decl.line, 1,
                            "field \"" + decl.name + "\" is declared " + std::to_string(decl.len) +
                                " wide but drawn " + std::to_string(it.len) + " wide on line " +
                                std::to_string(it.line));
                continue;
            }
            const bool in_window =
                decl.window.value_or(window_ && window_->inside(it.row, it.col) &&
                                     window_->inside(it.row, it.col + std::max(it.len, 1) - 1));
            Field f;
            f.row = static_cast<unsigned char>(it.row);
            f.col = static_cast<unsigned char>(it.col);
            f.type = static_cast<unsigned char>(scn::kind_of_letter(decl.letter) |
                                                (in_window ? 0x10 : 0));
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

std::optional<Screen> compile_form(const FormSrc& form, bool end_marker, Errors& errors) {
    Screen screen;
    screen.end_marker = end_marker;
    const std::size_t before = errors.count();
    for (const PageSrc& p : form.pages) {
        PageCompiler pc(p, errors);
        auto page = pc.run();
        if (!page) continue;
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
            return res;
        }
        if (row.parts[1].empty() || row.parts[4].empty())
            errors.add(row.line, 1, "a form needs a short name and a description");
        if (row.parts[2].empty())
            errors.add(row.line, 1, "the worksheet column needs a flag (Y or N)");
        long copies = 0;
        if (!parse_number(row.parts[3], copies) || copies > 255 ||
            row.parts[3].find_first_not_of("0123456789") != std::string::npos)
            errors.add(row.line, 1, "copies must be a number 0-255");
        for (std::size_t p = 1; p < row.parts.size(); ++p) {
            if (row.parts[p].find(',') != std::string::npos)
                errors.add(row.line, 1,
                           "a comma ends a field of the catalogue; write none in \"" +
                               row.parts[p] + "\"");
        }
        scn::CatalogueLine line{row.parts[1], row.parts[4], row.parts[2], row.parts[3]};
        cat.lines.push_back(std::move(line));
    }
    if (cat.lines.size() != static_cast<std::size_t>(scn::form_types))
        errors.add(0, 0,
                   "the catalogue lists " + std::to_string(cat.lines.size()) +
                       " form types; it must list the 11 types 0-10");
    if (std::string why = scn::check_catalogue(cat); !why.empty()) errors.add(0, 0, why);
    if (errors.any()) return res;
    res.bytes = scn::write_catalogue(cat);
    std::size_t names = 0, descs = 0;
    for (const auto& l : cat.lines) {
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
        auto screen = compile_form(file.forms.front(), file.end_marker, errors);
        if (!screen) return res;
        scn::Limits limits = scn::menu_limits;
        if (input.slot0_labels) limits.label_room = *input.slot0_labels;
        if (unlimited) limits = {SIZE_MAX, SIZE_MAX};
        if (std::string why = scn::check_screen(*screen, limits); !why.empty()) {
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
    std::size_t labels = slot0;
    std::string summary;
    for (const FormSrc& form : file.forms) {
        auto screen = compile_form(form, true, errors);
        if (!screen) continue;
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
        labels += screen->label_bytes();
        if (input.catalogue &&
            input.catalogue->lines.size() > static_cast<std::size_t>(form.number)) {
            bool lists = false;
            for (const Field* f : screen->all_fields()) lists = lists || f->supform_type() == 5;
            const std::string& desc =
                input.catalogue->lines[static_cast<std::size_t>(form.number)].desc;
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
        screens[static_cast<std::size_t>(form.number)] = std::move(screen);
    }
    if (errors.any()) return res;
    res.bytes = scn::write_form_file(screens);
    res.summary = (summary.empty() ? std::string("no form screens yet") : summary) +
                  "; label bytes " + pct(labels, scn::label_pool);
    return res;
}

CompileResult compile_impl(const CompileInput& input, bool unlimited) {
    Errors errors(input.name);
    Parser parser(input.text, errors);
    auto file = parser.run();
    CompileResult res;
    if (file && !errors.any()) {
        if (file->kind == SourceKind::catalogue) {
            res = compile_catalogue(*file, errors);
        } else {
            res = compile_screens(*file, input, errors, unlimited);
        }
    }
    res.errors = errors.take();
    if (!res.errors.empty()) res.bytes.clear();
    return res;
}

}  // namespace

CompileResult compile(const CompileInput& input) {
    return compile_impl(input, false);
}

CompileResult compile_unlimited(const CompileInput& input) {
    return compile_impl(input, true);
}

}  // namespace nj::scntool
