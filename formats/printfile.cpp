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
        if (!interpret(current)) {
            // Skipped bytes only look for a marker.
            i = static_cast<std::size_t>(
                std::find(data.begin() + static_cast<std::ptrdiff_t>(i), data.end(), section_lead) -
                data.begin());
            if (i >= n) break;
        }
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
        std::string_view name;  // where it lies in the data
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
            name = std::string_view(reinterpret_cast<const char*>(data.data() + start), i - start);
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
        on_command(at, b, args, name);
    }
    return true;
}

// Whether bytes read in full show the elements of a file: its sections, without an empty
// leading one, with the same digits and the same elements, each byte of a text (adjacent texts
// run on as one, empty ones are nothing) and each command with the argument bytes its layout
// uses. The reading's markers, bytes and commands are matched against the file's as they come,
// without a parsed copy of the bytes.
bool same_command(const Op& a, unsigned char code, const std::array<unsigned char, 3>& args,
                  std::string_view name) {
    if (a.code != code) return false;
    const Args layout = command_args(code);
    if (layout == Args::name) return a.bytes == name;
    for (std::size_t j = 0; j < arg_count(layout); ++j) {
        if (a.args[j] != args[j]) return false;
    }
    return true;
}

// A section no reading keeps: no marker and nothing in it.
bool dropped(const Section& s) {
    if (s.digit) return false;
    for (const Op& op : s.ops) {
        if (op.kind != Op::text || !op.bytes.empty()) return false;
    }
    return true;
}

// The place among a file's elements that the next thing read must match.
class Matcher {
  public:
    explicit Matcher(const PrintFile& f) : f_(f) {}
    bool marker(unsigned char digit) {
        if (settle() != Next::marker || *f_.sections[s_].digit != digit) return false;
        enter();
        return true;
    }
    bool byte(unsigned char b) {
        // Within a text the next byte is the text's own.
        if (text_ == nullptr || at_ >= text_->size()) {
            if (settle() != Next::byte) return false;
            text_ = &f_.sections[s_].ops[op_].bytes;
        }
        return static_cast<unsigned char>((*text_)[at_++]) == b;
    }
    bool command(unsigned char code, const std::array<unsigned char, 3>& args,
                 std::string_view name) {
        if (settle() != Next::command) return false;
        return same_command(f_.sections[s_].ops[op_++], code, args, name);
    }
    bool at_end() { return settle() == Next::end; }

  private:
    enum class Next { marker, byte, command, end };
    void enter() {
        inside_ = true;
        op_ = 0;
        at_ = 0;
    }
    // Steps over dropped sections, ended sections and texts read to their end.
    Next settle() {
        text_ = nullptr;
        for (;;) {
            if (s_ == f_.sections.size()) return Next::end;
            const Section& sec = f_.sections[s_];
            if (!inside_) {
                if (dropped(sec)) {
                    ++s_;
                    continue;
                }
                if (sec.digit) return Next::marker;
                enter();  // the bytes in front of the first marker have none
            }
            if (op_ == sec.ops.size()) {
                ++s_;
                inside_ = false;
                continue;
            }
            const Op& o = sec.ops[op_];
            if (o.kind != Op::text) return Next::command;
            if (at_ < o.bytes.size()) return Next::byte;
            ++op_;
            at_ = 0;
        }
    }
    const PrintFile& f_;
    std::size_t s_ = 0, op_ = 0, at_ = 0;
    bool inside_ = false;
    const std::string* text_ = nullptr;  // the text being matched, once a byte of it has been
};

std::string describe_marker(std::size_t offset, unsigned char digit) {
    std::string d = digit >= 0x20 && digit < 0x7F ? std::string(1, static_cast<char>(digit))
                                                  : "byte " + std::to_string(digit);
    return "section '" + d + "' at offset " + std::to_string(offset);
}

// The sections (by the digit of their marker, or the bytes in front of the first marker) in
// which a reading that skips them finds a marker other than the full reading's next one.
struct SkippedApart {
    bool any = false;
    bool lead = false;
    std::array<bool, 256> digits{};
};
SkippedApart sections_read_apart(std::span<const unsigned char> data,
                                 const std::vector<std::pair<std::size_t, unsigned char>>& markers);
