// The characters of the screen sources and the coding of the texts of screen files.
#include <algorithm>
#include <cstdint>
#include <map>

#include "formats/dict.h"
#include "platform/cp437.h"
#include "tools/scntext.h"

namespace nj::scntool {

namespace {

// ---------------------------------------------------------------------------------------------
// Characters: sources are UTF-8; the screen shows code page 437.

struct Cp437Table {
    // Keyed by Unicode character, so a lookup goes from a source character to the byte the screen
    // shows for it.
    std::map<char32_t, unsigned char> to_byte;
    Cp437Table() {
        // Starts at 1, so no entry has the byte 0x00, which shown_text refuses. emplace keeps an
        // existing entry: if two bytes show the same character, the lower one wins.
        for (int b = 1; b < 256; ++b)
            to_byte.emplace(plat::cp437_to_unicode(static_cast<std::uint8_t>(b)),
                            static_cast<unsigned char>(b));
        // Assigned, not emplaced, so the blank is 0x20 even if the loop gave it another byte.
        to_byte[U' '] = 0x20;
    }
};

const Cp437Table& cp437() {
    // Built at the first call and shared from then on.
    static const Cp437Table table;
    return table;
}
// ---------------------------------------------------------------------------------------------
// The word dictionary, read from the program's own table.

struct Word {
    std::string text;
    unsigned char code;
};

const std::vector<Word>& words() {
    // The list is built once. expand_str leaves its result in the shared taxval, so each text is
    // copied before the next code overwrites it.
    static const std::vector<Word> list = [] {
        std::vector<Word> w;
        for (int code = 0x7F; code <= 0xAF; ++code) {
            expand_str(static_cast<int16_t>(code));
            const std::string text = taxval;
            // A code that expands to itself stands for no word and is left out.
            if (text.size() == 1 && static_cast<unsigned char>(text[0]) == code) continue;
            w.push_back({text, static_cast<unsigned char>(code)});
        }
        // Longest first, so the first match encode_text finds is the longest. The stable sort
        // keeps words of equal length in ascending order of code.
        std::stable_sort(w.begin(), w.end(), [](const Word& a, const Word& b) {
            return a.text.size() > b.text.size();
        });
        return w;
    }();
    return list;
}

std::string word_of(unsigned char code) {
    expand_str(static_cast<int16_t>(code));
    return taxval;
}

// True for a byte that shown_text would not read back as itself if it stood alone: encode_text
// then writes it as a run, even a run of one.
bool must_run(unsigned char b, bool first_text) {
    return b == scn::run_byte || nj::is_dict_code(b) || (first_text && b == scn::window_byte);
}

}  // namespace

std::optional<unsigned char> byte_of(char32_t c) {
    if (c >= 0x20 && c <= 0x7E) return static_cast<unsigned char>(c);
    const auto& m = cp437().to_byte;
    const auto it = m.find(c);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

void append_utf8(std::string& out, char32_t cp) {
    char buf[4];
    const int n = plat::utf8_encode(cp, buf);
    out.append(buf, static_cast<std::size_t>(n));
}

// Decodes UTF-8; false on a malformed sequence.
bool decode_utf8(const std::string& s, std::vector<char32_t>& out) {
    // After a failure, out still holds the characters decoded before the malformed sequence.
    out.clear();
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the string: a three-byte sequence at index 5
        // of a string of 7 needs index 7 and is refused.
        if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 95 94 gives 0x2, then 0x95, then 0x2554.
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::string hex2(unsigned v) {
    return "0x" + tools::hex_digits(static_cast<unsigned char>(v & 0xFF));
}

std::string code_point_name(char32_t c) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s = "U+";
    for (int shift = 12; shift >= 0; shift -= 4) s.push_back(digits[(c >> shift) & 0xF]);
    return s;
}

// At each position a run is tried first, then a dictionary word, then the plain byte. With the
// same flags, shown_text is the way back.
std::string encode_text(const std::string& shown, bool dictionary, bool first_text) {
    std::string out;
    const std::size_t n = shown.size();
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(shown[i]);
        // Counts equal bytes up to 254, so the count fits its byte; 300 equal characters become
        // runs of 254 and 46.
        std::size_t same = 1;
        while (i + same < n && shown[i + same] == shown[i] && same < 254) ++same;
        // A run takes three bytes, so it saves space only from four equal characters on. Bytes
        // that must_run names take this form at any length.
        if (same >= 4 || must_run(b, first_text)) {
            out.push_back(static_cast<char>(scn::run_byte));
            out.push_back(static_cast<char>(same));
            out.push_back(static_cast<char>(b));
            i += same;
            continue;
        }
        if (dictionary) {
            const Word* hit = nullptr;
            // Words of one character are passed over, as their code would save nothing. Near the
            // end of the text compare sees a shorter piece, which cannot equal a longer word.
            for (const Word& w : words()) {
                if (w.text.size() >= 2 && shown.compare(i, w.text.size(), w.text) == 0) {
                    hit = &w;
                    break;
                }
            }
            if (hit) {
                out.push_back(static_cast<char>(hit->code));
                i += hit->text.size();
                continue;
            }
        }
        out.push_back(static_cast<char>(b));
        ++i;
    }
    return out;
}

std::optional<std::string> shown_text(const std::string& bytes, bool expand_dictionary,
                                      bool first_text) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // In a first text the window byte is refused only where it stands by itself; as the
        // character of a run it is stepped over with the run and accepted.
        if (b == 0x00 || (first_text && b == scn::window_byte)) return std::nullopt;
        if (b == scn::run_byte) {
            // The count and the character must both follow the run byte, or the text is cut short.
            if (i + 2 >= bytes.size()) return std::nullopt;
            const auto count = static_cast<unsigned char>(bytes[i + 1]);
            const char c = bytes[i + 2];
            if (c == '\0') return std::nullopt;
            out.append(count, c);
            i += 3;
        } else if (expand_dictionary && nj::is_dict_code(b)) {
            // Without expand_dictionary a dictionary code falls to the last branch and stays as
            // its own byte.
            out += word_of(b);
            ++i;
        } else {
            out.push_back(static_cast<char>(b));
            ++i;
        }
    }
    return out;
}

}  // namespace nj::scntool
