#pragma once
// What the source compilers of the build-time tools share: the message about a place in a source,
// and the small text helpers of their readers and dumpers.
#include <string>
#include <string_view>

namespace nj::tools {

struct Diagnostic {
    std::string file;
    int line = 0;  // 1-based; 0 when the problem belongs to the whole file
    int col = 0;   // 1-based column of the source line; 0 when none
    std::string message;
    std::string str() const;  // "file:line:col: message"
};

// The two upper-case hexadecimal digits of a byte ("0A").
std::string hex_digits(unsigned char b);

// The text without the blanks and tabs at either end.
std::string_view trim(std::string_view s);
// The same, also dropping carriage returns at the end (a line of a file written on DOS).
std::string_view trim_line(std::string_view s);

}  // namespace nj::tools
