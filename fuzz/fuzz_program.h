#pragma once
// The program started once per fuzzing process, over drive C: in memory: the built-in data files
// installed in C:\NJ91, the settings at their defaults, the form catalogue read, the memory block
// allocated and the menu screens loaded, the returns, federal and work directories all C:\NJ91.
// Every input then runs on this state, so that its cost is the code it feeds.
#include <cstdlib>
#include <cstring>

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
#include "screen/screens.h"
#include "screen/video.h"
#include "shell/begin1.h"
#include "shell/settings.h"
#include "shell/taxmenu.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/settings.h"
#include "testing/drives.h"
#include "testing/startup.h"

namespace nj::fuzz {

using testing::mem_drives;
using testing::MemDrives;

inline MemDrives& start_program() {
    static MemDrives* drives = [] {
        MemDrives* d = &mem_drives();
        if (!testing::start_headless()) std::abort();
        return d;
    }();
    return *drives;
}

// The work directory C:\WORK, apart from the program's files: the temporary work file and the
// recovery files come and go there each input, and each such change makes the file services read
// the directory's names again, which in C:\NJ91 are all the program's data files.
inline void work_apart(MemDrives& drives) {
    drives.fs().make_dirs(MemDrives::root + "C/WORK");
    set_text(d_work, 25, "C:\\WORK");
    if (!build_fname(tempname, d_work, "TEMP!", formext)) std::abort();
}

// A new return in memory: the temporary work file made afresh (kind as opentempfl takes it), an
// NJ-1040 with no values in entry 0, its screens current, the return named FUZZ.
inline void new_resident_return(char kind) {
    if (!testing::new_return(FT_1040, kind, "FUZZ    ")) std::abort();
}

// Adds a copy of `type` supporting field `line_field` of the main form, with empty values: the
// type's copies chained in order, the line's status byte naming it, its values current.
inline int attach_copy(int type, int line_field) {
    const int index = testing::add_copy(type, 0, line_field, nullptr);
    if (index == 0) std::abort();
    return index;
}

}  // namespace nj::fuzz
