#include "testing/startup.h"

#include <cstring>
#include <initializer_list>

#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/video.h"
#include "state/globals.h"
#include "state/settings.h"

namespace nj::testing {

namespace {

bool failed(std::string* error, const char* step) {
    if (error) *error = step;
    return false;
}

}  // namespace

bool start_headless(std::string* error) {
    plat::console_start_headless();
    const plat::InstallReport r = plat::install_data_files("C:\\NJ91", plat::embedded_files());
    if (r.failed) return failed(error, "installing the data files");
    if (plat::dos_chdir("C:\\NJ91") != 0) return failed(error, "changing to C:\\NJ91");
    plat::dos_setdrive(2);
    plat::set_critical_handler(errhdlr);
    plat::drives().set_size_override('C', 100000000, 50000000);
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

}  // namespace nj::testing
