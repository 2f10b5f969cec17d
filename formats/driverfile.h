#pragma once
// Printer driver files ("EPSON9.DRV", "EPSON24.DRV", "IBM9.DRV", "IBM24.DRV", "HP.DRV"): the
// byte format, shared by the build-time driver builder (tools/printc), the program's driver reader
// and the fuzz target.
//
// A driver is a text file read line by line: a line ends at a line feed, carriage returns are
// dropped, and a last line without a line feed is not read. In each line the first character is
// the key and the value begins after the first '='; blanks after the '=' are skipped, and one
// double-quote character there is skipped too.
//   Keys 'A' to 'O': printer control codes A to O, the value's bytes as they stand up to a
//   double-quote character or the end of the line.
//   Any other key: a graphic command list, decimal numbers each followed by ','; text after the
//   last ',' is ignored. The key selects a slot (gbb_index). The lists are kept with the driver;
//   nothing prints them.
// The program keeps all code texts in one store of 200 bytes (each code with a 0 byte after it,
// filled with 0 bytes to at least five) and all lists in one store of 250 values (each list ended
// by the value 9999).
//
// Pure functions over byte buffers: no globals, bounded reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nj::drv {

inline constexpr int code_count = 15;           // codes A-O
inline constexpr std::size_t code_store = 200;  // bytes of code text the program keeps
inline constexpr std::size_t list_store = 250;  // graphic list values the program keeps
inline constexpr int16_t list_end = 9999;       // stored after every list
inline constexpr int code_table_bytes = 5;      // bytes of codes A-K shown for editing
inline constexpr int editable_codes = 11;       // codes A-K

// The code number (0 = A ... 14 = O) of a key, or -1 when the key gives a graphic list.
constexpr int code_of_key(char key) {
    return key >= 'A' && key <= 'O' ? key - 'A' : -1;
}

// The graphic slot of a key: P 1, Q 2, R 3, S 4, T 5, U 6, V 7, W 8, '!' 11, '@' 12, Z 13, '1'
// 14, '%' 15, '2' 16, '^' 17, '6' 19, X 20, Y 21, '7' 22, '9' 23, '0' 24, '8' 25, '3' 27, '5'
// 28, '$' 29, '4' 30, '#' 31; every other key 0.
int gbb_index(char key);

// One line of a driver file, as the reader takes it.
struct Line {
    char key = '\0';            // first character; '\0' for an empty line
    std::string code;           // code lines: the bytes of the code
    std::vector<int16_t> list;  // list lines: the numbers, without the closing 9999

    bool is_code() const { return code_of_key(key) >= 0; }
    bool operator==(const Line&) const = default;
};

struct DriverFile {
    std::vector<Line> lines;  // in file order; a key may repeat (the last one read wins)

    // The last code line of code n (0-14), or null (for any other n too).
    const Line* code_line(int n) const;
    // Bytes of the 200-byte store the codes take, and values of the 250-value list store.
    std::size_t code_store_used() const;
    std::size_t list_store_used() const;
    bool operator==(const DriverFile&) const = default;
};

// The bytes a code takes in the program's store: the code, its 0 byte, at least five in all.
constexpr std::size_t stored_code_size(std::size_t code_length) {
    return code_length + 1 < code_table_bytes ? code_table_bytes : code_length + 1;
}

// Reads one line of a driver file, given without its line feed, as the program does.
Line parse_line(std::string_view raw);

// Reads the lines of a driver file as the program does. Never fails: every byte sequence is some
// driver; an empty line has key '\0' and is kept so that the file's lines are all accounted for.
DriverFile parse_driver(std::span<const unsigned char> data);

// Whether a code can be written into a driver file and read back as it is: no 0 byte (it ends a
// code), no line feed or carriage return, no double quote, no 0x1A (the end of a text file).
bool code_writable(std::string_view code, std::string* why = nullptr);

// The bytes of a driver file: one line per entry, K="code" or K=n,n,n, and a line feed each.
// Fails when a code is not writable, a list key is a code key or a key is a line end, or the
// driver would overflow the program's stores.
std::optional<std::vector<unsigned char>> write_driver(const DriverFile& file, std::string& err);

}  // namespace nj::drv
