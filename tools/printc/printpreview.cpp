// The preview of a print file's line-mode section as it prints.
#include <algorithm>
#include <map>

#include "state/fieldmap.h"
#include "tools/printc/printtext.h"

namespace nj::printtool {

using prt::Op;
using prt::PrintFile;
using prt::Section;

namespace {

// Stands in for a field's value with a string as wide as the preview should allow for, since
// clashes and widths are judged on the characters placed.
std::string sample_of(const FieldSpec& f) {
    switch (f.store) {
        case Store::text:
            // One character fewer than the stored size, so a size of 20 gives 19. Size 0 is tested
            // first because 0 - 1u would wrap to a huge length.
            return std::string(f.size > 0 ? f.size - 1u : 0u, 'W');
        case Store::box:
            return "X";
        case Store::i16:
            return "99";
        case Store::i32:
            return "  999,999.99";  // a million dollars and more take a column more
    }
    return "";
}

// The widest "NAME" a page must make room for. A joint name (your last name, two blanks, your
// first name, " & ", your spouse's first and last names) can take more than a printed line, so a
// page gives it the whole rest of its row after the caption "Name  ": 73 columns, where the
// paper's edge cuts a longer one. Nothing may stand after it on that row.
constexpr int widest_name = prt::print_columns - 7;

// The widest text a special value commonly prints: names and addresses at the widths of their
// members, amounts as 11 characters, marks as one.
std::string special_sample(const std::string& name) {
    static const std::map<std::string, int> widths = {{"NAME", widest_name},
                                                      {"YNAME", 47},
                                                      {"SNAME", 47},
                                                      {"CITY", 42},
                                                      {"ADR", 35},
                                                      {"SSN", 11},
                                                      {"SS2", 11},
                                                      {"MFSOFF", 11},
                                                      {"MFSON", 11},
                                                      {"C1", 47},
                                                      {"C2", 11},
                                                      {"OTH1", 11},
                                                      {"OTH2", 11},
                                                      {"CHKA", 1},
                                                      {"CHKB", 1},
                                                      {"OTH3", 11},
                                                      {"CHKC", 1},
                                                      {"CHKD", 1},
                                                      {"OTH4", 11},
                                                      {"P1", 1},
                                                      {"P2", 11},
                                                      {"P3", 30},
                                                      {"P4", 30},
                                                      {"P5", 20},
                                                      {"P6", 10},
                                                      {"P7", 11},
                                                      {"P8", 2},
                                                      {"PT2", 14},
                                                      {"PT3", 14}};
    const auto it = widths.find(name);
    // The name must match exactly; a name without an entry is drawn 8 columns wide.
    return std::string(it == widths.end() ? 8u : static_cast<std::size_t>(it->second), 'W');
}

}  // namespace

// Replays the commands of the section on one simulated print line, which send() moves to the
// current page. A file that does not parse gives nullopt with the parser's message in `error`;
// otherwise `error` is left untouched. Overprinting is not a failure: it is listed in the clashes.
std::optional<Preview> preview(std::span<const unsigned char> data, unsigned char section, int form,
                               std::string& error) {
    prt::ParseError err;
    auto file = prt::parse_print_file(data, err);
    if (!file) {
        error = err.message;
        return std::nullopt;
    }
    Preview pv;
    std::string line(prt::line_positions, ' ');
    std::vector<int> owner(prt::line_positions, 0);  // which placement wrote each position
    int pcol = 0;
    // Raised before each placement, so real ones count from 1 and 0 in `owner` means an unwritten
    // position.
    int item = 0;  // placements so far; texts that follow one another count as one
    bool in_text = false;
    int map = form;
    std::vector<std::string>* page = nullptr;
    auto where = [&] {
        const int p = static_cast<int>(pv.pages.size());
        const int r = page ? static_cast<int>(page->size()) + 1 : 0;
        return "page " + std::to_string(p) + " line " + std::to_string(r);
    };
    // Each overlapped character adds its own entry. With "ABC" at column 1 and "99" put at column
    // 3, the C is reported and column 4 is free. Blanks in `s` count too: they clash with and
    // erase what another placement left there.
    auto put = [&](const std::string& s, const std::string& what) {
        for (char c : s) {
            if (pcol >= 0 && pcol < prt::line_positions) {
                const auto pos = static_cast<std::size_t>(pcol);
                if (line[pos] != ' ' && owner[pos] != item) {
                    pv.clashes.push_back(where() + " column " + std::to_string(pcol + 1) + ": " +
                                         what + " prints over what is there");
                }
                line[pos] = c;
                owner[pos] = item;
            }
            // Advances even where the character was dropped, so the rest of the string keeps its
            // true columns.
            ++pcol;
        }
    };
    auto send = [&] {
        std::string l = line;
        while (!l.empty() && l.back() == ' ') l.pop_back();
        // Measured after trailing blanks go but before the cut to the paper's width, so a caller
        // can see that a row was too long.
        pv.widest = std::max(pv.widest, static_cast<int>(l.size()));
        if (l.size() > prt::print_columns) l.resize(prt::print_columns);
        if (!page) {
            // Adding a page may move the others in memory, so `page` must be set again straight
            // after.
            pv.pages.emplace_back();
            page = &pv.pages.back();
        }
        page->push_back(l);
        line.assign(prt::line_positions, ' ');
        owner.assign(prt::line_positions, 0);
        pcol = 0;
    };
    // Line, column, page and field map carry over from one matching section to the next.
    for (const auto* s : file->find(section)) {
        for (const auto& op : s->ops) {
            if (op.kind == Op::text) {
                if (!in_text) ++item;
                in_text = true;
                put(expand_words(op.bytes), "a text");
                continue;
            }
            // A command between two texts makes the second a new placement, so it can clash with
            // the first.
            in_text = false;
            const auto fmap = field_map(map);
            auto field_text = [&](int n) -> std::string {
                // Without a usable map entry the number itself is shown, as "#12", and takes just
                // that width.
                if (map == 0 || static_cast<std::size_t>(n) >= fmap.size())
                    return "#" + std::to_string(n);
                return sample_of(fmap[static_cast<std::size_t>(n)]);
            };
            switch (op.code) {
                case prt::cmd_line_start:
                    // Goes back to the first column without clearing the line, so what follows can
                    // print over it.
                    pcol = 0;
                    break;
                case prt::cmd_line_end:
                    send();
                    break;
                case prt::cmd_column:
                    // Columns count from 1: argument 10 gives index 9. Argument 0 gives -1, where
                    // put() drops the first character.
                    pcol = op.args[0] - 1;
                    break;
                case prt::cmd_field:
                case prt::cmd_field_alt:
                    ++item;
                    put(field_text(op.args[0]), "field " + std::to_string(op.args[0]));
                    break;
                case prt::cmd_check:
                    ++item;
                    put("X", "check box " + std::to_string(op.args[0]));
                    break;
                case prt::cmd_special: {
                    ++item;
                    // A nonzero form prints nothing; it switches the map that later fields are
                    // looked up in.
                    const int f = prt::special_value_form(op.bytes);
                    if (f != 0) {
                        map = f;
                        break;
                    }
                    put(special_sample(op.bytes), "special value " + op.bytes);
                    break;
                }
                case prt::cmd_repeat:
                    if (!in_text) ++item;
                    in_text = true;
                    // The count is stored less one: 0 prints one character, 79 prints 80.
                    put(std::string(op.args[1] + 1u, static_cast<char>(op.args[0])), "a text");
                    break;
                case prt::cmd_page:
                    // A page that has no rows yet is kept, so two page commands in a row open one
                    // page. A line not yet sent is discarded below.
                    if (page && !page->empty()) page = nullptr;
                    pcol = 0;
                    line.assign(prt::line_positions, ' ');
                    owner.assign(prt::line_positions, 0);
                    if (!page) {
                        pv.pages.emplace_back();
                        page = &pv.pages.back();
                    }
                    break;
                case prt::cmd_page_end:
                    // Sends the current line even when blank, so the page gains a last row; with
                    // no page open, send() first starts one.
                    send();
                    page = nullptr;
                    break;
                default:
                    break;  // printer codes take no columns
            }
        }
    }
    return pv;
}

}  // namespace nj::printtool
