// The printer-driver source compiler and dumper.
#include "tools/printc/drvsrc.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace nj::printtool {

namespace {

// The names of the control characters.
constexpr std::array<std::string_view, 32> control_names = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// A control character's value is its place in control_names, so ESC, at index 27, gives 0x1B.
// Names must match exactly; on no match the caller goes on to try the token as a number.
std::optional<int> control_of(std::string_view t) {
    if (t.empty() || t[0] < 'A' || t[0] > 'Z') return std::nullopt;  // every name is capitals
    for (std::size_t i = 0; i < control_names.size(); ++i) {
        if (t == control_names[i]) return static_cast<int>(i);
    }
    // These two lie outside the table, which stops at 0x1F.
    if (t == "SP") return 0x20;
    if (t == "DEL") return 0x7F;
    return std::nullopt;
}

std::optional<long> parse_long(std::string_view t) {
    // Seven characters, sign included, keep the value within 9,999,999, so the sum below cannot
    // overflow even a 32-bit long. Callers check their own narrower range.
    if (t.empty() || t.size() > 7) return std::nullopt;
    bool neg = false;
    if (t[0] == '-' || t[0] == '+') {
        neg = t[0] == '-';
        t.remove_prefix(1);
        if (t.empty()) return std::nullopt;
    }
    long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return neg ? -v : v;
}

// The bytes that end a word: blanks, a carriage return, a comment's '#' and a quote.
constexpr std::array<bool, 256> ends_word = [] {
    std::array<bool, 256> e{};
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
    // index. The loop in tokenize casts the same way.
    for (const char c : {' ', '\t', '\r', '#', '"'}) e[static_cast<unsigned char>(c)] = true;
    return e;
}();

// Splits a line into tokens: words, and "quoted text" kept with its quotes; '#' outside quotes
// starts a comment. False when a quote is not closed.
bool tokenize(std::string_view s, std::vector<std::pair<std::string_view, int>>& out) {
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        // Columns count from 1, and a tab counts as one.
        const int col = static_cast<int>(i) + 1;
        if (c == '"') {
            // There is no escape inside quotes: the next quote always closes the text, so a quote
            // character in a code has to be written as 34.
            const std::size_t close = s.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            // The quotes stay on the token so that compile_driver can tell the text "12" from the
            // number 12.
            out.emplace_back(s.substr(i, close - i + 1), col);
            i = close + 1;
            continue;
        }
        // The character here ends no word, so at least one is taken and the outer loop moves on. A
        // quote needs no blank before it: ESC"@" gives two tokens.
        const std::size_t start = i;
        while (i < s.size() && !ends_word[static_cast<unsigned char>(s[i])]) ++i;
        out.emplace_back(s.substr(start, i - start), col);
    }
    return true;
}

// A list key: one character, or xNN for one that the source cannot show ('#', '"', blanks).
std::optional<char> list_key(std::string_view t) {
    if (t.size() == 1) return t[0];
    // The digits are two capitals-only hex digits: x23 is 2 * 16 + 3 = 35, the character '#'. A
    // lone x is a key of its own, taken by the test above.
    if (t.size() == 3 && t[0] == 'x') {
        int v = 0;
        for (char c : t.substr(1)) {
            v *= 16;
            if (c >= '0' && c <= '9') {
                v += c - '0';
            } else if (c >= 'A' && c <= 'F') {
                v += c - 'A' + 10;
            } else {
                return std::nullopt;
            }
        }
        return static_cast<char>(v);
    }
    return std::nullopt;
}

// The inverse of list_key: a key that would be lost in a source line, such as a blank or '#',
// comes out as xNN.
std::string show_key(char k) {
    const auto b = static_cast<unsigned char>(k);
    if (b > 0x20 && b < 0x7F && k != '#' && k != '"') return std::string(1, k);
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string("x") + digits[b >> 4] + digits[b & 15];
}

}  // namespace

// Gathers runs of printable characters in quoted and writes each other byte as a name or a decimal
// number, so the result can be read back by compile_driver as the same bytes.
std::string show_code(const std::string& code) {
    std::string out;
    std::string quoted;
    // Ends the current run, if there is one. It must run before a name or number is added, or the
    // bytes would change their order.
    auto flush = [&] {
        if (!quoted.empty()) {
            if (!out.empty()) out += ' ';
            out += "\"" + quoted + "\"";
        }
        quoted.clear();
    };
    for (char c : code) {
        const auto b = static_cast<unsigned char>(c);
        // A blank, a quote and '#' break the run; they come out as SP, 34 and 35.
        if (b > 0x20 && b < 0x7F && b != '"' && b != '#') {
            quoted.push_back(c);
            continue;
        }
        flush();
        if (!out.empty()) out += ' ';
        if (b < 0x20) {
            out += control_names[b];
        } else if (b == 0x20) {
            out += "SP";
        } else if (b == 0x7F) {
            out += "DEL";
        } else {
            out += std::to_string(b);
        }
    }
    // A code may end in printable text, which is still waiting in quoted.
    flush();
    return out;
}

