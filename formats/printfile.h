#pragma once
// Print files (".P91"): the byte format of a printed form layout, shared by the build-time print
// compiler and dumper (tools/printc), the program's page interpreter and the fuzz targets.
//
// A print file is a plain byte stream without a header, divided into sections. A section starts
// with the three bytes '/', '/', d (d the section digit) and runs to the next such marker or to
// the end of the file. The interpreter reads one section and skips the others byte by byte:
//   '1'  draft and substitute pages: the whole form on blank paper (line mode)
//   '2'  data only: the entries alone, for pre-printed forms and laser backgrounds (line mode)
//   '4'  graphic pages: the printer's own data, sent as it stands (direct mode; any digit from
//        '3' up is read in direct mode)
// Within a section each byte is an ordinary character (0x00-0x7E, 0xB0-0xDB), a dictionary word
// (0x7F-0xAF) or a command (0xDC-0xFF) followed by the argument bytes of the command table.
//
// A '/' not followed by a second '/' is an ordinary '/'. The byte that follows a section digit is
// taken as it stands, even a '/'. Argument bytes are read raw while a section is interpreted, but
// go through the '/' test like any other byte while a section is skipped; a file is therefore
// well formed only when every reading of it (for any wanted section) finds the same markers. The
// parser below checks exactly that, so a file it accepts prints the same under every mode.
//
// Everything here is pure functions over byte buffers: no globals, bounded reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nj::prt {

inline constexpr unsigned char section_lead = '/';  // "//d" starts section d
inline constexpr unsigned char name_end = '*';      // ends the name of 0xE3 and 0xF4

// The interpreter keeps a special-value or form name in a buffer of 90 characters.
inline constexpr std::size_t max_name = 89;
// The line being built in line mode has 199 positions; a printed line is cut after 80 columns.
inline constexpr int line_positions = 199;
inline constexpr int print_columns = 80;

// Command bytes.
enum Command : unsigned char {
    cmd_line_start = 0xDC,     // direct mode: carriage return; pcol = 0
    cmd_line_end = 0xDD,       // send the line and start a new one
    cmd_pass_DE = 0xDE,        // sent to the printer as it is
    cmd_column = 0xDF,         // column n (1 byte, from 1)
    cmd_pass_E0 = 0xE0,        // sent as it is
    cmd_field = 0xE1,          // field number (1 byte): place the field's print text
    cmd_check = 0xE2,          // field number, a spare byte, character c: "X" when the field is c
    cmd_special = 0xE3,        // name ended by '*': place the special value of that name
    cmd_page = 0xE4,           // page character (1 byte): start of page
    cmd_code_L = 0xE5,         // send printer code L
    cmd_code_M = 0xE6,         // send printer code M
    cmd_code_I = 0xE7,         // send printer code I
    cmd_code_J = 0xE8,         // send printer code J
    cmd_code_E = 0xE9,         // send printer code E
    cmd_code_F = 0xEA,         // send printer code F
    cmd_code_G = 0xEB,         // send printer code G
    cmd_code_A = 0xEC,         // send printer code A
    cmd_code_B = 0xED,         // send printer code B
    cmd_underline_on = 0xEE,   // code C, when underline codes are wanted or in direct mode
    cmd_underline_off = 0xEF,  // code D, likewise
    cmd_page_end = 0xF0,       // send the pending line, then a form feed
    cmd_setup = 0xF1,          // page set-up: codes A, M, D, F, J, K
    cmd_repeat = 0xF2,         // character c, count n: c n + 1 times
    cmd_field_alt = 0xF3,      // the same as cmd_field
    cmd_form_name = 0xF4,      // name ended by '*': laser background or laser-data page header
    cmd_nop = 0xFF,            // no action
};

enum class ByteClass : uint8_t { ordinary, word, command };

constexpr ByteClass classify(unsigned char b) {
    if (b >= 0xDC) return ByteClass::command;
    if (b >= 0x7F && b <= 0xAF) return ByteClass::word;
    return ByteClass::ordinary;
}

// How the arguments of a command are laid out.
enum class Args : uint8_t {
    none,   // no argument bytes
    one,    // one byte: a column, a field number or a page character
    two,    // two bytes: repeat character and count
    three,  // three bytes: check box field, spare byte, character
    name,   // bytes up to and without a '*'
};

constexpr Args command_args(unsigned char cmd) {
    switch (cmd) {
        case cmd_column:
        case cmd_field:
        case cmd_field_alt:
        case cmd_page:
            return Args::one;
        case cmd_repeat:
            return Args::two;
        case cmd_check:
            return Args::three;
        case cmd_special:
        case cmd_form_name:
            return Args::name;
        default:
            return Args::none;
    }
}

// Commands that go to the printer unchanged (0xDE, 0xE0, 0xF5-0xFE).
constexpr bool is_pass_through(unsigned char cmd) {
    return cmd == cmd_pass_DE || cmd == cmd_pass_E0 || (cmd >= 0xF5 && cmd <= 0xFE);
}

