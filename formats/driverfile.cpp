// Printer driver files: reading the lines as the program does, and writing them back.
#include "formats/driverfile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace nj::drv {

// Turns the bytes of a driver file into lines and back. parse_driver cuts the data at line feeds
// and hands each piece to parse_line, which fills either the code or the list of a Line, depending
// on its key. write_driver refuses lines that cannot be expressed, checks the totals against the
// two store sizes, then parses its own output and compares it with the input, so reader and writer
// must change together. gbb_index stands apart and maps a list key to its slot.
int gbb_index(char key) {
    switch (key) {
        case 'P':
            return 1;
        case 'Q':
            return 2;
        case 'R':
            return 3;
        case 'S':
            return 4;
        case 'T':
            return 5;
        case 'U':
            return 6;
        case 'V':
            return 7;
        case 'W':
            return 8;
        case '!':
            return 11;
        case '@':
            return 12;
        case 'Z':
            return 13;
        case '1':
            return 14;
        case '%':
            return 15;
        case '2':
            return 16;
        case '^':
            return 17;
        case '6':
            return 19;
        case 'X':
            return 20;
        case 'Y':
            return 21;
        case '7':
            return 22;
        case '9':
            return 23;
        case '0':
            return 24;
        case '8':
            return 25;
        case '3':
            return 27;
        case '5':
            return 28;
        case '$':
            return 29;
        case '4':
            return 30;
        case '#':
            return 31;
        // Keys without a slot share 0, the code keys A to O among them; 9, 10, 18 and 26 are given
        // to no key.
        default:
            return 0;
    }
}

const Line* DriverFile::code_line(int n) const {
    // Without this bound, n = 15 would look for 'P' and could return a list line.
    if (n < 0 || n >= code_count) return nullptr;
    // The last one read wins: looked for from the end, by the code's key.
    const char key = static_cast<char>('A' + n);
    for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
        if (l->key == key) return &*l;
    }
    return nullptr;
}

std::size_t DriverFile::code_store_used() const {
    std::size_t used = 0;
    for (const auto& l : lines) {
        // Repeated keys count each time, though code_line returns only the last. Codes of 0 to 4
        // bytes take 5, one of 5 bytes takes 6.
        if (l.is_code()) used += stored_code_size(l.code.size());
    }
    return used;
}

std::size_t DriverFile::list_store_used() const {
    std::size_t used = 0;
    for (const auto& l : lines) {
        if (!l.is_code() && l.key != '\0') used += l.list.size() + 1;  // and the 9999
    }
    return used;
}

namespace {

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi, kept to 16 bits the way a 16-bit int takes it (the value modulo 65536).
int16_t atoi16(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_c_space(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    uint16_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Cutting to 16 bits at each digit gives the same result as one cut at the end: "70000"
        // becomes 4464, and "32768" returns as -32768.
        v = static_cast<uint16_t>(v * 10u + static_cast<unsigned>(s[i] - '0'));
        ++i;
    }
    if (negative) v = static_cast<uint16_t>(0u - v);
    return static_cast<int16_t>(v);
}

}  // namespace

Line parse_line(std::string_view raw) {
    // Declared outside the block because raw is pointed at it below, and it must live until the
    // value has been copied into the line.
    std::string dropped;  // the line without its carriage returns, when it has any
    if (raw.find('\r') != std::string_view::npos) {
        for (char c : raw) {
            if (c != '\r') dropped.push_back(c);
        }
        raw = dropped;
    }
    Line line;
    if (raw.empty()) return line;
    line.key = raw[0];
    const std::string_view rest = raw;
    // The search starts at the key itself, so a line whose key is '=' has its value start at the
    // second character. Without any '=' the value is empty.
    const std::size_t eq = rest.find('=');
    std::size_t v = eq == std::string_view::npos ? rest.size() : eq + 1;
    while (v < rest.size() && rest[v] == ' ') ++v;
    if (v < rest.size() && rest[v] == '"') ++v;
    std::string_view value = rest.substr(v);
    if (line.is_code()) {
        const std::size_t q = value.find('"');
        line.code = std::string(value.substr(0, q));
        return line;
    }
    line.list.reserve(static_cast<std::size_t>(std::count(value.begin(), value.end(), ',')));
    std::size_t start = 0;
    for (std::size_t comma = value.find(','); comma != std::string_view::npos;
         comma = value.find(',', start)) {
        // Only a comma completes a number: "5,,7,9" gives 5, 0 and 7, and the 9 is left out.
        line.list.push_back(atoi16(value.substr(start, comma - start)));
        start = comma + 1;
    }
    return line;
}

