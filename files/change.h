#pragma once
// The return directory and loading: the list of the return files of a directory (read, sorted and
// kept for the next list), the pick list in which the user chooses one return or marks several,
// and the loader that rebuilds a saved return in memory.
#include <cstdint>

namespace nj {

// One listed file: its name without extension and its DOS date and time.
struct dirarray {
    char filename[9];
    uint16_t udate;  // bits 15-9 years since 1980, 8-5 month, 4-0 day
    uint16_t utime;  // bits 15-11 hours, 10-5 minutes
};

constexpr int max_dir = 500;      // files one list holds
constexpr int list_rows = 16;     // entries on a page of the list
constexpr int taxdir_bytes = 41;  // description (26), date (9) and time (6) texts of a row

// The list itself. Its short names live in their own namespace so that they never meet the
// parameters and locals of the same names elsewhere (dirlist::dir, dirlist::sel).
namespace dirlist {
extern dirarray dir[max_dir];
extern int16_t dir_ctr;  // entries in dir
// The marks of the entries: blank, or "+" for a chosen one.
extern char sel[max_dir];
// The texts shown on the rows of the current page: description at 0, date at 26, time at 35.
extern char taxdir[list_rows][taxdir_bytes];
}  // namespace dirlist

// Submenu "2": lists the ".NJ1" files of the returns directory and loads the one chosen.
// 1 when a return was loaded, 27 when the user cancelled, load_failed when the load failed (its
// message left on the status line), 0 when the directory holds no return.
constexpr int load_failed = 2;
int change_return();

// Lists the files `path` + "*" + `ext` and lets the user choose in list mode `mode` ("C" load,
// "M" a federal return, "D" delete, "O" copy, "R" restore, "P" and "E" print). 1 when a choice was
// confirmed (the chosen entries marked "+" in `marks`), 27 on Esc or F10, 0 when no file matches.
int tax_dir(const char* path, const char* ext, char mode, char* marks);
// Reads the directory into dir (or keeps the list already read, when nothing asks for a fresh
// one), sorted by the setting sort_yn. Answers dir_ctr.
int get_dir(const char* path, const char* ext);
// The pick list over the first `n` entries of dir. Answers 0 for Enter, 27 Esc, 190 F10, 183 F3.
int pick_ret(int n, char mode, char* marks);
// Moves the cursor one entry down (up) within entries 0 .. last; when it leaves the page of
// `page_rows` entries that starts at top, top becomes the cursor and the answer is 1 (the page must
// be rebuilt), else 0.
int next_return(int16_t* cur, int16_t* top, int page_rows, int last);
int prev_return(int16_t* cur, int16_t* top, int page_rows);
// The DOS date as MM-DD-YY and the DOS time as HH:MM, two digits a part (out: 9 and 6 bytes).
void date_str(uint16_t dos_date, char* out);
void time_str(uint16_t dos_time, char* out);
// The description of display row `row` from the header of entry `entry`'s file.
void get_taxdesc(int entry, int row, char mode);

}  // namespace nj
