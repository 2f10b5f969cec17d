// The form handler, its command menu and the commands it runs within a return.
#include "shell/formhdlr.h"

#include <cstdlib>
#include <cstring>

#include "calculator/calc.h"
#include "federal/njprime.h"
#include "files/filemaint.h"
#include "files/recovery.h"
#include "files/save.h"
#include "forms/chgdsply.h"
#include "forms/model.h"
#include "forms/njchgdsp.h"
#include "forms/recalc.h"
#include "forms/status.h"
#include "forms/support.h"
#include "forms/taxsum.h"
#include "forms/tempstore.h"
#include "forms/validate.h"
#include "print/prtrun.h"
#include "screen/ctools.h"
#include "screen/editor.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "shell/sysopt.h"
#include "state/catalog.h"
#include "state/msgtext.h"
#include "tax/njrecalc.h"

namespace nj {

namespace {

constexpr int16_t heading_page = 1;
constexpr int16_t command_menu_page = 16;
constexpr int16_t review_heading_page = 24;

// Label numbers of F1-F10 on a form: Help, Save, Prime, Recalc, Menu, Supp, Print, Forms, Ovride,
// Return.
constexpr int16_t form_labels[11] = {0, 1, 5, 22, 8, 9, 7, 21, 6, 10, 4};
constexpr int label_help = 1;
constexpr int label_return = 4;

// Further keys that end an entry in a form field.
constexpr int16_t form_end_keys[] = {
    K_ESC,   K_ALT_T, K_ALT_1, K_ALT_2, K_ALT_3, K_ALT_4,     K_ALT_5,
    K_ALT_6, K_ALT_7, K_ALT_8, K_ALT_9, K_ALT_0, K_ALT_MINUS, K_ALT_EQUALS,
    K_ALT_D, K_PLUS,  K_ALT_F, K_ALT_S, K_ALT_R,
};
static_assert(sizeof form_end_keys / sizeof form_end_keys[0] <= sizeof ekey / sizeof ekey[0]);

// Keys that end a choice in the command menu; the menu handler turns the shortcuts into the
// characters of their items.
constexpr int16_t menu_end_keys[] = {
    K_ENTER, K_ESC, K_F8, K_ALT_D, K_F2, K_F7, K_PLUS, K_ALT_T, K_ALT_S, K_ALT_F, K_F3, K_ALT_R,
};

// Rows 3-22 under the command menu, kept while it is open.
constexpr int menu_rows_top = 3, menu_rows_bottom = 22;
unsigned char menu_rows[(menu_rows_bottom - menu_rows_top + 1) * 80 * 2];

bool main_form(int type) {
    return type == FT_1040 || type == FT_1040NR;
}

// Whether active-form entry `index` is copy `copy` of form `type`.
bool holds(int index, int type, int copy) {
    return index >= 0 && index <= ctr5 && index < max_actforms && actforms[index].aform == type &&
           actforms[index].copy == copy;
}

// The entry that holds copy `copy` of form `type` now; -1 when the return has no such copy.
int find_copy(int type, int copy) {
    for (int i = 0; i <= ctr5 && i < max_actforms; ++i) {
        if (holds(i, type, copy)) return i;
    }
    return -1;
}

int last_page(int type) {
    const int lpg = form[type].lpg;
    if (lpg < 1) return 1;
    return lpg < max_page ? lpg : max_page;
}

bool on_page(int type, int page, int fld) {
    return fld >= form[type].dpg[page] && fld < form[type].dpg[page + 1];
}

// One entry: the field editor on `fld`; on a page without an enterable field (fld -1), only a key
// that would end an entry is taken, answered as the field editor answers it.
int take_entry(int fld) {
    if (fld >= 0) return data_entry(static_cast<int16_t>(fld));
    for (;;) {
        const int key = read_key();
        const int cls = key_typ(key);
        if (cls == -1) return -key;
        if (cls == 5) return key;
        bell();
    }
}

// The total of a supporting detail list, shown where its field 1 is after every accepted entry,
// whatever page is shown: docs/fidelity.md, "The form handler, the tax summary and the calculator".
void show_list_total() {
    if (field_count(FT_LIST) < 2) return;
    int64_t sum = 0;
    for (int k = 0; k < 45; ++k) sum += u.fLIST.lamt[k];
    if (sum > INT32_MAX) sum = INT32_MAX;
    if (sum < INT32_MIN) sum = INT32_MIN;
    u.fLIST.ltot = static_cast<int32_t>(sum);
    const table1a& d = actd[1];
    char text[field_buffer_bytes + 16];
    ftoa(u.fLIST.ltot, text, d.len, 2);
    scr_attr = c_data;
    scr_puts(d.drow, d.dcol, text);
}

// The title on row 1 and "PG  n of  m" at the right end of the status row. The title is centred,
// but never starts left of column 24: the heading "Orvan New Jersey 1991" takes columns 1-21 of
// the row, and two blanks keep the two apart (a 31-character description, the longest a form
// with detail lists has, is centred at column 24).
void show_title_and_page(int type, int page) {
    constexpr int first_title_col = 24;
    if (const char* title = form[type].longdesc) {
        const int n = static_cast<int>(std::strlen(title));
        const int col = (80 - n) / 2;
        scr_attr = c_hightext;
        scr_puts(1, col < first_title_col ? first_title_col : col, title);
    }
    char num[8];
    scr_attr = c_status;
    scr_puts(24, 69, "PG ");
    inttoa(static_cast<int16_t>(page), num, 2);
    scr_puts(24, 72, num);
    scr_puts(24, 74, " of ");
    inttoa(static_cast<int16_t>(form[type].lpg), num, 2);
    scr_puts(24, 78, num);
}

// The form's screens cannot be loaded: a form missing from the form-screen file is not in this
// version; a file that cannot be read is not installed. Seen until the next key.
void screens_missing(int type) {
    message(form[type].scroffset == 0 ? msg_not_available : msg_not_installed);
    wait_for_keyboardhit();
}

void restore_menu_rows() {
    restorescreen(menu_rows_top, 1, menu_rows_bottom, 80, menu_rows);
}

// Leaving with F10 or Esc: 1 to leave, 0 to stay (the question was answered No).
int may_leave(int type, int index) {
    calc_return(static_cast<int16_t>(index));
    set_formid(type, index);
    if (!main_form(type) || saved != 0) return 1;
    const int yes = prompt(quit_question);
    set_addr(type);
    if (!yes) return 0;
    recovery_let_go();  // the user chose to leave the changes unsaved
    clear_status_line();
    return 1;
}

}  // namespace

void setup() {
    clear_key();
    for (int n = 1; n <= 10; ++n) ftbl[n] = form_labels[n];
    int j = 0;
    for (int16_t key : form_end_keys) ekey[j++] = key;
    page_adv = 1;
    fk_dsply();
    set_addr(0);
    scr_dsply(0, heading_page, 1);
}

int form_handler(int16_t index) {
    if (index < 0 || index > ctr5 || index >= max_actforms) return 0;
    int i = index;
    const int t = actforms[i].aform;
    if (t < FT_1040 || t >= form_types) return 0;
    recovery_take_up();  // the return is worked on again: its changes are kept

    scr_attr = c_clear;
    scr_scrup(0, 1, 1, 25, 80);
    if (form[t].scroffset == 0 || !load_forms(static_cast<int16_t>(t))) {
        screens_missing(t);
        return 0;
    }
    set_addr(t);
    // The first use of a supporting form type in the return starts from empty values.
    if (form[t].copyinmem == 0 && !main_form(t)) init_input(static_cast<int16_t>(t));
    if (!load_data(t, i)) {
        // The copy's values could not be fetched (message 19 shown); it is not opened.
        wait_for_keyboardhit();
        return 0;
    }
    init_form(t, i);

    // The registry of the copies being edited follows this one through deletions below it.
    const CopyWatch watch(i);
    int c = actforms[i].copy;
    int page = 1;
    int fld = first_field(static_cast<int16_t>(t), 1);
    bool rebuild = true;
    int clear = 1;

    for (;;) {
        if (fld >= 0 && !on_page(t, page, fld)) {
            rebuild = true;
            page = setpage(static_cast<int16_t>(t), static_cast<int16_t>(fld));
        }
        if (rebuild) {
            rebuild = false;
            // Deleting copies in a nested command can move this copy's entry, and renumber it.
            if (watch.tracked()) {
                i = watch.index();
                if (i == removed_entry || i > ctr5 || actforms[i].aform != t) return K_ESC;
                c = actforms[i].copy;
            } else if (!holds(i, t, c)) {
                i = find_copy(t, c);
                if (i < 0) return K_ESC;  // the copy is gone: nothing of it to edit
            }
            calc_return(static_cast<int16_t>(i));
            // A recalculation or a nested command may have loaded another form's screens.
            if (frminmem != t && !load_forms(static_cast<int16_t>(t))) {
                screens_missing(t);
                return 0;
            }
            // The tax line takes the status line: a message a command or the recalculation left
            // standing is seen first, until the next key (which stays the handler's).
            if (errflag == 1) wait_for_keyboardhit();
            if (clear == 1) {
                scr_attr = c_clear;
                scr_scrup(0, 1, 1, 25, 80);
            }
            setup();
            timebuf[0] = '\0';
            set_addr(t);
            scr_dsply(static_cast<int16_t>(t), static_cast<int16_t>(page),
                      static_cast<int16_t>(clear));
            clear = 1;
            show_title_and_page(t, page);
            tax_stat();
        }

        const int k = take_entry(fld);
        // Every ending key but F1 meets the check: docs/fidelity.md, "The form handler, ...".
        if (k != -K_F1 && fld >= 0 && !validate(t, fld)) continue;
        if (t == FT_LIST) show_list_total();

        const int key = std::abs(k);
        const auto ft = static_cast<int16_t>(t);
        const auto pg = static_cast<int16_t>(page);
        const auto fd = static_cast<int16_t>(fld);
        // Alt-1 ... Alt-9, Alt-0, Alt-minus, Alt-equals go to pages 1 ... 12.
        if (key >= K_ALT_1 && key <= K_ALT_EQUALS) {
            const int want = key - K_ALT_1 + 1;
            page = want < last_page(t) ? want : last_page(t);
            fld = first_field(ft, static_cast<int16_t>(page));
            rebuild = true;
            continue;
        }
        switch (key) {
            case K_TAB:
            case K_ENTER: {
                const int to = next_field(ft, pg, fd);
                if (to >= 0) fld = to;
                break;
            }
            case K_SHIFT_TAB:
            case K_UP: {
                const int to = prev_field(ft, pg, fd);
                if (to >= 0) fld = to;
                break;
            }
            case K_DOWN: {
                const int to = next_line(ft, pg, fd);
                if (to >= 0) fld = to;
                break;
            }
            case K_HOME:
                fld = first_field(ft, pg);
                break;
            case K_END:
                fld = last_field(ft, pg);
                break;
            case K_PGDN:
            case K_PGUP: {
                int to = key == K_PGDN ? page + 1 : page - 1;
                if (to > last_page(t)) to = 1;
                if (to < 1) to = last_page(t);
                if (to != page) rebuild = true;
                page = to;
                fld = first_field(ft, static_cast<int16_t>(page));
                break;
            }
            case K_F1:
                help();
                rebuild = true;
                break;
            case K_F2:
                saved = static_cast<int16_t>(choice_F2_save(static_cast<int16_t>(i)));
                rebuild = true;
                break;
            case K_F3:
                prime_return();
                // Whatever the list answered: docs/fidelity.md, "Priming and the federal program".
                saved = 0;
                rebuild = true;
                break;
            case K_F4:
                rebuild = true;
                clear = 0;
                break;
            case K_F5:
                if (choice_F5_menu(ft, static_cast<int16_t>(c), fd, static_cast<int16_t>(i)) == 1) {
                    return K_F5;
                }
                rebuild = true;
                break;
            case K_F6: {
                calc_return(static_cast<int16_t>(i));
                set_formid(t, i);
                const int r = chg_display(static_cast<int16_t>(i), fd);
                if (r > 0) {
                    form_handler(static_cast<int16_t>(r));
                    load_forms(ft);
                }
                if (r != -2) rebuild = true;
                break;
            }
            case K_F7:
                choice_F7_print(ft);
                rebuild = true;
                break;
            case K_F8:
                calc_return(static_cast<int16_t>(i));
                choice_F8_forms(ft);
                rebuild = true;
                break;
            case K_F9:
                override_switch(fd);
                rebuild = true;
                clear = 0;
                break;
            case K_F10:
            case K_ESC:
                if (may_leave(t, i)) return key;
                rebuild = true;
                break;
            case K_PLUS:
                choice_calculator(ft, fd);
                rebuild = true;
                break;
            case K_ALT_R:
                choice_review_forms(ft);
                rebuild = true;
                break;
            case K_ALT_T:
                tax_summary();
                rebuild = true;
                break;
            case K_ALT_S:
                sys_options();
                rebuild = true;
                break;
            case K_ALT_D:
                if (choice_delete_forms(ft, static_cast<int16_t>(c), static_cast<int16_t>(i)) ==
                    1) {
                    return K_ALT_D;
                }
                rebuild = true;
                break;
            case K_ALT_F:
                file_maint();
                rebuild = true;
                break;
            default:
                bell();
                break;
        }
    }
}

bool override_switch(int16_t fld) {
    if (fld < 0 || fld >= max_fields) return false;
    const table1a& d = actd[fld];
    if (d.dcol <= 3) return false;
    const int col = d.dcol - 3;
    const int mark = scr_getc(d.drow, col);
    if (mark != 'C' && mark != 'O') return false;
    // The return is not marked unsaved: docs/fidelity.md, "The form handler, the tax summary ...".
    actp[fld] ^= override_bit;
    if (actp[fld] & override_bit) {
        scr_attr = c_hightext;
        scr_putc(d.drow, col, 'O');
    } else {
        scr_attr = c_normtext;
        scr_putc(d.drow, col, 'C');
    }
    return true;
}

int choice_F5_menu(int16_t type, int16_t copy, int16_t fld, int16_t index) {
    savescreen(menu_rows_top, 1, menu_rows_bottom, 80, menu_rows);
    for (;;) {
        clear_key();
        ftbl[1] = label_help;
        ftbl[10] = label_return;
        int j = 0;
        for (int16_t key : menu_end_keys) ekey[j++] = key;
        eop_key = 0;
        page_adv = 0;
        fk_dsply();
        set_addr(0);
        scr_attr = c_windowtext;
        scr_dsply(0, command_menu_page, 1);
        menufld = 0;
        const int answer = menu_hdlr(command_menu_page);
        switch (answer) {
            case '1':
                choice_F8_forms(type);
                return 0;
            case '2':
                return choice_delete_forms(type, copy, index);
            case '3':
                restore_menu_rows();
                saved = static_cast<int16_t>(choice_F2_save(index));
                return 0;
            case '4':
                choice_F7_print(type);
                return 0;
            case '5':
            case '+':
                restore_menu_rows();
                choice_calculator(type, fld);
                return 0;
            case '6':
                restore_menu_rows();
                tax_summary();
                return 0;
            case '7':
                restore_menu_rows();
                sys_options();
                return 0;
            case '8':
                restore_menu_rows();
                file_maint();
                return 0;
            case '9':
            case K_ALT_R:
                choice_review_forms(type);
                return 0;
            case 'P':
            case 'p':
                prime_return();
                saved = 0;
                return 0;
            case K_ESC:
            case 'Q':
            case 'q':
            case K_F10:
                return 0;
            case K_F1:
                help();
                restore_menu_rows();
                break;
            default:
                message(msg_invalid_value);
                break;
        }
    }
}

int choice_F2_save(int16_t index) {
    calc_return(index);
    return save_return();
}

void choice_F7_print(int16_t type) {
    print_in_memory(type);
}

void choice_review_forms(int16_t type) {
    if (list_forms(review_heading_page) != K_ENTER) return;
    // The first row marked; the first row is always the main form, whose handler is below.
    for (int r = 0; r <= fctr && r < max_actforms; ++r) {
        if (dr[r] != '+') continue;
        if (r > 0 && formseq[r] > 0 && formseq[r] <= ctr5) {
            form_handler(formseq[r]);
            load_forms(type);
        }
        return;
    }
}

int choice_delete_forms(int16_t type, int16_t copy, int16_t index) {
    const CopyWatch watch(index);
    set_formid(type, index);
    if (status() == -1) calc_all();
    const bool gone = watch.tracked() ? watch.removed() : !holds(index, type, copy);
    if (gone) return 1;
    load_forms(type);
    return 0;
}

}  // namespace nj
