// Arbitrary bytes as a return file, loaded by recall over the program's own form screens. A load
// answers 1 with a consistent table, or 0 with its message shown and no return in memory; it
// never writes beyond a table (the sanitizers watch every global).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/change.h"
#include "files/recall.h"
#include "forms/model.h"
#include "forms/tempstore.h"
#include "fuzz/fuzz_program.h"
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

namespace {

nj::testing::MemDrives* g_drives = nullptr;

void start() {
    g_drives = &nj::fuzz::start_program();
    nj::fuzz::work_apart(*g_drives);
}

// The active-form table of a loaded return: each type's copies chained in order to a last copy
// that points at itself, and counts that agree with it.
void check_table() {
    if (nj::ctr5 < 0 || nj::ctr5 >= nj::max_actforms) std::abort();
    if (!nj::return_in_memory()) std::abort();
    for (int t = nj::FT_1040; t < nj::form_types; ++t) {
        int copies = 0;
        for (int i = 0; i <= nj::ctr5; ++i) {
            const nj::table5& e = nj::actforms[i];
            if (e.aform < nj::FT_1040 || e.aform >= nj::form_types) std::abort();
            if (e.aform != t) continue;
            ++copies;
            if (e.copy != copies) std::abort();
            if (e.nextcpy > nj::ctr5 || nj::actforms[e.nextcpy].aform != t) std::abort();
        }
        const bool main = t == nj::FT_1040 || t == nj::FT_1040NR;
        if (!main && nj::form[t].inuse != copies) std::abort();
        if (copies > 0 && nj::actforms[nj::form[t].lastcpy].aform != t) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_drives == nullptr) start();
    g_drives->write("C/NJ91/FUZZ.NJ1", std::string(reinterpret_cast<const char*>(data), size));
    if (nj::opentempfl('2') != 1) std::abort();
    nj::zap_values();
    std::memcpy(nj::cfile, "FUZZ    ", 9);
    nj::errflag = 0;
    if (nj::recall() == 1) {
        check_table();
    } else {
        // The failure was said, and nothing is left that could be saved over the file.
        if (nj::errflag != 1 || nj::return_in_memory() || nj::ctr5 != 0) std::abort();
        if (std::strcmp(nj::cfile, "        ") != 0) std::abort();
    }
    return 0;
}
