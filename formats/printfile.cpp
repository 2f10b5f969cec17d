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

// What each byte is to a reading, found by one lookup rather than by comparisons: whether it is
// a command, whether it ends a run of text where a section is interpreted (a '/', which may start
// a marker, and every command), and for a command the argument bytes it takes (`named` for a
// name ended by '*').
constexpr unsigned char named = 0xFF;
struct ByteKinds {
    std::array<bool, 256> command{};
    std::array<bool, 256> run_stop{};
    std::array<unsigned char, 256> arg_bytes{};
};
constexpr ByteKinds byte_kinds = [] {
    ByteKinds t;
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<unsigned char>(v);
        t.command[b] = classify(b) == ByteClass::command;
        t.run_stop[b] = t.command[b] || b == section_lead;
        switch (command_args(b)) {
            case Args::one:
                t.arg_bytes[b] = 1;
                break;
            case Args::two:
                t.arg_bytes[b] = 2;
                break;
            case Args::three:
                t.arg_bytes[b] = 3;
                break;
            case Args::name:
                t.arg_bytes[b] = named;
                break;
            case Args::none:
                break;
        }
    }
    return t;
}();

// One thing a reading meets: a marker, a run of ordinary and dictionary bytes of an interpreted
// section (the longest there is: it ends at a command, a marker or the end), or a command.
struct Step {
    enum Kind : uint8_t { marker, text, command, end, fault } kind = end;
    std::size_t at = 0;                   // where it starts
    std::size_t length = 0;               // text: the bytes of the run
    unsigned char code = 0;               // marker: the digit; command: the command byte
    std::array<unsigned char, 3> args{};  // command: the argument bytes its layout uses
    std::string_view name;                // named command: the name, where it lies in the data
};

// The one reading every reader shares, a step at a time. With `every` set each section is
// interpreted (commands consume their arguments); otherwise only the sections of digit `wanted`
// are, and the bytes of the others are skipped byte by byte, looking for a marker. A reading that
// runs into the end of the data inside a marker or a command stops with a fault step, the offset
// in `where` and the reason in `why`.
class Reader {
  public:
    Reader(std::span<const unsigned char> data, std::optional<unsigned char> initial, bool every,
           unsigned char wanted)
        : data_(data),
          every_(every),
          wanted_(wanted),
          interpreting_(every || (initial && *initial == wanted)) {}

    // The next step, kept in `step()` until the one after.
    Step::Kind next() {
        const std::size_t n = data_.size();
        for (;;) {
            if (i_ >= n) return step_.kind = Step::end;
            std::size_t at = i_;
            if (raw_next_) {
                raw_next_ = false;  // the byte after a section digit is taken as it stands
                ++i_;
                if (!interpreting_) continue;
            } else {
                if (!interpreting_) {
                    const auto* p = data_.data();
                    i_ = static_cast<std::size_t>(std::find(p + i_, p + n, section_lead) - p);
                    if (i_ >= n) return step_.kind = Step::end;
                    at = i_;
                }
                ++i_;
                if (data_[at] == section_lead && i_ < n && data_[i_] == section_lead) {
                    ++i_;
                    if (i_ >= n) return fault(at, "the file ends inside a section marker");
                    step_.at = at;
                    step_.code = data_[i_++];
                    interpreting_ = every_ || step_.code == wanted_;
                    raw_next_ = true;
                    return step_.kind = Step::marker;
                }
                if (!interpreting_) continue;
            }
            step_.at = at;
            const unsigned char b = data_[at];
            if (!byte_kinds.command[b]) return run();
            return command(b);
        }
    }
    const Step& step() const { return step_; }

    std::size_t where = 0;
    std::string why;

  private:
    // The run of text that starts with the byte at `step_.at`, already taken.
    Step::Kind run() {
        const auto* p = data_.data();
        const std::size_t n = data_.size();
        for (;;) {
            i_ = static_cast<std::size_t>(
                std::find_if(p + i_, p + n,
                             [](unsigned char c) { return byte_kinds.run_stop[c]; }) -
                p);
            // A '/' goes on with the text unless a second one follows it.
            if (i_ >= n || p[i_] != section_lead || (i_ + 1 < n && p[i_ + 1] == section_lead)) {
                break;
            }
            ++i_;
        }
        step_.length = i_ - step_.at;
        return step_.kind = Step::text;
    }

    Step::Kind command(unsigned char b) {
        const std::size_t n = data_.size();
        step_.code = b;
        step_.args = {};
        const std::size_t k = byte_kinds.arg_bytes[b];
        if (k == named) {
            const auto* p = data_.data();
            const std::size_t start = i_;
            const std::size_t stop =
                static_cast<std::size_t>(std::find(p + start, p + n, name_end) - p);
            if (stop >= n) {
                return fault(step_.at, "the file ends inside the name of a command (no '*')");
            }
            if (stop - start > max_name) return long_name(step_.at, stop - start);
            step_.name = std::string_view(reinterpret_cast<const char*>(p + start), stop - start);
            i_ = stop + 1;  // the '*'
            return step_.kind = Step::command;
        }
        if (n - i_ < k) return fault(step_.at, "the file ends inside the arguments of a command");
        step_.name = {};
        std::copy_n(data_.data() + i_, k, step_.args.begin());
        i_ += k;
        return step_.kind = Step::command;
    }

    [[gnu::cold, gnu::noinline]] Step::Kind fault(std::size_t at, const char* reason) {
        where = at;
        why = reason;
        i_ = data_.size();
        step_.at = at;
        return step_.kind = Step::fault;
    }
    [[gnu::cold, gnu::noinline]] Step::Kind long_name(std::size_t at, std::size_t length) {
        fault(at, "");
        why = "a name of " + std::to_string(length) + " characters (at most " +
              std::to_string(max_name) + ")";
        return Step::fault;
    }

