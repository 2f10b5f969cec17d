#pragma once
// The user's settings as the program holds them while it runs: directories, screen colours, entry
// preferences, the printer and its options and control codes, and the paid preparer's
// particulars. They are kept from run to run in the settings file "RO91.OPT" (shell/settings.h
// reads and writes it).
//
// Text settings are NUL-terminated and blank-padded to their width (the array size less one);
// one-character settings are chars.
#include <cstddef>
#include <cstdint>

namespace nj {

// Directories (each begins with its drive letter).
extern char d_federal[26];  // federal return files
extern char d_returns[26];  // state return files
extern char d_work[26];     // the temporary work file
extern char d_laser[26];    // laser-form files; not kept in the settings file
extern char fed_path[26];   // the federal program and its settings

// Printing options.
extern char pr_opt1, pr_opt2, pr_opt3, pr_opt4, pr_opt5, pr_opt6, pr_opt7, pr_opt8, pr_opt9,
    pr_opt10, pr_opt11, pr_opt12, pr_opt13;

// Entry preferences.
extern char whole_dol;     // 'Y' = amounts rounded to whole dollars (round() of screen/ctools.h)
extern char sort_yn;       // order of the return directory lists, '1'-'4'
extern char display_desc;  // 'Y' = show return descriptions in directory lists
extern char auto_skip;     // 'Y' = move on once a field's last position is typed

// Printer.
extern char pr_setup1[41];  // printer set-up string
extern char horiz_in[4];    // horizontal print adjustment as typed
extern char vert_in[4];     // vertical print adjustment as typed
extern int16_t horiz_adj;   // their values
extern int16_t vert_adj;
extern char pr_type1;               // printer type
extern char pr_connect1;            // printer port
extern char printer_code_override;  // 'D' default control codes, 'M' set by hand
extern int16_t printer_codea[11], printer_codeb[11], printer_codec[11], printer_coded[11],
    printer_codee[11];

// Paid preparer.
extern char self_empl;  // a mark: the preparer is self-employed
extern char prep_name[31];
extern char prep_firm[31];
extern char prep_addr[31];
extern char prep_city[21];
extern char prep_st[3];
extern char prep_zip[11];
extern char prep_ssn[12];
extern char prep_eid[12];
extern char prep_efid[7];
extern char prep_phone[13];

// Colour numbers 0-15, two characters each, from which the screen attributes are derived.
extern char str_bkgd[3], str_normtext[3], str_hightext[3], str_data[3], str_message[3],
    str_status[3], str_windowbkgd[3], str_windowtext[3], str_windowdata[3], str_windowbord[3];

// 1 = the temporary work file is opened and closed for each access (small disks), 2 = it stays
// open.
extern char tempmethod;

// Copies at most `width` characters of `value` into a text setting and pads it with blanks to its
// width (its NUL at text[width]).
void set_text(char* text, std::size_t width, const char* value);
template <std::size_t N>
void set_text(char (&text)[N], const char* value) {
    set_text(text, N - 1, value);
}

// Every setting that has a default of its own takes it: the printing options, the entry
// preferences, no printer set-up or adjustment, no paid preparer, printer type 1 on port 1 with
// its default control codes (all zero until the printer's defaults are read). The directories,
// the colours and tempmethod are left as they are (parm_defaults of shell/settings.h sets them).
void settings_defaults();

}  // namespace nj
