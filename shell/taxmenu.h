#pragma once
// The program's spine: the run from start-up to the closing screen, the main menu, the
// work-on-a-tax-return submenu, the temporary work file, a new return, and the orderly exit.
#include <cstdint>

namespace nj {

// The whole run: start-up for the program at DOS path `argv0`, the main menu (taking `choice`
// once as if it had been chosen there; a space means none), the shutdown and the closing screen.
// Answers the exit status of a normal end, 0.
int tax_main(const char* argv0, char choice);

// Runs the main menu until the user leaves it. `first` is taken once as the first choice; a space
// means none.
void main_menu(char first);
// Runs the work-on-a-tax-return submenu; answers the choice that ended it.
char work_on_return();

// (Re)creates the temporary work file, discarding the previous return's temporary data, and tests
// the free space of the work drive: 20000 bytes for a new return (kind '1'), 12000 for loading or
// printing (any other kind). 1 when ready; 0 after message 1, 7 or 3.
int16_t opentempfl(char kind);

// Free bytes the work drive must have for a new return and for anything else.
constexpr int32_t new_return_space = 20000;
constexpr int32_t load_return_space = 12000;

// Builds an empty return of main form type `type` (1 NJ-1040, 8 NJ-1040NR) and opens it in the
// form handler; answers the form handler's answer.
int new_return(int16_t type);
// The empty return of main form `type` in entry 0, with a new return's defaults, as new_return
// makes it before the form handler opens it.
void empty_return(int16_t type);

// Clears the copy bookkeeping (inuse, firstcpy, lastcpy, copyinmem) of form types 1-10 and
// errflag. Type 0 keeps its inuse, which marks the loaded menu screens. A loaded return starts
// with it too.
void zap_table4();

// True when active-form entry 0 holds a main form (type 1 or 8), so that the return can be
// resumed.
bool return_in_memory();

// The orderly shutdown: screen cleared, settings written, the temporary work file deleted.
void end_pgm();
// The closing screen that stays in the terminal after the program has ended.
void closing_screen();

}  // namespace nj
