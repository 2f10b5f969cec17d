#pragma once
// What every command shares: the program brought up without a terminal (its drives, settings,
// form catalogue and memory block, the screen kept in memory only), host files seen through
// drive letters of their own, loading and saving a return by host path, and the report of a
// failure with the program's message.
#include <cstdint>
#include <string>

namespace nj::cli {

// What a command brings up: the program as the screen has it (begin_pgm1), or only what a
// command that prints nothing needs (begin_command: its work file in memory, and the host's
// clock read only when a return is saved).
enum class Start { program, command };
// Brings the program up as begin_pgm1 does (or begin_command), on a screen in memory and the
// host's clock. False after reporting why on standard error.
bool start_program(const char* argv0, Start start_for = Start::program);
// Ends the run: the temporary work file deleted. The settings file is not written: no command
// changes a setting.
void end_program();

// The drive letters the commands map host directories to: one for the returns read, one for a
// return written, one for the scratch directory of print runs.
enum class Slot { input, output, scratch };

// A host file as the program sees it: its directory as a drive ("Z:\") and its DOS name.
struct DosFile {
    std::string host;   // the path as given on the command line
    std::string dir;    // "Z:\"
    char name[9] = {};  // the name without extension, blank-padded to 8 (as cfile holds it)
};
// Maps the directory of host path `path` to the drive of `slot`. The last component must be a
// DOS name with the extension `ext` (".NJ1"): the program's return files are DOS files. False
// after reporting the reason.
bool map_host_file(const std::string& path, Slot slot, const char* ext, DosFile* out);
// Maps a host directory to the drive of `slot`; its DOS path ("Z:\") in *dos. False after
// reporting the reason.
bool map_host_dir(const std::string& dir, Slot slot, std::string* dos);

// Loads the return `f` as the submenu's "2" does (a fresh temporary work file, the loader).
// False after reporting the program's message.
bool load_return(const DosFile& f);
// Saves the return in memory as `f` without asking, as F2 does (whole, durable, in one step),
// with the header's date and time of the host's clock now;
// `backup` keeps an existing return as its ".BKJ". False after reporting the program's message.
bool save_return_as(const DosFile& f, bool backup);

// "nj91: <what>: <text>" on standard error.
void report(const std::string& what, const std::string& text);
// The text of the message shown last ("" when none), so that a failure is reported in the
// program's own words.
std::string message_text();
// Forgets the message shown last, before an operation whose failure is told by a message.
void clear_message();

// A fixed-width text of the program (blank-padded, NUL-terminated) without its trailing blanks.
std::string trimmed(const char* text, int width);
// A cell of a CSV row: quoted when it holds a comma, a quote or a line end.
std::string csv_cell(const std::string& s);
// Cents as the user types them: "-1234.56".
std::string amount_text(int32_t cents);

}  // namespace nj::cli
