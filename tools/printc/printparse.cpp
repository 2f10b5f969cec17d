// The reader of the print sources. See data/print/README.md for the language.
#include "tools/printc/printparse.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

namespace nj::printtool::parse {

namespace {

constexpr int max_rows = 60;               // rows of a printed page (6 lines an inch, 10 inches)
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

// Byte tables, so that a character is told by a look-up rather than by a chain of comparisons:
// the value of each hex digit (not_hex for any other byte), and not_hex for every byte but the
// one each table stands for.
constexpr unsigned char not_hex = 0x10;
constexpr std::array<unsigned char, 256> digit_values = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        t[static_cast<std::size_t>(c)] =
            c >= '0' && c <= '9'   ? static_cast<unsigned char>(c - '0')
            : c >= 'A' && c <= 'F' ? static_cast<unsigned char>(c - 'A' + 10)
            : c >= 'a' && c <= 'f' ? static_cast<unsigned char>(c - 'a' + 10)
                                   : not_hex;
    }
    return t;
}();
constexpr std::array<unsigned char, 256> except(std::initializer_list<unsigned char> bytes) {
    std::array<unsigned char, 256> t{};
    t.fill(not_hex);
    for (unsigned char b : bytes) t[b] = 0;
    return t;
}
constexpr auto not_x = except({'x', 'X'});
constexpr auto not_blank = except({' '});
// not_hex for the bytes that are not ordinary characters of a print file.
constexpr std::array<unsigned char, 256> not_ordinary = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        if (prt::classify(static_cast<unsigned char>(b)) != prt::ByteClass::ordinary)
            t[static_cast<std::size_t>(b)] = not_hex;
    }
    return t;
}();

