// The dictionary of the print files' texts and the notation of characters and names in a print
// source.
#include "tools/printc/printtext.h"
#include "formats/dict.h"

#include <algorithm>

namespace nj::printtool {

Words::Words() {
    for (int c = 0x7F; c <= 0xAF; ++c) {
        expand_str(static_cast<int16_t>(c));
        std::string w = taxval;
        if (w.size() == 1 && static_cast<unsigned char>(w[0]) == c) w.clear();
        text[static_cast<std::size_t>(c - 0x7F)] = w;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!text[i].empty()) sorted[count++] = {text[i], static_cast<int>(0x7F + i)};
    }
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count));
}

int Words::code_of(std::string_view w) const {
    const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(count);
    const auto it = std::lower_bound(sorted.begin(), end, std::pair<std::string_view, int>(w, 0));
    return it != end && it->first == w ? it->second : -1;
}

const Words& words() {
    static const Words w;
    return w;
}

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

std::string show_name(const std::string& n) {
    if (plain_name(n)) return n;
    std::string s = "hex:";
    for (char c : n) s += hex_digits(static_cast<unsigned char>(c));
    return s;
}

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
