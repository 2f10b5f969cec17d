#pragma once
// Fixture of the printing tests: temporary drives with the program's own data files (screens,
// form screens, print files, printer drivers) in C:\NJ91, the state of a started program with a
// temporary work file, a printer port that writes into a file of the test's own, and helpers that
// build a return in memory the way the form handler does and read back what was printed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "formats/dict.h"
#include "forms/model.h"
#include "forms/support.h"
#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "platform/printport.h"
#include "platform/screenbuf.h"
#include "print/interp.h"
#include "print/output.h"
#include "print/printer.h"
#include "print/prtrun.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/globals.h"
#include "state/settings.h"
#include "tax/njrecalc.h"
#include "testing/drives.h"
#include "testing/screens.h"
#include "testing/startup.h"

namespace nj::testing {

class PrintTest : public ::testing::Test, public HeadlessScreen {
  protected:
    void SetUp() override {
        plat::console_start_headless();
        plat::headless_on_dry(nullptr);
        plat::arena_reset();
        reset_screens();
        forget_return();
        monitor = 'C';
        default_colours();
        std::string error;
        ASSERT_TRUE(start_headless(&error)) << error;
        reset_printer_codes();
        printer_defaults();
        whole_dol = 'N';
        auto_skip = 'N';
        plat::dos_mkdir("C:\\NJ91\\RETURNS");
        pad_text(d_returns, "C:\\NJ91\\RETURNS", 25);
        pad_text(d_laser, "C:\\NJ91\\LASER", 25);
        ASSERT_EQ(opentempfl('2'), 1);
        zap_values();
        std::memcpy(cfile, "SMITH   ", 9);
        std::memset(fSAVE, 0, sizeof(int32_t) * 5);

        // The interpreter as a started program has it.
        file_format = 0;
        pcol = escchar_adj = lines_skipped = 0;
        underline = 'N';
        pr_row = 0;
        printer = PrintOutput::none;
        clearline();
        setup_string();

        // LPT1 writes into a file of the test's own.
        plat::printer_ports().clear();
        plat::printer_ports().set(0, {plat::PrinterPort::Kind::file, port_file()});
    }

    void TearDown() override {
        end_output();
        plat::printer_end(0);
        temp_discard();
        plat::set_fileops(nullptr);
    }

    static void pad_text(char* dest, const char* text, int width) {
        const std::size_t n = std::strlen(text);
        std::memcpy(dest, text, n);
        std::memset(dest + n, ' ', static_cast<std::size_t>(width) - n);
        dest[width] = '\0';
    }

    std::string port_file() const { return td.host("lpt1.out").string(); }

    // ---- Building a return as the form handler does ----------------------------------------

    // An empty return of main form `type` in entry 0.
    static void new_main(int type) {
        zap_values();
        std::memcpy(cfile, "SMITH   ", 9);
        ASSERT_TRUE(begin_main_form(type));
    }

    // Makes copy `index` current (its screens and values).
    static void open(int index) { ASSERT_TRUE(open_copy(index)); }

    // Adds a copy of `type` attached to field `line` of copy `parent`, current with empty values.
    static int add_copy(int type, int parent, int line_field, const char* label) {
        const int index = nj::testing::add_copy(type, parent, line_field, label);
        EXPECT_GT(index, 0);
        return index;
    }

    // Values typed into the current copy of form `type`, by member name (and element).
    static const table1a& desc(int type, const char* member, int element = -1) {
        const int i = field_index(type, member, element);
        EXPECT_GE(i, 0) << member;
        return dsupp[i < 0 ? 0 : i];
    }
    static void text(int type, const char* member, const char* value, int element = -1) {
        const table1a& d = desc(type, member, element);
        char* s = fld_text(d);
        ASSERT_NE(s, nullptr);
        const std::size_t n = std::strlen(value);
        ASSERT_LE(n, d.len) << member;
        std::memset(s, ' ', d.len);
        std::memcpy(s, value, n);
        s[d.len] = 0;
    }
    static void box(int type, const char* member, char value) {
        *fld_text(desc(type, member)) = value;
    }
    static void amount(int type, const char* member, int32_t cents, int element = -1) {
        set_fld_long(desc(type, member, element), cents);
    }
    static void count(int type, const char* member, int16_t v) {
        set_fld_int(desc(type, member), v);
    }

    // ---- Printing and reading back -----------------------------------------------------------

    // The bytes of the disk output file of return `name`.
    std::string ldt(const std::string& name = "SMITH") const {
        return td.read("C/NJ91/RETURNS/" + name + ".LDT");
    }
    // Prints the return in memory into its disk output file as a run of the form handler does,
    // without the print menu; answers print_loop's answer.
    static int print_to_disk() {
        pr_opt10 = 'Y';
        pr_opt4 = 'N';
        printer = PrintOutput::none;
        setup_string();
        const RunSettings s = save_run_settings();
        const int r = print_loop();
        end_output();
        restore_run_settings(s);
        return r;
    }

    testing::TempDrives td;
};

// A print file given as its bytes, read as print() reads an open file.
// It holds its bytes at hand in runs of at most `run` bytes (a file read in pieces); with a run
// of 0 (no look-ahead) it gives them one at a time only, as a reader holding none at hand.
class BytesReader : public PrintReader {
  public:
    static constexpr std::size_t whole = static_cast<std::size_t>(-1);
    explicit BytesReader(std::string bytes, bool look_ahead = true)
        : BytesReader(std::move(bytes), look_ahead ? whole : 0) {}
    BytesReader(std::string bytes, std::size_t run) : b_(std::move(bytes)), run_(run) {}
    int next() override {
        if (held_ >= 0) {
            const int c = held_;
            held_ = -1;
            return c;
        }
        return i_ < b_.size() ? static_cast<unsigned char>(b_[i_++]) : -1;
    }
    void unread(int c) override { held_ = c; }
    const unsigned char* ahead(std::size_t* n) override {
        const std::size_t left = b_.size() - i_;
        *n = held_ < 0 ? (left < run_ ? left : run_) : 0;
        return reinterpret_cast<const unsigned char*>(b_.data()) + i_;
    }
    void skip(std::size_t n) override { i_ += n; }

  private:
    std::string b_;
    std::size_t run_;
    std::size_t i_ = 0;
    int held_ = -1;
};

}  // namespace nj::testing
