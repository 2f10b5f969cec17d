/*
 * Brings the program's global state up for code that runs it without a user. start_headless
 * installs the data files, resets the arena and the screen tables, then reads the catalogue, sets
 * up memory and loads the menu. new_return builds on that state through begin_main_form, and
 * open_copy and add_copy work on the active-form table that starts with its entry 0. The steps
 * share the program's globals, which forget_return clears. A step that fails ends the sequence and
 * leaves the earlier ones in effect.
 */
#include "testing/startup.h"

#include <cstring>
#include <initializer_list>

#include "forms/model.h"
#include "forms/support.h"
#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/settings.h"

namespace nj::testing {

namespace {

// The result is false in every case, so a caller can report and return in one statement. The text
// is copied into `error`, which lets install_program pass the c_str() of a temporary.
bool failed(std::string* error, const char* step) {
    if (error) *error = step;
    return false;
}

}  // namespace

void forget_return() {
    for (int k = 0; k < form_types; ++k) std::memset(&form[k], 0, sizeof form[k]);
    std::memset(actforms, 0, sizeof actforms);
    std::memset(duser, 0, sizeof duser);
    std::memset(dsupp, 0, sizeof dsupp);
    std::memset(tuser, 0, sizeof tuser);
    std::memset(tsupp, 0, sizeof tsupp);
    std::memset(&f40, 0, sizeof f40);
    std::memset(&u, 0, sizeof u);
    for (unsigned char* p : {puser, p1040, pSCHA, pSCHB, pSCHC, pLIST, pWS1, p40ES, p2450, pWS2}) {
        std::memset(p, 0, status_bytes);
    }
    std::memset(fSAVE, 0, sizeof fSAVE);
    ctr5 = 0;
    frminmem = 0;
    datainbuff = 0;
    mem_start = 0;
    mem_avail = 0;
    tempfl = -1;
    tempname[0] = '\0';
    temp_reset();
    errflag = 0;
    menufld = 0;
}

bool install_program(std::string* error) {
    const plat::InstallReport r = plat::install_data_files("C:\\NJ91", plat::embedded_files());
    if (r.failed) return failed(error, ("installing the data files: " + r.error).c_str());
    if (plat::dos_chdir("C:\\NJ91") != 0) return failed(error, "changing to C:\\NJ91");
    // A DOS chdir on C: sets that drive's directory without selecting the drive, so it is selected
    // here. Drives count from A: = 0, which makes C: 2.
    plat::dos_setdrive(2);
    plat::set_critical_handler(errhdlr);
    plat::drives().set_size_override('C', 100000000, 50000000);
    return true;
}

bool start_headless(std::string* error) {
    plat::console_start_headless();
    if (!install_program(error)) return false;
    curdrive = 2;
    std::strcpy(curpath, "C:\\NJ91");

    monitor = 'C';
    default_colours();
    settings_defaults();
    for (char* dir : {d_federal, d_returns, d_work, d_laser, fed_path}) set_text(dir, 25, curpath);
    tempmethod = 2;

    plat::arena_reset();
    reset_screens();
    if (init_forms() != 1) return failed(error, "reading the form catalogue");
    alloc_space();
    std::strcpy(screen, menuscr);
    if (load_forms(0) != 1) return failed(error, "loading the main menu screens");
    if (!build_fname(tempname, d_work, "TEMP!", formext)) {
        return failed(error, "naming the temporary work file");
    }
    return true;
}

bool begin_main_form(int type) {
    ctr5 = 0;
    frminmem = 0;
    datainbuff = 0;
    form[type].inuse = 0;
    if (load_forms(static_cast<int16_t>(type)) != 1) return false;
    init_input(static_cast<int16_t>(type));
    table5& e = actforms[0];
    e = table5{};
    e.aform = static_cast<unsigned char>(type);
    e.copy = 1;
    // Copies as many bytes as the label holds, so the label may be no wider than the literal's
    // four bytes, terminator included.
    std::memcpy(e.suplabel, "   ", sizeof e.suplabel);
    fill(e.formid, ' ', 20);
    e.formid[20] = '\0';
    e.diskadr = -1;
    return true;
}

bool new_return(int type, char kind, const char* name) {
    if (opentempfl(kind) != 1) return false;
    zap_values();
    // Eight bytes are read whatever the length of `name`, so a shorter name must come padded with
    // blanks.
    std::memcpy(cfile, name, 8);
    cfile[8] = '\0';
    return begin_main_form(type);
}

bool open_copy(int index) {
    const int t = actforms[index].aform;
    return load_forms(static_cast<int16_t>(t)) == 1 && load_data(t, index) == 1;
}

int add_copy(int type, int parent, int line, const char* label) {
    // 0 can stand for failure because entry 0 of the table belongs to the main form.
    if (!open_copy(parent)) return 0;
    const table5& p = actforms[parent];
    const int index = append_copy(type, p.aform, p.copy, p.lvl + 1, line, line, label);
    // Taken before open_copy, because the question is whether the type had a copy in memory before
    // this one.
    const bool first_use = form[type].copyinmem == 0;
    if (!open_copy(index)) return 0;
    if (first_use) init_input(static_cast<int16_t>(type));
    return index;
}

}  // namespace nj::testing
