#pragma once
// Program start-up: the fixed order in which the program brings itself up, and the one memory
// block that holds the supporting forms' data slots and the parked form screens.
#include <cstdint>

namespace nj {

// Brings the program up, given the DOS path it was started with ("C:\NJ91\NJ91.EXE"): text mode,
// critical-error handler, the program's own directory made current, the settings, the form
// catalogue, the memory block, the main menu screens and the name of the temporary work file.
// Ends the program through abend when its files or memory are missing.
void begin_pgm1(const char* argv0);

// Allocates the memory block: the data slots of form types 2-10 at its start, then (when memory
// allows) 3000 paragraphs more in which form screens are parked. Ends the program with message 4
// when even the slots do not fit.
void alloc_space();

// Paragraphs the memory block gives the parked form screens when memory allows.
constexpr uint16_t parking_paragraphs = 3000;

}  // namespace nj
