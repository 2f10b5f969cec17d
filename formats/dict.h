#pragma once
// The word dictionary of screen and print texts: a byte 0x7F-0xAF stands for one of 47 words or
// word fragments of tax-form language.
#include <cstdint>

namespace nj {

extern char taxval[82];  // expansion buffer, shared with the print-value code

// Puts the text of dictionary code `code` into taxval, or the one-character string of its low
// byte when the code has no entry.
void expand_str(int16_t code);

// True for the bytes that are dictionary codes inside a text.
constexpr bool is_dict_code(unsigned char b) {
    return b >= 0x7F && b <= 0xAF;
}

}  // namespace nj
