// The dictionary of the print files' texts and the notation of characters and names in a print
// source.
#include "tools/printc/printtext.h"
#include "formats/dict.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace nj::printtool {

namespace {

// Mixes the length with the first, last and middle characters into one of 128 slots. The text must
// not be empty. For "line" the sum is 4*37 + 108*11 + 101*5 + 110 = 1951, and its low seven bits
// give slot 31.
std::size_t slot_of(std::string_view w) {
    const auto c = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(w[i]));
    };
    return (w.size() * 37 + c(0) * 11 + c(w.size() - 1) * 5 + c(w.size() / 2)) & 127;
}

}  // namespace

// Each expansion arrives in the shared buffer taxval, so it is copied before the next call. A code
// that expands to itself is no word and is stored empty. There are at most 49 words for 128 slots,
// so a probe always reaches an empty slot and ends.
Words::Words() {
    for (int c = 0x7F; c <= 0xAF; ++c) {
        expand_str(static_cast<int16_t>(c));
        std::string w = taxval;
        if (w.size() == 1 && static_cast<unsigned char>(w[0]) == c) w.clear();
        text[static_cast<std::size_t>(c - 0x7F)] = w;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string& w = text[i];
        if (w.empty()) continue;
        std::size_t k = slot_of(w);
        while (slots[k] != 0 && text[slots[k] - 1u] != w) k = (k + 1) & 127;
        // A slot holds the index plus one, which leaves 0 free to mean empty.
        if (slots[k] == 0)
            slots[k] = static_cast<unsigned char>(i + 1);  // else a lower code has it
    }
}

// Probes from the text's own slot until an empty one shows that the word is missing. Index 1 is
// stored as 2, and 0x7E + 2 gives back its code 0x80.
int Words::code_of(std::string_view w) const {
    if (w.empty()) return -1;
    for (std::size_t k = slot_of(w); slots[k] != 0; k = (k + 1) & 127) {
        if (text[slots[k] - 1u] == w) return 0x7E + slots[k];
    }
    return -1;
}

// Built on the first call and only read afterwards.
const Words& words() {
    static const Words w;
    return w;
}

namespace {

// Each eight bytes as one number: the bytes outside ' ' to '~' and the bytes equal to `stop`
// marked by their high bit, each byte worked out alone (no carry or borrow crosses from one byte
// into the next), so the lowest mark is the first such byte.
std::uint64_t stops_in(std::uint64_t w, std::uint64_t stop) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    // Adding 0x60 sets the high bit from 0x20 up: 0x1F becomes 0x7F and is marked, 0x20 becomes
    // 0x80 and is not.
    const std::uint64_t below = ~(((w & low7) + 0x6060606060606060ULL) | w) & high;  // < 0x20
    const std::uint64_t above = (((w & low7) + 0x0101010101010101ULL) | w) & high;   // > 0x7E
    // A byte equal to the stop becomes 0, the only value that adding 0x7F leaves without a high
    // bit.
    const std::uint64_t y = w ^ stop;
    const std::uint64_t equal = ~(((y & low7) + low7) | y) & high;  // == stop
    return below | above | equal;
}

// Copying allows any alignment, and the swap puts the first character in the lowest byte on every
// machine.
std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

constexpr std::array<char, 256 * 4> hex_words = [] {
    std::array<char, 256 * 4> t{};
    constexpr char digits[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
        t[static_cast<std::size_t>(b) * 4] = 'x';
        t[static_cast<std::size_t>(b) * 4 + 1] = digits[b >> 4];
        t[static_cast<std::size_t>(b) * 4 + 2] = digits[b & 15];
        t[static_cast<std::size_t>(b) * 4 + 3] = ' ';
    }
    return t;
}();

}  // namespace

