// The print-file dumper: a print file shown as stream sections. See data/print/README.md for the
// language.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "state/fieldmap.h"
#include "tools/printc/printtext.h"

namespace nj::printtool {

using prt::Op;
using prt::PrintFile;
using prt::Section;

namespace {

// How a byte of a text is shown: a dictionary word, '{' doubled, a printable character among
// the others of its run, or an xNN word among the others of its run.
enum class TextKind : unsigned char { plain, brace, word, other };
constexpr std::array<TextKind, 256> text_kinds = [] {
    std::array<TextKind, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        t[b] = prt::classify(b) == prt::ByteClass::word ? TextKind::word
               : b == '{'                               ? TextKind::brace
               : b >= 0x20 && b < 0x7F                  ? TextKind::plain
                                                        : TextKind::other;
    }
    return t;
}();

struct DumpWriter {
    std::string out;
    std::string line;
    int form = 0;
    MapState map;

    void flush(char prefix) {
        if (line.empty() && prefix == ':') return;
        out += prefix;
        // A line's last blank would be lost to editors that trim lines.
        if (!line.empty() && line.back() == ' ') {
            line.pop_back();
            line += "{x20}";
        }
        out += line;
        out += '\n';
        line.clear();
    }
    // An item starts a new line when the line is long already.
    void open_item() {
        if (line.size() > 90) flush(':');
        line += '{';
    }
    void item(const std::string& s) {
        open_item();
        line += s;
        line += '}';
    }

    // An item of a name: its words written into the line as show_name shows the name.
    void named_item(std::string_view head, const std::string& name) {
        open_item();
        line += head;
        if (plain_name(name)) {
            line += name;
        } else {
            line += "hex:";
            for (char c : name) line.append(hex_word(static_cast<unsigned char>(c)) + 1, 2);
        }
        line += '}';
    }

    std::string field_name(int n) const {
        if (map.form == 0 || map.unknown) return "#" + std::to_string(n);
        const auto fmap = field_map(map.form);
        if (static_cast<std::size_t>(n) >= fmap.size()) return "#" + std::to_string(n);
        const FieldSpec& f = fmap[static_cast<std::size_t>(n)];
        std::string name = f.member;
        if (f.element >= 0) name += "." + std::to_string(f.element);
        if (field_index(map.form, f.member, f.element) != n) return "#" + std::to_string(n);
        return name;
    }

    void text(const std::string& bytes) {
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const auto b = static_cast<unsigned char>(bytes[k]);
            switch (text_kinds[b]) {
                case TextKind::word: {
                    const std::string& w = words().of(b);
                    open_item();
                    line += '~';
                    if (w.empty()) {
                        line.append(hex_word(b), 3);
                    } else {
                        line += w;
                    }
                    line += '}';
                    break;
                }
                case TextKind::brace:
                    if (line.size() > 100) flush(':');
                    line += "{{";
                    break;
                case TextKind::plain: {
                    // A run of printable characters goes into the line a piece at a time: a
                    // line takes characters while it holds at most 100.
                    const std::size_t end = k + plain_run(std::string_view(bytes).substr(k), '{');
                    while (k < end) {
                        if (line.size() > 100) flush(':');
                        const std::size_t n = std::min(end - k, 101 - line.size());
                        line.append(bytes, k, n);
                        k += n;
                    }
                    --k;  // the loop steps to the byte after the run
                    break;
                }
                case TextKind::other: {
                    // A run of other bytes is written as items of xNN words, each item taking
                    // words while those before take fewer than 72 characters (19 words), and
                    // written into the line as it is: nothing else joins the line until the item
                    // ends.
                    std::size_t end = k + 1;
                    while (end < bytes.size() &&
                           text_kinds[static_cast<unsigned char>(bytes[end])] == TextKind::other)
                        ++end;
                    while (k < end) {
                        const std::size_t n = std::min<std::size_t>(end - k, 19);
                        open_item();
                        const std::size_t start = line.size();
                        line.resize(start + 4 * n);
                        char* to = line.data() + start;
                        for (std::size_t q = 0; q < n; ++q, to += 4)
                            std::memcpy(to, hex_word(static_cast<unsigned char>(bytes[k + q])), 4);
                        to[-1] = '}';  // in place of the blank after the last word
                        k += n;
                    }
                    --k;
                    break;
                }
            }
        }
    }

