// Print files: bounded reading and writing of the section and command stream.
#include "formats/printfile.h"

#include <algorithm>
#include <utility>

namespace nj::prt {

Op Op::make_text(std::string b) {
    Op op;
    op.kind = text;
    op.bytes = std::move(b);
    return op;
}

Op Op::make_command(unsigned char c, std::initializer_list<unsigned char> a) {
    Op op;
    op.kind = command;
    op.code = c;
    std::size_t i = 0;
    for (unsigned char b : a) {
        if (i < op.args.size()) op.args[i++] = b;
    }
    return op;
}

Op Op::make_named(unsigned char c, std::string name) {
    Op op = make_command(c);
    op.bytes = std::move(name);
    return op;
}

std::vector<const Section*> PrintFile::find(unsigned char digit) const {
    std::vector<const Section*> out;
    for (const auto& s : sections) {
        if (s.digit == digit) out.push_back(&s);
    }
    return out;
}

namespace {

constexpr std::size_t arg_count(Args a) {
    switch (a) {
        case Args::one:
            return 1;
        case Args::two:
            return 2;
        case Args::three:
            return 3;
        default:
            return 0;
    }
}

// The one loop every reading shares. `interpret(digit_or_none)` tells whether the bytes of the
// current section are interpreted (commands consume their arguments) or skipped byte by byte.
// `on_marker(offset, digit)` sees every marker; `on_byte(offset, byte)` every interpreted
// ordinary or dictionary byte; `on_command(offset, code, args, name)` every interpreted command.
// Returns false when the data end inside a marker or a command, with the offset in `where`.
template <class Interpret, class OnMarker, class OnByte, class OnCommand>
bool walk(std::span<const unsigned char> data, std::optional<unsigned char> initial,
          Interpret interpret, OnMarker on_marker, OnByte on_byte, OnCommand on_command,
          std::size_t& where, std::string& why) {
    const std::size_t n = data.size();
    std::optional<unsigned char> current = initial;
    std::size_t i = 0;
    while (i < n) {
        std::size_t at = i;
        unsigned char b = data[i++];
        if (b == section_lead && i < n && data[i] == section_lead) {
            ++i;
            if (i >= n) {
                where = at;
                why = "the file ends inside a section marker";
                return false;
            }
            current = data[i++];
            on_marker(at, *current);
            if (i >= n) break;
            at = i;
            b = data[i++];  // taken as it stands, even a '/'
        }
        if (!interpret(current)) continue;
        if (classify(b) != ByteClass::command) {
            on_byte(at, b);
            continue;
        }
        const Args layout = command_args(b);
        std::array<unsigned char, 3> args{};
        std::string name;
        if (layout == Args::name) {
            const std::size_t start = i;
            while (i < n && data[i] != name_end) ++i;
            if (i >= n) {
                where = at;
                why = "the file ends inside the name of a command (no '*')";
                return false;
            }
            if (i - start > max_name) {
                where = at;
                why = "a name of " + std::to_string(i - start) + " characters (at most " +
                      std::to_string(max_name) + ")";
                return false;
            }
            name.assign(reinterpret_cast<const char*>(data.data() + start), i - start);
            ++i;  // the '*'
        } else {
            const std::size_t k = arg_count(layout);
            if (n - i < k) {
                where = at;
                why = "the file ends inside the arguments of a command";
                return false;
            }
            for (std::size_t j = 0; j < k; ++j) args[j] = data[i + j];
            i += k;
        }
        on_command(at, b, args, std::move(name));
    }
    return true;
}

// Two files read the same when their sections, without an empty leading one, have the same
// digits and the same elements: each byte of a text (adjacent texts run on as one, empty ones are
// nothing) and each command with the argument bytes its layout uses. Compared in place, element
// by element, without a merged copy of either file.
bool same_command(const Op& a, const Op& b) {
    if (a.code != b.code) return false;
    const Args layout = command_args(a.code);
    if (layout == Args::name) return a.bytes == b.bytes;
    for (std::size_t j = 0; j < arg_count(layout); ++j) {
        if (a.args[j] != b.args[j]) return false;
    }
    return true;
}

// A position among the elements of a section's ops.
struct Element {
    const std::vector<Op>& ops;
    std::size_t op = 0;
    std::size_t at = 0;  // the byte of a text
    // Steps over the texts already read to their end; false past the last element.
    bool settle() {
        while (op < ops.size() && ops[op].kind == Op::text && at >= ops[op].bytes.size()) {
            ++op;
            at = 0;
        }
        return op < ops.size();
    }
};

bool same_elements(const std::vector<Op>& a, const std::vector<Op>& b) {
    Element x{a}, y{b};
    for (;;) {
        const bool more_x = x.settle();
        const bool more_y = y.settle();
        if (!more_x || !more_y) return more_x == more_y;
        const Op& p = a[x.op];
        const Op& q = b[y.op];
        if (p.kind != q.kind) return false;
        if (p.kind == Op::text) {
            if (p.bytes[x.at++] != q.bytes[y.at++]) return false;
        } else {
            if (!same_command(p, q)) return false;
            ++x.op;
            ++y.op;
        }
    }
}

// A section no reading keeps: no marker and nothing in it.
bool dropped(const Section& s) {
    if (s.digit) return false;
    for (const Op& op : s.ops) {
        if (op.kind != Op::text || !op.bytes.empty()) return false;
    }
    return true;
}

bool same_reading(const PrintFile& a, const PrintFile& b) {
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < a.sections.size() && dropped(a.sections[i])) ++i;
        while (j < b.sections.size() && dropped(b.sections[j])) ++j;
        if (i == a.sections.size() || j == b.sections.size()) {
            return i == a.sections.size() && j == b.sections.size();
        }
        if (a.sections[i].digit != b.sections[j].digit) return false;
        if (!same_elements(a.sections[i].ops, b.sections[j].ops)) return false;
        ++i;
        ++j;
    }
}

