/*
 * Parses the line table and compares placed fields with it. parse_line_table cuts the text into
 * lines, parts and words and makes an entry, keyed by form and field index, for each member named.
 * check_lines looks each placed field up there, takes its caption from the row through row_caption
 * and reports differences as text. heading_of finds the numbered row above, which check_lines
 * falls back on when it comes in PlacedField::heading. Captions from both sides pass through
 * collapse, so they are compared with single blanks between words.
 */
#include "tools/captions.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "state/fieldmap.h"
#include "tools/toolsrc.h"

namespace nj::captool {

namespace {

using tools::trim_line;

// Keeps empty pieces: n separators give n + 1 pieces, so "line14 | 14 |" still has three parts and
// is reported for its empty caption, not for its shape. The pieces are views into `s`, which must
// outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        out.push_back(
            s.substr(start, at == std::string_view::npos ? s.size() - start : at - start));
        if (at == std::string_view::npos) return out;
        start = at + 1;
    }
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ') ++i;
        // Blanks at the end of the text leave i at start, and no empty word is added.
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

std::string collapse(std::string_view s) {
    std::string out;
    for (const std::string_view w : words(s)) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// "14", "26b": one or two digits and at most one lower-case letter.
bool line_number(std::string_view w) {
    std::size_t digits = 0;
    while (digits < w.size() && std::isdigit(static_cast<unsigned char>(w[digits]))) ++digits;
    // "1991" has four digits and is refused, so a year that opens a row is not taken for a line
    // number.
    if (digits == 0 || digits > 2) return false;
    const std::size_t rest = w.size() - digits;
    return rest == 0 || (rest == 1 && w[digits] >= 'a' && w[digits] <= 'z');
}

std::string first_word(const std::string& caption) {
    return caption.substr(0, caption.find(' '));
}

// Names a field for messages, with its element after a dot when it has one. An index outside the
// form's map gives "#" and the number, so a message can still be written.
std::string member_name(int form, int field) {
    const auto map = field_map(form);
    if (field < 0 || static_cast<std::size_t>(field) >= map.size())
        return "#" + std::to_string(field);
    std::string s = map[static_cast<std::size_t>(field)].member;
    if (map[static_cast<std::size_t>(field)].element >= 0)
        s += "." + std::to_string(map[static_cast<std::size_t>(field)].element);
    return s;
}

// Tells amounts and counts from texts by how the field is stored. Only these must be in the table
// when they stand on a numbered row; a name or an address may be absent.
bool is_number(int form, int field) {
    const auto map = field_map(form);
    if (field < 0 || static_cast<std::size_t>(field) >= map.size()) return false;
    const Store s = map[static_cast<std::size_t>(field)].store;
    return s == Store::i32 || s == Store::i16;
}

// The word written right before column `col` of the row (blanks skipped), or empty.
std::string_view word_before(std::string_view row, int col) {
    // `col` is 1-based, so the col - 1 characters before it are searched. The bounds keep a column
    // of 0 or one past the end of the row within the text.
    std::size_t end = std::min(row.size(), static_cast<std::size_t>(std::max(col - 1, 0)));
    while (end > 0 && row[end - 1] == ' ') --end;
    // A '~' ends the word as a blank does, so a field drawn directly before it does not become
    // part of it.
    std::size_t start = end;
    while (start > 0 && row[start - 1] != ' ' && row[start - 1] != '~') --start;
    return row.substr(start, end - start);
}

}  // namespace

bool LineTable::covers(int form) const {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const LineEntry& e) { return e.form == form; });
}

const LineEntry* LineTable::find(int form, int field) const {
    for (const auto& e : entries)
        if (e.form == form && e.field == field) return &e;
    return nullptr;
}

