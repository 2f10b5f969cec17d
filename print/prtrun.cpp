// Print runs: the forms of a return in their order, with copies and collation; printing saved
// returns from the main menu and the return in memory from the form handler.
#include "print/prtrun.h"

#include <cstring>

#include "files/change.h"
#include "files/recall.h"
#include "forms/model.h"
#include "forms/support.h"
#include "forms/tempstore.h"
#include "print/interp.h"
#include "print/njprint.h"
#include "print/output.h"
#include "print/prtsetup.h"
#include "screen/loader.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj {

char copy_wanted[max_actforms];
char copy_printed[max_actforms];
unsigned char prstring[prstring_bytes];

namespace {

constexpr int16_t forms_heading = 13;  // the list of forms, headed for printing

// The active-form entry of copy number `copy` of form type `type`, or -1.
int find_copy(int type, int copy) {
    for (int k = 0; k <= ctr5 && k < max_actforms; ++k) {
        if (actforms[k].aform == type && actforms[k].copy == copy) return k;
    }
    return -1;
}

// The position of active-form entry `j` in formseq, or -1.
int position_in_list(int j) {
    for (int i = 0; i <= fctr && i < max_actforms; ++i) {
        if (formseq[i] == j) return i;
    }
    return -1;
}

// Ends the output of a return and says so when the disk output file could not be written whole.
void finish_output() {
    const bool to_disk = printer == PrintOutput::disk;
    if (!end_output() && to_disk) message(msg_disk_full);
}

// Hands the run to the printer port as one job; a destination that refuses it is reported as a
// printer that is not ready.
// After a run that made a PDF the status line names the file (and what the printer skipped).
void finish_job() {
    if (!end_print_job()) {
        message(msg_printer_not_ready);
    } else if (!pdf_written.empty()) {
        note("Printed to " + pdf_written + (pdf_warning.empty() ? "" : " (" + pdf_warning + ")"));
    }
}

// The name of a listed return as cfile holds it: eight characters, blank-padded.
void take_name(const char* name) {
    int k = 0;
    for (; k < 8 && name[k]; ++k) cfile[k] = name[k];
    for (; k < 8; ++k) cfile[k] = ' ';
    cfile[8] = '\0';
}

// A message that a run left standing (a print file missing, a file that could not be made) is
// seen before the caller paints its screen again: the next key takes it away.
void let_message_be_seen() {
    if (errflag == 1) read_key();
}

bool unnamed_return() {
    for (int k = 0; k < 8; ++k) {
        if (cfile[k] != ' ') return false;
    }
    return true;
}

}  // namespace

RunSettings save_run_settings() {
    return RunSettings{pr_opt1, pr_opt2, pr_opt5, pr_opt7, pr_opt10, vert_adj, horiz_adj};
}

void restore_run_settings(const RunSettings& s) {
    pr_opt1 = s.opt1;
    pr_opt2 = s.opt2;
    pr_opt5 = s.opt5;
    pr_opt7 = s.opt7;
    pr_opt10 = s.opt10;
    vert_adj = s.vert;
    horiz_adj = s.horiz;
}

void setup_string() {
    int n = 0;
    bool number = false;
    for (const char* p = pr_setup1; *p && n < prstring_bytes - 2; ++p) {
        const char c = *p;
        if (c == '\\') {
            prstring[n++] = 0;
            number = true;
        } else if (c == ' ') {
            number = false;
        } else if (number) {
            const int b = prstring[n - 1] * 10 + (c - '0');
            prstring[n - 1] = static_cast<unsigned char>(b & 0xFF);
        } else {
            prstring[n++] = static_cast<unsigned char>(c);
        }
    }
    if (n > 0) prstring[n++] = 0x0D;
    prstring[n] = 0;
}

