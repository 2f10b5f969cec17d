#pragma once
// The page interpreter: printing one form copy from its print file (".P91", see formats/printfile.h
// for the byte format), and the print texts of field values.
//
// Sections '1' and '2' are printed in line mode: characters and values are placed into `line`
// at pcol and the whole line goes out at a line end. Section '4' (any digit from '3' up) is
// printed in direct mode: every byte goes out at once. The state below lives for the whole
// program; each page start resets the position state.
#include <cstddef>
#include <cstdint>

#include "formats/printfile.h"

namespace nj {

constexpr int line_bytes = prt::line_positions + 1;  // 199 positions and the terminator
constexpr int pr_field_bytes = prt::max_name + 1;    // a special-value or laser-form name

extern char line[line_bytes];          // the line being built in line mode
extern int16_t pcol;                   // next position to fill in `line`, from 0
extern int16_t escchar_adj;            // printer-control bytes inserted into the current line
extern int16_t lines_skipped;          // data-only lines dropped on this page (vertical adjustment)
extern char underline;                 // 1 while underlining is on; 0 or 'N' when off
extern char file_format;               // digit of the section being read, kept between print files
extern char format_requested;          // the mode of this form copy, '1'-'4'
extern char format_tolookfor;          // the section digit interpreted
extern char wksheet;                   // class of the form copy: 'X' main form, 'Y' worksheet, 'N'
extern char pr_field[pr_field_bytes];  // the name read by commands 0xE3 and 0xF4

// True while bytes are placed into `line` (sections below '3').
bool line_mode();

// Prints active-form entry `copy` from its print file. 1 when the file was printed to its end,
// 27 when it could not be found (message 40, or 41 in laser mode) or the user pressed Esc, or the
// last other key pressed meanwhile. A print file that ends inside a command, names a value too
// long for its buffer or places text outside `line` is stopped there (as at its end).
int print(int16_t copy);

// Reader of a print file: bytes one at a time, with one byte of look-ahead.
class PrintReader {
  public:
    virtual ~PrintReader() = default;
    // The next byte 0-255, or -1 at the end.
    virtual int next() = 0;
    // Puts back the byte last read (once).
    virtual void unread(int b) = 0;
    // The bytes the reader already holds after the last one read, which next() would give one
    // by one: *n of them at the answer, valid until the next call. None (the default) when it
    // holds none at hand or a byte was put back.
    virtual const unsigned char* ahead(std::size_t* n) {
        *n = 0;
        return nullptr;
    }
    // Reads n of the bytes ahead() gave.
    virtual void skip(std::size_t n) { (void)n; }
};

// Interprets a whole print file from `file` as print() does once it is open: the keyboard polled
// before every byte (Esc answers 27 at once). Answers the last key (1 when none). When `sound` is
// given it says whether the file was one: a section of the format looked for, with something in
// it, and no command cut short.
int interpret_file(PrintReader& file, int form_type, int16_t copy, bool* sound = nullptr);

// Chooses format_requested and format_tolookfor for form type `type` by wksheet and the print
// options.
void choose_format(int type);

// The print text of field `fld` of the current form (actd) in taxval; answers its length.
std::size_t get_taxval(int fld);

// Inserts thousands separators into the right-aligned amount text `text` in place: the result is
// at least one character longer and right-aligned (1234567.89 gives 1,234,567.89). `text` must
// have room for its length + its length / 3 + 2 characters.
void reformat(char* text);

// An amount as the special values print it: width 10, two decimals, thousands separators.
void amount_text(int32_t cents, char* out);

}  // namespace nj
