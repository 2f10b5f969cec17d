// The writer of federal return files.
#include "tools/mkfed/fedwriter.h"

#include <vector>

namespace nj::fed {

namespace {

// Cuts or blank-fills to exactly width, so the header's later fields keep their offsets whatever
// the caller passes.
std::string fitted(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

// A whole number of at most nine digits, optionally signed.
bool parse_number(std::string_view s, long* out) {
    // The nine-digit limit keeps v within 999,999,999, which fits even a 32-bit long, so the loop
    // cannot overflow. *out is written only on success.
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.size() > 9) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = neg ? -v : v;
    return true;
}

// Dollars with at most two decimals as cents, within 32 bits.
bool parse_amount(std::string_view s, int32_t* out) {
    // The sign comes off before the split at the point, so "-0.50" gives -50 although its whole
    // part is zero.
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    const std::size_t point = s.find('.');
    std::string_view whole = s.substr(0, point);
    std::string_view cents = point == std::string_view::npos ? "" : s.substr(point + 1);
    if (cents.size() > 2 || (whole.empty() && cents.empty()) || whole.size() > 8) return false;
    long w = 0, c = 0;
    if (!whole.empty() && (!parse_number(whole, &w) || w < 0)) return false;
    if (!cents.empty() && (!parse_number(cents, &c) || c < 0)) return false;
    // One decimal means tens of cents: "12.5" gives c = 50 and v = 1250.
    if (cents.size() == 1) c *= 10;
    // Eight whole digits can reach 9,999,999,999 cents, hence the 64-bit sum before the limit
    // test. The largest amount accepted is 21474836.47, of either sign.
    const long long v = static_cast<long long>(w) * 100 + c;
    if (v > 2147483647LL) return false;
    *out = static_cast<int32_t>(neg ? -v : v);
    return true;
}

// The first word of `line` and the rest after one blank.
std::string_view split(std::string_view line, std::string_view* rest) {
    // Just one blank is consumed; further ones stay in the rest, so a text value can begin with
    // blanks.
    const std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos) {
        *rest = {};
        return line;
    }
    *rest = line.substr(sp + 1);
    return line.substr(0, sp);
}

}  // namespace

