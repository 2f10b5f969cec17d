#pragma once
// The program's spine: the run from start-up to the closing screen, the main menu, the
// work-on-a-tax-return submenu, a new return, and the orderly exit.
#include <cstdint>

namespace nj {

// Registers the form handler and the settings file with the commands that call them back
// (forms/callbacks.h). The whole run does it first.
void register_shell();

// The whole run: start-up for the program at DOS path `argv0`, the main menu (taking `choice`
// once as if it had been chosen there; a space means none), the shutdown and the closing screen.
// Answers the exit status of a normal end, 0.
int tax_main(const char* argv0, char choice);

// Runs the main menu until the user leaves it. `first` is taken once as the first choice; a space
// means none.
void main_menu(char first);
// Runs the work-on-a-tax-return submenu; answers the choice that ended it.
char work_on_return();

// Builds an empty return of main form type `type` (1 NJ-1040, 8 NJ-1040NR) and opens it in the
// form handler; answers the form handler's answer.
int new_return(int16_t type);
// The empty return of main form `type` in entry 0, with a new return's defaults, as new_return
// makes it before the form handler opens it.
void empty_return(int16_t type);

// The orderly shutdown: screen cleared, settings written, the temporary work file deleted.
void end_pgm();
// The closing screen that stays in the terminal after the program has ended.
void closing_screen();

}  // namespace nj
