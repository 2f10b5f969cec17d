// Arbitrary bytes as this run's temporary work file, read back as the copies kept there: a return
// with three detail lists and two wage statements, whose copies are brought in from records at
// positions the input chooses. A record read back whole becomes the copy (then recalculated and
// painted with the rest of the return); one that cannot be read whole changes nothing, says so,
// and leaves the copy that was current in place. Nothing is written beyond a table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/model.h"
#include "forms/recalc.h"
#include "forms/tempstore.h"
#include "fuzz/fuzz_program.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "state/fieldmap.h"
#include "state/records.h"

namespace {

using namespace nj;

int g_copies[5];

void start() {
    fuzz::new_resident_return('1');
    g_copies[0] = fuzz::attach_copy(FT_LIST, field_index(FT_1040, "line14"));
    g_copies[1] = fuzz::attach_copy(FT_LIST, field_index(FT_1040, "line16"));
    g_copies[2] = fuzz::attach_copy(FT_LIST, field_index(FT_1040, "line20"));
    g_copies[3] = fuzz::attach_copy(FT_2450, field_index(FT_1040, "line40"));
    g_copies[4] = fuzz::attach_copy(FT_2450, field_index(FT_1040, "line41"));
    // Every copy written to its record once, so each has a place in the file.
    for (const int c : g_copies) {
        if (temp_put(c) != 1) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testing::MemDrives& drives = [&]() -> testing::MemDrives& {
        testing::MemDrives& d = fuzz::start_program();
        start();
        return d;
    }();
    if (size < 5) return 0;
    // The positions of the five records: the first five bytes, in steps of 97 bytes.
    for (int k = 0; k < 5; ++k) actforms[g_copies[k]].diskadr = int32_t{data[k]} * 97;
    // C:\NJ91\TEMP!.S91 is /mem/C/NJ91/TEMP!.S91 on the drives in memory.
    std::string host = std::string("/mem/C/") + (tempname + 3);
    for (char& ch : host) ch = ch == '\\' ? '/' : ch;
    std::string old;
    if (!drives.fs().get(host, &old)) std::abort();
    drives.fs().put(host, std::string(reinterpret_cast<const char*>(data + 5), size - 5));

    // The copies brought in, in the order the sixth byte turns: each one from its record.
    for (int k = 0; k < 5; ++k) {
        const int c = g_copies[(k + data[4] / 51) % 5];
        const int type = actforms[c].aform;
        set_addr(type);
        const int before = form[type].copyinmem;
        static unsigned char saved[sizeof(taxvalues)];
        std::memcpy(saved, &u, sizeof u);
        if (load_data(type, c) == 1) {
            if (form[type].copyinmem != c) std::abort();
        } else {
            // Said, and nothing fetched: the copy that was current is still the one in u.
            if (form[type].copyinmem != before) std::abort();
            if (std::memcmp(saved, &u, sizeof u) != 0) std::abort();
        }
    }
    // The last copy read back, recalculated with its chain and shown.
    const int last = g_copies[(4 + data[4] / 51) % 5];
    const int type = actforms[last].aform;
    if (form[type].copyinmem == last) {
        calc_return(static_cast<int16_t>(last));
        scr_dsply(static_cast<int16_t>(type), 1, 1);
    }
    return 0;
}
