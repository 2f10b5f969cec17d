// Printing into the disk output file: a resident return (the NJ-1040, Schedules A-C, both wage
// statements, the estimated-tax worksheet, both worksheets and two detail lists) printed in 1, 10
// and 100 copies in draft mode and in 100 in data-only mode. The copies setting is one character
// (its code less that of '0'), so the 100 copies are two runs of 50 into the disk output file.
// Counters: the pages and bytes of the copies, and the time per page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "forms/model.h"
#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/faultfs.h"
#include "platform/headless.h"
#include "print/interp.h"
#include "print/output.h"
#include "print/printer.h"
#include "print/prtrun.h"
#include "printer/render_here.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/paint.h"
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

void pad(char* dest, const char* text, int width) {
    const std::size_t n = std::strlen(text);
    std::memcpy(dest, text, n);
    std::memset(dest + n, ' ', static_cast<std::size_t>(width) - n);
    dest[width] = '\0';
}

void fill_current(int type) {
    const auto map = field_map(type);
    for (int i = 0; i < field_count(type) && i < static_cast<int>(map.size()); ++i) {
        if (map[i].rec == Rec::main && type != FT_1040) continue;
        const table1a& d = dsupp[i];
        switch (decode_type(d.dcode)) {
            case 'A':
                std::memset(fld_text(d), 'A' + i % 26, d.len);
                fld_text(d)[d.len] = 0;
                break;
            case 'B':
            case 'Y':
                *fld_text(d) = 'Y';
                break;
            case 'I':
                set_fld_int(d, static_cast<int16_t>(i));
                break;
            default:
                set_fld_long(d, i * 123457);
                break;
        }
    }
}

void attach(int type, const char* line_member) {
    const int line_field = field_index(FT_1040, line_member);
    const int index = ++ctr5;
    table5& e = actforms[index];
    std::memset(&e, 0, sizeof e);
    table4& f = form[type];
    e.aform = static_cast<unsigned char>(type);
    e.copy = ++f.inuse;
    e.supf = FT_1040;
    e.supc = 1;
    e.supl = e.supl2 = static_cast<unsigned char>(line_field);
    e.lvl = 1;
    e.nextcpy = static_cast<unsigned char>(index);
    e.diskadr = -1;
    std::memset(e.formid, ' ', 20);
    if (f.firstcpy == 0) {
        f.firstcpy = static_cast<unsigned char>(index);
    } else {
        actforms[f.lastcpy].nextcpy = static_cast<unsigned char>(index);
    }
    f.lastcpy = static_cast<unsigned char>(index);
    p1040[line_field] = static_cast<unsigned char>(index);
    const bool first_use = f.copyinmem == 0;
    set_addr(type);
    load_forms(static_cast<int16_t>(type));
    load_data(type, index);
    if (first_use) init_input(static_cast<int16_t>(type));
    fill_current(type);
}

// A started program with the return in memory.
void start() {
    if (drives) return;
    drives = new testing::TempDrives();
    if (!testing::start_headless()) std::abort();
    printer_defaults();
    plat::dos_mkdir("C:\\NJ91\\RETURNS");
    pad(d_returns, "C:\\NJ91\\RETURNS", 25);
    if (!testing::new_return(FT_1040, '2', "BENCH   ")) std::abort();
    fill_current(FT_1040);
    attach(FT_SCHA, "line33");
    attach(FT_SCHB, "line18");
    attach(FT_SCHC, "line21");
    attach(FT_2450, "line40");
    attach(FT_2450, "line41");
    attach(FT_ES, "esttax");
    attach(FT_WS1, "line26b");
    attach(FT_WS2, "line19b");
    attach(FT_LIST, "line14");
    attach(FT_LIST, "line16");
    load_forms(FT_1040);
    // The directories were made long before the work is done: past the name cache's settling
    // window, as they are for a user.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
}

