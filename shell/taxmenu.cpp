// The main menu, the work-on-a-tax-return submenu, the temporary work file, a new return, the
// shutdown and the closing screen.
#include "shell/taxmenu.h"

#include <cstring>

#include "federal/gofed.h"
#include "files/change.h"
#include "files/filemaint.h"
#include "files/recovery.h"
#include "forms/callbacks.h"
#include "forms/model.h"
#include "forms/tempstore.h"
#include "platform/dos.h"
#include "print/prtrun.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "shell/begin1.h"
#include "shell/formhdlr.h"
#include "shell/restore.h"
#include "shell/settings.h"
#include "shell/sysopt.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"

namespace nj {

namespace {

constexpr int16_t heading_page = 1;
constexpr int16_t main_menu_page = 2;
constexpr int16_t submenu_page = 3;

constexpr int label_help = 1;
constexpr int label_return = 4;

// The main menu's own last choice: menufld is shared by every menu, so the main menu keeps the
// index of the choice it last returned and hands it back to the menu handler each time.
int16_t main_choice = 0;

// Key tables of the two menus: F1 Help and F10 Return offered, Enter and Esc end a choice, and
// PgUp and PgDn do not.
void menu_keys() {
    clear_key();
    ftbl[1] = label_help;
    ftbl[10] = label_return;
    ekey[0] = K_ENTER;
    ekey[1] = K_ESC;
    eop_key = 0;
    page_adv = 0;
}

bool leaves_menu(int choice) {
    return choice == K_ESC || choice == 'Q' || choice == 'q' || choice == K_F10;
}

// Paints the main menu screens from scratch: heading, clock, function-key bar and the menu.
void paint_main_menu() {
    scr_attr = c_clear;
    scr_scrup(0, 1, 1, 25, 80);
    timebuf[0] = '\0';
    fk_dsply();
    set_addr(0);
    scr_attr = c_status;
    scr_dsply(0, heading_page, 1);
    scr_attr = c_windowtext;
    scr_dsply(0, main_menu_page, 1);
}

}  // namespace

void register_shell() {
    register_shell_callbacks({form_handler, setup, save_parms});
}

int tax_main(const char* argv0, char choice) {
    register_shell();
    begin_pgm1(argv0);
    recovery_start();
    if (offer_recovery()) form_handler(0);
    main_menu(choice);
    end_pgm();
    // A normal end is status 0, after our own closing screen: docs/fidelity.md, "Start-up, ...".
    closing_screen();
    return 0;
}

void main_menu(char first) {
    scr_attr = c_clear;
    scr_scrup(0, 1, 1, 25, 80);
    int repaint = 1;
    char pending = first;
    for (;;) {
        menu_keys();
        if (repaint == 1 || repaint == K_ESC) paint_main_menu();
        int choice;
        if (pending != ' ' && pending != '\0') {
            // The command line's choice as typed, case unfolded: docs/fidelity.md, "Start-up, ...".
            choice = static_cast<unsigned char>(pending);
            pending = ' ';
        } else {
            menufld = main_choice;
            choice = menu_hdlr(main_menu_page);
            main_choice = menufld;
            repaint = 1;
        }
        if (leaves_menu(choice)) {
            set_cursor(0);
            return;
        }
        switch (choice) {
            case '1':
                work_on_return();
                break;
            case '2':
                repaint = print_return('P');
                break;
            case '4':
                sys_options();
                break;
            case '5':
                file_maint();
                break;
            case '6':
                goto_fed();
                break;
            case K_F1:
                help();
                break;
            default:
                message(msg_invalid_value);
                repaint = 0;
                break;
        }
    }
}

char work_on_return() {
    for (;;) {
        // The key tables are set each time the submenu is shown: a load that was cancelled has
        // set up its own lists' keys meanwhile.
        menu_keys();
        set_addr(0);
        fk_dsply();
        scr_attr = c_normtext;
        scr_dsply(0, heading_page, 1);
        scr_attr = c_windowtext;
        scr_dsply(0, submenu_page, 1);
        menufld = 0;
        const int choice = menu_hdlr(submenu_page);
        switch (choice) {
            case '1':
            case 'N':
            case 'n':
                if (!opentempfl('1')) break;
                zap_values();
                new_return(choice == '1' ? FT_1040 : FT_1040NR);
                return static_cast<char>(choice);
            case '2': {
                if (!opentempfl('2')) break;
                zap_values();
                const int loaded = change_return();
                if (loaded == 1) {
                    form_handler(0);
                    return '2';
                }
                // The return in memory was emptied for the load; nothing took its place.
                drop_return();
                if (loaded == 0) break;
                // The message of a load that failed is seen before the main menu paints over it.
                if (loaded == load_failed) read_key();
                return '2';
            }
            case '3':
                if (!return_in_memory()) {
                    message(msg_load_a_return);
                    break;
                }
                form_handler(0);
                return '3';
            case K_F1:
                help();
                // Back to the submenu over the main menu, as it stood before the help page.
                scr_attr = c_clear;
                scr_scrup(0, 3, 1, 22, 80);
                set_addr(0);
                scr_attr = c_windowtext;
                scr_dsply(0, main_menu_page, 1);
                break;
            default:
                if (leaves_menu(choice)) return static_cast<char>(choice);
                message(msg_invalid_value);
                break;
        }
    }
}

int new_return(int16_t type) {
    empty_return(type);
    return form_handler(0);
}

void empty_return(int16_t type) {
    zap_table4();
    ctr5 = 0;
    frminmem = 0;
    datainbuff = 0;
    form[type].inuse = 0;
    load_forms(type);
    init_input(type);

    table5& e = actforms[0];
    e.aform = static_cast<unsigned char>(type);
    e.copy = 1;
    e.supf = e.supc = e.supl = e.supl2 = 0;
    std::memcpy(e.suplabel, "   ", sizeof e.suplabel);
    e.nextcpy = 0;
    e.lvl = 0;
    fill(e.formid, ' ', 20);
    e.formid[20] = '\0';
    e.diskadr = -1;
}

void end_pgm() {
    scr_attr = c_normtext;
    scr_scrup(0, 1, 1, 25, 80);
    save_parms();
    parmfl.close();
    recovery_remove();
    // The run's own temporary work file only: a name another running copy holds is left alone.
    temp_discard();
}

void closing_screen() {
    scr_attr = c_normtext;
    scr_puts(10, 27, "THANK YOU for using Orvan");
    scr_puts(11, 14, "Orvan Software, 12 Mercer Road, Princeton, NJ");
    scr_puts(11, 60, "08540");
    scr_puts(12, 27, "Telephone (609) 555-0142");
}

}  // namespace nj
