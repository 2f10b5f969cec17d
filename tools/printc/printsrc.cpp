// The print-source compiler. See data/print/README.md for the language.
#include "tools/printc/printsrc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "state/fieldmap.h"
#include "tools/printc/printtext.h"

namespace nj::printtool {

using prt::Op;
using prt::PrintFile;
using prt::Section;

namespace {

constexpr int max_rows = 60;               // rows of a printed page (6 lines an inch, 10 inches)
constexpr int max_repeat = 256;            // a repeat command emits count + 1 characters
constexpr int min_gap_for_move = 3;        // blanks that a column command (two bytes) replaces
constexpr int min_run_for_repeat = 4;      // equal characters that a repeat (three bytes) replaces
constexpr std::size_t max_laser_name = 8;  // a DOS base name; ".HP" is appended
// The columns an amount prints in: the interpreter prints an amount one column wider than its
// field on the screen (the thousands separator), and the widest amount fields are 11 positions, so
// every amount slot holds 12 (Schedule C's amounts, 10 positions, print in its first 11). A
// million dollars and more take one column more again, the blank a slot leaves before the next.
constexpr int amount_columns = 12;

const char* form_title(int form) {
    static constexpr const char* titles[] = {
        "no form",    "NJ-1040",     "Schedule A",  "Schedule B",
        "Schedule C", "detail list", "Worksheet 1", "estimated-tax worksheet",
        "NJ-1040NR",  "NJ-2450",     "Worksheet 2"};
    return form >= 0 && form <= 10 ? titles[form] : "unknown form";
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "xNN" -> the byte.
std::optional<unsigned char> parse_hex_byte(std::string_view s) {
    if (s.size() != 3 || (s[0] != 'x' && s[0] != 'X')) return std::nullopt;
    const int hi = hex_digit(s[1]), lo = hex_digit(s[2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    return static_cast<unsigned char>(hi * 16 + lo);
}

std::optional<int> parse_number(std::string_view s) {
    if (s.empty() || s.size() > 6) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// A single character written plainly (printable, not blank) or as xNN.
std::optional<unsigned char> parse_char(std::string_view s) {
    if (s.size() == 1 && s[0] > ' ' && s[0] < 0x7F) return static_cast<unsigned char>(s[0]);
    return parse_hex_byte(s);
}

std::optional<std::string> parse_name(std::string_view s) {
    if (s.substr(0, 4) == "hex:") {
        std::string out;
        s.remove_prefix(4);
        if (s.size() % 2 != 0) return std::nullopt;
        for (std::size_t i = 0; i < s.size(); i += 2) {
            const int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
        }
        return out;
    }
    if (!plain_name(s)) return std::nullopt;
    return std::string(s);
}

std::vector<std::string_view> split_blanks(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Items: everything written in braces in a stream line, or bound to a slot of a page row.

struct Item {
    enum Kind {
        field,     // 0xE1 (alt: 0xF3)
        check,     // 0xE2
        special,   // 0xE3
        column,    // 0xDF
        repeat,    // 0xF2
        code,      // a command that sends a printer code: 0xE5-0xED, 0xEE, 0xEF
        setup,     // 0xF1
        page,      // 0xE4
        endpage,   // 0xF0
        formname,  // 0xF4
        sol,       // 0xDC
        eol,       // 0xDD
        nop,       // 0xFF
        pass,      // 0xDE, 0xE0, 0xF5-0xFE
        bytes,     // ordinary bytes
        word,      // one dictionary byte
    } kind = field;
    int number = 0;        // field number, column, repeat count, page character
    bool alt = false;      // field through 0xF3
    unsigned char ch = 0;  // check or repeat character; command byte of code and pass
    unsigned char spare = ' ';
    std::string text;  // name, or the bytes
};

struct Context {
    std::string file;
    std::vector<Diagnostic>* errors;
    void error(int line, int col, std::string msg) const {
        errors->push_back(Diagnostic{file, line, col, std::move(msg)});
    }
};

// Resolves a field written as a member name (name or name.k) or as #n.
std::optional<int> resolve_field(std::string_view tok, const MapState& map, const Context& cx,
                                 int line, int col, const FieldSpec** member_out = nullptr) {
    if (member_out) *member_out = nullptr;
    if (map.unknown) {
        cx.error(line, col,
                 "the field map is not known here: an earlier page switched it; name the "
                 "schedule again with a map line");
        return std::nullopt;
    }
    const auto fmap = field_map(map.form);
    if (!tok.empty() && tok[0] == '#') {
        const auto n = parse_number(tok.substr(1));
        if (!n || *n > 255) {
            cx.error(line, col, "bad field number \"" + std::string(tok) + "\"");
            return std::nullopt;
        }
        if (map.form != 0 && static_cast<std::size_t>(*n) >= fmap.size()) {
            cx.error(line, col,
                     "field " + std::to_string(*n) + " is not on the " + form_title(map.form) +
                         " (its fields are 0-" + std::to_string(fmap.size() - 1) + ")");
            return std::nullopt;
        }
        if (member_out && map.form != 0) *member_out = &fmap[static_cast<std::size_t>(*n)];
        return *n;
    }
    if (map.form == 0) {
        cx.error(line, col, "field names need a form; write field numbers as #n");
        return std::nullopt;
    }
    std::string_view name = tok;
    int element = -1;
    const std::size_t dot = tok.find('.');
    if (dot != std::string_view::npos) {
        name = tok.substr(0, dot);
        const auto k = parse_number(tok.substr(dot + 1));
        if (!k) {
            cx.error(line, col, "bad element in \"" + std::string(tok) + "\"");
            return std::nullopt;
        }
        element = *k;
    }
    const int idx = field_index(map.form, name, element);
    if (idx < 0) {
        cx.error(line, col,
                 std::string("the ") + form_title(map.form) + " has no field \"" +
                     std::string(tok) + "\"");
        return std::nullopt;
    }
    if (member_out) *member_out = &fmap[static_cast<std::size_t>(idx)];
    return idx;
}

bool check_special(const std::string& name, const MapState& map, const Context& cx, int line,
                   int col) {
    if (map.form == 0) return true;  // raw files name what they like
    if (prt::find_special_value(name) < 0) {
        cx.error(line, col, "unknown special value \"" + name + "\"");
        return false;
    }
    return true;
}

// The printer codes a {code X} item may send.
std::optional<unsigned char> code_command(std::string_view letter) {
    if (letter.size() != 1) return std::nullopt;
    const int code = letter[0] - 'A';
    if (code < 0 || code > 14) return std::nullopt;
    const unsigned char cmd = prt::command_of_code(code);
    if (cmd == 0) return std::nullopt;
    return cmd;
}

// Value items: the things a slot of a page row (or a stream line) places.
std::optional<Item> parse_value_item(std::string_view tok, MapState& map, const Context& cx,
                                     int line, int col, const FieldSpec** member_out = nullptr) {
    Item it;
    if (member_out) *member_out = nullptr;
    if (tok.empty()) {
        cx.error(line, col, "empty item");
        return std::nullopt;
    }
    if (tok[0] == '!') {
        it.kind = Item::special;
        auto name = parse_name(tok.substr(1));
        if (!name) {
            cx.error(line, col, "bad special value name \"" + std::string(tok) + "\"");
            return std::nullopt;
        }
        if (name->size() > prt::max_name) {
            cx.error(line, col, "special value name longer than 89 characters");
            return std::nullopt;
        }
        if (!check_special(*name, map, cx, line, col)) return std::nullopt;
        it.text = *name;
        return it;
    }
    if (tok[0] == '?') {
        // ?FIELD=C or ?FIELD=C:SS (SS the spare byte in hex)
        it.kind = Item::check;
        std::string_view body = tok.substr(1);
        const std::size_t eq = body.find('=');
        if (eq == std::string_view::npos) {
            cx.error(line, col, "a check box is written ?field=c");
            return std::nullopt;
        }
        std::string_view c = body.substr(eq + 1);
        const std::size_t colon = c.find(':');
        if (colon != std::string_view::npos) {
            auto spare = parse_hex_byte("x" + std::string(c.substr(colon + 1)));
            if (!spare) {
                cx.error(line, col, "bad spare byte in \"" + std::string(tok) + "\"");
                return std::nullopt;
            }
            it.spare = *spare;
            c = c.substr(0, colon);
        }
        auto ch = parse_char(c);
        if (!ch) {
            cx.error(line, col, "bad check box character in \"" + std::string(tok) + "\"");
            return std::nullopt;
        }
        it.ch = *ch;
        const FieldSpec* member_spec = nullptr;
        auto f = resolve_field(body.substr(0, eq), map, cx, line, col, &member_spec);
        if (!f) return std::nullopt;
        if (member_spec && member_spec->store != Store::text && member_spec->store != Store::box) {
            cx.error(line, col,
                     "a check box tests a character: " + std::string(member_spec->member) +
                         " is a number");
            return std::nullopt;
        }
        it.number = *f;
        return it;
    }
    it.kind = Item::field;
    if (tok[0] == '&') {
        it.alt = true;
        tok.remove_prefix(1);
    }
    auto f = resolve_field(tok, map, cx, line, col, member_out);
    if (!f) return std::nullopt;
    it.number = *f;
    return it;
}

// The arguments of a keyword item, {keyword arg...}: its tokens (the keyword first) and where it
// stands.
struct KeywordItem {
    const std::vector<std::string_view>& toks;
    const MapState& map;
    const Context& cx;
    int line, col;
    std::optional<Item> fail(std::string msg) const {
        cx.error(line, col, std::move(msg));
        return std::nullopt;
    }
};

std::optional<Item> item_of_kind(Item::Kind kind, unsigned char ch = 0) {
    Item it;
    it.kind = kind;
    it.ch = ch;
    return it;
}

std::optional<Item> column_item(const KeywordItem& a) {
    auto n = parse_number(a.toks[1]);
    if (!n || *n < (a.map.form == 0 ? 0 : 1) || *n > 255) return a.fail("a column is 1-255");
    Item it;
    it.kind = Item::column;
    it.number = *n;
    return it;
}

std::optional<Item> repeat_item(const KeywordItem& a) {
    auto c = parse_char(a.toks[1]);
    auto n = parse_number(a.toks[2]);
    if (!c) return a.fail("bad repeat character");
    if (!n || *n < 1 || *n > max_repeat) return a.fail("a repeat emits 1-256 characters");
    Item it;
    it.kind = Item::repeat;
    it.ch = *c;
    it.number = *n;
    return it;
}

std::optional<Item> code_item(const KeywordItem& a) {
    auto c = code_command(a.toks[1]);
    if (!c) {
        return a.fail("no command sends code \"" + std::string(a.toks[1]) +
                      "\" (A, B, E, F, G, I, J, L and M can be sent)");
    }
    return item_of_kind(Item::code, *c);
}

std::optional<Item> page_item(const KeywordItem& a) {
    const std::string_view arg = a.toks[1];
    auto c = arg.size() == 1 ? std::optional<unsigned char>(static_cast<unsigned char>(arg[0]))
                             : parse_hex_byte(arg);
    if (!c) return a.fail("bad page character");
    Item it;
    it.kind = Item::page;
    it.number = *c;
    return it;
}

std::optional<Item> formname_item(const KeywordItem& a) {
    auto name = parse_name(a.toks[1]);
    if (!name || name->size() > prt::max_name) {
        return a.fail("bad form name (at most 89 characters, no '*')");
    }
    Item it;
    it.kind = Item::formname;
    it.text = *name;
    return it;
}

std::optional<Item> pass_item(const KeywordItem& a) {
    auto b = parse_hex_byte("x" + std::string(a.toks[1]));
    if (!b || !prt::is_pass_through(*b)) return a.fail("only DE, E0 and F5-FE pass to the printer");
    return item_of_kind(Item::pass, *b);
}

// The keywords of a stream line's items. An entry either parses its arguments or, with none,
// stands for a command of its own kind (and command byte, for the printer codes).
struct Keyword {
    std::string_view name;
    std::size_t args;
    std::optional<Item> (*parse)(const KeywordItem&);
    Item::Kind kind;
    unsigned char ch;
};

constexpr Keyword keywords[] = {
    {"col", 1, column_item, Item::column, 0},
    {"rep", 2, repeat_item, Item::repeat, 0},
    {"ul", 0, nullptr, Item::code, prt::cmd_underline_on},
    {"/ul", 0, nullptr, Item::code, prt::cmd_underline_off},
    {"bold", 0, nullptr, Item::code, prt::cmd_code_E},
    {"/bold", 0, nullptr, Item::code, prt::cmd_code_F},
    {"code", 1, code_item, Item::code, 0},
    {"setup", 0, nullptr, Item::setup, 0},
    {"endpage", 0, nullptr, Item::endpage, 0},
    {"sol", 0, nullptr, Item::sol, 0},
    {"eol", 0, nullptr, Item::eol, 0},
    {"nop", 0, nullptr, Item::nop, 0},
    {"page", 1, page_item, Item::page, 0},
    {"formname", 1, formname_item, Item::formname, 0},
    {"pass", 1, pass_item, Item::pass, 0},
};

// Every item of a stream line: {keyword args}, a dictionary word, ordinary bytes or a value item.
std::optional<Item> parse_stream_item(std::string_view body, MapState& map, const Context& cx,
                                      int line, int col) {
    const auto toks = split_blanks(body);
    if (toks.empty()) {
        cx.error(line, col, "empty braces");
        return std::nullopt;
    }
    const std::string_view k = toks[0];
    Item it;
    auto want = [&](std::size_t n) {
        if (toks.size() != n) {
            cx.error(line, col,
                     "\"" + std::string(k) + "\" takes " + std::to_string(n - 1) +
                         (n == 2 ? " argument" : " arguments"));
            return false;
        }
        return true;
    };
    for (const Keyword& kw : keywords) {
        if (k != kw.name) continue;
        if (!want(kw.args + 1)) return std::nullopt;
        if (kw.parse) return kw.parse(KeywordItem{toks, map, cx, line, col});
        return item_of_kind(kw.kind, kw.ch);
    }
    if (k[0] == '~') {
        if (!want(1)) return std::nullopt;
        it.kind = Item::word;
        const std::string w(k.substr(1));
        int code = words().code_of(w);
        if (code < 0) {
            auto b = parse_hex_byte(w);
            if (b && prt::classify(*b) == prt::ByteClass::word && words().of(*b).empty()) code = *b;
        }
        if (code < 0) {
            cx.error(line, col, "\"" + w + "\" is not a word of the dictionary");
            return std::nullopt;
        }
        it.ch = static_cast<unsigned char>(code);
        return it;
    }
    if (parse_hex_byte(k)) {
        it.kind = Item::bytes;
        for (auto t : toks) {
            auto b = parse_hex_byte(t);
            if (!b || prt::classify(*b) != prt::ByteClass::ordinary) {
                cx.error(line, col,
                         "\"" + std::string(t) + "\" is not an ordinary byte (00-7E, B0-DB)");
                return std::nullopt;
            }
            it.text.push_back(static_cast<char>(*b));
        }
        return it;
    }
    if (toks.size() != 1) {
        cx.error(line, col, "unknown item \"" + std::string(body) + "\"");
        return std::nullopt;
    }
    if (k[0] == '!' || k[0] == '?' || k[0] == '&' || k[0] == '#' || (k[0] >= 'a' && k[0] <= 'z')) {
        auto v = parse_value_item(k, map, cx, line, col);
        if (v && v->kind == Item::special) {
            const int f = prt::special_value_form(v->text);
            if (f != 0 && map.form != 0) map = MapState{f, false};
        }
        return v;
    }
    cx.error(line, col, "unknown item \"" + std::string(body) + "\"");
    return std::nullopt;
}

void emit_item(std::vector<Op>& ops, const Item& it) {
    switch (it.kind) {
        case Item::field:
            ops.push_back(Op::make_command(it.alt ? prt::cmd_field_alt : prt::cmd_field,
                                           {static_cast<unsigned char>(it.number)}));
            break;
        case Item::check:
            ops.push_back(Op::make_command(
                prt::cmd_check, {static_cast<unsigned char>(it.number), it.spare, it.ch}));
            break;
        case Item::special:
            ops.push_back(Op::make_named(prt::cmd_special, it.text));
            break;
        case Item::column:
            ops.push_back(
                Op::make_command(prt::cmd_column, {static_cast<unsigned char>(it.number)}));
            break;
        case Item::repeat:
            ops.push_back(Op::make_command(prt::cmd_repeat,
                                           {it.ch, static_cast<unsigned char>(it.number - 1)}));
            break;
        case Item::code:
        case Item::pass:
            ops.push_back(Op::make_command(it.ch));
            break;
        case Item::setup:
            ops.push_back(Op::make_command(prt::cmd_setup));
            break;
        case Item::page:
            ops.push_back(Op::make_command(prt::cmd_page, {static_cast<unsigned char>(it.number)}));
            break;
        case Item::endpage:
            ops.push_back(Op::make_command(prt::cmd_page_end));
            break;
        case Item::formname:
            ops.push_back(Op::make_named(prt::cmd_form_name, it.text));
            break;
        case Item::sol:
            ops.push_back(Op::make_command(prt::cmd_line_start));
            break;
        case Item::eol:
            ops.push_back(Op::make_command(prt::cmd_line_end));
            break;
        case Item::nop:
            ops.push_back(Op::make_command(prt::cmd_nop));
            break;
        case Item::bytes:
            ops.push_back(Op::make_text(it.text));
            break;
        case Item::word:
            ops.push_back(Op::make_text(std::string(1, static_cast<char>(it.ch))));
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Page layouts.

// One piece of a page row.
struct Seg {
    enum Kind { text, slot, code } kind = text;
    int col = 1;        // print column of its first character
    int width = 0;      // columns it takes on the page (0 for a code)
    std::string chars;  // text: the characters (one byte each)
    Item item;          // slot: the value it places; code: the command
    int src_col = 0;    // column in the source line, for messages
    const FieldSpec* member_spec = nullptr;
};

struct Row {
    int line = 0;  // source line
    std::vector<Seg> segs;
    std::string grid;          // the row as printed characters, slots and codes blank
    std::vector<Item> before;  // map switches made at the start of the row
    MapState map;              // the field map its slots read from
    int slots = 0;
    int bound = 0;
};

struct Page {
    unsigned char number = '1';
    std::string laser;
    int line = 0;
    std::vector<Row> rows;
};

// Splits a page row into text, slots ('~' runs) and code items ({bold}, {/bold}, {ul}, {/ul},
// {code X}, which stand in the blank columns they are written in) and raw bytes ({xNN ...}).
Row parse_row(std::string_view src, int line, const Context& cx) {
    Row row;
    row.line = line;
    int col = 1;
    std::size_t i = 0;
    auto text_seg = [&]() -> Seg& {
        if (row.segs.empty() || row.segs.back().kind != Seg::text ||
            row.segs.back().col + row.segs.back().width != col) {
            Seg s;
            s.kind = Seg::text;
            s.col = col;
            s.src_col = static_cast<int>(i) + 2;
            row.segs.push_back(std::move(s));
        }
        return row.segs.back();
    };
    while (i < src.size()) {
        const char c = src[i];
        const int src_col = static_cast<int>(i) + 2;  // after the '|'
        if (c == '{' && i + 1 < src.size() && src[i + 1] == '{') {
            Seg& s = text_seg();
            s.chars.push_back('{');
            ++s.width;
            row.grid.push_back('{');
            ++col;
            i += 2;
            continue;
        }
        if (c == '{') {
            const std::size_t close = src.find('}', i);
            if (close == std::string_view::npos) {
                cx.error(line, src_col, "'{' without '}'");
                return row;
            }
            const std::string_view body = src.substr(i + 1, close - i - 1);
            const int span = static_cast<int>(close - i + 1);
            const auto toks = split_blanks(body);
            if (!toks.empty() && parse_hex_byte(toks[0])) {
                Seg& s = text_seg();
                for (auto t : toks) {
                    auto b = parse_hex_byte(t);
                    if (!b || prt::classify(*b) != prt::ByteClass::ordinary) {
                        cx.error(
                            line, src_col,
                            "\"" + std::string(t) + "\" is not an ordinary byte (00-7E, B0-DB)");
                        continue;
                    }
                    s.chars.push_back(static_cast<char>(*b));
                    ++s.width;
                    row.grid.push_back('.');
                    ++col;
                }
            } else {
                const bool code_item =
                    toks.size() == 1 && (toks[0] == "bold" || toks[0] == "/bold" ||
                                         toks[0] == "ul" || toks[0] == "/ul");
                MapState none{};
                auto it =
                    code_item ? parse_stream_item(body, none, cx, line, src_col) : std::nullopt;
                if (!code_item) {
                    cx.error(line, src_col,
                             "a page row places values in '~' slots; only {bold}, {/bold}, {ul}, "
                             "{/ul} and {xNN} are written in it");
                } else if (it) {
                    Seg s;
                    s.kind = Seg::code;
                    s.col = col;
                    s.item = *it;
                    s.src_col = src_col;
                    row.segs.push_back(std::move(s));
                }
                row.grid.append(static_cast<std::size_t>(span), ' ');
                col += span;
            }
            i = close + 1;
            continue;
        }
        if (c == '~') {
            std::size_t j = i;
            while (j < src.size() && src[j] == '~') ++j;
            Seg s;
            s.kind = Seg::slot;
            s.col = col;
            s.width = static_cast<int>(j - i);
            s.src_col = src_col;
            row.segs.push_back(std::move(s));
            row.grid.append(j - i, ' ');
            col += static_cast<int>(j - i);
            ++row.slots;
            i = j;
            continue;
        }
        if (c < ' ' || c > '~') {
            cx.error(line, src_col, "only plain characters in a row; write other bytes as {xNN}");
            ++i;
            continue;
        }
        Seg& s = text_seg();
        s.chars.push_back(c);
        ++s.width;
        row.grid.push_back(c);
        ++col;
        ++i;
    }
    // Trailing blanks print nothing.
    while (!row.grid.empty() && row.grid.back() == ' ') row.grid.pop_back();
    for (auto& s : row.segs) {
        if (s.kind != Seg::text) continue;
        while (!s.chars.empty() && s.chars.back() == ' ') {
            s.chars.pop_back();
            --s.width;
        }
    }
    // Every code a row switches on, it switches off again: a page leaves the printer as it
    // found it.
    {
        bool bold = false, under = false;
        for (const auto& sg : row.segs) {
            if (sg.kind != Seg::code) continue;
            if (sg.item.ch == prt::cmd_code_E) bold = true;
            if (sg.item.ch == prt::cmd_code_F) bold = false;
            if (sg.item.ch == prt::cmd_underline_on) under = true;
            if (sg.item.ch == prt::cmd_underline_off) under = false;
        }
        if (bold) cx.error(line, 0, "the row leaves bold on");
        if (under) cx.error(line, 0, "the row leaves underline on");
    }
    const int width = col - 1;
    int last = 0;
    for (const auto& s : row.segs) {
        if (s.kind == Seg::code) continue;
        if (s.width > 0) last = std::max(last, s.col + s.width - 1);
    }
    if (last > prt::print_columns) {
        cx.error(line, 0,
                 "the row is " + std::to_string(last) + " columns wide; a printed line holds " +
                     std::to_string(prt::print_columns));
    }
    (void)width;
    return row;
}

// ---------------------------------------------------------------------------------------------
// Emitting text: blanks as column moves, runs as repeats, words as dictionary codes.

struct LineWriter {
    std::vector<Op>& ops;
    bool direct;    // direct mode: no line buffer, a column move sends CR and blanks
    int known = 1;  // the print column the next byte goes to; 0 when not known

    void move_to(int col) {
        if (known > 0 && col >= known && col - known < min_gap_for_move) {
            if (col > known)
                ops.push_back(
                    Op::make_text(std::string(static_cast<std::size_t>(col - known), ' ')));
        } else {
            ops.push_back(Op::make_command(prt::cmd_column, {static_cast<unsigned char>(col)}));
        }
        known = col;
    }

    // Characters at `col`, blanks included.
    void text(int col, const std::string& chars) {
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
            known = col + static_cast<int>(j);
            i = j;
        }
    }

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
                flush();
                std::size_t left = run;
                while (left > 0) {
                    const std::size_t n = std::min<std::size_t>(left, max_repeat);
                    if (n < static_cast<std::size_t>(min_run_for_repeat)) {
                        pending.append(n, s[i]);
                    } else {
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
constexpr int band_dots = 6;

bool horizontal_rule(char c) {
    return c == '-' || c == '=' || c == '_';
}

// Which characters of the page are rules: '|' always; '-' and '=' in runs of two or more or next
// to a junction; '_' in runs of two or more; '+' when a rule meets it.
struct RuleGrid {
    std::vector<std::string> grid;
    std::vector<std::vector<bool>> rule;

    char at(int r, int c) const {
        if (r < 0 || r >= static_cast<int>(grid.size())) return ' ';
        const auto& g = grid[static_cast<std::size_t>(r)];
        if (c < 0 || c >= static_cast<int>(g.size())) return ' ';
        return g[static_cast<std::size_t>(c)];
    }
    bool is_rule(int r, int c) const {
        if (r < 0 || r >= static_cast<int>(rule.size())) return false;
        const auto& g = rule[static_cast<std::size_t>(r)];
        if (c < 0 || c >= static_cast<int>(g.size())) return false;
        return g[static_cast<std::size_t>(c)];
    }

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
                    rule[r][c] = l == ch || rt == ch || (ch != '_' && (l == '+' || rt == '+'));
                }
            }
            for (std::size_t c = 0; c < g.size(); ++c) {
                if (g[c] != '+') continue;
                const int ri = static_cast<int>(r), ci = static_cast<int>(c);
                const bool h = (is_rule(ri, ci - 1) && horizontal_rule(at(ri, ci - 1))) ||
                               (is_rule(ri, ci + 1) && horizontal_rule(at(ri, ci + 1)));
                const bool v = at(ri - 1, ci) == '|' || at(ri + 1, ci) == '|' ||
                               at(ri - 1, ci) == '+' || at(ri + 1, ci) == '+';
                rule[r][c] = h || v;
            }
        }
    }

    // Draws row r into 480-column bands (one byte a column, bit 6 the top dot of the band).
    void draw(int r, std::array<std::vector<unsigned char>, 2>& bands) const {
        for (auto& b : bands)
            b.assign(static_cast<std::size_t>(prt::print_columns * dots_per_col), 0);
        auto dot = [&](int x, int y) {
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
        for (int c = 0; c < static_cast<int>(g.size()) && c < prt::print_columns; ++c) {
            if (!is_rule(r, c)) continue;
            const int x0 = c * dots_per_col, mid = x0 + 2, x1 = x0 + dots_per_col - 1;
            switch (g[static_cast<std::size_t>(c)]) {
                case '|':
                    vline(mid, 0, 11);
                    break;
                case '-':
                    hline(x0, x1, 6);
                    break;
                case '=':
                    hline(x0, x1, 4);
                    hline(x0, x1, 8);
                    break;
                case '_':
                    hline(x0, x1, 11);
                    break;
                case '+': {
                    const char l = at(r, c - 1), rt = at(r, c + 1);
                    const bool left = is_rule(r, c - 1) && (l == '-' || l == '=' || l == '+');
                    const bool right = is_rule(r, c + 1) && (rt == '-' || rt == '=' || rt == '+');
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
    std::size_t w = band.size();
    while (w > 0 && band[w - 1] == 0) --w;
    if (w == 0) return {};
    auto ok = [](std::size_t width) {
        const auto lo = static_cast<unsigned char>(width & 0xFF);
        return prt::direct_sendable(lo) && lo != prt::section_lead;
    };
    while (!ok(w)) ++w;
    std::vector<unsigned char> out = {0x1B, 'K', static_cast<unsigned char>(w & 0xFF),
                                      static_cast<unsigned char>(w >> 8)};
    for (std::size_t x = 0; x < w; ++x) out.push_back(x < band.size() ? band[x] : 0);
    return out;
}

// Bytes that go to the printer unchanged: ordinary runs and pass-through commands.
void emit_raw(std::vector<Op>& ops, const std::vector<unsigned char>& bytes) {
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

enum class Style { draft, data, graphic };

// A page starts with the page command alone: the program sends the user's printer set-up string
// there, which the page set-up command (codes A, M, D, F, J, K) sent after it would undo. Every
// code a page sends is taken back on the same row, so each page leaves the printer as it found it.
void render_page(const Page& page, Style style, std::vector<Op>& ops) {
    ops.push_back(Op::make_command(prt::cmd_page, {page.number}));
    if (style == Style::data) ops.push_back(Op::make_named(prt::cmd_form_name, page.laser));

    // Rows after the last one that prints something are left to the form feed.
    auto prints = [&](const Row& r) {
        if (!r.before.empty()) return true;
        for (const auto& s : r.segs) {
            if (s.kind == Seg::slot) return true;
            if (style != Style::data && s.kind == Seg::code) return true;
            if (style != Style::data && s.kind == Seg::text && !s.chars.empty()) return true;
        }
        return style == Style::graphic && !r.grid.empty();
    };
    std::size_t count = page.rows.size();
    while (count > 0 && !prints(page.rows[count - 1])) --count;

    if (style == Style::graphic) {
        // Line spacing of 18/216 inch: each band of six dots is one line.
        emit_raw(ops, {0x1B, '3', 18});
        std::vector<std::string> grids;
        for (const auto& r : page.rows) grids.push_back(r.grid);
        const RuleGrid rules(grids);
        for (std::size_t ri = 0; ri < count; ++ri) {
            const Row& row = page.rows[ri];
            std::array<std::vector<unsigned char>, 2> bands;
            rules.draw(static_cast<int>(ri), bands);
            for (const auto& it : row.before) emit_item(ops, it);
            LineWriter w{ops, true, 1};
            const auto a = band_image(bands[0]);
            if (!a.empty()) {
                emit_raw(ops, a);
                w.known = 0;
            }
            for (const auto& s : row.segs) {
                if (s.kind == Seg::text) {
                    std::string chars = s.chars;
                    for (std::size_t k = 0; k < chars.size(); ++k) {
                        if (rules.is_rule(static_cast<int>(ri), s.col - 1 + static_cast<int>(k))) {
                            chars[k] = ' ';
                        }
                    }
                    w.text(s.col, chars);
                } else if (s.kind == Seg::slot) {
                    w.move_to(s.col);
                    emit_item(ops, s.item);
                    w.known = 0;
                } else {
                    emit_item(ops, s.item);
                }
            }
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
                    ops.push_back(
                        Op::make_command(prt::cmd_column, {static_cast<unsigned char>(s.col)}));
                } else {
                    w.move_to(s.col);
                }
                emit_item(ops, s.item);
                w.known = 0;
            } else if (style == Style::data) {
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
        ops.push_back(Op::make_command(ri + 1 == count ? prt::cmd_page_end : prt::cmd_line_end));
    }
    if (count == 0) ops.push_back(Op::make_command(prt::cmd_page_end));
}

// ---------------------------------------------------------------------------------------------
// The source as a whole.

struct Source {
    std::string file;
    int file_line = 0;
    int form = -1;
    int form_line = 0;
    std::vector<unsigned char> layout_sections;
    std::string graphic;  // name of the graphic file; empty for none
    int graphic_line = 0;
    std::vector<Page> pages;
    std::vector<Section> streams;
};

bool valid_laser_name(const std::string& n) {
    if (n.empty() || n.size() > max_laser_name) return false;
    for (char c : n) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) {
            return false;
        }
    }
    return true;
}

// Compiles the content of a stream line (after its '|' or ':').
void stream_content(std::string_view src, int line, MapState& map, const Context& cx,
                    std::vector<Op>& ops) {
    std::string text;
    auto flush = [&] {
        if (!text.empty()) ops.push_back(Op::make_text(text));
        text.clear();
    };
    std::size_t i = 0;
    while (i < src.size()) {
        const char c = src[i];
        const int col = static_cast<int>(i) + 2;
        if (c == '{' && i + 1 < src.size() && src[i + 1] == '{') {
            text.push_back('{');
            i += 2;
            continue;
        }
        if (c == '{') {
            const std::size_t close = src.find('}', i);
            if (close == std::string_view::npos) {
                cx.error(line, col, "'{' without '}'");
                return;
            }
            auto it = parse_stream_item(src.substr(i + 1, close - i - 1), map, cx, line, col);
            if (it) {
                flush();
                emit_item(ops, *it);
            }
            i = close + 1;
            continue;
        }
        if (c < ' ' || c > '~') {
            cx.error(line, col,
                     "only plain characters in a stream line; write other bytes as {xNN}");
            ++i;
            continue;
        }
        text.push_back(c);
        ++i;
    }
    flush();
}

void parse_source(const CompileInput& in, Source& src, const Context& cx) {
    std::vector<std::string_view> lines;
    {
        std::string_view all(in.text);
        std::size_t start = 0;
        while (start <= all.size()) {
            std::size_t nl = all.find('\n', start);
            if (nl == std::string_view::npos) nl = all.size();
            lines.push_back(all.substr(start, nl - start));
            start = nl + 1;
        }
    }
    enum class Block { none, page, section } block = Block::none;
    Page* page = nullptr;
    Section* section = nullptr;
    MapState stream_map{};
    // The field map of the page rows: the form's own; a map line switches it for the rest of the
    // page. After a page that switched it, the next page does not know which map is current (a
    // draft page keeps the switched map, a data-only page goes back to the form's own) until a
    // map line names one.
    MapState page_map{};
    bool switched = false;
    std::vector<Item> pending_before;
    auto close_page = [&](int line) {
        if (!page) return;
        for (const auto& r : page->rows) {
            if (r.bound < r.slots) {
                cx.error(r.line, 0,
                         "the row has " + std::to_string(r.slots) + " '~' slots and " +
                             std::to_string(r.bound) + " items bound to them");
            }
            for (const auto& b : r.before) {
                if (prt::special_value_form(b.text) != 0) switched = true;
            }
        }
        if (!pending_before.empty()) {
            cx.error(line, 0, "a map line must be followed by a row");
            pending_before.clear();
        }
    };
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const int line = static_cast<int>(li) + 1;
        std::string_view raw = lines[li];
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view t = tools::trim_line(raw);
        if (t.empty() || t[0] == '#') continue;
        if (block == Block::page && raw[0] == '|') {
            Row row = parse_row(raw.substr(1), line, cx);
            row.before = std::move(pending_before);
            pending_before.clear();
            for (const auto& b : row.before)
                page_map = MapState{prt::special_value_form(b.text), false};
            row.map = page_map;
            page->rows.push_back(std::move(row));
            if (static_cast<int>(page->rows.size()) == max_rows + 1) {
                cx.error(line, 0,
                         "page " + std::string(1, static_cast<char>(page->number)) +
                             " has more than " + std::to_string(max_rows) +
                             " rows; a printed page holds " + std::to_string(max_rows));
            }
            continue;
        }
        if (block == Block::page && t[0] == '>') {
            if (page->rows.empty()) {
                cx.error(line, 1, "a '>' line binds the slots of the row above it");
                continue;
            }
            Row& row = page->rows.back();
            MapState map = row.map;
            const std::string_view body = t.substr(1);
            std::size_t pos = 0;
            for (auto tok : split_blanks(body)) {
                pos = static_cast<std::size_t>(tok.data() - raw.data());
                const int col = static_cast<int>(pos) + 1;
                Seg* slot = nullptr;
                int seen = 0;
                for (auto& s : row.segs) {
                    if (s.kind != Seg::slot) continue;
                    if (seen++ == row.bound) {
                        slot = &s;
                        break;
                    }
                }
                if (!slot) {
                    cx.error(line, col, "more items than the row has '~' slots");
                    break;
                }
                const FieldSpec* member_spec = nullptr;
                auto it = parse_value_item(tok, map, cx, line, col, &member_spec);
                ++row.bound;
                if (!it) continue;
                if (it->kind == Item::special && prt::special_value_form(it->text) != 0) {
                    cx.error(line, col,
                             "a schedule's map is switched by a map line, not in a slot");
                    continue;
                }
                if (member_spec && member_spec->store == Store::text &&
                    slot->width < static_cast<int>(member_spec->size) - 1) {
                    cx.error(line, col,
                             std::string(member_spec->member) + " prints up to " +
                                 std::to_string(member_spec->size - 1) +
                                 " characters; its slot holds " + std::to_string(slot->width));
                }
                if (member_spec && member_spec->store == Store::i32 &&
                    slot->width < amount_columns) {
                    cx.error(line, col,
                             std::string(member_spec->member) + " prints an amount in " +
                                 std::to_string(amount_columns) + " columns; its slot holds " +
                                 std::to_string(slot->width));
                }
                slot->item = *it;
                slot->member_spec = member_spec;
            }
            continue;
        }
        if (block == Block::section && (raw[0] == '|' || raw[0] == ':')) {
            stream_content(raw.substr(1), line, stream_map, cx, section->ops);
            if (raw[0] == '|') section->ops.push_back(Op::make_command(prt::cmd_line_end));
            continue;
        }
        const auto toks = split_blanks(t);
        const std::string_view kw = toks[0];
        if (kw == "end") {
            if (block == Block::none) {
                cx.error(line, 1, "\"end\" without a page or section");
            }
            if (block == Block::page) close_page(line);
            block = Block::none;
            page = nullptr;
            section = nullptr;
            continue;
        }
        if (block == Block::page && kw == "map") {
            if (toks.size() != 2 || prt::special_value_form(toks[1]) == 0) {
                cx.error(line, 1, "a map line names SCHA, SCHB or SCHC");
                continue;
            }
            Item it;
            it.kind = Item::special;
            it.text = std::string(toks[1]);
            pending_before.push_back(it);
            continue;
        }
        if (block != Block::none) {
            cx.error(line, 1,
                     block == Block::page ? "a page holds rows ('|'), bindings ('>') and map lines"
                                          : "a section holds stream lines ('|' or ':')");
            continue;
        }
        if (kw == "file") {
            if (toks.size() != 2 || !valid_dos_name(std::string(toks[1]), 8)) {
                cx.error(line, 1, "\"file\" names the output as a DOS name, e.g. NJ-1040.P91");
                continue;
            }
            src.file = std::string(toks[1]);
            src.file_line = line;
        } else if (kw == "form") {
            auto n = toks.size() == 2 ? parse_number(toks[1]) : std::nullopt;
            if (!n || *n > 10) {
                cx.error(line, 1, "\"form\" takes a form type 0-10");
                continue;
            }
            src.form = *n;
            src.form_line = line;
        } else if (kw == "sections") {
            src.layout_sections.clear();
            for (std::size_t k = 1; k < toks.size(); ++k) {
                if (toks[k] == "1" || toks[k] == "2") {
                    const auto d = static_cast<unsigned char>(toks[k][0]);
                    if (std::find(src.layout_sections.begin(), src.layout_sections.end(), d) !=
                        src.layout_sections.end()) {
                        cx.error(line, 1, "section " + std::string(toks[k]) + " named twice");
                    }
                    src.layout_sections.push_back(d);
                } else {
                    cx.error(line, 1, "pages make section 1 (draft) and 2 (data only)");
                }
            }
            std::sort(src.layout_sections.begin(), src.layout_sections.end());
        } else if (kw == "graphic") {
            if (toks.size() != 2 || !valid_dos_name(std::string(toks[1]), 8)) {
                cx.error(line, 1, "\"graphic\" names the graphic file as a DOS name");
                continue;
            }
            src.graphic = std::string(toks[1]);
            src.graphic_line = line;
        } else if (kw == "page") {
            if (src.form < 0) {
                cx.error(line, 1, "\"form\" must come before the first page");
                src.form = 0;
            }
            Page p;
            p.line = line;
            if (toks.size() < 2 || toks[1].size() != 1 || toks[1][0] < '1' || toks[1][0] > '9') {
                cx.error(line, 1, "a page is numbered 1-9");
            } else {
                p.number = static_cast<unsigned char>(toks[1][0]);
            }
            if (toks.size() == 4 && toks[2] == "laser") {
                p.laser = std::string(toks[3]);
                if (!valid_laser_name(p.laser)) {
                    cx.error(line, 1, "a laser form name is a DOS base name of 1-8 characters");
                }
            } else if (toks.size() != 2) {
                cx.error(line, 1, "a page line is: page N [laser NAME]");
            }
            src.pages.push_back(std::move(p));
            page = &src.pages.back();
            page_map = MapState{src.form, switched};
            block = Block::page;
        } else if (kw == "section") {
            if (src.form < 0) {
                cx.error(line, 1, "\"form\" must come before the first section");
                src.form = 0;
            }
            if (toks.size() != 2 || toks[1].empty()) {
                cx.error(line, 1, "a section line is: section D");
                continue;
            }
            std::optional<unsigned char> d;
            if (toks[1] == "lead") {
                d = std::nullopt;
            } else if (toks[1].size() == 1) {
                d = static_cast<unsigned char>(toks[1][0]);
            } else if (auto b = parse_hex_byte(toks[1])) {
                d = *b;
            } else {
                cx.error(line, 1, "a section is named by one character, xNN or lead");
                continue;
            }
            if (!d && !src.streams.empty()) {
                cx.error(line, 1, "the lead section must come first");
            }
            Section s;
            s.digit = d;
            src.streams.push_back(std::move(s));
            section = &src.streams.back();
            stream_map = MapState{src.form, false};
            block = Block::section;
        } else {
            cx.error(line, 1, "unknown line \"" + std::string(kw) + "\"");
        }
    }
    if (block == Block::page) close_page(static_cast<int>(lines.size()));
    if (block != Block::none) cx.error(static_cast<int>(lines.size()), 0, "missing \"end\"");
}

}  // namespace

namespace {

// A base name as DOS opens it: blanks dropped, upper case, cut to eight characters.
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
    if (form >= 2 && form <= 4) return "NJA.P91";
    return dos_base(catalogue_name) + ".P91";
}

std::string graphic_file_name(const std::string& catalogue_name) {
    return dos_base("DOT" + catalogue_name) + ".P91";
}

CompileResult compile(const CompileInput& in) {
    CompileResult res;
    Context cx{in.name, &res.errors};
    Source src;
    parse_source(in, src, cx);
    if (src.file.empty()) cx.error(0, 0, "no \"file\" line names the output");
    if (src.form < 0) cx.error(0, 0, "no \"form\" line");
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
            std::vector<std::string> drawn_rows;
            for (const auto& r : p.rows) drawn_rows.push_back(r.grid);
            for (std::size_t ri = 0; ri < p.rows.size(); ++ri) {
                const auto& r = p.rows[ri];
                std::string drawn = r.grid;
                for (const auto& sg : r.segs) {
                    if (sg.kind != Seg::slot) continue;
                    const auto end = static_cast<std::size_t>(sg.col - 1 + sg.width);
                    if (drawn.size() < end) drawn.resize(end, ' ');
                    for (int c = 0; c < sg.width; ++c)
                        drawn[static_cast<std::size_t>(sg.col - 1 + c)] = '~';
                }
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
    if (!res.errors.empty()) return res;

    PrintFile main;
    for (unsigned char d : src.layout_sections) {
        Section s;
        s.digit = d;
        for (const auto& p : src.pages)
            render_page(p, d == '1' ? Style::draft : Style::data, s.ops);
        main.sections.push_back(std::move(s));
    }
    for (auto& s : src.streams) main.sections.push_back(s);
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
            const auto pv = preview(*bytes, d, src.form, why);
            if (!pv) {
                cx.error(0, 0, why);
                continue;
            }
            for (const auto& c : pv->clashes) {
                cx.error(0, 0, std::string(d == '1' ? "draft " : "data-only ") + c);
            }
        }
        if (!res.errors.empty()) return res;
    }
    res.files.push_back({src.file, *bytes});
    res.summary = src.file + ": " + std::to_string(src.pages.size()) + " pages, " +
                  std::to_string(bytes->size()) + " bytes";
    if (!src.graphic.empty()) {
        PrintFile g;
        Section s;
        s.digit = '4';
        for (const auto& p : src.pages) render_page(p, Style::graphic, s.ops);
        g.sections.push_back(std::move(s));
        // Statements printed after a graphic page use ordinary line ends: the file ends in a
        // section that is not a graphic one.
        Section tail;
        tail.digit = '1';
        g.sections.push_back(std::move(tail));
        for (const auto& op : g.sections[0].ops) {
            if (op.kind != Op::text) continue;
            for (char c : op.bytes) {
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
        res.files.push_back({gname, *gbytes});
        res.summary += "\n" + gname + ": " + std::to_string(src.pages.size()) + " graphic pages, " +
                       std::to_string(gbytes->size()) + " bytes";
    }
    return res;
}

}  // namespace nj::printtool
