#pragma once
// Switching to the companion federal program (the main menu's "6"): a small window asks for the
// federal program's directory; Enter saves the settings and starts "ROR91.EXE" of that directory
// in place of this program. Control comes back only when the start failed.
#include <cstdint>

namespace nj {

// The window on page 7 of the option screens ("NJSCRN3.S91"), its field bound to fed_path; runs
// until Esc or F10, after which the main menu's screens are in slot 0 again. Enter starts the
// federal program; when that fails, its message stands and the window is there for another try.
void goto_fed();

// Saves the settings, shows the cursor, gives the terminal back as the program leaves it and
// starts fed_path + "ROR91.EXE" with no arguments in place of this program. Returns only when
// the start failed: the terminal is this program's again and message 17 ("Orvan federal program
// not found") stands when the file is missing, not executable or not a program, message 4 ("Not
// enough memory") when there was not enough memory for it. Files this program holds open, the
// temporary work file and its lock among them, are not passed on to the federal program.
void link_fed();

// What starts the program: the DOS exec of the platform (it answers 2 missing, 8 not executable
// or not a program, 12 not enough memory, and does not return on success). Tests put their own
// here.
using program_starter = int (*)(const char* dos_path);
extern program_starter start_program;

}  // namespace nj
