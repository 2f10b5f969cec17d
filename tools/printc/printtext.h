#pragma once
// What the print-source compiler, its dumper and the preview share besides the public interface
// of tools/printc/printsrc.h: the dictionary of the print files' texts and the notation of
// characters, names and file names in a source.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "tools/printc/printsrc.h"
#include "tools/toolsrc.h"

namespace nj::printtool {

using tools::hex_digits;

// The dictionary, read from the program's own table.
struct Words {
    std::array<std::string, 0xAF - 0x7F + 1> text;  // empty for codes without a word
    // The words by a hash of their length and three of their characters, for code_of: each slot
    // holds a code less 0x7E (the lowest of equal words), or 0 when empty. With the table under
    // half full, a look-up compares one word, or two.
    std::array<unsigned char, 128> slots{};
    Words();
    const std::string& of(unsigned char code) const { return text[code - 0x7Fu]; }
    int code_of(std::string_view w) const;
};
const Words& words();

// The length of the run of plain characters (' ' to '~') that `s` starts with, up to the first
// `stop` among them. Eight bytes are looked at a time, so that a long run of text costs a test
// for each eight bytes rather than a few for each byte.
std::size_t plain_run(std::string_view s, char stop);

// "xNN " for each byte: the notation of a byte in a run of hex words, and the blank after it.
const char* hex_word(unsigned char b);

// A character as a source writes it: itself when printable and not a brace or ':', else xNN.
std::string show_char(unsigned char c);
// A name written plainly (printable characters other than blanks and braces) or as hex:...
bool plain_name(std::string_view n);
std::string show_name(const std::string& n);
// A DOS file name of capitals, digits and - _ ! $, its base at most `max_base` characters.
bool valid_dos_name(const std::string& n, std::size_t max_base);

// The field map a print file reads from at a point of a section: a form type, or unknown after
// a page that switched it (a new page of a draft keeps the switched map, a new data-only page
// goes back to the form's own).
struct MapState {
    int form = 0;  // 0: field numbers are not checked (a raw file)
    bool unknown = false;
};

}  // namespace nj::printtool
