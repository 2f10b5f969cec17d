// The settings file from arbitrary bytes: reading never crashes or writes out of bounds, and what
// is written back reads back to the same file (writing is a fixed point after one round).
// Most inputs libFuzzer makes are saved as a file an earlier input was saved as (a byte changed in
// an ignored record, a record cut short and filled in from the defaults, and so on): each distinct
// saved file is read back once. It is read over the defaults, as at a start, so that what it saves
// again follows from the file alone and not from the input before it. The defaults are set without
// the printer driver: none is installed, so looking for it at every start only shows its message,
// which the loading shows again for every file with printer codes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/checked_once.h"
#include "platform/dos.h"
#include "screen/video.h"
#include "shell/settings.h"
#include "state/globals.h"
#include "testing/drives.h"

namespace {

nj::fuzz::CheckedOnce read_back;  // the saved files already read back and saved again

// Reads RO91.OPT and writes it again; answers the file written.
std::string load_and_save() {
    if (!nj::parmfl.open("C:\\RO91.OPT", "r")) std::abort();
    nj::load_parms();
    if (!nj::save_parms()) std::abort();
    return nj::testing::mem_drives().read("C/RO91.OPT");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nj::testing::mem_drives().write("C/RO91.OPT", data, size);
    nj::curdrive = 2;
    std::snprintf(nj::curpath, sizeof nj::curpath, "C:\\");
    nj::monitor = 'C';
    nj::parm_defaults(false);
    const std::string first = load_and_save();
    if (!read_back.first_time(first)) return 0;
    nj::parm_defaults(false);  // RO91.OPT holds `first` now
    const std::string second = load_and_save();
    if (first != second) __builtin_trap();
    return 0;
}
