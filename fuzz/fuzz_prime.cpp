// Arbitrary bytes as a federal return file, primed into a resident and into a nonresident return
// over the program's own form screens. Priming answers 1, or 0 with its message shown; the return
// keeps its one main form, every text of the main record stays terminated within its member, the
// main form is current again, and nothing is written beyond a table (the sanitizers watch every
// global).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "federal/njprime.h"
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
#include "screen/screens.h"
#include "screen/video.h"
#include "shell/begin1.h"
#include "shell/settings.h"
#include "shell/taxmenu.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/globals.h"

namespace {

nj::testing::MemDrives* g_drives = nullptr;

void start() {
    g_drives = &nj::fuzz::start_program();
    if (nj::opentempfl('1') != 1) std::abort();
}

// An empty return of main form `type` in entry 0, current as the form handler leaves it.
void new_main(int type) {
    nj::zap_values();
    nj::zap_table4();
    nj::ctr5 = 0;
    nj::datainbuff = 0;
    nj::form[type].inuse = 0;
    if (nj::load_forms(static_cast<int16_t>(type)) != 1) std::abort();
    nj::init_input(static_cast<int16_t>(type));
    nj::table5& e = nj::actforms[0];
    std::memset(&e, 0, sizeof e);
    e.aform = static_cast<unsigned char>(type);
    e.copy = 1;
    std::memcpy(e.suplabel, "   ", 4);
    std::memset(e.formid, ' ', 20);
    e.diskadr = -1;
    nj::set_addr(type);
}

void check_texts(int type) {
    for (const nj::FieldSpec& f : nj::field_map(type)) {
        if (f.store != nj::Store::text) continue;
        const auto* p = reinterpret_cast<const char*>(&nj::f40) + f.offset;
        if (std::memchr(p, 0, f.size) == nullptr) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_drives == nullptr) start();
    g_drives->write("C/NJ91/FUZZ.R91", std::string(reinterpret_cast<const char*>(data), size));
    for (const int type : {nj::FT_1040, nj::FT_1040NR}) {
        new_main(type);
        std::memcpy(nj::cfile, "FUZZ    ", 9);
        nj::errflag = 0;
        const int r = nj::prime_NJ();
        if (r != 1 && r != 0) std::abort();
        if (r == 0 && nj::errflag != 1) std::abort();
        if (nj::ctr5 != 0 || nj::actforms[0].aform != type) std::abort();
        if (nj::frminmem != type) std::abort();
        check_texts(type);
        if (std::memchr(nj::cdesc, 0, sizeof nj::cdesc) == nullptr) std::abort();
    }
    return 0;
}