DriverFile parse_driver(std::span<const unsigned char> data) {
    DriverFile file;
    const std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
    file.lines.reserve(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')));
    std::size_t start = 0;
    for (std::size_t lf = all.find('\n'); lf != std::string_view::npos;
         lf = all.find('\n', start)) {
        file.lines.push_back(parse_line(all.substr(start, lf - start)));
        start = lf + 1;
    }
    return file;  // bytes after the last line feed are not a line
}

// parse_line keeps the bytes 0 and 0x1A, so the read-back in write_driver would not notice them;
// they are stopped here. The first bad byte decides the reason.
bool code_writable(std::string_view code, std::string* why) {
    for (char c : code) {
        const auto b = static_cast<unsigned char>(c);
        const char* reason = nullptr;
        if (b == 0) reason = "a 0 byte ends a code";
        if (b == '\n' || b == '\r') reason = "a code cannot hold a line end";
        if (b == '"') reason = "a double quote ends a code";
        if (b == 0x1A) reason = "the byte 0x1A ends a text file";
        if (reason) {
            if (why) *why = reason;
            return false;
        }
    }
    return true;
}

std::optional<std::vector<unsigned char>> write_driver(const DriverFile& file, std::string& err) {
    std::string out;
    std::size_t room = 0;  // a code line's key, '=', quotes and line feed; a number's 7 at most
    for (const auto& l : file.lines) room += 5 + l.code.size() + 7 * l.list.size();
    out.reserve(room);
    for (const auto& l : file.lines) {
        if (l.key == '\0') {
            if (!l.code.empty() || !l.list.empty()) {
                err = "a line without a key cannot carry a value";
                return std::nullopt;
            }
            out += '\n';
            continue;
        }
        // A line feed as key would split the line, and a carriage return would be dropped on
        // reading, leaving '=' as the key.
        if (l.key == '\n' || l.key == '\r') {
            err = "a key cannot be a line end";
            return std::nullopt;
        }
        out += l.key;
        if (l.is_code()) {
            std::string why;
            if (!code_writable(l.code, &why)) {
                err = std::string("code ") + l.key + ": " + why;
                return std::nullopt;
            }
            if (!l.list.empty()) {
                err = std::string("code ") + l.key + " cannot carry a list of numbers";
                return std::nullopt;
            }
            // The opening quote keeps leading blanks of the code, as parse_line skips blanks only
            // before it.
            out += "=\"";
            out += l.code;
            out += "\"\n";
            continue;
        }
        if (!l.code.empty()) {
            err = std::string("key ") + l.key + " gives a list of numbers, not a code";
            return std::nullopt;
        }
        out += '=';
        for (int16_t v : l.list) {
            char number[8];
            // to_chars adds no 0 byte, so the text ends at the returned pointer; the longest,
            // "-32768", takes 6 of the 8 characters.
            out.append(number, std::to_chars(number, number + sizeof number, v).ptr);
            out += ',';
        }
        out += '\n';
    }
    if (file.code_store_used() > code_store) {
        err = "the codes take " + std::to_string(file.code_store_used()) +
              " bytes of the program's store of " + std::to_string(code_store);
        return std::nullopt;
    }
    // The end values count too: a single list of 249 numbers just fits, one of 250 needs 251.
    if (file.list_store_used() > list_store) {
        err = "the graphic lists take " + std::to_string(file.list_store_used()) +
              " values of the program's store of " + std::to_string(list_store);
        return std::nullopt;
    }
    std::vector<unsigned char> bytes(out.begin(), out.end());
    // Key '=' with the list 5 is written as "==5,", which reads back as the list 0, so it is
    // refused here.
    if (parse_driver(bytes) != file) {
        err = "the file would read back differently (check keys '=' and '\"')";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace nj::drv
