#pragma once
// The shared state of program start-up: the current drive and directory, the return in memory,
// the current menu-screen file, the temporary work file, and the fixed file names.
#include <cstdint>

namespace nj {

constexpr int path_size = 81;  // a DOS path of up to 80 characters and its NUL

extern int16_t curdrive;          // current drive, 0 = A:
extern char curpath[path_size];   // current directory ("C:\NJ91"), later the program's own
extern int32_t zero;              // the constant 0, copied into fields that need a long zero
extern char null_fld[25];         // 25 NUL bytes: an always-empty value for empty list rows
extern char dummyfld[2];          // " ": the value of the first field of the menu screens
extern char cfile[9];             // file name of the return in memory, blank-padded; 8 blanks: none
extern char cdesc[26];            // its description, blank-padded; 25 blanks: none
extern char sort_dir;             // 1 = the return directory lists are built (sorted) afresh
extern char screen[13];           // the menu-screen file whose screens are in slot 0
extern int16_t tempfl;            // handle of the temporary work file; -1 or 0 when not open
extern char tempname[path_size];  // full name of the temporary work file

// Fixed file names and extensions.
extern const char opt_file[];   // "RO91.OPT": the settings file
extern const char form_file[];  // "NJFORMS.S91": the form catalogue
extern const char formscr[];    // "RO91.S91": the form screens
extern const char menuscr[];    // "NJSCRN1.S91": the main menu screens
extern const char printscr[];   // "NJSCRN2.S91": the printing screens
extern const char optscr[];     // "NJSCRN3.S91": the option and summary screens
extern const char formext[];    // ".S91": screen files and the temporary work file
extern const char pext[];       // ".P91": print files
extern const char cext[];       // ".NJ1": returns
extern const char fedext[];     // ".R91": federal returns
extern const char bakext[];     // ".BKJ": return backups

}  // namespace nj
