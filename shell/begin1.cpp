// Program start-up.
#include "shell/begin1.h"

#include <cstdlib>
#include <cstring>

#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/dos.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "shell/settings.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"

namespace nj {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_text_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (upper(*a) != upper(*b)) return false;
    }
    return *a == *b;
}

// The directory part of the program's path, upper case, without the last backslash and the name
// after it; empty when the path has no backslash.
void program_directory(const char* argv0, char (&dir)[path_size]) {
    dir[0] = '\0';
    if (argv0 == nullptr) return;
    const std::size_t n = strnlen(argv0, path_size - 1);
    std::size_t cut = 0;
    bool found = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (argv0[i] == '\\') {
            cut = i;
            found = true;
        }
    }
    if (!found) return;
    for (std::size_t i = 0; i < cut; ++i) dir[i] = upper(argv0[i]);
    dir[cut] = '\0';
}

// What the program reads at start: everything for the screen, or only what a command that
// prints nothing needs.
enum class StartFor { screen, command };

void start_up(const char* argv0, StartFor start_for) {
    const bool screen_too = start_for == StartFor::screen;
    settext80();
    monitor = bios_monitor();
    zero = 0;
    std::memset(null_fld, 0, sizeof null_fld);
    // A failing disk access comes back to its caller with err_code set; there is never a question
    // to abort, retry or ignore. (The printer is written by the print part byte by byte,
    // unbuffered.)
    plat::set_critical_handler(errhdlr);

    curdrive = static_cast<int16_t>(plat::dos_getdrive());
    get_curdir(0, curpath);

    // From here on every relative file name refers to the program's own directory.
    char dir[path_size];
    program_directory(argv0, dir);
    if (dir[0] != '\0' && !same_text_ignoring_case(dir, curpath)) {
        curdrive = static_cast<int16_t>(dir[0] - 'A');
        set_curdrive(curdrive);
        set_curpath(dir);
        std::memcpy(curpath, dir, sizeof curpath);
    }

    if (parmfl.open(opt_file, "r")) {
        load_parms(screen_too);
    } else {
        parm_defaults(screen_too);
    }
    apply_no_color(std::getenv("NO_COLOR"));

    get_cursor_size();
    set_cursor(1);

    init_forms(screen_too ? FormCheck::every_screen : FormCheck::offsets_only);

    // The printer's flag and code table go back to the default state, so the settings file
    // written at the end holds them; the control codes made while the settings were read stay in
    // force until the printer driver is read again: docs/fidelity.md, "Start-up, the menus ...".
    printer_code_override = 'D';
    for (int k = 0; k < 11; ++k) {
        printer_codea[k] = printer_codeb[k] = printer_codec[k] = printer_coded[k] =
            printer_codee[k] = 0;
    }

    fill(cfile, ' ', 8);
    cfile[8] = '\0';
    fill(cdesc, ' ', 25);
    cdesc[25] = '\0';
    sort_dir = 1;
    duser[0].uval = dummyfld;

    alloc_space();

    scr_attr = c_normtext;
    video_page = 0;
    scr_scrup(0, 1, 1, 25, 80);

    std::strcpy(screen, menuscr);
    if (screen_too && !load_forms(0)) {
        // The settings may point at other directories; the defaults are tried once. They leave the
        // current directory as it is: docs/fidelity.md, "Start-up, the menus ...".
        parm_defaults();
        if (!load_forms(0)) abend(msg_not_installed, load_problem());
    }

    build_fname(tempname, d_work, "TEMP!", formext);
}

}  // namespace

void begin_pgm1(const char* argv0) {
    start_up(argv0, StartFor::screen);
}

void begin_command(const char* argv0) {
    start_up(argv0, StartFor::command);
}

}  // namespace nj