// The refusal of the first reading (in the order the digits first appear, then a digit no marker
// has; each with the left-over section another and then the wanted one) that does not find the
// full reading's markers; nothing when every reading finds them.
std::optional<ParseError> first_reading_apart(
    std::span<const unsigned char> data,
    const std::vector<std::pair<std::size_t, unsigned char>>& markers, const SkippedApart& odd);

// No reading finds more markers than half the file's '/' bytes: a list of markers is made at
// that room when the first is found, rather than grown marker by marker.
void add_marker(std::vector<std::pair<std::size_t, unsigned char>>& markers,
                std::span<const unsigned char> data, std::size_t at, unsigned char digit) {
    if (markers.capacity() == 0) {
        markers.reserve(
            static_cast<std::size_t>(std::count(data.begin(), data.end(), section_lead)) / 2);
    }
    markers.emplace_back(at, digit);
}

}  // namespace

Reading read_as(std::span<const unsigned char> data, unsigned char wanted, unsigned char initial) {
    Reading r;
    std::size_t where = 0;
    std::string why;
    const bool ok = walk(
        data, initial, [&](std::optional<unsigned char> cur) { return cur == wanted; },
        [&](std::size_t at, unsigned char d) { add_marker(r.markers, data, at, d); },
        [](std::size_t, unsigned char) {},
        [](std::size_t, unsigned char, const std::array<unsigned char, 3>&, std::string_view) {},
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
            add_marker(markers, data, at, d);
            if (counts.capacity() < markers.capacity() + 1) counts.reserve(markers.capacity() + 1);
            counts.push_back(0);
            in_text = false;
        },
        [&](std::size_t, unsigned char) {
            if (!in_text) ++counts.back();
            in_text = true;
        },
        [&](std::size_t, unsigned char, const std::array<unsigned char, 3>&, std::string_view) {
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
    // The bytes of a text lie together in the file: each text is copied once, when it ends.
    std::size_t text_end = 0;
    bool in_text_op = false;
    const auto end_text = [&] {
        if (!in_text_op) return;
        Op& t = secs.back().ops.back();
        t.bytes.assign(reinterpret_cast<const char*>(data.data() + t.offset), text_end - t.offset);
        in_text_op = false;
    };
    ok = walk(
        data, std::nullopt, every,
        [&](std::size_t at, unsigned char d) {
            end_text();
            Section s;
            s.digit = d;
            s.offset = at;
            s.ops.reserve(counts[secs.size()]);
            secs.push_back(std::move(s));
        },
        [&](std::size_t at, unsigned char) {
            if (!in_text_op) {
                secs.back().ops.push_back(Op::make_text({}));
                secs.back().ops.back().offset = at;
                in_text_op = true;
            }
            text_end = at + 1;
        },
        [&](std::size_t at, unsigned char code, const std::array<unsigned char, 3>& args,
            std::string_view name) {
            end_text();
            Op op = Op::make_command(code);
            op.args = args;
            op.bytes.assign(name);
            op.offset = at;
            secs.back().ops.push_back(std::move(op));
        },
        where, why);
    end_text();
    if (secs.front().ops.empty()) secs.erase(secs.begin());

    // Every mode must find the markers the full reading found: skipped bytes go through the '/'
    // test one by one, interpreted argument bytes do not. A reading that interprets a section
    // walks it exactly as the full reading did, so a reading can part from the full one only in
    // a section it skips, at the first '/' '/' there that is not the marker the full reading
    // found next. One scan finds the sections where that happens; only the readings that skip
    // one of them are made, in order, for the message of the first that parts.
    if (const auto odd = sections_read_apart(data, markers); odd.any) {
        if (const auto refusal = first_reading_apart(data, markers, odd)) {
            err = *refusal;
            return std::nullopt;
        }
    }
    return file;
}

namespace {

SkippedApart sections_read_apart(
    std::span<const unsigned char> data,
    const std::vector<std::pair<std::size_t, unsigned char>>& markers) {
    SkippedApart odd;
    const std::size_t n = data.size();
    std::size_t from = 0;  // where a skipping reading starts its scan of section k
    for (std::size_t k = 0; k <= markers.size(); ++k) {
        const std::size_t next = k < markers.size() ? markers[k].first : n;
        const unsigned char pair[] = {section_lead, section_lead};
        const auto first = data.begin() + static_cast<std::ptrdiff_t>(from);
        const auto found = static_cast<std::size_t>(
            std::search(first, data.end(), std::begin(pair), std::end(pair)) - data.begin());
        if (found != next) {
            odd.any = true;
            if (k == 0) {
                odd.lead = true;
            } else {
                odd.digits[markers[k - 1].second] = true;
            }
        }
        if (k < markers.size()) from = std::min(markers[k].first + 4, n);
    }
    return odd;
}

std::optional<ParseError> first_reading_apart(
    std::span<const unsigned char> data,
    const std::vector<std::pair<std::size_t, unsigned char>>& markers, const SkippedApart& odd) {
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
            // A reading skips the bytes in front of the first marker unless their section is
            // the wanted one, and every section of another digit.
            bool skips_odd = initial != wanted && odd.lead;
            for (int d = 0; d < 256 && !skips_odd; ++d) skips_odd = d != wanted && odd.digits[d];
            if (!skips_odd) continue;
            const Reading r = read_as(data, wanted, initial);
            if (r.truncated) {
                return ParseError{0, "the file ends inside a command when section '" +
                                         std::string(1, static_cast<char>(wanted)) + "' is read"};
            }
            if (r.markers != markers) {
                std::size_t k = 0;
                while (k < r.markers.size() && k < markers.size() && r.markers[k] == markers[k]) {
                    ++k;
                }
                const auto& m = k < r.markers.size() ? r.markers[k] : markers[k];
                return ParseError{m.first, "the markers depend on the mode: " +
                                               describe_marker(m.first, m.second) +
                                               " is seen by one reading and not by another"};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<unsigned char>> write_print_file(const PrintFile& file,
                                                           std::string& err) {
    std::vector<unsigned char> out;
    std::size_t length = 0;  // at most: a marker and every element with its arguments and end
    for (const Section& s : file.sections) {
        length += 3;
        for (const Op& op : s.ops) length += op.bytes.size() + 4;
    }
    out.reserve(length);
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
                const auto bad = std::find_if(op.bytes.begin(), op.bytes.end(), [](char c) {
                    return classify(static_cast<unsigned char>(c)) == ByteClass::command;
                });
                if (bad != op.bytes.end()) {
                    err = "a text holds the command byte " +
                          std::to_string(static_cast<unsigned char>(*bad));
                    return std::nullopt;
                }
                out.insert(out.end(), op.bytes.begin(), op.bytes.end());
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
    // The bytes must read back, in every mode, as the file: read in full and matched as they
    // come. Bytes that do not read back are parsed for the parser's account of why.
    std::vector<std::pair<std::size_t, unsigned char>> markers;
    Matcher match(file);
    bool same = true;
    std::size_t where = 0;
    std::string why;
    bool whole = walk(
        out, std::nullopt, [](std::optional<unsigned char>) { return true; },
        [&](std::size_t at, unsigned char d) {
            add_marker(markers, out, at, d);
            same = same && match.marker(d);
        },
        [&](std::size_t, unsigned char b) { same = same && match.byte(b); },
        [&](std::size_t, unsigned char code, const std::array<unsigned char, 3>& args,
            std::string_view name) { same = same && match.command(code, args, name); },
        where, why);
    if (whole) {
        const auto odd = sections_read_apart(out, markers);
        whole = !odd.any || !first_reading_apart(out, markers, odd);
    }
    if (!whole) {
        ParseError pe;
        (void)parse_print_file(out, pe);
        err = "the bytes would not read back: " + pe.message + " (offset " +
              std::to_string(pe.offset) + ")";
        return std::nullopt;
    }
    if (!same || !match.at_end()) {
        err = "the bytes would read back differently (a '/' next to a '/' or a section marker)";
        return std::nullopt;
    }
    return out;
}

}  // namespace nj::prt