    std::span<const unsigned char> data_;
    std::size_t i_ = 0;
    bool every_;
    unsigned char wanted_;
    bool interpreting_;
    bool raw_next_ = false;  // a marker was just read
    Step step_;
};

// Whether bytes read in full show the elements of a file: its sections, without an empty
// leading one, with the same digits and the same elements, each byte of a text (adjacent texts
// run on as one, empty ones are nothing) and each command with the argument bytes its layout
// uses. The reading's markers, bytes and commands are matched against the file's as they come,
// without a parsed copy of the bytes.
bool same_command(const Op& a, unsigned char code, const std::array<unsigned char, 3>& args,
                  std::string_view name) {
    if (a.code != code) return false;
    const std::size_t k = byte_kinds.arg_bytes[code];
    if (k == named) return a.bytes == name;
    return std::equal(a.args.begin(), a.args.begin() + static_cast<std::ptrdiff_t>(k),
                      args.begin());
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
    // A run of text read matches the file's next texts, which may be several in a row.
    bool text(std::string_view run) {
        while (!run.empty()) {
            if (settle() != Next::byte) return false;
            const std::string& t = f_.sections[s_].ops[op_].bytes;
            const std::size_t k = std::min(run.size(), t.size() - at_);
            if (std::string_view(t).substr(at_, k) != run.substr(0, k)) return false;
            at_ += k;
            run.remove_prefix(k);
        }
        return true;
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
    Reader reader(data, initial, false, wanted);
    while (reader.next() != Step::end) {
        const Step& s = reader.step();
        if (s.kind == Step::marker) add_marker(r.markers, data, s.at, s.code);
        if (s.kind == Step::fault) {
            r.truncated = true;
            break;
        }
    }
    return r;
}

std::optional<PrintFile> parse_print_file(std::span<const unsigned char> data, ParseError& err) {
    // One reading keeps its steps and counts the elements of each section, so that each
    // section's list is then made once at its full length rather than grown (and moved) as it
    // fills. Every text is one step: the longest run between a marker, a command and the end.
    // A step takes at least one byte, and every step but a text's starts at a '/' or a command
    // byte, while a text ends at one or at the end: the steps are made room for once.
    const auto* p = data.data();
    const auto stops = static_cast<std::size_t>(
        std::count_if(p, p + data.size(), [](unsigned char c) { return byte_kinds.run_stop[c]; }));
    std::vector<Step> steps;
    steps.reserve(std::min(2 * stops + 1, data.size()));
    std::vector<std::pair<std::size_t, unsigned char>> markers;
    std::vector<std::size_t> counts(1, 0);  // the bytes in front of the first marker, then each
    Reader reader(data, std::nullopt, true, 0);
    while (reader.next() != Step::end) {
        const Step& s = reader.step();
        if (s.kind == Step::fault) {
            err = {reader.where, reader.why};
            return std::nullopt;
        }
        steps.push_back(s);
        if (s.kind != Step::marker) {
            ++counts.back();
            continue;
        }
        add_marker(markers, data, s.at, s.code);
        if (counts.capacity() < markers.capacity() + 1) counts.reserve(markers.capacity() + 1);
        counts.push_back(0);
    }
    PrintFile file;
    auto& secs = file.sections;
    secs.reserve(counts.size());
    secs.push_back(Section{});
    secs.back().ops.reserve(counts.front());
    for (const Step& s : steps) {
        if (s.kind == Step::marker) {
            Section& sec = secs.emplace_back();
            sec.digit = s.code;
            sec.offset = s.at;
            sec.ops.reserve(counts[secs.size() - 1]);
            continue;
        }
        Op& op = secs.back().ops.emplace_back();
        op.offset = s.at;
        if (s.kind == Step::text) {
            op.bytes.assign(reinterpret_cast<const char*>(p + s.at), s.length);
            continue;
        }
        op.kind = Op::command;
        op.code = s.code;
        op.args = s.args;
        op.bytes.assign(s.name);
    }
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
                    return byte_kinds.command[static_cast<unsigned char>(c)];
                });
                if (bad != op.bytes.end()) {
                    err = "a text holds the command byte " +
                          std::to_string(static_cast<unsigned char>(*bad));
                    return std::nullopt;
                }
                out.insert(out.end(), op.bytes.begin(), op.bytes.end());
                continue;
            }
            if (!byte_kinds.command[op.code]) {
                err = "byte " + std::to_string(op.code) + " is not a command";
                return std::nullopt;
            }
            out.push_back(op.code);
            const std::size_t k = byte_kinds.arg_bytes[op.code];
            if (k == named) {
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
                out.insert(out.end(), op.args.begin(),
                           op.args.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    }
    // The bytes must read back, in every mode, as the file: read in full and matched as they
    // come. Bytes that do not read back are parsed for the parser's account of why.
    std::vector<std::pair<std::size_t, unsigned char>> markers;
    Matcher match(file);
    bool same = true;
    Reader reader(out, std::nullopt, true, 0);
    bool whole = true;
    while (reader.next() != Step::end) {
        const Step& s = reader.step();
        switch (s.kind) {
            case Step::marker:
                add_marker(markers, out, s.at, s.code);
                same = same && match.marker(s.code);
                break;
            case Step::text:
                same = same && match.text(std::string_view(
                                   reinterpret_cast<const char*>(out.data() + s.at), s.length));
                break;
            case Step::command:
                same = same && match.command(s.code, s.args, s.name);
                break;
            default:
                whole = false;
                break;
        }
        if (!whole) break;
    }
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
