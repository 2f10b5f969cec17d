#pragma once
// The printer: its driver file and control codes.
//
// A driver names up to 15 control codes, A to O, whose bytes the print files have sent at their
// commands, and graphic command lists that are kept with the driver but sent by nothing. The codes
// live in a store of 200 bytes, the lists in a store of 250 values; neither store ever overflows: a
// code or list that no longer fits is left out (the code is then empty).
//
// Codes A to K can also be set by hand (printer_code_override 'M') from the code table of the
// settings (printer_codea ... printer_codee). Hand-set codes are kept in storage of their own, so
// that making them never touches codes L to O as read from the driver.
#include <cstdint>
#include <string_view>

#include "formats/driverfile.h"

namespace nj {

constexpr int printer_codes = drv::code_count;               // codes A-O
constexpr int editable_printer_codes = drv::editable_codes;  // codes A-K
constexpr int code_table_bytes = drv::code_table_bytes;      // bytes of a code in the table

// The codes as sent: printer_command[n] is code n (0 = A ... 14 = O), ended by a 0 byte; an empty
// code is an empty text, never a null pointer.
extern const unsigned char* printer_command[printer_codes];
// The store of the driver's code texts.
extern unsigned char printer_command_buffer[drv::code_store];

// The graphic command lists: gbb[slot] is where the list of a key's slot starts in gbb_list (-1 for
// none); each list is ended by the value 9999.
extern int16_t gbb[32];
extern int16_t gbb_list[drv::list_store];

// Reads the driver file of the chosen printer type (pr_type1) and makes the control codes; codes
// set by hand (printer_code_override 'M') survive the reload. A driver found neither in the current
// directory nor on drive B: shows message 32 and leaves the codes as they were.
void printer_defaults();

// Stores one line of a driver file (its bytes without the line feed; carriage returns are
// dropped): a code A-O, or a graphic command list.
void save_control_code(std::string_view text);

// The graphic slot (0-31) of a driver line's key.
int gbb_index(char key);

// Makes codes A to K from the code table (five bytes each, a 0 ending a code early).
void override_printer_codes();

// The driver file of a printer type: "EPSON9.DRV" ... "HP.DRV" ('5', '6' and any other value).
const char* driver_name(char type);
// True for the HP printers (types '5' and '6').
bool hp_printer();

// Forgets every code and list (a program that has read no driver yet).
void reset_printer_codes();

}  // namespace nj
