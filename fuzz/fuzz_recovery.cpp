// Arbitrary bytes as the recovery file of an ended run, met by the start-up: the offer reads its
// header, the user restores it (or deletes it when it cannot be read). A restore leaves an
// unsaved return in memory; anything else leaves none; no return file is ever touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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
#include "shell/restore.h"
#include "shell/settings.h"
#include "shell/taxmenu.h"
#include "state/catalog.h"
#include "state/globals.h"

namespace {

nj::testing::MemDrives* g_drives = nullptr;
const std::string kReturn = std::string("\x29\x00H", 3) + "12/22/9110:30" + std::string(25, 'R');

void start() {
    g_drives = &nj::fuzz::start_program();
    nj::fuzz::work_apart(*g_drives);
    nj::plat::headless_on_dry(nullptr);  // keys that run out end the offer by an exception
    g_drives->write("C/NJ91/KEEP.NJ1", kReturn);
}

// Removes what an input left: the restored return's work file, and everything in the work
// directory (the recovery file, kept or not).
void clean_up() {
    nj::temp_discard();
    g_drives->fs().clear_below(nj::testing::MemDrives::root + "C/WORK");
    int key = 0;
    while (nj::plat::headless_pop(&key)) {
    }  // answers the offer did not ask for
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_drives == nullptr) start();
    static const std::string recovery_file = "C/WORK/TEMP!1.RCV";
    g_drives->write(recovery_file, data, size);
    nj::temp_discard();
    nj::actforms[0].aform = 0;
    nj::ctr5 = 0;
    nj::saved = 1;
    // Restore when offered; Yes to deleting a file that cannot be read.
    nj::plat::headless_push_bytes("1yy");
    bool restored = false;
    try {
        restored = nj::offer_recovery();
    } catch (const nj::plat::HeadlessDry&) {
        // The keys ran out at a question: nothing more to see.
    }
    if (restored && (!nj::return_in_memory() || nj::saved != 0)) std::abort();
    if (!restored && nj::return_in_memory()) std::abort();
    if (g_drives->read("C/NJ91/KEEP.NJ1") != kReturn) std::abort();
    // Each input frees what it took, so that the fuzzer's leak check does not run it twice.
    clean_up();
    return 0;
}
