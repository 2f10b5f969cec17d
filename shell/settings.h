#pragma once
// The settings file "RO91.OPT" of the program directory: reading it, the defaults, writing it, and
// what the program derives from the settings (the screen attributes, the temporary-file method).
#include "state/settings.h"

namespace nj {

namespace plat {
class Stream;
}

// The settings file being read or written.
extern plat::Stream parmfl;

// Reads every record of the open stream parmfl, derives the screen attributes, chooses
// tempmethod and closes the stream. Nothing is defaulted first: a record missing from the file
// leaves its settings as they were. The printer driver the settings name is read as well, unless
// `with_driver` is false (a command that prints nothing).
void load_parms(bool with_driver = true);
// Sets every setting to its default (colours by `monitor`), then disk_defaults(); the default
// printer's driver is read unless `with_driver` is false.
void parm_defaults(bool with_driver = true);
// The directories, the one-time import of the federal program's settings ("ror91.opt" in
// fed_path) and tempmethod.
void disk_defaults(bool with_driver = true);
// Writes the settings file in the current directory. A file that cannot be written in full
// leaves the previous one in place; nothing is reported (answers false for tests and callers
// that care).
bool save_parms();
// Writes one record to parmfl with its line end (CR LF); false on a write failure.
bool write_parm(const char* text);

// Derives the screen attributes (c_bkgd ... c_windowreverse) from the ten colour numbers; a number
// that is not one (no digits) is first set to its default.
void derive_colours();
// The terminal convention NO_COLOR (`no_color`, the variable's value or nullptr): when it is set
// and not empty and the colour numbers are still the colour set a new settings file starts with
// (no colours were chosen in the option screens), the screen attributes are made from the
// monochrome set. The colour numbers themselves, which the settings file keeps, are not changed.
// Answers whether the monochrome set was taken.
bool apply_no_color(const char* no_color);
// tempmethod = 1 when d_work and d_returns are on the same drive and that drive is smaller than
// 2,000,000 bytes, else 2.
void set_tempmethod();

}  // namespace nj
