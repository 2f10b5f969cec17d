// Character classes and case of the C locale, in which the program runs throughout: bytes from
// 0x80 up belong to no class and have no case. These answer what <cctype> answers there without
// reading the C library's locale tables, whose pages a session would otherwise fault in (and the
// kernel maps file pages in windows of 64 KB around each one touched).
#pragma once

namespace nj::plat {

constexpr bool ascii_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

constexpr bool ascii_alnum(unsigned char c) {
    return ascii_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Blank, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool ascii_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr char ascii_upper(unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
}

constexpr char ascii_lower(unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

}  // namespace nj::plat
