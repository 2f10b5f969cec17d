// Return files as whole operations: saving and loading a return of 100 form copies (the most a
// return holds), and listing a returns directory of 500 returns with their descriptions in each
// of the four orders. Counters split a save's cost: the records written (formatting and the
// buffered writes), the system calls made, and the flushes to stable storage, whose time the
// "beyond the flushes" variant leaves out (they still reach the disk) to show what the rest costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

#include "files/change.h"
#include "files/recall.h"
#include "files/recovery.h"
#include "files/save.h"
#include "forms/model.h"
#include "forms/support.h"
#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/faultfs.h"
#include "platform/headless.h"
#include "platform/namecache.h"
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
#include "testing/drives.h"
#include "testing/startup.h"

namespace {

using namespace nj;

testing::TempDrives* drives = nullptr;

// The return was made long before it is saved or loaded: its directories are past the name cache's
// settling window, as they are for a user.
void settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
}

void pad(char* dest, const char* text, int width) {
    const std::size_t n = std::strlen(text);
    std::memcpy(dest, text, n);
    std::memset(dest + n, ' ', static_cast<std::size_t>(width) - n);
    dest[width] = '\0';
}

// A started program: its files in C:\NJ91, the memory block, the temporary work file.
void start() {
    if (drives) return;
    drives = new testing::TempDrives();
    if (!testing::start_headless()) std::abort();
    plat::dos_mkdir("C:\\NJ91\\RETURNS");
    pad(d_returns, "C:\\NJ91\\RETURNS", 25);
    if (opentempfl('2') != 1) std::abort();
    std::memcpy(date, "12/22/91", 9);
    std::memcpy(timebuf, "10:30", 6);
}

void make_current(int index) {
    testing::open_copy(index);
}

// A copy of `type` on field `line` of copy `parent`, current and empty.
int add_copy(int type, int parent, int line) {
    return testing::add_copy(type, parent, line, "14\0");
}

void set_text(int fld, const char* text) {
    const table1a& d = dsupp[fld];
    char* s = fld_text(d);
    std::memset(s, ' ', d.len);
    std::memcpy(s, text, std::min<std::size_t>(std::strlen(text), d.len));
    s[d.len] = 0;
}

// The main form, two NJ-2450s and 97 full detail lists (45 described amounts each): 100 copies.
void build_return() {
    opentempfl('2');
    zap_values();
    ctr5 = 0;
    frminmem = 0;
    datainbuff = 0;
    form[FT_1040].inuse = 0;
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
    set_text(0, "JOHN");
    set_text(1, "SMITH");
    for (int i = 32; i < 60; ++i) set_field_long(FT_1040, i, 100 * i);
    for (int w = 0; w < 2; ++w) {
        add_copy(FT_2450, 0, 64);
        set_text(1, "EMPLOYER");
        set_field_long(FT_2450, 5, 3000000);
    }
    for (int l = 0; l < 97; ++l) {
        add_copy(FT_LIST, 0, 33);
        set_text(2, "DETAIL");
        for (int j = 0; j < 15; ++j) {
            for (int k = 0; k < 3; ++k) {
                set_text(33 * k + 3 + 2 * j, "ITEM OF THE LIST");
                set_field_long(FT_LIST, 33 * k + 4 + 2 * j, 1000 + j);
            }
        }
    }
    pad(cfile, "BIG", 8);
    pad(cdesc, "ONE HUNDRED COPIES", 25);
    pad(save_dir, "C:\\NJ91\\RETURNS", 25);
}

// Counts the system calls of whatever runs while it is installed. With `untimed`, every flush to
// stable storage still reaches the disk, with the benchmark's clocks stopped while it does: the
// time of everything else, with the disk in the state the flushes leave it in. (Flushes skipped
// instead would leave the new file's pages to the rename, which starts writing them back when it
// puts a file in the place of another: a cost the program never pays after its own flush.)
class Counting : public plat::FaultFs {
  public:
    explicit Counting(benchmark::State* untimed = nullptr) : untimed_(untimed) {}
    int sync(int fd) override {
        Untimed pause(untimed_);
        return FaultFs::sync(fd);
    }
    int sync_dir(const std::string& path) override {
        Untimed pause(untimed_);
        return FaultFs::sync_dir(path);
    }
    // Flushes asked for, of files and of directories.
    int flushes() const { return calls(plat::FsOp::Sync) + calls(plat::FsOp::SyncDir); }

  private:
    struct Untimed {
        explicit Untimed(benchmark::State* s) : state(s) {
            if (state) state->PauseTiming();
        }
        ~Untimed() {
            if (state) state->ResumeTiming();
        }
        benchmark::State* state;
    };
    benchmark::State* untimed_;
};

