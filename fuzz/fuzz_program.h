#pragma once
// The program as the fuzz targets over return files start it: temporary drives with the
// program's own data files in C:\NJ91, the settings' defaults, the form catalogue, the memory
// block and the main menu screens, on a screen in memory.
#include <cstdlib>
#include <cstring>

#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/dos_testing.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/video.h"
#include "shell/begin1.h"
#include "shell/settings.h"
#include "state/globals.h"
#include "state/settings.h"

namespace nj::fuzzing {

// Starts the program once; answers the drives, which live as long as the fuzzer.
inline plat::TempDrives* start_program() {
    auto* drives = new plat::TempDrives();
    plat::console_start_headless();
    if (plat::install_data_files("C:\\NJ91", plat::embedded_files()).failed) std::abort();
    if (plat::dos_chdir("C:\\NJ91") != 0) std::abort();
    plat::set_critical_handler(errhdlr);
    plat::drives().set_size_override('C', 100000000, 50000000);
    curdrive = 2;
    std::strcpy(curpath, "C:\\NJ91");
    monitor = 'C';
    parm_defaults();
    tempmethod = 2;
    plat::arena_reset();
    reset_screens();
    init_forms();
    alloc_space();
    std::strcpy(screen, menuscr);
    if (load_forms(0) != 1) std::abort();
    build_fname(tempname, d_work, "TEMP!", formext);
    return drives;
}

}  // namespace nj::fuzzing