    void command(const Op& op) {
        using namespace prt;
        switch (op.code) {
            case cmd_line_start:
                item("sol");
                return;
            case cmd_line_end:
                flush('|');
                return;
            case cmd_column:
                item("col " + std::to_string(op.args[0]));
                return;
            case cmd_field:
            case cmd_field_alt:
                item((op.code == cmd_field_alt ? "&" : "") + field_name(op.args[0]));
                return;
            case cmd_check: {
                std::string s = "?" + field_name(op.args[0]) + "=" + show_char(op.args[2]);
                if (op.args[1] != ' ') s += ":" + hex_digits(op.args[1]);
                item(s);
                return;
            }
            case cmd_special: {
                named_item("!", op.bytes);
                const int f = special_value_form(op.bytes);
                if (f != 0 && form != 0) map = MapState{f, false};
                return;
            }
            case cmd_page: {
                const unsigned char p = op.args[0];
                item("page " + (p > ' ' && p < 0x7F && p != '}'
                                    ? std::string(1, static_cast<char>(p))
                                    : "x" + hex_digits(p)));
                return;
            }
            case cmd_page_end:
                item("endpage");
                flush(':');
                return;
            case cmd_setup:
                item("setup");
                return;
            case cmd_repeat:
                item("rep " + show_char(op.args[0]) + " " + std::to_string(op.args[1] + 1));
                return;
            case cmd_form_name:
                named_item("formname ", op.bytes);
                flush(':');
                return;
            case cmd_underline_on:
                item("ul");
                return;
            case cmd_underline_off:
                item("/ul");
                return;
            case cmd_code_E:
                item("bold");
                return;
            case cmd_code_F:
                item("/bold");
                return;
            case cmd_nop:
                item("nop");
                return;
            default:
                break;
        }
        const int code = code_of_command(op.code);
        if (code >= 0) {
            item(std::string("code ") + static_cast<char>('A' + code));
            return;
        }
        item("pass " + hex_digits(op.code));
    }
};

}  // namespace

DumpResult dump(std::span<const unsigned char> data, const DumpOptions& options) {
    prt::ParseError err;
    const auto file = prt::parse_print_file(data, err);
    if (!file) {
        DumpResult res;
        res.error = err.message + " (offset " + std::to_string(err.offset) + ")";
        return res;
    }
    return dump(*file, data.size(), options);
}

DumpResult dump(const PrintFile& file, std::size_t size, const DumpOptions& options) {
    DumpResult res;
    DumpWriter w;
    w.form = options.form;
    w.line.reserve(128);  // a line is cut after some hundred characters
    // Room for the heading and some eight characters a byte, which most files take at most.
    w.out.reserve(128 + options.name.size() + 8 * size);
    w.out += "# ";
    w.out += options.name.empty() ? std::string_view("print file") : options.name;
    w.out += ", ";
    w.out += std::to_string(size);
    w.out += " bytes, dumped as stream sections\nfile ";
    w.out += valid_dos_name(options.name, 8) ? std::string_view(options.name) : "DUMP.P91";
    w.out += "\nform ";
    w.out += std::to_string(options.form);
    w.out += '\n';
    for (const auto& s : file.sections) {
        w.map = MapState{options.form, false};
        std::string digit = "lead";
        if (s.digit) {
            const unsigned char d = *s.digit;
            const bool plain = (d >= '0' && d <= '9') || (d >= 'A' && d <= 'Z') ||
                               (d >= 'a' && d <= 'z' && d != 'x');
            digit = plain ? std::string(1, static_cast<char>(d)) : "x" + hex_digits(d);
        }
        w.out += "\nsection " + digit + "\n";
        for (const auto& op : s.ops) {
            if (op.kind == Op::text) {
                w.text(op.bytes);
            } else {
                w.command(op);
            }
        }
        w.flush(':');
        w.out += "end\n";
    }
    res.text = std::move(w.out);
    return res;
}

}  // namespace nj::printtool