std::string describe_marker(std::size_t offset, unsigned char digit) {
    std::string d = digit >= 0x20 && digit < 0x7F ? std::string(1, static_cast<char>(digit))
                                                  : "byte " + std::to_string(digit);
    return "section '" + d + "' at offset " + std::to_string(offset);
}

}  // namespace

Reading read_as(std::span<const unsigned char> data, unsigned char wanted, unsigned char initial) {
    Reading r;
    std::size_t where = 0;
    std::string why;
    const bool ok = walk(
        data, initial, [&](std::optional<unsigned char> cur) { return cur == wanted; },
        [&](std::size_t at, unsigned char d) { r.markers.emplace_back(at, d); },
        [](std::size_t, unsigned char) {},
        [](std::size_t, unsigned char, const std::array<unsigned char, 3>&, std::string&&) {},
        where, why);
    r.truncated = !ok;
    return r;
}

std::optional<PrintFile> parse_print_file(std::span<const unsigned char> data, ParseError& err) {
    // A first reading finds the markers and counts the elements of each section, so that each
    // section's list is made once at its full length rather than grown (and moved) as it fills.
    std::vector<std::pair<std::size_t, unsigned char>> markers;
    std::vector<std::size_t> counts(1, 0);  // the bytes in front of the first marker, then each
    bool in_text = false;
    std::size_t where = 0;
    std::string why;
    const auto every = [](std::optional<unsigned char>) { return true; };
    bool ok = walk(
        data, std::nullopt, every,
        [&](std::size_t at, unsigned char d) {
            markers.emplace_back(at, d);
            counts.push_back(0);
            in_text = false;
        },
        [&](std::size_t, unsigned char) {
            if (!in_text) ++counts.back();
            in_text = true;
        },
        [&](std::size_t, unsigned char, const std::array<unsigned char, 3>&, std::string&&) {
            ++counts.back();
            in_text = false;
        },
        where, why);
    if (!ok) {
        err = {where, why};
        return std::nullopt;
    }
    PrintFile file;
    auto& secs = file.sections;
    secs.reserve(counts.size());
    secs.push_back(Section{});
    secs.back().ops.reserve(counts.front());
    ok = walk(
        data, std::nullopt, every,
        [&](std::size_t at, unsigned char d) {
            Section s;
            s.digit = d;
            s.offset = at;
            s.ops.reserve(counts[secs.size()]);
            secs.push_back(std::move(s));
        },
        [&](std::size_t at, unsigned char b) {
            auto& ops = secs.back().ops;
            if (ops.empty() || ops.back().kind != Op::text) {
                ops.push_back(Op::make_text({}));
                ops.back().offset = at;
            }
            ops.back().bytes.push_back(static_cast<char>(b));
        },
        [&](std::size_t at, unsigned char code, const std::array<unsigned char, 3>& args,
            std::string&& name) {
            Op op = Op::make_command(code);
            op.args = args;
            op.bytes = std::move(name);
            op.offset = at;
            secs.back().ops.push_back(std::move(op));
        },
        where, why);
    if (!ok) {
        err = {where, why};
        return std::nullopt;
    }
    if (secs.front().ops.empty()) secs.erase(secs.begin());

    // Every mode must find the markers the full reading found: skipped bytes go through the '/'
    // test one by one, interpreted argument bytes do not.
    std::vector<unsigned char> digits;
    for (const auto& m : markers) {
        if (std::find(digits.begin(), digits.end(), m.second) == digits.end()) {
            digits.push_back(m.second);
        }
    }
    unsigned char other = 0;
    while (std::find(digits.begin(), digits.end(), other) != digits.end()) ++other;
    std::vector<unsigned char> wanted_set = digits;
    wanted_set.push_back(other);
    for (unsigned char wanted : wanted_set) {
        for (int lead = 0; lead < 2; ++lead) {
            const unsigned char initial = lead ? wanted : static_cast<unsigned char>(wanted + 1);
            const Reading r = read_as(data, wanted, initial);
            if (r.truncated) {
                err = {0, "the file ends inside a command when section '" +
                              std::string(1, static_cast<char>(wanted)) + "' is read"};
                return std::nullopt;
            }
            if (r.markers != markers) {
                std::size_t k = 0;
                while (k < r.markers.size() && k < markers.size() && r.markers[k] == markers[k]) {
                    ++k;
                }
                const auto& m = k < r.markers.size() ? r.markers[k] : markers[k];
                err = {m.first,
                       "the markers depend on the mode: " + describe_marker(m.first, m.second) +
                           " is seen by one reading and not by another"};
                return std::nullopt;
            }
        }
    }
    return file;
}