std::string le16(unsigned value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// Low byte first. Going through uint32_t gives negative amounts their two's complement bytes: -2
// becomes FE FF FF FF.
std::string le32(int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return s;
}

FedWriter::FedWriter(std::string_view description, std::string_view date, std::string_view time) {
    header_ = le16(header_record_bytes) + "H" + fitted(date, 8) + fitted(time, 5) +
              fitted(description, description_bytes);
}

// The length word counts itself and the type byte, hence the 3: an amount has an 8-byte payload
// and a length of 11. A record over the limit is dropped whole and clears ok_, which nothing here
// sets again.
void FedWriter::record(char type, std::string_view payload) {
    const std::size_t len = 3 + payload.size();
    if (len > static_cast<std::size_t>(longest_record_bytes)) {
        ok_ = false;
        return;
    }
    body_ += le16(static_cast<unsigned>(len));
    body_.push_back(type);
    body_ += payload;
}

FedWriter& FedWriter::form(int type) {
    if (type < -128 || type > 127) {
        ok_ = false;
        return *this;
    }
    record('F', std::string(1, static_cast<char>(static_cast<unsigned char>(type & 0xFF))));
    return *this;
}

// The payload is two bytes of field number, the code, a zero byte, then the value, so a value can
// have at most longest_record_bytes - 7 bytes.
FedWriter& FedWriter::data(int field, unsigned char code, std::string_view value) {
    std::string payload = le16(static_cast<unsigned>(field) & 0xFFFF);
    payload.push_back(static_cast<char>(code));
    payload.push_back('\0');
    payload += value;
    record('D', payload);
    return *this;
}

// Padding comes before the terminator: "AB" with width 5 is stored as six bytes. A longer value is
// not cut here, and a width of zero or less adds no blanks.
FedWriter& FedWriter::text(int field, std::string_view value, int width) {
    std::string v(value);
    if (width > 0 && v.size() < static_cast<std::size_t>(width)) {
        v.resize(static_cast<std::size_t>(width), ' ');
    }
    v.push_back('\0');
    return data(field, code_text, v);
}

FedWriter& FedWriter::character(int field, char value) {
    return data(field, code_char, std::string(1, value));
}

FedWriter& FedWriter::integer(int field, int16_t value) {
    return data(field, code_int, le16(static_cast<uint16_t>(value)));
}

FedWriter& FedWriter::amount(int field, int32_t cents) {
    return data(field, code_amount, le32(cents));
}

// The length word stays 3 although other_block_bytes zeros follow, so the length alone does not
// lead to the next record; record() would have counted them.
FedWriter& FedWriter::block(char type) {
    body_ += le16(3);
    body_.push_back(type);
    body_ += std::string(static_cast<std::size_t>(other_block_bytes), '\0');
    return *this;
}

FedWriter& FedWriter::raw(std::string_view bytes) {
    body_ += bytes;
    return *this;
}

FedWriter& FedWriter::without_trailer() {
    trailer_ = false;
    return *this;
}

// Assembles a new string each time, so the call can be repeated, and the trailer lands last
// whatever the order of the other calls. ok_ is not consulted here; test ok() first.
std::string FedWriter::bytes() const {
    std::string out = header_ + body_;
    if (trailer_) {
        out += le16(3) + "S";
        out += std::string(static_cast<std::size_t>(trailer_block_bytes), '\0');
    }
    return out;
}

// Works in two passes. The header settings are gathered first because the constructor needs them,
// so they may stand anywhere in the text, and the last of a kind wins. The items are then written
// in their own order. On failure *bytes is left alone and *error names the line.
bool build_from_description(std::string_view text, std::string* bytes, std::string* error) {
    struct Line {
        int number;
        std::string_view word, rest;
    };
    std::vector<Line> lines;
    std::string description, date = "01/15/92", time = "09:00";
    bool trailer = true;
    int number = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Counted before blank and comment lines are skipped, so messages match the text's own
        // line numbers.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        std::string_view rest;
        const std::string_view word = split(line, &rest);
        if (word == "description") {
            description = std::string(rest);
        } else if (word == "date") {
            date = std::string(rest);
        } else if (word == "time") {
            time = std::string(rest);
        } else if (word == "no-trailer") {
            trailer = false;
        } else {
            lines.push_back({number, word, rest});
        }
    }

    FedWriter w(description, date, time);
    if (!trailer) w.without_trailer();
    // Holds for the text items after a width line until the next such line; zero means no padding.
    int width = 0;
    for (const Line& l : lines) {
        const auto fail = [&](const char* why) {
            *error = "line " + std::to_string(l.number) + ": " + why;
            return false;
        };
        std::string_view value;
        const std::string_view first = split(l.rest, &value);
        long n = 0;
        if (l.word == "form") {
            if (!parse_number(l.rest, &n) || n < -128 || n > 127) {
                return fail("a form type is a number from -128 to 127");
            }
            w.form(static_cast<int>(n));
            continue;
        }
        if (l.word == "width") {
            if (!parse_number(l.rest, &n) || n < 0 || n > 255) {
                return fail("a width is a number from 0 to 255");
            }
            width = static_cast<int>(n);
            continue;
        }
        if (l.word == "block") {
            if (l.rest != "I" && l.rest != "B") return fail("a block is I or B");
            w.block(l.rest[0]);
            continue;
        }
        // Tested before the field number, so a misspelt word is reported as an unknown item.
        if (l.word != "text" && l.word != "char" && l.word != "int" && l.word != "amount") {
            return fail("unknown item");
        }
        if (!parse_number(first, &n) || n < 0 || n > 65535) {
            return fail("a field number is a number from 0 to 65535");
        }
        const int field = static_cast<int>(n);
        if (l.word == "text") {
            w.text(field, value, width);
        } else if (l.word == "char") {
            if (value.size() != 1) return fail("a character item takes one character");
            w.character(field, value[0]);
        } else if (l.word == "int") {
            long v = 0;
            if (!parse_number(value, &v) || v < -32768 || v > 32767) {
                return fail("an integer is from -32768 to 32767");
            }
            w.integer(field, static_cast<int16_t>(v));
        } else {
            int32_t cents = 0;
            if (!parse_amount(value, &cents)) return fail("an amount is dollars with two decimals");
            w.amount(field, cents);
        }
        // Asked after each data item, so one that is too long is blamed on its own line.
        if (!w.ok()) return fail("the value does not fit in a record");
    }
    *bytes = w.bytes();
    return true;
}

}  // namespace nj::fed
