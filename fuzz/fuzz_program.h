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

}  // namespace nj::fuzz
