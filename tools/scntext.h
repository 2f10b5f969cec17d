#pragma once
// What the screen-source compiler and its dumper share besides the public interface of
// tools/scnsrc.h: the screen's size, the characters of a source (UTF-8) against those of the
// screen (code page 437), the window frame of a menu page, and the compiler without the limits of
// the program's tables (the dumper checks with it that a drawing reads back as the same items).
#include <optional>
#include <string>
#include <vector>

#include "tools/scnsrc.h"

namespace nj::scntool {

constexpr int rows = 25;
constexpr int cols = 80;

// The code page 437 byte that shows a character; none for a character the screen cannot show.
std::optional<unsigned char> byte_of(char32_t c);
void append_utf8(std::string& out, char32_t cp);
// Decodes UTF-8; false on a malformed sequence.
bool decode_utf8(const std::string& s, std::vector<char32_t>& out);
std::string hex2(unsigned v);             // "0x1F"
std::string code_point_name(char32_t c);  // "U+2554"

// A window drawn on a page: its frame, and the cells inside it.
struct Window {
    int top, left, bottom, right;
    bool border(int r, int c) const {
        if (r < top || r > bottom || c < left || c > right) return false;
        return r == top || r == bottom || c == left || c == right;
    }
    bool inside(int r, int c) const { return r > top && r < bottom && c > left && c < right; }
    char32_t frame(int r, int c) const {
        if (r == top) return c == left ? U'╔' : c == right ? U'╗' : U'═';
        if (r == bottom) return c == left ? U'╚' : c == right ? U'╝' : U'═';
        return U'║';
    }
};

// Compiles without the limits of the program's tables (a probe, never a file to write).
CompileResult compile_unlimited(const CompileInput& input);

}  // namespace nj::scntool
