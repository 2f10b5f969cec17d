// The program's start in-process: the platform start-up alone (headless screen, drive table,
// settings file), and the whole start-up to the main menu painted and waiting for a key.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/embedded.h"
#include "platform/faultfs.h"
#include "platform/headless.h"
#include "platform/startup.h"
#include "screen/loader.h"
#include "shell/begin1.h"
#include "shell/settings.h"
#include "shell/taxmenu.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "testing/drives.h"

namespace {

// A program directory with the data files and a settings file, as after the first run.
nj::testing::TempDrives& program_drives() {
    static nj::testing::TempDrives td;
    static bool ready = false;
    if (!ready) {
        ready = true;
        nj::plat::install_data_files("C:\\NJ91", nj::plat::embedded_files());
        // The program's start hands its built-in files to the DOS layer as it installs them.
        nj::plat::set_builtin_files(nj::plat::embedded_files());
        nj::plat::dos_chdir("C:\\NJ91");
        std::strcpy(nj::curpath, "C:\\NJ91");
        nj::curdrive = 2;
        nj::parm_defaults();
        nj::save_parms();
    }
    return td;
}

void BM_PlatformStartUp(benchmark::State& state) {
    nj::testing::TempDrives& td = program_drives();
    const std::string entries = "C=" + td.host("C").string();
    for (auto _ : state) {
        nj::plat::console_start_headless();
        nj::plat::DriveTable table;
        std::string error;
        const bool ok = table.apply(entries, &error);
        nj::plat::drives() = table;
        nj::plat::dos_reset();
        nj::plat::dos_chdir("C:\\NJ91");
        if (!ok || !nj::parmfl.open(nj::opt_file, "r")) {
            state.SkipWithError("no settings file");
            break;
        }
        nj::load_parms();
        benchmark::DoNotOptimize(nj::tempmethod);
    }
}
BENCHMARK(BM_PlatformStartUp);

// The settings written at exit when the run changed none: the file is read and compared, and
// nothing is written or flushed.
void BM_ExitUnchangedSettings(benchmark::State& state) {
    program_drives();
    nj::plat::FaultFs counting;
    nj::plat::set_fileops(&counting);
    int64_t exits = 0;
    for (auto _ : state) {
        if (!nj::save_parms()) {
            state.SkipWithError("the settings could not be written");
            break;
        }
        ++exits;
    }
    nj::plat::set_fileops(nullptr);
    const auto per = [&](nj::plat::FsOp op) {
        return benchmark::Counter(static_cast<double>(counting.calls(op)) /
                                  static_cast<double>(exits > 0 ? exits : 1));
    };
    state.counters["writes"] = per(nj::plat::FsOp::Write);
    state.counters["flushes"] =
        benchmark::Counter(static_cast<double>(counting.calls(nj::plat::FsOp::Sync) +
                                               counting.calls(nj::plat::FsOp::SyncDir)) /
                           static_cast<double>(exits > 0 ? exits : 1));
    state.counters["syscalls"] = per(nj::plat::FsOp::Any);
}
BENCHMARK(BM_ExitUnchangedSettings)->Unit(benchmark::kMicrosecond);

void BM_StartUpToMainMenu(benchmark::State& state) {
    program_drives();
    nj::plat::headless_on_dry(nullptr);
    for (auto _ : state) {
        nj::plat::console_start_headless();
        nj::plat::arena_reset();
        nj::plat::dos_reset();
        nj::temp_reset();
        nj::reset_screens();
        for (auto& f : nj::form) std::memset(&f, 0, sizeof f);
        nj::plat::dos_chdir("C:\\");
        try {
            nj::begin_pgm1("C:\\NJ91\\NJ91.EXE");
            nj::main_menu(' ');
            state.SkipWithError("the main menu did not wait for a key");
            break;
        } catch (const nj::plat::HeadlessDry&) {
            // Painted and waiting for a key.
        }
    }
}
BENCHMARK(BM_StartUpToMainMenu);

}  // namespace

BENCHMARK_MAIN();
