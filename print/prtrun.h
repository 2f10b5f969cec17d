#pragma once
// Print runs: printing the saved returns chosen from the main menu, printing the return in memory
// from the form handler, and the engine both use, which decides which form copies print, how many
// times and in which order.
#include <cstdint>

#include "state/catalog.h"

namespace nj {

// Per active-form entry: '+' when wanted in this run, 'Y' once printed in this pass.
extern char copy_wanted[max_actforms];
extern char copy_printed[max_actforms];

// The printer set-up string as sent at the top of every page (made by setup_string), ended by a
// 0 byte.
constexpr int prstring_bytes = 43;
extern unsigned char prstring[prstring_bytes];

// The order forms print in: the form types, the attaching statements (254), 255 the end.
constexpr unsigned char statements_marker = 254;
inline constexpr unsigned char print_seq[] = {1, 8, 2, 3, 4, 9, 7, 254, 6, 10, 5, 255};

// Main menu "2": the saved returns marked in the return list are loaded and printed in turn.
// 0 when the returns directory holds no return, 1 otherwise.
int print_return(char mode);
// Prints the return in memory. 1, or 27 when the run was stopped (Esc, a print file missing).
int print_loop();
// Makes prstring from pr_setup1: "\27 E" gives ESC, 'E' and a carriage return.
void setup_string();
// The form handler's print command (choice_F7_print) for the form of type t on screen: the print
// menu, the printer check and a run over the return in memory; t's screens are loaded again
// afterwards and every copy being edited is current again.
void print_in_memory(int16_t t);

// The settings a run may change for its duration; a run puts them back whatever happens.
struct RunSettings {
    char opt1, opt2, opt5, opt7, opt10;
    int16_t vert, horiz;
};
RunSettings save_run_settings();
void restore_run_settings(const RunSettings& s);

}  // namespace nj