// The printer code (0 = A ... 14 = O) a command sends, or -1. Underline on and off send C and D.
constexpr int code_of_command(unsigned char cmd) {
    switch (cmd) {
        case cmd_code_L:
            return 11;
        case cmd_code_M:
            return 12;
        case cmd_code_I:
            return 8;
        case cmd_code_J:
            return 9;
        case cmd_code_E:
            return 4;
        case cmd_code_F:
            return 5;
        case cmd_code_G:
            return 6;
        case cmd_code_A:
            return 0;
        case cmd_code_B:
            return 1;
        case cmd_underline_on:
            return 2;
        case cmd_underline_off:
            return 3;
        default:
            return -1;
    }
}

// The command that sends printer code `code` (0-14) by itself, or 0 when none does (C and D go
// through the underline commands; H, K, N and O are sent by no command of their own).
constexpr unsigned char command_of_code(int code) {
    for (int b = cmd_code_L; b <= cmd_code_B; ++b) {
        if (code_of_command(static_cast<unsigned char>(b)) == code) {
            return static_cast<unsigned char>(b);
        }
    }
    return 0;
}

// The bytes that reach the printer unchanged from a direct-mode (graphic) section: ordinary bytes
// other than 0x1A (which the interpreter never sends there) and the pass-through commands.
// Dictionary bytes print a word instead and other commands act. A '/' is sendable, but a file may
// not have two in a row.
constexpr bool direct_sendable(unsigned char b) {
    if (b == 0x1A) return false;
    if (classify(b) == ByteClass::ordinary) return true;
    return is_pass_through(b);
}

// The special values a print file may name (command 0xE3), in the order the program compares
// them. Three of them switch the field map to a schedule (see special_value_form).
inline constexpr std::array<std::string_view, 32> special_values = {
    "NAME", "YNAME", "SNAME", "CITY", "ADR",  "SSN",  "SS2",  "MFSOFF", "MFSON", "SCHA", "SCHB",
    "SCHC", "C1",    "C2",    "OTH1", "OTH2", "CHKA", "CHKB", "OTH3",   "CHKC",  "CHKD", "OTH4",
    "P1",   "P2",    "P3",    "P4",   "P5",   "P6",   "P7",   "P8",     "PT2",   "PT3",
};

// Index of a special value in the table, or -1 for a name the program does not know (which prints
// eight blanks).
constexpr int find_special_value(std::string_view name) {
    for (std::size_t i = 0; i < special_values.size(); ++i) {
        if (special_values[i] == name) return static_cast<int>(i);
    }
    return -1;
}

// The form type whose field map a special value makes current: "SCHA" 2, "SCHB" 3, "SCHC" 4; 0
// for every other name.
constexpr int special_value_form(std::string_view name) {
    if (name == "SCHA") return 2;
    if (name == "SCHB") return 3;
    if (name == "SCHC") return 4;
    return 0;
}

// --- The parsed form -----------------------------------------------------------------------------

// One element of a section: a run of ordinary and dictionary bytes, or one command.
struct Op {
    enum Kind : uint8_t { text, command } kind = text;
    std::string bytes;                    // text: the stored bytes; command: a name's bytes
    unsigned char code = 0;               // command byte
    std::array<unsigned char, 3> args{};  // argument bytes (Args::one uses args[0], ...)
    std::size_t offset = 0;               // where the element starts in the file

    static Op make_text(std::string b);
    static Op make_command(unsigned char code, std::initializer_list<unsigned char> args = {});
    static Op make_named(unsigned char code, std::string name);

    // Equality ignores the offset.
    bool operator==(const Op& o) const {
        return kind == o.kind && bytes == o.bytes && code == o.code && args == o.args;
    }
};

struct Section {
    // The digit of the marker; empty for the bytes in front of the first marker.
    std::optional<unsigned char> digit;
    std::vector<Op> ops;
    std::size_t offset = 0;  // where the marker (or the file) starts

    bool operator==(const Section& o) const { return digit == o.digit && ops == o.ops; }
};

struct PrintFile {
    std::vector<Section> sections;
    bool operator==(const PrintFile&) const = default;

    // The sections with that digit, in file order.
    std::vector<const Section*> find(unsigned char digit) const;
};

struct ParseError {
    std::size_t offset = 0;
    std::string message;
};

// Reads a whole print file. Fails on a file that ends inside a marker or a command, on a name
// longer than max_name, and on a file that different modes would read differently (see above).
std::optional<PrintFile> parse_print_file(std::span<const unsigned char> data, ParseError& err);

// The bytes of a print file; fails (with the reason in `err`) when the file could not be parsed
// back to the same sections: a text holding a command byte, a name holding '*' or too long, an
// empty section marker left in front of the first one, or bytes that would be read as a marker.
std::optional<std::vector<unsigned char>> write_print_file(const PrintFile& file, std::string& err);

// What the interpreter does on one reading of a file: the digit of every marker it finds, in
// order, with their offsets, and whether the reading ran into the end of the file inside a
// command. `wanted` is the section interpreted; `initial` the section digit left over from the
// file printed before (bytes in front of the first marker are interpreted when it equals
// `wanted`). Used by the parser's consistency check; exposed for tests.
struct Reading {
    std::vector<std::pair<std::size_t, unsigned char>> markers;
    bool truncated = false;
};
Reading read_as(std::span<const unsigned char> data, unsigned char wanted, unsigned char initial);

}  // namespace nj::prt