// Writes back whatever the earlier benchmarks left dirty in the page cache and the journal, so
// that each row starts with the disk idle.
void drain_disk() {
    ::sync();
}

void save_bench(benchmark::State& state, bool time_flushes) {
    start();
    build_return();
    plat::dos_unlink("C:\\NJ91\\RETURNS\\BIG.NJ1");
    save_cont();  // the file exists from here on: each save replaces it
    settle();
    drain_disk();
    Counting counting(time_flushes ? nullptr : &state);
    plat::set_fileops(&counting);
    const uint64_t reads_before = plat::dir_cache_reads();
    int64_t saves = 0;
    for (auto _ : state) {
        plat::headless_push_key('2');  // the file exists: save over it
        if (save_cont() != 1) std::abort();
        ++saves;
    }
    plat::set_fileops(nullptr);
    const auto per = [&](plat::FsOp op) {
        return benchmark::Counter(static_cast<double>(counting.calls(op)) /
                                  static_cast<double>(saves));
    };
    state.counters["syscalls"] = per(plat::FsOp::Any);
    state.counters["writes"] = per(plat::FsOp::Write);
    state.counters["reads"] = per(plat::FsOp::Read);
    state.counters["flushes"] =
        benchmark::Counter(static_cast<double>(counting.flushes()) / static_cast<double>(saves));
    // Directories read to resolve names: the returns directory changes with every save.
    state.counters["dir_reads"] = benchmark::Counter(
        static_cast<double>(plat::dir_cache_reads() - reads_before) / static_cast<double>(saves));
    plat::DosFileInfo info;
    plat::dos_stat("C:\\NJ91\\RETURNS\\BIG.NJ1", &info);
    state.counters["file_bytes"] = info.size;
}

void BM_SaveReturn100(benchmark::State& state) {
    save_bench(state, true);
}
BENCHMARK(BM_SaveReturn100)->Unit(benchmark::kMillisecond);

void BM_SaveReturn100BeyondFlushes(benchmark::State& state) {
    save_bench(state, false);
}
BENCHMARK(BM_SaveReturn100BeyondFlushes)->Unit(benchmark::kMillisecond);

// The records alone, into an open file: formatting and buffered writes without naming, flushing
// or replacing.
void BM_WriteRecords100(benchmark::State& state) {
    start();
    build_return();
    settle();
    drain_disk();
    for (auto _ : state) {
        plat::Stream out;
        out.open("C:\\NJ91\\RECORDS.BIN", "wb");
        write_hdr(out);
        for (int i = 0; i <= ctr5; ++i) {
            write_formid(out, i);
            const int n = field_count(actforms[i].aform);
            for (int j = 0; j < n; ++j) write_dtl(out, j);
        }
        write_save(out);
        out.close();
    }
}
BENCHMARK(BM_WriteRecords100)->Unit(benchmark::kMillisecond);

// The snapshot the idle wait writes of a 100-copy return: every copy made current in turn, the
// records written under the temporary name, compared with the previous snapshot, then flushed
// and put in place. "Changed" alters one value before each snapshot, so that every one is
// written; "Unchanged" finds the previous snapshot equal and writes nothing.
void snapshot_bench(benchmark::State& state, bool change) {
    start();
    build_return();
    saved = 0;
    recovery_take_up();
    if (recovery_write(false) != 1) std::abort();
    drain_disk();
    Counting counting;
    plat::set_fileops(&counting);
    int64_t snapshots = 0;
    const int64_t writes_before = recovery_writes();
    for (auto _ : state) {
        if (change) {
            make_current(0);
            set_field_long(FT_1040, 32, static_cast<int32_t>(snapshots));
        }
        if (recovery_write(true) != 1) std::abort();
        ++snapshots;
    }
    plat::set_fileops(nullptr);
    const auto per = [&](double v) {
        return benchmark::Counter(v / static_cast<double>(snapshots));
    };
    state.counters["flushes"] = per(counting.flushes());
    state.counters["syscalls"] = per(counting.calls(plat::FsOp::Any));
    state.counters["written"] = per(static_cast<double>(recovery_writes() - writes_before));
}

void BM_RecoverySnapshot100Changed(benchmark::State& state) {
    snapshot_bench(state, true);
}
BENCHMARK(BM_RecoverySnapshot100Changed)->Unit(benchmark::kMillisecond);

void BM_RecoverySnapshot100Unchanged(benchmark::State& state) {
    snapshot_bench(state, false);
}
BENCHMARK(BM_RecoverySnapshot100Unchanged)->Unit(benchmark::kMillisecond);

