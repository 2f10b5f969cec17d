// DOS name resolution and directory searches in returns directories of 50, 500 and 5,000 files:
// what an open, an existence test and a search cost as the directory grows (the name cache keeps
// them flat). The directories are left alone for longer than the cache's settling window first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/dos.h"
#include "testing/drives.h"

namespace {

constexpr int kSizes[] = {50, 500, 5000};

nj::testing::TempDrives& drives() {
    static nj::testing::TempDrives td;
    static bool ready = false;
    if (!ready) {
        ready = true;
        for (const int files : kSizes) {
            for (int i = 0; i < files; ++i) {
                char name[40];
                std::snprintf(name, sizeof name, "C/R%d/ret%05d.nj1", files, i);
                td.write(name, "H");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    }
    return td;
}

std::string path(int files, const char* name) {
    return "C:\\R" + std::to_string(files) + "\\" + name;
}

void BM_Resolve(benchmark::State& state) {
    drives();
    const std::string p = path(static_cast<int>(state.range(0)), "RET00025.NJ1");
    nj::plat::ResolvedPath r;
    for (auto _ : state) {
        int rc = nj::plat::resolve_path(p.c_str(), &r);
        benchmark::DoNotOptimize(rc);
    }
}
BENCHMARK(BM_Resolve)->ArgName("files")->Arg(50)->Arg(500)->Arg(5000);

void BM_Exists(benchmark::State& state) {
    drives();
    const std::string p = path(static_cast<int>(state.range(0)), "MISSING.NJ1");
    for (auto _ : state) benchmark::DoNotOptimize(nj::plat::dos_exists(p.c_str()));
}
BENCHMARK(BM_Exists)->ArgName("files")->Arg(50)->Arg(500)->Arg(5000);

// A search that finds one name: the cost of the directory, not of the matches.
void BM_FindOne(benchmark::State& state) {
    drives();
    const std::string p = path(static_cast<int>(state.range(0)), "RET00025.*");
    for (auto _ : state) {
        nj::plat::FindData fd;
        benchmark::DoNotOptimize(nj::plat::dos_findfirst(p.c_str(), 0, &fd));
    }
}
BENCHMARK(BM_FindOne)->ArgName("files")->Arg(50)->Arg(500)->Arg(5000);

void BM_OpenReadClose(benchmark::State& state) {
    drives();
    const std::string p = path(static_cast<int>(state.range(0)), "RET00025.NJ1");
    char buf[41];
    for (auto _ : state) {
        int h = nj::plat::dos_open(p.c_str(), nj::plat::kOpenRead);
        benchmark::DoNotOptimize(nj::plat::dos_read(h, buf, sizeof buf));
        nj::plat::dos_close(h);
    }
}
BENCHMARK(BM_OpenReadClose)->ArgName("files")->Arg(50)->Arg(500)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
