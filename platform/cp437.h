#pragma once
// The character set of the text screen (code page 437) as the terminal draws it: every one of the
// 256 codes has a fixed Unicode look-alike (box drawing, shades, arrows, accented letters; code 0
// is a blank), and an ASCII stand-in for a terminal that cannot take UTF-8.
#include <cstdint>

namespace nj::plat {

// The Unicode code point drawn for a CP437 code.
char32_t cp437_to_unicode(uint8_t code);
// The same as a NUL-terminated UTF-8 string (one to three bytes).
const char* cp437_utf8(uint8_t code);
// A printable ASCII character that resembles the code ('+' for corners, '#' for shades...).
char cp437_ascii(uint8_t code);

// Encodes a code point as UTF-8 into out (at least 4 bytes); answers the byte count.
int utf8_encode(char32_t cp, char* out);

}  // namespace nj::plat