void BM_LoadReturn100(benchmark::State& state) {
    start();
    build_return();
    plat::dos_unlink("C:\\NJ91\\RETURNS\\BIG.NJ1");
    save_cont();
    settle();
    Counting counting;
    plat::set_fileops(&counting);
    const uint64_t reads_before = plat::dir_cache_reads();
    int64_t loads = 0;
    for (auto _ : state) {
        opentempfl('2');
        zap_values();
        pad(cfile, "BIG", 8);
        if (recall() != 1) std::abort();
        ++loads;
    }
    plat::set_fileops(nullptr);
    const auto per = [&](double v) { return benchmark::Counter(v / static_cast<double>(loads)); };
    // The host calls of a load (the work file made afresh, the return read, its copies stored)
    // and the directories read to resolve names.
    state.counters["syscalls"] = per(counting.calls(plat::FsOp::Any));
    state.counters["writes"] = per(counting.calls(plat::FsOp::Write));
    state.counters["dir_reads"] = per(static_cast<double>(plat::dir_cache_reads() - reads_before));
}
BENCHMARK(BM_LoadReturn100)->Unit(benchmark::kMillisecond);

// Returns directories of 50 and 500 returns, each with its description, among 50, 500 or 5,000
// files (the others are not returns). They are made once and then left alone for longer than the
// name cache's settling window, as a returns directory is before the user lists it.
void make_dirs() {
    static bool made = false;
    if (made) return;
    made = true;
    for (const auto& [returns, files] : {std::pair{50, 50}, {500, 500}, {50, 5000}, {500, 5000}}) {
        char folder[40];
        std::snprintf(folder, sizeof folder, "C/NJ91/L%d_%d", returns, files);
        for (int i = 0; i < files; ++i) {
            char name[60];
            const int n = (i * 7919) % files;
            std::snprintf(name, sizeof name, "%s/R%05d.%s", folder, n, n < returns ? "NJ1" : "TXT");
            std::string head = std::string("\x29\x00H", 3) + "12/22/9110:30" + "DESCRIPTION";
            head.resize(41, ' ');
            drives->write(name, head);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
}

void use_dir(benchmark::State& state) {
    start();
    make_dirs();
    char path[26];
    std::snprintf(path, sizeof path, "C:\\NJ91\\L%d_%d", static_cast<int>(state.range(0)),
                  static_cast<int>(state.range(1)));
    pad(d_returns, path, 25);
}

// What the user waits for before the list shows: the directory read and sorted afresh in the
// order of the third argument (1 as found, 2 by name, 3 oldest first, 4 newest first), and the
// descriptions of the first page read from their files.
void BM_ListReturns(benchmark::State& state) {
    use_dir(state);
    sort_yn = static_cast<char>('0' + state.range(2));
    int n = 0;
    for (auto _ : state) {
        sort_dir = 1;
        n = get_dir(d_returns, cext);
        for (int e = 0; e < list_rows && e < n; ++e) get_taxdesc(e, e, 'C');
        benchmark::DoNotOptimize(n);
    }
    if (n != state.range(0)) state.SkipWithError("not every return was listed");
}
BENCHMARK(BM_ListReturns)
    ->ArgNames({"returns", "files", "order"})
    ->Args({50, 50, 2})
    ->Args({500, 500, 2})
    ->Args({50, 5000, 2})
    ->Args({500, 5000, 1})
    ->Args({500, 5000, 2})
    ->Args({500, 5000, 3})
    ->Args({500, 5000, 4})
    ->Unit(benchmark::kMillisecond);

// Paging through the whole list: every description read from its file.
void BM_PageDescriptions(benchmark::State& state) {
    use_dir(state);
    sort_yn = '2';
    sort_dir = 1;
    const int n = get_dir(d_returns, cext);
    if (n != state.range(0)) state.SkipWithError("not every return was listed");
    for (auto _ : state) {
        for (int e = 0; e < n; ++e) get_taxdesc(e, e % list_rows, 'C');
    }
    state.counters["per_description_us"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_PageDescriptions)
    ->ArgNames({"returns", "files"})
    ->Args({50, 50})
    ->Args({500, 500})
    ->Args({50, 5000})
    ->Args({500, 5000})
    ->Unit(benchmark::kMillisecond);

// Writes the 100-copy return to a host file, for the whole-process memory figure of
// scripts/bench_process.sh.
int write_return(const char* host_path) {
    start();
    build_return();
    plat::dos_unlink("C:\\NJ91\\RETURNS\\BIG.NJ1");
    if (save_cont() != 1) return 1;
    std::error_code ec;
    std::filesystem::copy_file(drives->host("C/NJ91/RETURNS/BIG.NJ1"), host_path,
                               std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? 1 : 0;
}

}  // namespace

// "--write-return=PATH" writes the return and stops; anything else runs the benchmarks.
int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--write-return=", 15) == 0) {
        return write_return(argv[1] + 15);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