int print_loop() {
    int copies;
    if (pr_opt11 == 'Y') {
        pr_opt10 = 'Y';
        pr_opt2 = '2';
        pr_opt5 = '2';
        pr_opt7 = 'N';
        copies = 1;
    } else {
        // The character's code less '0', 0 or less printing nothing: docs/fidelity.md, "Printing".
        copies = pr_opt12 - '0';
    }
    const bool whole_sets = pr_opt13 == 'N';
    const int passes = whole_sets ? copies : 1;
    const int repeats = whole_sets ? 1 : copies;

    for (int pass = 0; pass < passes; ++pass) {
        if (pass == 0) {
            scr_attr = c_clear;
            scr_scrup(0, 24, 1, 24, 51);
            if (pr_opt1 == '2') {
                const int k = list_forms(forms_heading);
                if (k == K_ESC || k == K_F10) return K_ESC;
            } else if (pr_opt1 == '1') {
                fctr = static_cast<int16_t>(sort_forms(formseq));
                std::memset(dr, '+', max_actforms);
            } else {
                std::memset(dr, ' ', max_actforms);
            }
            ready_prt();
            if (pr_opt10 == 'Y' && printer == PrintOutput::none) {
                // Nothing could be written: the run stops instead of printing into nowhere.
                message(msg_cant_create);
                return K_ESC;
            }
        }
        for (int k = 0; k <= ctr5 && k < max_actforms; ++k) {
            copy_printed[k] = ' ';
            if (formseq[k] >= 0 && formseq[k] < max_actforms) copy_wanted[formseq[k]] = dr[k];
        }
        set_pvalues();

        for (const unsigned char* b = print_seq; *b != 255; ++b) {
            if (*b == statements_marker) {
                for (int r = 0; r < repeats; ++r) statements();
                // The lists are printed once all their repeats are.
                if (printer != PrintOutput::none) {
                    for (int k = 0; k <= ctr5 && k < max_actforms; ++k) {
                        if (actforms[k].aform == FT_LIST && copy_wanted[k] == '+') {
                            copy_printed[k] = 'Y';
                        }
                    }
                }
                continue;
            }
            if (*b > 200) continue;
            const int type = *b;
            for (int l = 1; l <= form[type].inuse; ++l) {
                const int j = find_copy(type, l);
                if (j < 0) continue;
                const int i = position_in_list(j);
                if (i < 0 || dr[i] != '+' || copy_printed[j] != ' ') continue;
                underline = 'N';
                for (int r = 0; r < repeats; ++r) {
                    if (doiprint(type) && print(static_cast<int16_t>(j)) == K_ESC) return K_ESC;
                }
                copy_printed[j] = 'Y';
            }
        }
    }
    return 1;
}

int print_return(char mode) {
    printer = PrintOutput::none;
    // The return list is on the main menu screens.
    if (!use_screens(menuscr)) return 1;
    const int n = get_dir(d_returns, cext);
    if (n == 0) return 0;
    const int key = pick_ret(n, mode, dirlist::sel);
    if (key == K_ESC || key == K_F2 || key == K_F3 || key == K_F10) return 1;

    pr_row = 1;
    pr_opt4 = 'N';
    int m = 0;
    while (m < dirlist::dir_ctr && dirlist::sel[m] != '+') ++m;
    if (m >= dirlist::dir_ctr) return 1;
    if (print_sel() != K_F2) return 1;
    if (printer_online() == 0) return 1;

    const RunSettings saved_settings = save_run_settings();
    int last = 0;
    for (; m < dirlist::dir_ctr && last != K_ESC; ++m) {
        if (dirlist::sel[m] != '+') continue;
        printer = PrintOutput::none;
        setup_string();
        zap_values();
        take_name(dirlist::dir[m].filename);
        if (!opentempfl('3')) break;
        if (!recall()) {
            // Its message is seen before the next return's load writes over it.
            let_message_be_seen();
            continue;
        }
        last = print_loop();
        finish_output();
    }
    restore_run_settings(saved_settings);
    finish_job();
    let_message_be_seen();
    return 1;
}

void print_in_memory(int16_t t) {
    if (print_sel() != K_F2) return;
    if (printer_online() == 0) return;
    if (unnamed_return()) std::memcpy(cfile, "TAX     ", 9);

    // The copies being edited are current again afterwards, whatever the run brought in.
    unsigned char current[form_types];
    for (int k = 0; k < form_types; ++k) current[k] = form[k].copyinmem;

    const RunSettings saved_settings = save_run_settings();
    printer = PrintOutput::none;
    pr_opt4 = 'N';
    setup_string();
    print_loop();
    finish_output();
    restore_run_settings(saved_settings);
    finish_job();
    let_message_be_seen();

    for (int k = FT_SCHA; k < form_types; ++k) {
        if (k == FT_1040NR || current[k] == 0 || form[k].copyinmem == current[k]) continue;
        set_addr(k);
        load_data(k, current[k]);
    }
    load_forms(t);
}

}  // namespace nj