unsigned char at(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

int hex_digit(char c) {
    const unsigned char v = digit_values[static_cast<unsigned char>(c)];
    return v == not_hex ? -1 : v;
}

// "xNN" -> the byte.
std::optional<unsigned char> parse_hex_byte(std::string_view s) {
    if (s.size() != 3) return std::nullopt;
    const unsigned char hi = digit_values[at(s, 1)], lo = digit_values[at(s, 2)];
    if ((not_x[at(s, 0)] | hi | lo) & not_hex) return std::nullopt;
    return static_cast<unsigned char>(hi * 16 + lo);
}

// A run of ordinary bytes as the dumper writes it, xNN words one blank apart: its bytes appended
// to `out`, each told through the tables and the whole run tested once. Any other run (other
// blanks, a word that is not a byte, a byte that is not ordinary) is left to be read word by
// word, with its message, and `out` is left as it was.
bool read_byte_run(std::string_view body, std::string& out) {
    if (body.empty() || not_x[at(body, 0)] != 0 || (body.size() + 1) % 4 != 0) return false;
    const std::size_t n = (body.size() + 1) / 4;
    const std::size_t start = out.size();
    out.resize(start + n);
    char* to = out.data() + start;
    unsigned bad = 0;
    auto word = [&](std::size_t k) {
        const std::size_t p = 4 * k;
        const unsigned char hi = digit_values[at(body, p + 1)], lo = digit_values[at(body, p + 2)];
        const auto b = static_cast<unsigned char>((hi << 4) | (lo & 0x0F));
        bad |= not_x[at(body, p)] | hi | lo | not_ordinary[b];
        to[k] = static_cast<char>(b);
    };
    for (std::size_t k = 0; k + 1 < n; ++k) {
        word(k);
        bad |= not_blank[at(body, 4 * k + 3)];
    }
    word(n - 1);
    if ((bad & not_hex) == 0) return true;
    out.resize(start);
    return false;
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

// 1 for a blank and a tab, the bytes that part the words of an item.
constexpr std::array<unsigned char, 256> word_gap = [] {
    std::array<unsigned char, 256> t{};
    t[' '] = 1;
    t['\t'] = 1;
    return t;
}();

// Where the word that `s` starts with ends: at its first blank or tab, or at the end of `s`.
std::size_t word_end(std::string_view s) {
    std::size_t j = 0;
    while (j < s.size() && word_gap[at(s, j)] == 0) ++j;
    return j;
}

// Whether `s` holds no blank or tab: its bytes' marks gathered with no test for each.
bool one_word(std::string_view s) {
    unsigned gaps = 0;
    for (char c : s) gaps |= word_gap[static_cast<unsigned char>(c)];
    return gaps == 0;
}

// The words of a text between blanks and tabs, found where they lie: the first few are kept (no
// keyword takes more), the others found again when asked for, and none copied into a list.
class Tokens {
  public:
    class iterator {
      public:
        iterator(std::string_view rest) : rest_(rest) { ++*this; }
        std::string_view operator*() const { return word_; }
        // Words are mostly one blank apart.
        iterator& operator++() {
            std::size_t i = 0;
            while (i < rest_.size() && (rest_[i] == ' ' || rest_[i] == '\t')) ++i;
            const std::size_t j = i + word_end(rest_.substr(i));
            word_ = std::string_view(rest_.data() + i, j - i);
            rest_.remove_prefix(j);
            return *this;
        }
        bool operator!=(const iterator& o) const { return word_.data() != o.word_.data(); }
        bool at_end() const { return word_.empty(); }

      private:
        std::string_view rest_;
        std::string_view word_;
    };

    // Only the words kept are looked for at once, and whether there are more; a long item's
    // words are counted when asked for (a run of hex bytes is read word by word and never is).
    explicit Tokens(std::string_view s) : text_(s) {
        if (!s.empty() && one_word(s)) {
            first_[count_++] = Word{s.data(), s.size()};  // most items are one word
            return;
        }
        for (iterator it(s); !it.at_end() && count_ <= kept; ++it) {
            if (count_ < kept) first_[count_] = Word{(*it).data(), (*it).size()};
            ++count_;
        }
    }
    std::size_t size() const {
        if (count_ <= kept) return count_;
        std::size_t n = 0;
        for (iterator it(text_); !it.at_end(); ++it) ++n;
        return n;
    }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](std::size_t k) const {
        if (k < kept)
            return k < count_ ? std::string_view(first_[k].at, first_[k].size) : std::string_view();
        iterator it(text_);
        for (; k > 0; --k) ++it;
        return *it;
    }
    iterator begin() const { return iterator(text_); }
    // Every iterator past the last word holds an empty word at the end of the text.
    iterator end() const { return iterator(text_.substr(text_.size())); }

  private:
    static constexpr std::size_t kept = 4;
    std::string_view text_;
    // Only the first count_ are set: nothing is cleared for each item.
    struct Word {
        const char* at;
        std::size_t size;
    };
    Word first_[kept];
    std::size_t count_ = 0;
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
        it.text = std::move(*name);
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
    const Tokens& toks;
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
    it.text = std::move(*name);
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

// The keywords that start alike stand together: an item's word is compared only with those of
// its first character, found through a table.
constexpr Keyword keywords[] = {
    {"col", 1, column_item, Item::column, 0},
    {"code", 1, code_item, Item::code, 0},
    {"rep", 2, repeat_item, Item::repeat, 0},
    {"ul", 0, nullptr, Item::code, prt::cmd_underline_on},
    {"/ul", 0, nullptr, Item::code, prt::cmd_underline_off},
    {"/bold", 0, nullptr, Item::code, prt::cmd_code_F},
    {"bold", 0, nullptr, Item::code, prt::cmd_code_E},
    {"setup", 0, nullptr, Item::setup, 0},
    {"sol", 0, nullptr, Item::sol, 0},
    {"endpage", 0, nullptr, Item::endpage, 0},
    {"eol", 0, nullptr, Item::eol, 0},
    {"nop", 0, nullptr, Item::nop, 0},
    {"page", 1, page_item, Item::page, 0},
    {"pass", 1, pass_item, Item::pass, 0},
    {"formname", 1, formname_item, Item::formname, 0},
};

// Where the keywords of each first character start in the table, and how many there are.
struct KeywordRange {
    unsigned char first = 0;
    unsigned char count = 0;
};
constexpr std::array<KeywordRange, 256> keyword_ranges = [] {
    std::array<KeywordRange, 256> t{};
    for (std::size_t i = std::size(keywords); i-- > 0;) {
        KeywordRange& r = t[static_cast<unsigned char>(keywords[i].name[0])];
        r.first = static_cast<unsigned char>(i);
        ++r.count;
    }
    return t;
}();
static_assert([] {
    for (std::size_t i = 0; i < std::size(keywords); ++i) {
        const KeywordRange r = keyword_ranges[static_cast<unsigned char>(keywords[i].name[0])];
        if (i < r.first || i >= r.first + r.count) return false;  // a keyword standing apart
    }
    return true;
}());

// Every item of a stream line: {keyword args}, a dictionary word, ordinary bytes or a value item.
std::optional<Item> parse_stream_item(std::string_view body, MapState& map, const Context& cx,
                                      int line, int col) {
    const auto toks = Tokens(body);
    if (toks.empty()) {
        cx.error(line, col, "empty braces");
        return std::nullopt;
    }
    const std::string_view k = toks[0];
    auto want = [&](std::size_t n) {
        if (toks.size() != n) {
            cx.error(line, col,
                     "\"" + std::string(k) + "\" takes " + std::to_string(n - 1) +
                         (n == 2 ? " argument" : " arguments"));
            return false;
        }
        return true;
    };
    const KeywordRange r = keyword_ranges[static_cast<unsigned char>(k[0])];
    for (const Keyword& kw : std::span(keywords + r.first, r.count)) {
        if (k != kw.name) continue;
        if (!want(kw.args + 1)) return std::nullopt;
        if (kw.parse) return kw.parse(KeywordItem{toks, map, cx, line, col});
        return item_of_kind(kw.kind, kw.ch);
    }
    if (k[0] == '~') {
        if (!want(1)) return std::nullopt;
        Item it;
        it.kind = Item::word;
        const std::string_view w = k.substr(1);
        int code = words().code_of(w);
        if (code < 0) {
            auto b = parse_hex_byte(w);
            if (b && prt::classify(*b) == prt::ByteClass::word && words().of(*b).empty()) code = *b;
        }
        if (code < 0) {
            cx.error(line, col, "\"" + std::string(w) + "\" is not a word of the dictionary");
            return std::nullopt;
        }
        it.ch = static_cast<unsigned char>(code);
        return it;
    }
    if (parse_hex_byte(k)) {
        Item it;
        it.kind = Item::bytes;
        it.text.reserve(body.size() / 3 + 1);  // "xNN" and a blank a byte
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
            const auto toks = Tokens(body);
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
// `text` holds the line's text while it is read: one buffer for the whole source, so that its
// room is kept from line to line.
void stream_content(std::string_view src, int line, MapState& map, const Context& cx,
                    std::vector<Op>& ops, std::string& text) {
    text.clear();
    auto flush = [&] {
        if (!text.empty()) ops.push_back(Op::make_text(text));
        text.clear();
    };
    std::size_t i = 0;
    while (i < src.size()) {
        if (src[i] == '{') {
            const int col = static_cast<int>(i) + 2;
            if (i + 1 < src.size() && src[i + 1] == '{') {
                text.push_back('{');
                i += 2;
                continue;
            }
            const std::size_t close = src.find('}', i);
            if (close == std::string_view::npos) {
                cx.error(line, col, "'{' without '}'");
                return;
            }
            const std::string_view body = src.substr(i + 1, close - i - 1);
            i = close + 1;
            // A run of bytes as the dumper writes it is read straight into its text.
            if (!body.empty() && not_x[at(body, 0)] == 0) {
                flush();
                ops.push_back(Op::make_text({}));
                if (read_byte_run(body, ops.back().bytes)) continue;
                ops.pop_back();
            }
            auto it = parse_stream_item(body, map, cx, line, col);
            if (it) {
                flush();
                emit_item(ops, std::move(*it));
            }
            continue;
        }
        // The plain characters up to the next brace join the text at once; any other byte
        // among them is refused where it stands.
        const std::size_t n = plain_run(src.substr(i), '{');
        text.append(src.substr(i, n));
        i += n;
        if (i < src.size() && src[i] != '{') {
            cx.error(line, static_cast<int>(i) + 2,
                     "only plain characters in a stream line; write other bytes as {xNN}");
            ++i;
        }
    }
    flush();
}

}  // namespace

namespace {

// An item's command, its text copied from an item kept or moved from one read for the purpose.
template <class I>
void emit(std::vector<Op>& ops, I&& it) {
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
            ops.push_back(Op::make_named(prt::cmd_special, std::forward<I>(it).text));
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
            ops.push_back(Op::make_named(prt::cmd_form_name, std::forward<I>(it).text));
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
            ops.push_back(Op::make_text(std::forward<I>(it).text));
            break;
        case Item::word:
            ops.push_back(Op::make_text(std::string(1, static_cast<char>(it.ch))));
            break;
    }
}

}  // namespace

void emit_item(std::vector<Op>& ops, const Item& it) {
    emit(ops, it);
}

void emit_item(std::vector<Op>& ops, Item&& it) {
    emit(ops, std::move(it));
}

void parse_source(const CompileInput& in, Source& src, const Context& cx) {
    std::vector<std::string_view> lines;
    {
        std::string_view all(in.text);
        lines.reserve(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
        std::size_t start = 0;
        while (start <= all.size()) {
            std::size_t nl = all.find('\n', start);
            if (nl == std::string_view::npos) nl = all.size();
            lines.push_back(all.substr(start, nl - start));
            start = nl + 1;
        }
    }
    std::string line_text;  // a stream line's text as it is read
    // A section takes two lines at least, "section" and "end".
    src.streams.reserve(lines.size() / 2 + 1);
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
        // A stream line (never blank, never a comment) is read before the line is trimmed.
        if (block == Block::section && !raw.empty() && (raw[0] == '|' || raw[0] == ':')) {
            stream_content(raw.substr(1), line, stream_map, cx, section->ops, line_text);
            if (raw[0] == '|') section->ops.push_back(Op::make_command(prt::cmd_line_end));
            continue;
        }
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
            for (auto tok : Tokens(body)) {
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
        const auto toks = Tokens(t);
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
            // Room for every command its stream lines can make: each item at most itself and the
            // text in front of it, each line a text after its last item and a line end.
            std::size_t end = li + 1;
            while (end < lines.size() && !lines[end].empty() &&
                   (lines[end][0] == '|' || lines[end][0] == ':'))
                ++end;
            const char* from = raw.data() + raw.size();
            const char* to =
                end < lines.size() ? lines[end].data() : in.text.data() + in.text.size();
            s.ops.reserve(2 * static_cast<std::size_t>(std::count(from, to, '{')) +
                          2 * (end - li - 1));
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

}  // namespace nj::printtool::parse
