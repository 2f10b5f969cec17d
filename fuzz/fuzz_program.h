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
#include "testing/startup.h"

namespace nj::fuzzing {

// Starts the program once; answers the drives, which live as long as the fuzzer.
inline plat::TempDrives* start_program() {
    auto* drives = new plat::TempDrives();
    if (!testing::start_headless()) std::abort();
    return drives;
}

}  // namespace nj::fuzzing
