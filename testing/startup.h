#pragma once
// The program as the unit tests' fixtures, the benchmarks and the fuzz targets start it: headless,
// on drives that the caller has mapped to temporary directories (testing/drives.h), never the
// user's; a new return in memory and the copies added to it.
#include <string>

namespace nj::testing {

// Forgets the return in memory and every table the screens and the copies fill: the catalogue's
// entries, the active-form table, the field and text descriptors, the records and status bytes,
// the results carried to the main form, the memory block and the temporary work file (closed and
// unnamed), the message flag and the menu choice.
void forget_return();

// The program's own data files installed in C:\NJ91 and C:\NJ91 current, DOS's critical errors
// going to the program's handler, drive C: of 100,000,000 bytes with 50,000,000 free. False, with
// `error` naming the step, when one failed.
bool install_program(std::string* error = nullptr);

// Brings the program up as a first run in C:\NJ91: the screen in memory, the program's own data
// files installed there and C: current (100,000,000 bytes, 50,000,000 free), the settings of a
// first run with no federal program's settings to take over (colour monitor, every directory
// C:\NJ91, tempmethod 2; the printer's control codes are print's own, printer_defaults), the form
// catalogue, the memory block, the main menu screens in slot 0 and the temporary work file named,
// not yet opened. False, with `error` naming the step, when one failed.
bool start_headless(std::string* error = nullptr);

// Entry 0 of the active-form table as a new return's main form `type` (1 NJ-1040, 8 NJ-1040NR):
// copy 1, its label and formid blank, no record in the temporary work file, no other copy in the
// table; its screens loaded and current with empty values. False when its screens cannot be
// loaded.
bool begin_main_form(int type);

// A new, empty return in memory on the started program: the temporary work file made afresh
// (`kind` as opentempfl takes it), the return named `name` (8 characters, blank-padded), its
// values emptied and entry 0 begun as begin_main_form does. False when the work file could not be
// made or the screens loaded.
bool new_return(int type, char kind, const char* name);

// Makes copy `index` current (its screens and values), as every caller of a copy does. False
// when its screens or its values cannot be had.
bool open_copy(int index);

// Adds a copy of `type` attached to field `line` of copy `parent` (labelled by the first three
// characters of `label`; none for nullptr), with the program's own append_copy, and leaves it
// current with empty values. Answers its active-form index, or 0 when the parent or the new copy
// could not be made current.
int add_copy(int type, int parent, int line, const char* label);

}  // namespace nj::testing
