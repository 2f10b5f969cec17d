// Arbitrary bytes as the JSON of a return, built by the import over the program's own form
// screens. The import answers true with a return in memory, or false with its reason; it never
// writes beyond a table (the sanitizers watch every global) and never writes a file: the
// program directory holds afterwards exactly what it held before.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "cli/retjson.h"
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
#include "shell/taxmenu.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/settings.h"

namespace {

nj::testing::MemDrives* g_drives = nullptr;

void start() {
    g_drives = &nj::fuzz::start_program();
}

// The names of the files in the program directory.
std::set<std::string> files() {
    std::set<std::string> names;
    nj::plat::FindData fd;
    for (int r = nj::plat::dos_findfirst("C:\\NJ91\\*.*", 0, &fd); r == 0;
         r = nj::plat::dos_findnext(&fd)) {
        names.insert(fd.name);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_drives == nullptr) start();
    const nlohmann::json j =
        nlohmann::json::parse(reinterpret_cast<const char*>(data),
                              reinterpret_cast<const char*>(data) + size, nullptr, false);
    if (j.is_discarded()) return 0;
    if (nj::opentempfl('1') != 1) std::abort();
    const std::set<std::string> before = files();
    std::string error;
    if (nj::cli::return_from_json(j, &error)) {
        if (!nj::return_in_memory() || nj::ctr5 < 0 || nj::ctr5 >= nj::max_actforms) std::abort();
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    if (files() != before) std::abort();
    return 0;
}
