#pragma once
// The program started once per fuzzing process, over drive C: in memory: the built-in data files
// installed in C:\NJ91, the settings at their defaults, the form catalogue read, the memory block
// allocated and the menu screens loaded, the returns, federal and work directories all C:\NJ91.
// Every input then runs on this state, so that its cost is the code it feeds.
#include <cstdlib>
#include <cstring>

#include "forms/tempstore.h"
#include "fuzz/fuzz_memdrives.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/video.h"
#include "shell/begin1.h"
#include "shell/settings.h"
#include "shell/taxmenu.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/settings.h"

namespace nj::fuzz {

inline MemDrives& start_program() {
    static MemDrives* drives = [] {
        MemDrives* d = &mem_drives();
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
        if (init_forms() != 1) std::abort();
        alloc_space();
        std::strcpy(screen, menuscr);
        if (load_forms(0) != 1) std::abort();
        build_fname(tempname, d_work, "TEMP!", formext);
        std::memcpy(d_returns, "C:\\NJ91                  ", 26);
        std::memcpy(d_federal, "C:\\NJ91                  ", 26);
        return d;
    }();
    return *drives;
}

}  // namespace nj::fuzz
