// Switching to the federal program.
#include "federal/gofed.h"

#include <cstring>

#include "forms/callbacks.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "screen/fname.h"
#include "screen/loader.h"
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

program_starter start_program = plat::dos_exec;

namespace {

constexpr int16_t fed_page = 7;
constexpr int label_return = 4;

constexpr char fed_program[] = "ROR91.EXE";

// Points the window's field at fed_path: a text field no wider than the setting.
bool bind_directory() {
    // The page's fields run from its own dpg entry up to the next page's, so equal entries mean an
    // empty page; both checks come before duser is indexed.
    const int first = form[0].dpg[fed_page];
    if (first >= form[0].dpg[fed_page + 1] || first >= field_count(0)) return false;
    table1a& d = duser[first];
    if (decode_type(d.dcode) != 'A') return false;
    return bind_value(d, value_of(fed_path));
}

void fed_keys() {
    clear_key();
    ftbl[10] = label_return;
    ekey[0] = K_ENTER;
    ekey[1] = K_ESC;
    eop_key = 0;
    page_adv = 0;
}

}  // namespace

void link_fed() {
    // Saved before the start, because a successful start never comes back here to do it.
    save_settings();
    set_cursor(0);
    char path[plat::kMaxDosPath + 1];
    int r = 2;  // a name that cannot be formed names no program
    // A fed_path of "C:\NJ91" gives "C:\NJ91\ROR91.EXE", while the root "D:\" gives "D:\ROR91.EXE"
    // with no second backslash.
    if (build_fname(path, fed_path, fed_program, "")) {
        plat::console_restore();
        r = start_program(path);
        // Reached only after a failed start, and needed before any message is drawn.
        plat::console_resume();
    }
    // Any other code, such as 99, returns without a message.
    if (r == 2 || r == 8) {
        message(msg_fed_not_found);
    } else if (r == 12) {
        message(msg_no_memory);
    }
}

void goto_fed() {
    if (!command_screens(optscr)) return;
    // Must follow command_screens, since the field is looked up in the screens then held in slot
    // 0.
    if (!bind_directory()) {
        screens_refused();
        return;
    }
    fed_keys();
    for (;;) {
        fk_dsply();
        set_addr(0);
        scr_attr = c_windowtext;
        scr_dsply(0, fed_page, 1);
        const int key = scr_hdlr(0, fed_page);
        if (key == K_ENTER) {
            link_fed();
            // The start failed, so the keys are set afresh before the window is shown again.
            fed_keys();
        } else if (key == K_ESC || key == K_F10) {
            break;
        }
    }
    use_screens(menuscr);
}

}  // namespace nj