std::optional<LineTable> parse_line_table(std::string_view text, const std::string& name,
                                          std::vector<std::string>& errors) {
    LineTable table;
    table.name = name;
    // The caller's list may already hold messages; only those added here decide whether the table
    // is refused.
    const std::size_t before = errors.size();
    auto error = [&](int line, const std::string& msg) {
        errors.push_back(name + ":" + std::to_string(line) + ": " + msg);
    };
    int form = 0;
    int line = 0;
    for (const std::string_view raw : split(text, '\n')) {
        ++line;
        const std::string_view t = trim_line(raw);
        if (t.empty() || t[0] == '#') continue;
        const auto ws = words(t);
        if (ws[0] == "form") {
            // Cleared before the line is checked, so that after a bad form line the lines below
            // are reported, not bound to the form before it.
            form = 0;
            // At most two digits are let through, so the stoi below can neither throw nor
            // overflow.
            if (ws.size() < 2 || ws[1].size() > 2 ||
                !std::all_of(ws[1].begin(), ws[1].end(),
                             [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
                error(line, "a form line names a form type: form <1-10>");
                continue;
            }
            const int f = std::stoi(std::string(ws[1]));
            if (f < 1 || f >= form_types || field_map(f).empty()) {
                error(line, "no tax form has type " + std::string(ws[1]));
                continue;
            }
            form = f;
            continue;
        }
        const auto parts = split(t, '|');
        if (parts.size() != 3) {
            error(line, "a line is written: <members> | <line number> | <caption>");
            continue;
        }
        if (form == 0) {
            error(line, "a line before its form line");
            continue;
        }
        const std::string number(trim_line(parts[1]));
        const std::string caption = collapse(parts[2]);
        if (!line_number(number)) {
            error(line, "\"" + number + "\" is not a line number (1-99 and a letter: 14, 26b)");
            continue;
        }
        if (caption.empty()) {
            error(line, "the caption is empty");
            continue;
        }
        // One line may bind several members: "nr33a nr33b | 33 | Wages" makes two entries with the
        // same number and caption.
        const auto members = words(parts[0]);
        if (members.empty()) error(line, "no member named");
        for (const std::string_view m : members) {
            std::string_view base = m;
            // -1 asks field_index for a member without an element; "name.3" gives the base "name"
            // and element 3.
            int element = -1;
            const std::size_t dot = m.find('.');
            if (dot != std::string_view::npos) {
                base = m.substr(0, dot);
                const std::string k(m.substr(dot + 1));
                if (k.empty() || k.size() > 2 || !std::all_of(k.begin(), k.end(), [](char c) {
                        return std::isdigit(static_cast<unsigned char>(c));
                    })) {
                    error(line, "bad element in \"" + std::string(m) + "\"");
                    continue;
                }
                element = std::stoi(k);
            }
            const int idx = field_index(form, base, element);
            if (idx < 0) {
                error(line,
                      "form " + std::to_string(form) + " has no field \"" + std::string(m) + "\"");
                continue;
            }
            // Compared by field index, so each field has one entry and LineTable::find has one
            // possible answer. The pointer is used for the message only, before push_back can move
            // the entries.
            if (const LineEntry* e = table.find(form, idx)) {
                error(line, std::string(m) + " is listed already, on line " +
                                std::to_string(e->src_line));
                continue;
            }
            table.entries.push_back({form, idx, number, caption, line});
        }
    }
    // Reading goes on after an error so that one run reports them all, but a single error is
    // enough to give no table.
    if (errors.size() != before) return std::nullopt;
    return table;
}

// Example: in " 14  Wages, tips, etc. ......  14 ~~~~" the first word is a line number, so the two
// blanks after it are passed over. The scan then stops at the blank before the dots and gives "14
// Wages, tips, etc.".
std::string row_caption(std::string_view row) {
    std::size_t i = 0;
    while (i < row.size() && row[i] == ' ') ++i;
    const std::size_t start = i;
    // The line number may stand apart from its caption ("14  Wages"): the first word's blanks
    // do not end the caption.
    while (i < row.size() && row[i] != ' ' && row[i] != '~') ++i;
    if (line_number(row.substr(start, i - start)))
        while (i < row.size() && row[i] == ' ') ++i;
    std::size_t end = i;
    while (end < row.size()) {
        const char c = row[end];
        if (c == '~') break;
        if (c == ' ' && end + 1 < row.size() && row[end + 1] == ' ') break;
        // The leader needs a blank and two dots, so the full stop of "etc." stays in the caption.
        if (c == ' ' && end + 2 < row.size() && row[end + 1] == '.' && row[end + 2] == '.') break;
        ++end;
    }
    return collapse(row.substr(start, end - start));
}

std::string heading_of(const std::vector<std::string>& rows, std::size_t index) {
    auto numbered = [](const std::string& r) { return line_number(first_word(row_caption(r))); };
    if (index >= rows.size() || numbered(rows[index])) return {};
    // k is tested before it is lowered, so the search runs from index - 1 down to 0 and does
    // nothing for the first row.
    for (std::size_t k = index; k-- > 0;) {
        // A row that begins with a field has an empty caption too, and ends the search as a blank
        // row does.
        if (row_caption(rows[k]).empty()) return {};
        if (numbered(rows[k])) return rows[k];
    }
    return {};
}

std::vector<std::string> check_lines(const LineTable& table, std::span<const PlacedField> fields,
                                     Placement placement) {
    std::vector<std::string> out;
    std::set<std::pair<int, int>> seen;
    for (const PlacedField& p : fields) {
        if (!table.covers(p.form)) continue;
        // Recorded before the row is checked, so a field with a wrong caption is not also reported
        // as missing from the screens.
        seen.insert({p.form, p.field});
        std::string caption = row_caption(p.row);
        const std::string member = member_name(p.form, p.field);
        const LineEntry* e = table.find(p.form, p.field);
        // The heading stands in only for a listed field whose own row has no line number; a
        // numbered row is judged by itself.
        if (e && !line_number(first_word(caption)) && !p.heading.empty())
            caption = row_caption(p.heading);
        if (!e) {
            if (is_number(p.form, p.field) && line_number(first_word(caption))) {
                out.push_back(p.where + ": " + member + " stands on the numbered row \"" + caption +
                              "\", which " + table.name + " does not list");
            }
            continue;
        }
        const std::string want = e->line + " " + e->caption;
        if (caption != want) {
            out.push_back(p.where + ": " + member + " is captioned \"" + caption + "\"; " +
                          table.name + ":" + std::to_string(e->src_line) + " captions it \"" +
                          want + "\"");
            // A wrong caption is reported alone; the number before the field is compared only once
            // the caption agrees.
            continue;
        }
        const std::string_view w = word_before(p.row, p.col);
        if (line_number(w) && w != e->line) {
            out.push_back(p.where + ": " + member + " is marked line " + std::string(w) + "; " +
                          table.name + ":" + std::to_string(e->src_line) + " makes it line " +
                          e->line);
        }
    }
    if (placement == Placement::screens) {
        // Only forms with at least one placed field are searched for missing ones, so checking the
        // screens of one form does not report the fields of the others.
        std::set<int> forms;
        for (const PlacedField& p : fields) forms.insert(p.form);
        for (const LineEntry& e : table.entries) {
            if (forms.count(e.form) && !seen.count({e.form, e.field})) {
                out.push_back(table.name + ":" + std::to_string(e.src_line) + ": " +
                              member_name(e.form, e.field) + " is on no screen of form " +
                              std::to_string(e.form));
            }
        }
    }
    return out;
}

}  // namespace nj::captool
