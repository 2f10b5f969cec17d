// The system options screens and the move of the temporary work file.
#include "shell/sysopt.h"

#include <cstring>

#include "forms/model.h"
#include "forms/tempstore.h"
#include "platform/dos.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "shell/settings.h"
#include "shell/taxmenu.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"

namespace nj {

unsigned char window[window_bytes];

namespace {

constexpr int16_t background_page = 1;
constexpr int16_t options_page = 2;
constexpr int16_t directories_page = 3;
constexpr int16_t colours_page = 4;
constexpr int16_t preparer_page = 5;

constexpr int label_help = 1;
constexpr int label_return = 4;

// The options menu reopens on the choice after the one last used.
int16_t options_choice = 0;

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void to_upper(char* text) {
    for (; *text; ++text) *text = upper(*text);
}

bool same_text_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (upper(*a) != upper(*b)) return false;
    }
    return *a == *b;
}

// F1 Help and F10 Return offered, Esc an exit key, no page movement.
void option_keys() {
    clear_key();
    ftbl[1] = label_help;
    ftbl[10] = label_return;
    ekey[0] = K_ESC;
    page_adv = 0;
    eop_key = 0;
}

void clear_window_rows() {
    scr_attr = c_clear;
    scr_scrup(0, 3, 1, 22, 80);
}

// The common frame of the three windows: the fields of the page are edited until Esc or F10
// (both keep what was typed); F1 shows the help page and the window comes back.
void run_window(int16_t page) {
    clear_window_rows();
    option_keys();
    for (;;) {
        fk_dsply();
        scr_attr = c_normtext;
        scr_dsply(0, background_page, 1);
        scr_attr = c_windowtext;
        scr_dsply(0, page, 1);
        const int key = scr_hdlr(0, page);
        if (key == K_ESC || key == K_F10) return;
        help();
        clear_window_rows();
    }
}

// True when both DOS names stand for the same file.
bool same_file(const char* a, const char* b) {
    plat::ResolvedPath ra, rb;
    if (plat::resolve_path(a, &ra) == 0 && plat::resolve_path(b, &rb) == 0) return ra.dos == rb.dos;
    return same_text_ignoring_case(a, b);
}

// Copies the whole of file `from` (from its start) to file `to`; false when anything could not be
// read or written in full.
bool copy_file(int from, int to) {
    if (plat::dos_lseek(from, 0, 0) != 0) return false;
    unsigned char buf[4096];
    for (;;) {
        const int32_t got = plat::dos_read(from, buf, sizeof buf);
        if (got < 0) return false;
        if (got == 0) return true;
        if (plat::dos_write(to, buf, static_cast<uint32_t>(got)) != got) return false;
    }
}

}  // namespace

void sys_options() {
    option_keys();
    if (!command_screens(optscr)) return;
    for (;;) {
        fk_dsply();
        set_addr(0);
        scr_attr = c_windowtext;
        scr_dsply(0, options_page, 1);
        savescreen(window_top, window_left, window_bottom, window_right, window);
        menufld = options_choice;
        const int choice = menu_hdlr(options_page);
        options_choice = static_cast<int16_t>(next_choice(options_page, menufld));
        if (options_choice < 0) options_choice = 0;
        bool leave = false;
        switch (choice) {
            case '1':
                drive_settings();
                restorescreen(window_top, window_left, window_bottom, window_right, window);
                break;
            case '2':
                screen_colors();
                restorescreen(window_top, window_left, window_bottom, window_right, window);
                break;
            case '3':
                preparer_info();
                restorescreen(window_top, window_left, window_bottom, window_right, window);
                break;
            case '4':  // does nothing, as it did: docs/fidelity.md, "Start-up, the menus ..."
                break;
            case K_F1:
                help();
                clear_window_rows();
                break;
            case K_ESC:
            case 'Q':
            case 'q':
            case K_F10:
                leave = true;
                break;
            default:
                message(msg_invalid_value);
                break;
        }
        if (leave) break;
        option_keys();
    }
    options_choice = 0;
    use_screens(menuscr);
}

void drive_settings() {
    char old_work[sizeof d_work];
    std::memcpy(old_work, d_work, sizeof old_work);
    set_addr(0);
    if (!bind_page(directories_page,
                   {value_of(d_returns), value_of(d_federal), value_of(d_work), value_of(whole_dol),
                    value_of(auto_skip), value_of(display_desc), value_of(sort_yn)})) {
        message(msg_not_installed);
        return;
    }
    run_window(directories_page);

    to_upper(d_work);
    to_upper(d_returns);
    to_upper(d_federal);
    sort_dir = 1;
    if (!same_text_ignoring_case(d_work, old_work)) move_tempfile();
    set_tempmethod();

    const bool was_open = tempfl > 0;
    if (was_open) {
        plat::dos_close(tempfl);
        tempfl = -1;
    }
    // Kept open from now on: also when the file was kept closed until now, or not yet made, and
    // a return is in memory whose copies will be written to it.
    if (tempmethod == 2 && (was_open || temp_exists() || return_in_memory())) {
        const int h = temp_open();
        if (h > 0) tempfl = static_cast<int16_t>(h);
    }
}

void screen_colors() {
    set_addr(0);
    if (!bind_page(
            colours_page,
            {value_of(str_bkgd), value_of(str_normtext), value_of(str_hightext), value_of(str_data),
             value_of(str_message), value_of(str_status), value_of(str_windowbord),
             value_of(str_windowbkgd), value_of(str_windowtext), value_of(str_windowdata)})) {
        message(msg_not_installed);
        return;
    }
    run_window(colours_page);
    derive_colours();
}

void preparer_info() {
    set_addr(0);
    if (!bind_page(preparer_page, {value_of(self_empl), value_of(prep_name), value_of(prep_firm),
                                   value_of(prep_addr), value_of(prep_city), value_of(prep_st),
                                   value_of(prep_zip), value_of(prep_eid), value_of(prep_ssn),
                                   value_of(prep_phone), value_of(prep_efid)})) {
        message(msg_not_installed);
        return;
    }
    run_window(preparer_page);
}

void move_tempfile() {
    char newname[path_size];
    if (!build_fname(newname, d_work, "TEMP!", formext)) return;
    if (same_file(newname, tempname)) return;
    if (!temp_exists()) {
        // No temporary data yet: only the name moves.
        std::memcpy(tempname, newname, sizeof tempname);
        return;
    }
    const bool open = tempfl > 0;
    const int from = open ? tempfl : plat::dos_open(tempname, plat::kOpenRead);
    if (from < 0) return;
    char oldname[path_size];
    std::memcpy(oldname, tempname, sizeof oldname);

    // The new file is claimed as this run's own (beside a name another running copy holds).
    std::memcpy(tempname, newname, sizeof tempname);
    const int to = temp_open();
    bool ok = to >= 0 && copy_file(from, to);
    if (to >= 0 && !open && plat::dos_close(to) != 0) ok = false;
    // No message: the data stays where it was: docs/fidelity.md, "Start-up, the menus ...".
    if (!ok) {
        if (to >= 0) {
            if (open) plat::dos_close(to);
            temp_unlink(tempname);
        }
        std::memcpy(tempname, oldname, sizeof tempname);
        if (!open) plat::dos_close(from);
        return;
    }
    // Only now that the data is in its new place does the old file go.
    plat::dos_close(from);
    temp_unlink(oldname);
    if (open) tempfl = static_cast<int16_t>(to);
}

}  // namespace nj