std::optional<std::vector<unsigned char>> write_print_file(const PrintFile& file,
                                                           std::string& err) {
    std::vector<unsigned char> out;
    for (std::size_t si = 0; si < file.sections.size(); ++si) {
        const Section& s = file.sections[si];
        if (s.digit) {
            out.push_back(section_lead);
            out.push_back(section_lead);
            out.push_back(*s.digit);
        } else if (si != 0) {
            err = "only the first section may stand in front of every marker";
            return std::nullopt;
        }
        for (const Op& op : s.ops) {
            if (op.kind == Op::text) {
                for (char c : op.bytes) {
                    const auto b = static_cast<unsigned char>(c);
                    if (classify(b) == ByteClass::command) {
                        err = "a text holds the command byte " + std::to_string(b);
                        return std::nullopt;
                    }
                    out.push_back(b);
                }
                continue;
            }
            if (classify(op.code) != ByteClass::command) {
                err = "byte " + std::to_string(op.code) + " is not a command";
                return std::nullopt;
            }
            out.push_back(op.code);
            const Args layout = command_args(op.code);
            if (layout == Args::name) {
                if (op.bytes.find(static_cast<char>(name_end)) != std::string::npos) {
                    err = "the name \"" + op.bytes + "\" holds a '*'";
                    return std::nullopt;
                }
                if (op.bytes.size() > max_name) {
                    err = "the name \"" + op.bytes + "\" is longer than " +
                          std::to_string(max_name) + " characters";
                    return std::nullopt;
                }
                out.insert(out.end(), op.bytes.begin(), op.bytes.end());
                out.push_back(name_end);
            } else {
                for (std::size_t j = 0; j < arg_count(layout); ++j) out.push_back(op.args[j]);
            }
        }
    }
    ParseError pe;
    auto back = parse_print_file(out, pe);
    if (!back) {
        err = "the bytes would not read back: " + pe.message + " (offset " +
              std::to_string(pe.offset) + ")";
        return std::nullopt;
    }
    if (!same_reading(*back, file)) {
        err = "the bytes would read back differently (a '/' next to a '/' or a section marker)";
        return std::nullopt;
    }
    return out;
}

}  // namespace nj::prt
