#pragma once
// Program start-up: the fixed order in which the program brings itself up.

namespace nj {

// Brings the program up, given the DOS path it was started with ("C:\NJ91\NJ91.EXE"): text mode,
// critical-error handler, the program's own directory made current, the settings, the form
// catalogue, the memory block, the main menu screens and the name of the temporary work file.
// Ends the program through abend when its files or memory are missing.
void begin_pgm1(const char* argv0);

// Brings the program up for a command that works on returns without the screen and prints
// nothing (nj91 compute), given the same path: as begin_pgm1, but without what only the screen
// and the printer use. The main menu screens and the printer driver are not read, and the
// form-screen file is not read through at start: each form's screens are still read and checked
// whole when a return needs them, and a damaged one fails that return's load with the loader's
// message instead of stopping the program.
void begin_command(const char* argv0);

}  // namespace nj
