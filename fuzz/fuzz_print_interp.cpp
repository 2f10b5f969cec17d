// Arbitrary bytes as a print file, interpreted over a return in memory (the NJ-1040 with a
// Schedule B and a detail list, the program's own form screens). The first bytes choose the mode
// and the options; the rest is the file. Whatever the file holds, the interpreter stays inside
// `line`, the name buffer and taxval (the sanitizers watch every global), keeps its position
// state in range, and the run ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/dict.h"
#include "forms/model.h"
#include "forms/tempstore.h"
#include "fuzz/fuzz_program.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "platform/printport.h"
#include "print/interp.h"
#include "print/njprint.h"
#include "print/output.h"
#include "print/printer.h"
#include "print/prtrun.h"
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
#include "testing/startup.h"

namespace {

using namespace nj;

nj::testing::MemDrives* g_drives = nullptr;

void start() {
    g_drives = &nj::fuzz::start_program();
    printer_defaults();
    // The return: an NJ-1040 with names and amounts, a Schedule B and a detail list.
    fuzz::new_resident_return('2');
    std::memcpy(f40.yname, "JOHN Q                   ", 25);
    std::memcpy(f40.lname, "SMITH               ", 20);
    std::memcpy(f40.sname, "MARY R                   ", 25);
    f40.line14 = 123456789;
    f40.nr30b = 1200;
    fuzz::attach_copy(FT_SCHB, field_index(FT_1040, "line18"));
    u.fSCHB.schbtot = 4242;
    fuzz::attach_copy(FT_LIST, field_index(FT_1040, "line14"));
    u.fLIST.lamt[0] = -5;
    set_pvalues();

    // Nothing on the printer ports: a run collects its bytes and no job goes anywhere.
    plat::printer_ports().clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_drives) start();
    if (size < 4) return 0;
    // The options of this run.
    const uint8_t opt = data[0];
    const char mode = static_cast<char>('1' + (opt & 3));
    pr_opt11 = opt & 4 ? 'Y' : 'N';
    pr_opt7 = opt & 8 ? 'Y' : 'N';
    pr_type1 = opt & 16 ? '5' : '1';
    horiz_adj = static_cast<int16_t>(static_cast<int8_t>(data[1]));
    vert_adj = static_cast<int16_t>(static_cast<int8_t>(data[2]) / 8);
    const int copy = data[3] % (ctr5 + 1);
    pr_opt3 = 'N';

    // The copy's form current, as print() makes it.
    const int type = actforms[copy].aform;
    load_forms(static_cast<int16_t>(type));
    load_data(type, copy);
    doiprint(type);
    format_requested = mode;
    format_tolookfor = mode == '3' ? '2' : mode;
    file_format = static_cast<char>(opt & 32 ? format_tolookfor : 0);
    pcol = escchar_adj = lines_skipped = 0;
    underline = 'N';
    clearline();
    printer = PrintOutput::port;

    // The input as the file, all of it at hand as a print file read whole is: asked for every
    // byte or run of bytes, and not the code under test, so it counts for no coverage of its own.
    class Reader : public PrintReader {
      public:
        Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
        __attribute__((no_sanitize("coverage"))) int next() override {
            if (held_ >= 0) {
                const int b = held_;
                held_ = -1;
                return b;
            }
            return i_ < n_ ? d_[i_++] : -1;
        }
        __attribute__((no_sanitize("coverage"))) void unread(int b) override { held_ = b; }
        __attribute__((no_sanitize("coverage"))) const unsigned char* ahead(
            std::size_t* n) override {
            *n = held_ < 0 ? n_ - i_ : 0;
            return d_ + i_;
        }
        __attribute__((no_sanitize("coverage"))) void skip(std::size_t n) override { i_ += n; }

      private:
        const uint8_t* d_;
        size_t n_;
        size_t i_ = 0;
        int held_ = -1;
    } reader(data + 4, size - 4);
    interpret_file(reader, type, static_cast<int16_t>(copy));

    if (line[prt::line_positions] != '\0') std::abort();
    if (pcol < 0 || pcol > prt::line_positions) std::abort();
    if (std::strlen(pr_field) > prt::max_name) std::abort();
    if (std::memchr(taxval, 0, sizeof taxval) == nullptr) std::abort();
    if (plat::printer_pending(pr_connect1 - '1') > 400 * size + 4096) std::abort();
    plat::printer_end(pr_connect1 - '1');
    printer = PrintOutput::none;
    return 0;
}
