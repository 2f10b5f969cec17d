#pragma once
// The program as the unit tests' fixtures, the benchmarks and the fuzz targets start it: headless,
// on drives that the caller has mapped to temporary directories (platform/dos_testing.h), never
// the user's.
#include <string>

namespace nj::testing {

// Brings the program up as a first run in C:\NJ91: the screen in memory, the program's own data
// files installed there and C: current (100,000,000 bytes, 50,000,000 free), the settings of a
// first run with no federal program's settings to take over (colour monitor, every directory
// C:\NJ91, tempmethod 2; the printer's control codes are print's own, printer_defaults), the form
// catalogue, the memory block, the main menu screens in slot 0 and the temporary work file named,
// not yet opened. False, with `error` naming the step, when one failed.
bool start_headless(std::string* error = nullptr);

}  // namespace nj::testing