// Returns how many characters come before the first stop or unprintable byte, or the whole length.
std::size_t plain_run(std::string_view s, char stop) {
    const std::uint64_t stops = 0x0101010101010101ULL * static_cast<unsigned char>(stop);
    const char* p = s.data();
    const std::size_t n = s.size();
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        const std::uint64_t m = stops_in(load8(p + i), stops);
        // A mark in byte k is bit 8k + 7, so dividing by 8 gives k.
        if (m != 0) return i + static_cast<std::size_t>(std::countr_zero(m)) / 8;
    }
    // The last bytes, taken one by one into a number padded with bytes 0, which stop the run.
    std::uint64_t w = 0;
    // At most seven bytes remain, so a padding byte 0 is always there to be marked, even for an
    // empty text.
    for (std::size_t k = 0; i + k < n; ++k)
        w |= std::uint64_t{static_cast<unsigned char>(p[i + k])} << (8 * k);
    const std::uint64_t m = stops_in(w, stops);
    return i + static_cast<std::size_t>(std::countr_zero(m)) / 8;
}

// Points at four characters such as "x41 " with no closing zero, so the caller must copy by
// length.
const char* hex_word(unsigned char b) {
    return hex_words.data() + static_cast<std::size_t>(b) * 4;
}

// Blanks, braces and colons have a meaning in the source and are written in hex too.
std::string show_char(unsigned char c) {
    if (c > ' ' && c < 0x7F && c != '}' && c != '{' && c != ':') {
        return std::string(1, static_cast<char>(c));
    }
    return "x" + hex_digits(c);
}

bool plain_name(std::string_view n) {
    if (n.empty()) return false;
    for (char c : n) {
        if (c <= ' ' || c >= 0x7F || c == '{' || c == '}' || c == ':') return false;
    }
    return n.substr(0, 4) != "hex:";
}

// An empty name is not plain and becomes "hex:" with no digits.
std::string show_name(const std::string& n) {
    if (plain_name(n)) return n;
    std::string s = "hex:";
    for (char c : n) s += hex_digits(static_cast<unsigned char>(c));
    return s;
}

// Needs one dot with 1 to max_base characters before it and at most three after; small letters are
// refused.
bool valid_dos_name(const std::string& n, std::size_t max_base) {
    const std::size_t dot = n.find('.');
    if (dot == std::string::npos || dot == 0 || dot > max_base) return false;
    if (n.size() - dot - 1 > 3 || n.find('.', dot + 1) != std::string::npos) return false;
    for (char c : n) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                        c == '.' || c == '!' || c == '$';
        if (!ok) return false;
    }
    return true;
}

// Works from the end: cost[i] is the fewest bytes that code the text from i on. Being strict, the
// comparison keeps the literal, or the lowest code, on a tie.
std::string encode_words(const std::string& text) {
    const std::size_t n = text.size();
    std::vector<std::size_t> cost(n + 1, 0);
    std::vector<int> choice(n + 1, -1);  // -1 literal, else the code
    for (std::size_t i = n; i-- > 0;) {
        cost[i] = cost[i + 1] + 1;
        choice[i] = -1;
        for (int c = 0x7F; c <= 0xAF; ++c) {
            const std::string& w = words().of(static_cast<unsigned char>(c));
            if (w.empty() || w.size() > n - i || text.compare(i, w.size(), w) != 0) continue;
            if (cost[i + w.size()] + 1 < cost[i]) {
                cost[i] = cost[i + w.size()] + 1;
                choice[i] = c;
            }
        }
    }
    std::string out;
    for (std::size_t i = 0; i < n;) {
        if (choice[i] < 0) {
            out.push_back(text[i++]);
        } else {
            out.push_back(static_cast<char>(choice[i]));
            i += words().of(static_cast<unsigned char>(choice[i])).size();
        }
    }
    return out;
}

// Bytes that are no dictionary word pass through unchanged.
std::string expand_words(const std::string& coded) {
    std::string out;
    for (char c : coded) {
        const auto b = static_cast<unsigned char>(c);
        if (prt::classify(b) == prt::ByteClass::word && !words().of(b).empty()) {
            out += words().of(b);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace nj::printtool
