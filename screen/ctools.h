#pragma once
// Small routines used all over the program: amounts between cents and text, rounding and
// percentages, fixed-width texts, reading text files line by line, disks and directories, the
// critical-error handler and the fatal stop. Amounts are signed 32-bit cents.
#include <cstdint>
#include <string>

namespace nj {

namespace plat {
class Stream;  // an open text or binary stream of the file services (platform/dos.h)
}

extern int16_t err_code;  // low four bits of the last critical error; 255 = none since preset

// Number to text. Right-justified in `width`; a minus sign directly before the digits; a value of
// 0 gives `width` blanks; nothing is cut when the result is wider than the width.
void ftoa(int32_t value, char* buf, int width, int decimals);
void xftoa(int32_t value, char* buf, int width);
void inttoa(int16_t value, char* buf, int width);

// Text to number. `letter` is the field's data code letter ($ % Z @ X make hundredths).
int32_t stof(const char* text, char letter);
// As stof, and *overflow is set when the text's value does not fit a signed 32-bit amount (the
// result is then 0).
int32_t stof(const char* text, char letter, bool* overflow);

int32_t round(int32_t amount);
int32_t percent_of(int32_t amount, int32_t rate);
int32_t calc_pct(int32_t numerator, int32_t denominator);

// Fixed-width texts.
void fill(char* buf, char ch, int n);
int blanks(const char* text);
void compress(char* text);
void shrink(char* text);
void right_jfy(char* text);
int shiftl(char* text, int k);
int shiftr(char* text, int k);
int loc_char(const char* text, int start, char ch);
void new_str(char* dest, const char* src, int n);

// Reads one line (CR dropped, LF ends it) into buf, at most cap - 1 characters (the rest of an
// overlong line is dropped); 0 at end of file or on a read error.
int read_rec(char* buf, int cap, plat::Stream& stream);

// Disks and directories.
int32_t disksize(char drive);
int32_t diskspc(char drive);
void get_curdir(int drive, char* buf);
void set_curdrive(int drive);
int set_curpath(const char* path);

// The critical-error handler: records the low four bits of the error code in err_code.
void errhdlr(int16_t device_error, int16_t error_code, void* device_header);
// Shows message n, shows the cursor, restores the terminal and ends the program with status 8.
[[noreturn]] void abend(int16_t n);
// The same, and once the terminal is restored one line on standard error says `why` (which file
// is at fault and what is wrong with it).
[[noreturn]] void abend(int16_t n, const std::string& why);

}  // namespace nj
