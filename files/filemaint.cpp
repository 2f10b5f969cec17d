/*
 * Runs the file maintenance menu and carries out its choices on saved returns. The three
 * operations share one pattern: tax_dir fills the shared list dir and the marks sel, a loop over
 * the first dir_ctr entries skips those not marked "+", and build_fname makes each path from
 * directory, name and extension, since dir holds bare names. Copying also asks for a target.
 * Whatever happened, sort_dir is set to 1 at the end, because the list in memory may no longer
 * match the disk.
 */
#include "files/filemaint.h"

#include <cstring>

#include "files/change.h"
#include "files/fileutil.h"
#include "platform/dos.h"
#include "platform/samefile.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj {

using dirlist::dir;
using dirlist::dir_ctr;
using dirlist::sel;

namespace {

constexpr int16_t heading_page = 1;
constexpr int16_t maint_page = 14;
constexpr int16_t target_page = 15;
constexpr int path_bytes = plat::kMaxDosPath + 1;
constexpr int name_cols = 32;  // columns 29-60 show the names being copied

// The maintenance menu's choice, kept between calls.
int16_t maint_choice = 0;

// Case-blind equality of two names.
bool same_name(const char* a, const char* b) {
    // Only a to z are folded. Names of different length fail at the shorter one's terminator: for
    // "ab" and "ABC" the third step compares 0 with C.
    for (;; ++a, ++b) {
        const char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
        const char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y) return false;
        if (x == 0) return true;
    }
}

void show_name(int row, const char* text) {
    char shown[name_cols + 1];
    new_str(shown, text, name_cols);
    scr_puts(row, 29, shown);
}

// Asks for the directory or drive to copy to. False on Esc or F10.
bool ask_target(char (&target)[26]) {
    pad_copy(target, "", 25);
    // A page that cannot be bound counts as a cancelled question, so nothing is copied.
    if (!bind_page(target_page, {value_of(target)})) return false;
    clear_key();
    ftbl[10] = 4;
    ekey[0] = K_ESC;
    eop_key = K_ENTER;
    page_adv = 0;
    fk_dsply();
    scr_attr = c_windowtext;
    scr_dsply(0, target_page, 1);
    for (;;) {
        const int key = scr_hdlr(0, target_page);
        if (key == K_ESC || key == K_F10 || key == K_ENTER) {
            eop_key = 0;
            return key == K_ENTER;
        }
        // Any other key that ends the field handler leaves the target as typed and waits again.
        bell();
    }
}

}  // namespace

int copy_files() {
    const int r = tax_dir(d_returns, cext, 'O', sel);
    if (r == 1) {
        char target[26];
        bool again = true;
        // Only the refusal of a source copied onto itself sets again; every other way out of the
        // inner loop ends the copying. After a refusal the new target applies from the first
        // marked entry on.
        while (again && ask_target(target)) {
            again = false;
            for (int k = 0; k < dir_ctr && !again; ++k) {
                if (sel[k] != '+') continue;
                char src[path_bytes], dst[path_bytes];
                if (!build_fname(src, d_returns, dir[k].filename, cext) ||
                    !build_fname(dst, target, dir[k].filename, cext)) {
                    message(msg_cant_create);
                    break;
                }
                scr_attr = c_windowtext;
                scr_scrup(0, 12, 29, 13, 60);
                scr_puts(12, 19, "Copying...");
                show_name(12, src);
                scr_puts(13, 19, "     to...");
                show_name(13, dst);
                // The same file, however it is spelled, would be emptied by copying it onto itself.
                if (same_name(src, dst) || plat::dos_same_file(src, dst) != 0) {
                    // The answer is not used: Yes and No both lead back to the target field.
                    prompt("Cannot copy to same drive or directory. OK?");
                    again = true;
                    break;
                }
                const int e = copy_file(src, dst);
                // Neither error sets again, so the marked files after this one are not tried;
                // those already copied stay.
                if (e == msg_cant_open || e == msg_cant_create) {
                    message(static_cast<int16_t>(e));
                    break;
                }
                // A failed write is reported; the next file is copied all the same.
                if (e != 0) message(static_cast<int16_t>(e));
            }
        }
    }
    sort_dir = 1;
    // This is the listing's result, so it is 1 even when the target was cancelled or a copy
    // failed.
    return r;
}

int delete_return() {
    const int r = tax_dir(d_returns, cext, 'D', sel);
    if (r == 1) {
        bool asked = false;
        for (int k = 0; k < dir_ctr; ++k) {
            if (sel[k] != '+') continue;
            // The question comes at the first marked entry, before anything is removed, and covers
            // all the others.
            if (!asked) {
                asked = true;
                if (!prompt("Are you sure you want to delete tax return(s)?")) break;
            }
            char path[path_bytes];
            // The backup stays: docs/fidelity.md, "Return files: saving, the return ...".
            if (build_fname(path, d_returns, dir[k].filename, cext)) plat::dos_unlink(path);
        }
    }
    sort_dir = 1;
    return r;
}

int restore() {
    const int r = tax_dir(d_returns, bakext, 'R', sel);
    if (r == 1) {
        for (int k = 0; k < dir_ctr; ++k) {
            if (sel[k] != '+') continue;
            char path[path_bytes], bak[path_bytes];
            if (!build_fname(path, d_returns, dir[k].filename, cext) ||
                !build_fname(bak, d_returns, dir[k].filename, bakext)) {
                // An entry whose paths cannot be built is passed over and the rest are still
                // restored.
                continue;
            }
            // A DOS rename does not replace an existing file, so the current return has to go
            // first. A backup whose return is already gone is restored too, as the result is not
            // tested.
            plat::dos_unlink(path);
            plat::dos_rename(bak, path);
        }
    }
    sort_dir = 1;
    return r;
}

void file_maint() {
    // Rows 3 to 22 of 80 cells, two bytes each: 3200 bytes.
    static unsigned char rows[20 * 80 * 2];
    // The outer menu uses menufld too, so its value is put back on leaving.
    const int16_t outer_choice = menufld;
    savescreen(3, 1, 22, 80, rows);
    for (;;) {
        if (use_menu_screens() != 1) break;
        clear_key();
        ftbl[1] = 1;
        ftbl[10] = 4;
        ekey[0] = K_ENTER;
        ekey[1] = K_ESC;
        eop_key = 0;
        page_adv = 0;
        fk_dsply();
        scr_attr = c_normtext;
        scr_dsply(0, heading_page, 1);
        scr_attr = c_windowtext;
        scr_dsply(0, maint_page, 1);
        menufld = maint_choice;
        const int c = menu_hdlr(maint_page);
        // Stored before the exit test, so that leaving keeps the choice as well.
        maint_choice = menufld;
        if (c == K_ESC || c == 'Q' || c == 'q' || c == K_F10) break;
        switch (c) {
            case '1':
                copy_files();
                break;
            case '2':
                delete_return();
                break;
            case '3':
                restore();
                break;
            case K_F1:
                help();
                break;
            default:
                message(msg_invalid_value);
                // This continues the for loop and so skips the restorescreen below.
                continue;
        }
        restorescreen(3, 1, 22, 80, rows);
    }
    restorescreen(3, 1, 22, 80, rows);
    menufld = outer_choice;
}

}  // namespace nj
