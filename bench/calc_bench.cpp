// Recalculating returns of 10, 50 and 100 form copies (100 is the most a return holds). The largest
// is the NJ-1040 with both NJ-2450s, every schedule and worksheet, and 91 detail lists spread over
// lines of the main form, of Schedules B and C and of the wage statements. The lists and the wage
// statements are multi-copy forms, so each switch between two of their copies writes one copy to
// the temporary work file and reads the other back; the counters give those transfers per
// recalculation and the calls of the file services they make (with `tempmethod` 2 these are
// copies in memory, not system calls: see FileOps::keep_in_memory).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "forms/model.h"
#include "forms/recalc.h"
#include "forms/support.h"
#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/faultfs.h"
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
#include "tax/njrecalc.h"
#include "testing/drives.h"
#include "testing/startup.h"

namespace {

using namespace nj;

testing::TempDrives* drives = nullptr;

// A started program: its files in C:\NJ91, the memory block, the temporary work file.
void start() {
    if (drives) return;
    drives = new testing::TempDrives();
    if (!testing::start_headless()) std::abort();
    // The directories were made long before the work is done: past the name cache's settling
    // window, as they are for a user.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
}

void make_current(int index) {
    testing::open_copy(index);
}

// The first copy of `type` through the support table, current afterwards.
int attach(int type) {
    make_current(0);
    const int index = add_form(type);
    if (index == 0) std::abort();
    make_current(index);
    return index;
}

// A detail list on field `line` of copy `parent`, current and empty; lists have no entry in the
// support table, they attach to whatever line they are opened from.
int add_list(int parent, int line) {
    return testing::add_copy(FT_LIST, parent, line, "14\0");
}

void fill_list(int n) {
    for (int j = 0; j < 45; ++j)
        set_field_long(FT_LIST, 33 * (j / 15) + 4 + 2 * (j % 15), 100 * (n + j));
}

// A return of `copies` form copies (10 to 100): the main form and its nine supporting forms, then
// detail lists.
void build_return(int copies) {
    opentempfl('2');
    zap_values();
    for (int k = FT_1040; k < form_types; ++k) {
        form[k].inuse = form[k].firstcpy = form[k].lastcpy = form[k].copyinmem = 0;
    }
    ctr5 = 0;
    frminmem = 0;
    datainbuff = 0;
    load_forms(FT_1040);
    init_input(FT_1040);
    table5& m = actforms[0];
    std::memset(&m, 0, sizeof m);
    m.aform = FT_1040;
    m.copy = 1;
    std::memcpy(m.suplabel, "   ", 4);
    std::memset(m.formid, ' ', 20);
    m.diskadr = -1;
    set_addr(FT_1040);
    f40.filstat = '2';
    f40.exs = 'X';
    f40.withheld = 250000;

    attach(FT_SCHA);
    set_field_long(FT_SCHA, 1, 4000000);
    set_field_long(FT_SCHA, 5, 150000);
    const int schb = attach(FT_SCHB);
    const int schc = attach(FT_SCHC);
    attach(FT_WS1);
    attach(FT_WS2);
    attach(FT_ES);
    int w2[2];
    for (int& w : w2) {
        w = attach(FT_2450);
        // Two employers each, who together withheld more than the yearly maximums.
        for (const int employer : {0, 7}) {
            set_field_long(FT_2450, employer + 5, 2500000);
            set_field_long(FT_2450, employer + 6, 20000);
            set_field_long(FT_2450, employer + 7, 20000);
        }
    }

    // Lines of the main form that no other supporting form feeds.
    static const int main_lines[] = {32, 33, 35, 36, 41, 43, 44, 45, 53,
                                     56, 62, 65, 66, 67, 68, 69, 70};
    int n = 0;
    while (ctr5 < copies - 1) {
        int parent;
        int line;
        switch (n % 4) {
            case 0:
                parent = 0, line = main_lines[(n / 4) % 17];
                break;
            case 1:
                parent = schb, line = 6 * ((n / 4) % 10) + 3;
                break;
            case 2:
                parent = schc, line = 5 * ((n / 4) % 10) + 1;
                break;
            default:
                parent = w2[(n / 4) % 2], line = (n / 8) % 2 == 0 ? 5 : 12;
                break;
        }
        add_list(parent, line);
        fill_list(n);
        ++n;
    }
    make_current(0);
}

// Counts the file calls of whatever runs while it is installed.
void calc_bench(benchmark::State& state) {
    start();
    const int copies = static_cast<int>(state.range(0));
    tempmethod = static_cast<char>(state.range(1));
    build_return(copies);
    if (ctr5 != copies - 1) std::abort();
    calc_all();
    plat::FaultFs counting;
    plat::set_fileops(&counting);
    const ParkingCounts before = parking_counts();
    int64_t runs = 0;
    for (auto _ : state) {
        calc_all();
        ++runs;
    }
    plat::set_fileops(nullptr);
    const ParkingCounts after = parking_counts();
    // A transfer writes or reads a copy's values and then its status bytes: two calls.
    const auto per_run = [&](plat::FsOp op, double calls_each) {
        return benchmark::Counter(static_cast<double>(counting.calls(op)) / calls_each /
                                  static_cast<double>(runs));
    };
    state.counters["temp_puts"] = per_run(plat::FsOp::Write, 2);
    state.counters["temp_gets"] = per_run(plat::FsOp::Read, 2);
    state.counters["file_calls"] = per_run(plat::FsOp::Any, 1);
    // Each switch of form type takes that type's screens back from the memory block; parking the
    // screens that leave copies them only when they are not parked as they are.
    const auto per_calc = [&](uint64_t n) {
        return benchmark::Counter(static_cast<double>(n) / static_cast<double>(runs));
    };
    state.counters["screens_in"] = per_calc(after.taken_back - before.taken_back);
    state.counters["screens_out"] = per_calc(after.copied_out - before.copied_out);
    state.counters["rebound"] = per_calc(after.bound_afresh - before.bound_afresh);
    state.counters["tax_cents"] = static_cast<double>(f40.tottax);
    make_current(0);
    temp_discard();
}

void BM_CalcAll(benchmark::State& state) {
    calc_bench(state);
}
BENCHMARK(BM_CalcAll)
    ->ArgNames({"copies", "tempmethod"})
    ->Args({10, 2})
    ->Args({50, 2})
    ->Args({100, 2})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
