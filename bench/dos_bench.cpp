// DOS name resolution and directory searches in a returns directory of 500 files, the most the
// directory list holds: what listing the returns and opening each one for its description costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/dos.h"
#include "platform/dos_testing.h"

namespace {

nj::plat::TempDrives& drives500() {
    static nj::plat::TempDrives td;
    static bool ready = false;
    if (!ready) {
        ready = true;
        for (int i = 0; i < 500; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "C/Returns/ret%05d.nj1", i);
            td.write(name, "H");
        }
    }
    return td;
}

void BM_ResolveInLargeDirectory(benchmark::State& state) {
    drives500();
    nj::plat::ResolvedPath r;
    for (auto _ : state) {
        int rc = nj::plat::resolve_path("C:\\RETURNS\\RET00250.NJ1", &r);
        benchmark::DoNotOptimize(rc);
    }
}
BENCHMARK(BM_ResolveInLargeDirectory);

void BM_ListReturns(benchmark::State& state) {
    drives500();
    for (auto _ : state) {
        nj::plat::FindData fd;
        int n = 0;
        for (int r = nj::plat::dos_findfirst("C:\\RETURNS\\*.NJ1", 0, &fd); r == 0;
             r = nj::plat::dos_findnext(&fd)) {
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ListReturns);

void BM_OpenReadCloseEachReturn(benchmark::State& state) {
    drives500();
    for (auto _ : state) {
        char buf[41];
        for (int i = 0; i < 500; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "C:\\RETURNS\\RET%05d.NJ1", i);
            int h = nj::plat::dos_open(name, nj::plat::kOpenRead);
            benchmark::DoNotOptimize(nj::plat::dos_read(h, buf, sizeof buf));
            nj::plat::dos_close(h);
        }
    }
}
BENCHMARK(BM_OpenReadCloseEachReturn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