// Takes the source line by line and collects errors instead of stopping at the first, so one run
// reports as many as it can. The bytes and the summary are filled in only when there are none.
DriverResult compile_driver(const std::string& source_name, const std::string& text) {
    DriverResult res;
    auto error = [&](int line, int col, std::string msg) {
        res.errors.push_back(Diagnostic{source_name, line, col, std::move(msg)});
    };
    std::size_t start = 0;
    int line = 0;
    std::array<int, drv::code_count> seen{};
    // The tokens point into text and hold no characters of their own, so whatever outlives the
    // line is copied out of them.
    std::vector<std::pair<std::string_view, int>> toks;  // the tokens of a line, over `text`
    res.driver.lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                             1);
    // With <= an empty source or the end after a last newline gives one more, empty line, which is
    // skipped; start then passes the size and the loop ends.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const std::string_view raw(text.data() + start, nl - start);
        start = nl + 1;
        ++line;
        toks.clear();
        if (!tokenize(raw, toks)) {
            error(line, 0, "a quote is not closed");
            continue;
        }
        if (toks.empty()) continue;
        const std::string_view kw = toks[0].first;
        if (kw == "driver") {
            if (toks.size() != 2) {
                error(line, 1, "a driver line is: driver NAME.DRV");
                continue;
            }
            res.name = std::string(toks[1].first);
            continue;
        }
        if (kw == "blank") {
            if (toks.size() != 1) {
                error(line, 1, "\"blank\" stands alone");
                continue;
            }
            // A line with key 0 stands for an empty line, and dump_driver writes it as "blank"
            // again.
            res.driver.lines.push_back(drv::Line{});
            continue;
        }
        if (kw == "list") {
            std::optional<char> key;
            if (toks.size() >= 2) key = list_key(toks[1].first);
            if (!key) {
                error(line, 1, "a list line is: list KEY numbers... (KEY one character or xNN)");
                continue;
            }
            drv::Line l;
            l.key = *key;
            // A to O are taken by the control codes, so a list under one of them could not be told
            // from a code.
            if (drv::code_of_key(l.key) >= 0) {
                error(line, toks[1].second, "keys A-O give control codes, not lists");
                continue;
            }
            // Checked on the decoded key, so x3D and x22 are refused as well.
            if (l.key == '=' || l.key == '"') {
                error(line, toks[1].second, "a list key cannot be '=' or '\"'");
                continue;
            }
            for (std::size_t k = 2; k < toks.size(); ++k) {
                auto v = parse_long(toks[k].first);
                if (!v || *v < -32768 || *v > 32767) {
                    error(line, toks[k].second, "a list holds 16-bit numbers");
                    // Goes on with the next number, so each bad one in the list gets its own
                    // message.
                    continue;
                }
                l.list.push_back(static_cast<int16_t>(*v));
            }
            res.driver.lines.push_back(std::move(l));
            continue;
        }
        if (kw.size() != 1 || drv::code_of_key(kw[0]) < 0) {
            error(line, 1, "a line names a code A-O, or is a list or driver line");
            continue;
        }
        drv::Line l;
        l.key = kw[0];
        // The count is read before it is raised, so the first use passes and later ones are
        // reported. The line is still checked to its end.
        if (seen[static_cast<std::size_t>(drv::code_of_key(l.key))]++ != 0) {
            error(line, 1, std::string("code ") + l.key + " is given twice");
        }
        for (std::size_t k = 1; k < toks.size(); ++k) {
            const std::string_view t = toks[k].first;
            // The order decides the meaning: quoted text first, then a control name, then a number
            // from 0 to 255 without a sign.
            if (t.size() >= 2 && t.front() == '"') {
                l.code += t.substr(1, t.size() - 2);
            } else if (auto c = control_of(t)) {
                l.code.push_back(static_cast<char>(*c));
            } else if (auto v = parse_long(t);
                       v && *v >= 0 && *v <= 255 && t[0] != '+' && t[0] != '-') {
                l.code.push_back(static_cast<char>(*v));
            } else {
                error(line, toks[k].second,
                      "\"" + std::string(t) + "\" is no byte (a control name, 0-255 or \"text\")");
            }
        }
        std::string why;
        // A token can be a proper byte and still not be allowed in a code: LF and 0 pass the loop
        // above and are refused here.
        if (!drv::code_writable(l.code, &why))
            error(line, 1, std::string("code ") + l.key + ": " + why);
        res.driver.lines.push_back(std::move(l));
    }
    if (res.name.empty()) error(0, 0, "no \"driver\" line names the file");
    // Nothing is written from a source with errors; res.bytes stays empty.
    if (!res.errors.empty()) return res;
    std::string err;
    // Limits on the driver as a whole show up only here, such as codes that each fit but together
    // exceed the code store.
    auto bytes = drv::write_driver(res.driver, err);
    if (!bytes) {
        error(0, 0, err);
        return res;
    }
    res.bytes = std::move(*bytes);
    std::string& s = res.summary;
    s = res.name;
    s += ": ";
    s += std::to_string(res.driver.lines.size());
    s += " lines, codes ";
    s += std::to_string(res.driver.code_store_used());
    s += " of ";
    s += std::to_string(drv::code_store);
    s += " bytes, lists ";
    s += std::to_string(res.driver.list_store_used());
    s += " of ";
    s += std::to_string(drv::list_store);
    s += " values";
    return res;
}

std::string dump_driver(std::span<const unsigned char> data, const std::string& name) {
    const drv::DriverFile f = drv::parse_driver(data);
    std::string out = "# " + name + ", " + std::to_string(data.size()) + " bytes\n";
    // compile_driver insists on a driver line, so a dump without a name gets a stand-by one.
    out += "driver " + (name.empty() ? std::string("DUMP.DRV") : name) + "\n";
    for (const auto& l : f.lines) {
        if (l.key == '\0') {
            out += "blank\n";
            continue;
        }
        if (l.is_code()) {
            out += l.key;
            out += "  ";
            // An empty code leaves just the key on the line, which compiles back to an empty code.
            out += show_code(l.code);
            out += '\n';
            continue;
        }
        out += "list ";
        out += show_key(l.key);
        for (int16_t v : l.list) {
            out += ' ';
            out += std::to_string(v);
        }
        out += '\n';
    }
    return out;
}

}  // namespace nj::printtool