// The return in memory to be printed on an Epson 9-pin in `mode` into the disk output file,
// `copies` copies a run.
void set_up_runs(char mode, int copies) {
    start();
    pr_type1 = '1';
    printer_defaults();
    pr_opt1 = '1';
    pr_opt2 = pr_opt5 = mode;
    pr_opt3 = pr_opt7 = pr_opt11 = 'N';
    pr_opt10 = 'Y';
    pr_opt12 = static_cast<char>('0' + copies);
    pr_opt13 = 'Y';
    setup_string();
}

// Prints `copies` copies (1, 10 or 100) in runs of at most 50.
void print_copies(benchmark::State& state, char mode) {
    const int copies = static_cast<int>(state.range(0));
    const int runs = copies > 50 ? 2 : 1;
    set_up_runs(mode, copies / runs);
    int pages = 0;
    std::uintmax_t bytes = 0;
    plat::FaultFs counting;
    plat::set_fileops(&counting);
    int64_t iterations = 0;
    for (auto _ : state) {
        ++iterations;
        pages = 0;
        bytes = 0;
        for (int run = 0; run < runs; ++run) {
            printer = PrintOutput::none;
            if (print_loop() != 1) state.SkipWithError("the run stopped");
            end_output();
            state.PauseTiming();
            const std::string out = plat::drives().get('C').host + "/NJ91/RETURNS/BENCH.LDT";
            bytes += std::filesystem::file_size(out);
            std::ifstream f(out, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(f)), {});
            pages += static_cast<int>(std::count(text.begin(), text.end(), '\x0C'));
            state.ResumeTiming();
        }
    }
    plat::set_fileops(nullptr);
    // The print files opened for the copies and the calls that read them and write the output.
    const auto per = [&](plat::FsOp op) {
        return benchmark::Counter(static_cast<double>(counting.calls(op)) /
                                  static_cast<double>(iterations));
    };
    state.counters["opens"] = per(plat::FsOp::Open);
    state.counters["reads"] = per(plat::FsOp::Read);
    state.counters["writes"] = per(plat::FsOp::Write);
    state.counters["pages"] = pages;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["time_per_page"] = benchmark::Counter(
        pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PrintDraft(benchmark::State& state) {
    print_copies(state, '1');
}
void BM_PrintDataOnly(benchmark::State& state) {
    print_copies(state, '2');
}
BENCHMARK(BM_PrintDraft)
    ->ArgName("copies")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintDataOnly)->ArgName("copies")->Arg(100)->Unit(benchmark::kMillisecond);

// The printer stream of the 100 copies on an Epson 9-pin rendered to a PDF in memory by the
// emulated printer. Counters: the pages, the PDF's bytes per page, and the time per page.
void render_copies(benchmark::State& state, char mode) {
    set_up_runs(mode, 50);
    std::string stream;
    for (int run = 0; run < 2; ++run) {
        printer = PrintOutput::none;
        if (print_loop() != 1) state.SkipWithError("the run stopped");
        end_output();
        std::FILE* f =
            std::fopen((plat::drives().get('C').host + "/NJ91/RETURNS/BENCH.LDT").c_str(), "rb");
        for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f))
            stream.push_back(static_cast<char>(c));
        std::fclose(f);
    }
    std::string pdf;
    emu::RenderResult r;
    for (auto _ : state) {
        if (!emu::render_pdf_bytes(stream, emu::Family::epson9, &pdf, &r)) {
            state.SkipWithError(r.error.c_str());
        }
    }
    state.counters["pages"] = r.report.pages;
    state.counters["bytes_per_page"] =
        r.report.pages ? static_cast<double>(pdf.size()) / r.report.pages : 0;
    state.counters["time_per_page"] =
        benchmark::Counter(r.report.pages, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

void BM_Render100CopiesDraftToPdf(benchmark::State& state) {
    render_copies(state, '1');
}
void BM_Render100CopiesDataOnlyToPdf(benchmark::State& state) {
    render_copies(state, '2');
}
BENCHMARK(BM_Render100CopiesDraftToPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render100CopiesDataOnlyToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
