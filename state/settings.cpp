// The settings values; shell/settings.cpp reads and writes them.
#include "state/settings.h"

#include <cstring>
#include <initializer_list>

namespace nj {

// Gives the global settings their storage and fills in defaults for part of them. Text defaults go
// through set_text, which keeps each array padded and terminated; single characters and numbers
// are assigned directly. Directories, colours and tempmethod start as zero bytes, so those texts
// are empty rather than padded until something else sets them.
char d_federal[26];
char d_returns[26];
char d_work[26];
// No settings record holds it: empty once a settings file is read: docs/fidelity.md, "Number ...".
char d_laser[26];
char fed_path[26];

char pr_opt1, pr_opt2, pr_opt3, pr_opt4, pr_opt5, pr_opt6, pr_opt7, pr_opt8, pr_opt9, pr_opt10,
    pr_opt11, pr_opt12, pr_opt13;

char whole_dol;
char sort_yn;
char display_desc;
char auto_skip;

char pr_setup1[41];
char horiz_in[4];
char vert_in[4];
int16_t horiz_adj;
int16_t vert_adj;
char pr_type1;
char pr_connect1;
char printer_code_override;
int16_t printer_codea[11], printer_codeb[11], printer_codec[11], printer_coded[11],
    printer_codee[11];

char self_empl;
char prep_name[31];
char prep_firm[31];
char prep_addr[31];
char prep_city[21];
char prep_st[3];
char prep_zip[11];
char prep_ssn[12];
char prep_eid[12];
char prep_efid[7];
char prep_phone[13];

char str_bkgd[3], str_normtext[3], str_hightext[3], str_data[3], str_message[3], str_status[3],
    str_windowbkgd[3], str_windowtext[3], str_windowdata[3], str_windowbord[3];

char tempmethod;

void set_text(char* text, std::size_t width, const char* value) {
    // The search ends at the first NUL, so a short value is not read past its end; with none
    // within width, the value is cut there.
    const void* nul = std::memchr(value, '\0', width);
    const std::size_t n =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - value) : width;
    // Moving before padding lets value overlap text, even be the same array. With width 3, "7"
    // becomes "7" and two blanks.
    std::memmove(text, value, n);
    std::memset(text + n, ' ', width - n);
    text[width] = '\0';
}

void settings_defaults() {
    char* const options[] = {&pr_opt1,  &pr_opt2,  &pr_opt3, &pr_opt4, &pr_opt5,
                             &pr_opt6,  &pr_opt7,  &pr_opt8, &pr_opt9, &pr_opt10,
                             &pr_opt11, &pr_opt12, &pr_opt13};
    // Character i goes to options[i], so pr_opt5 gets '1' and pr_opt6 'Y'; string, array and loop
    // bound must stay at 13.
    const char* option_defaults = "11NN1YNYYNN1Y";
    for (std::size_t i = 0; i < 13; ++i) *options[i] = option_defaults[i];
    whole_dol = 'N';
    sort_yn = '2';
    display_desc = 'Y';
    auto_skip = 'Y';

    set_text(pr_setup1, "");
    set_text(horiz_in, "");
    set_text(vert_in, "");
    horiz_adj = 0;
    vert_adj = 0;
    self_empl = ' ';
    // Through a char* the array size is lost, so the width is passed: 30 fits only arrays of 31.
    for (char* t : {prep_name, prep_firm, prep_addr}) set_text(t, 30, "");
    set_text(prep_city, "");
    set_text(prep_st, "");
    set_text(prep_zip, "");
    set_text(prep_ssn, "");
    set_text(prep_eid, "");
    set_text(prep_efid, "");
    set_text(prep_phone, "");

    pr_type1 = '1';
    pr_connect1 = '1';
    printer_code_override = 'D';
    for (int16_t* codes :
         {printer_codea, printer_codeb, printer_codec, printer_coded, printer_codee}) {
        // codes is a pointer, so its sizeof would not give the array's 22 bytes.
        std::memset(codes, 0, 11 * sizeof(int16_t));
    }
}

}  // namespace nj
