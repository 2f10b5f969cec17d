#pragma once
// The program started once per fuzzing process, over drive C: in memory: the built-in data files
// installed in C:\NJ91, the settings at their defaults, the form catalogue read, the memory block
// allocated and the menu screens loaded, the returns, federal and work directories all C:\NJ91.
// Every input then runs on this state, so that its cost is the code it feeds.
#include <cstdlib>
#include <cstring>

#include "forms/model.h"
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
#include "screen/screens.h"
#include "screen/video.h"
#include "shell/begin1.h"
#include "shell/settings.h"
#include "shell/taxmenu.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/settings.h"
#include "testing/startup.h"

namespace nj::fuzz {

inline MemDrives& start_program() {
    static MemDrives* drives = [] {
        MemDrives* d = &mem_drives();
        if (!testing::start_headless()) std::abort();
        return d;
    }();
    return *drives;
}

// A new return in memory: the temporary work file made afresh (kind as opentempfl takes it), an
// NJ-1040 with no values in entry 0, its screens current, the return named FUZZ.
inline void new_resident_return(char kind) {
    if (opentempfl(kind) != 1) std::abort();
    zap_values();
    std::memcpy(cfile, "FUZZ    ", 9);
    ctr5 = 0;
    load_forms(FT_1040);
    init_input(FT_1040);
    table5& m = actforms[0];
    std::memset(&m, 0, sizeof m);
    m.aform = FT_1040;
    m.copy = 1;
    m.diskadr = -1;
}

// Adds a copy of `type` supporting field `line_field` of the main form, with empty values: the
// type's copies chained in order, the line's status byte naming it, its values current.
inline int attach_copy(int type, int line_field) {
    const int index = ++ctr5;
    table5& e = actforms[index];
    std::memset(&e, 0, sizeof e);
    table4& f = form[type];
    e.aform = static_cast<unsigned char>(type);
    e.copy = ++f.inuse;
    e.supf = FT_1040;
    e.supc = 1;
    e.supl = e.supl2 = static_cast<unsigned char>(line_field);
    e.lvl = 1;
    e.nextcpy = static_cast<unsigned char>(index);
    e.diskadr = -1;
    std::memset(e.formid, ' ', 20);
    if (f.inuse == 1) {
        f.firstcpy = static_cast<unsigned char>(index);
    } else {
        actforms[f.lastcpy].nextcpy = static_cast<unsigned char>(index);
    }
    f.lastcpy = static_cast<unsigned char>(index);
    p1040[line_field] = static_cast<unsigned char>(index);
    load_forms(static_cast<int16_t>(type));
    if (load_data(type, index) != 1) std::abort();
    init_input(static_cast<int16_t>(type));
    return index;
}

}  // namespace nj::fuzz
