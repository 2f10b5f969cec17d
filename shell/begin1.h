#pragma once
// Program start-up: the fixed order in which the program brings itself up.

namespace nj {

// Brings the program up, given the DOS path it was started with ("C:\NJ91\NJ91.EXE"): text mode,
// critical-error handler, the program's own directory made current, the settings, the form
// catalogue, the memory block, the main menu screens and the name of the temporary work file.
// Ends the program through abend when its files or memory are missing.
void begin_pgm1(const char* argv0);

}  // namespace nj
