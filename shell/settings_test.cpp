// Tests of the settings file: records written and read back byte for byte, the colour
// derivation, the defaults with the one-time import of the federal program's settings, and bad
// files of every kind.
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/faultfs.h"
#include "screen/video.h"
#include "state/globals.h"
#include "testing/drives.h"

namespace nj {
namespace {

constexpr int kHostIoError = 5;  // EIO: the disk reports an I/O error

std::string pad(const std::string& s, std::size_t width) {
    return s + std::string(width - s.size(), ' ');
}

// A settings file as the program writes it, with every setting away from its default: a
// background of 9, printer codes 27, 0 (two blanks), -9, 99 and 5 for entry 0, 15 for entry 10.
std::string golden_file() {
    std::string v = "M27  -999 5";
    for (int k = 1; k < 10; ++k) v += "          ";
    v += "15        ";
    const std::string recs[] = {
        "A" + pad("C:\\ORVAN91\\RETURNS", 25),
        "B" + pad("C:\\NJRET", 25),
        "C" + pad("D:\\WORK", 25),
        "D12NY1YNYYNN1Y",
        "E09071507111103001515",
        "FY3NY",
        "G" + pad("ESC@ 12CPI", 40),
        "H-3 ",
        "I  7",
        "JX",
        "K123-45-6789",
        "L" + pad("JANE Q PREPARER", 30),
        "M" + pad("12 MAIN STREET", 30),
        "N" + pad("TRENTON", 20),
        "O08601-1234",
        "P" + pad("22-1234567", 11),
        "Q123456",
        "R609-555-1212",
        "S31",
        "TNJ",
        "U" + pad("PREPARER & CO", 30),
        "V" + v,
        "X" + pad("C:\\ORVAN91", 25),
    };
    std::string file;
    for (const auto& r : recs) file += r + "\r\n";
    return file;
}

class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        curdrive = 2;
        std::strcpy(curpath, "C:\\NJ91");
        monitor = 'C';
        ASSERT_EQ(plat::dos_chdir("C:\\NJ91"), 0);
        plat::drives().set_size_override('C', 100000000, 50000000);
    }
    void TearDown() override { whole_dol = 'N'; }

    // Reads a settings file given as text from the program directory.
    void load(const std::string& text) {
        td.write("C/NJ91/RO91.OPT", text);
        ASSERT_TRUE(parmfl.open("C:\\NJ91\\RO91.OPT", "r"));
        load_parms();
        EXPECT_FALSE(parmfl.is_open());
    }
    std::string saved() {
        EXPECT_TRUE(save_parms());
        return td.read("C/NJ91/RO91.OPT");
    }

    testing::TempDrives td;
};

TEST_F(Settings, FileReadAndWrittenBackByteForByte) {
    parm_defaults();
    load(golden_file());
    EXPECT_STREQ(d_federal, pad("C:\\ORVAN91\\RETURNS", 25).c_str());
    EXPECT_STREQ(d_work, pad("D:\\WORK", 25).c_str());
    EXPECT_EQ(pr_opt1, '1');
    EXPECT_EQ(pr_opt2, '2');
    EXPECT_EQ(pr_opt3, 'N');
    EXPECT_EQ(pr_opt13, 'Y');
    EXPECT_EQ(whole_dol, 'Y');
    EXPECT_EQ(sort_yn, '3');
    EXPECT_EQ(display_desc, 'N');
    EXPECT_EQ(auto_skip, 'Y');
    EXPECT_EQ(horiz_adj, -3);
    EXPECT_EQ(vert_adj, 7);
    EXPECT_EQ(self_empl, 'X');
    EXPECT_STREQ(prep_ssn, "123-45-6789");
    EXPECT_STREQ(prep_st, "NJ");
    EXPECT_EQ(pr_type1, '3');
    EXPECT_EQ(pr_connect1, '1');
    EXPECT_EQ(printer_code_override, 'M');
    EXPECT_EQ(printer_codea[0], 27);
    EXPECT_EQ(printer_codeb[0], 0);
    EXPECT_EQ(printer_codec[0], -9);
    EXPECT_EQ(printer_coded[0], 99);
    EXPECT_EQ(printer_codee[0], 5);
    EXPECT_EQ(printer_codea[10], 15);
    EXPECT_EQ(printer_codee[10], 0);
    EXPECT_STREQ(str_bkgd, "09");
    EXPECT_EQ(c_bkgd, 0x10);  // a background of 9 is 1
    EXPECT_EQ(c_normtext, 0x17);
    EXPECT_EQ(tempmethod, 2);  // work on D:, returns on C:
    EXPECT_EQ(saved(), golden_file());
}

TEST_F(Settings, PrinterCodesAlwaysTakeTwoCharacters) {
    load(golden_file());
    printer_codea[1] = 100;  // beyond what two characters hold
    printer_codeb[1] = -10;
    printer_codec[1] = 27;
    printer_coded[1] = -1;
    printer_codee[1] = 10;
    const std::string file = saved();
    const std::size_t v = file.find("\r\nV") + 2;
    const std::string record = file.substr(v, file.find("\r\n", v) - v);
    ASSERT_EQ(record.size(), 112u);
    EXPECT_EQ(record.substr(12, 10), "    27-110");
    EXPECT_EQ(record.substr(102, 10), "15        ");  // later numbers are not shifted
    load(file);
    EXPECT_EQ(printer_codea[1], 0);
    EXPECT_EQ(printer_codeb[1], 0);
    EXPECT_EQ(printer_codec[1], 27);
    EXPECT_EQ(printer_coded[1], -1);
    EXPECT_EQ(printer_codee[1], 10);
    EXPECT_EQ(printer_codea[10], 15);
}

TEST_F(Settings, ColourRecordGivesTheAttributes) {
    struct Attrs {
        unsigned char bkgd, normtext, hightext, message, status, clear, data, datareverse,
            windowbkgd, windowtext, windowdata, windowbord, windowreverse;
    };
    const struct {
        const char* record;
        Attrs a;
    } cases[] = {
        // The colour defaults.
        {"E01071507111103001515",
         {0x10, 0x17, 0x1F, 0x1B, 0x1B, 0x17, 0x17, 0x71, 0x30, 0x30, 0x3F, 0x3F, 0x0F}},
        // A background of 9 is 1; window background 0 gives black on grey for the selection.
        {"E09071507111100071515",
         {0x10, 0x17, 0x1F, 0x1B, 0x1B, 0x17, 0x17, 0x71, 0x00, 0x07, 0x0F, 0x0F, 0x70}},
        // Bright data on blue: the reverse uses the data colour less 8.
        {"E01071512111103001515",
         {0x10, 0x17, 0x1F, 0x1B, 0x1B, 0x17, 0x1C, 0x41, 0x30, 0x30, 0x3F, 0x3F, 0x0F}},
        // Numbers read as atoi does: " 7" is 7, "7_" is 7; a window background of 12 is 4.
        {"E 17_15 7111112 01515",
         {0x10, 0x17, 0x1F, 0x1B, 0x1B, 0x17, 0x17, 0x71, 0x40, 0x40, 0x4F, 0x4F, 0x0F}},
        // Codes that are not numbers (blank, or edited by hand) take their defaults, never black.
        {"E                    ",
         {0x10, 0x17, 0x1F, 0x1B, 0x1B, 0x17, 0x17, 0x71, 0x30, 0x30, 0x3F, 0x3F, 0x0F}},
        {"E  071507111100071515",
         {0x10, 0x17, 0x1F, 0x1B, 0x1B, 0x17, 0x17, 0x71, 0x00, 0x07, 0x0F, 0x0F, 0x70}},
        {"E01  15  11110300__--",
         {0x10, 0x17, 0x1F, 0x1B, 0x1B, 0x17, 0x17, 0x71, 0x30, 0x30, 0x3F, 0x3F, 0x0F}},
    };
    for (const auto& c : cases) {
        load(std::string(c.record) + "\r\n");
        const Attrs& a = c.a;
        EXPECT_EQ(c_bkgd, a.bkgd) << c.record;
        EXPECT_EQ(c_normtext, a.normtext) << c.record;
        EXPECT_EQ(c_hightext, a.hightext) << c.record;
        EXPECT_EQ(c_message, a.message) << c.record;
        EXPECT_EQ(c_status, a.status) << c.record;
        EXPECT_EQ(c_clear, a.clear) << c.record;
        EXPECT_EQ(c_data, a.data) << c.record;
        EXPECT_EQ(c_datareverse, a.datareverse) << c.record;
        EXPECT_EQ(c_windowbkgd, a.windowbkgd) << c.record;
        EXPECT_EQ(c_windowtext, a.windowtext) << c.record;
        EXPECT_EQ(c_windowdata, a.windowdata) << c.record;
        EXPECT_EQ(c_windowbord, a.windowbord) << c.record;
        EXPECT_EQ(c_windowreverse, a.windowreverse) << c.record;
    }
    // Several colour records: each sets the codes it reaches, and a code that is not a number
    // takes its default whichever record left it so.
    load("E0107  07111103001515\r\nE09\r\nE   5\r\n");
    EXPECT_STREQ(str_bkgd, "01");
    EXPECT_STREQ(str_normtext, " 5");
    EXPECT_STREQ(str_hightext, "15");
    EXPECT_STREQ(str_data, "07");
    EXPECT_EQ(c_normtext, 0x15);
    EXPECT_EQ(c_hightext, 0x1F);
    // The defaults taken are also what the colours window shows and the next save writes.
    load("E  07150711110300    \r\n");
    EXPECT_STREQ(str_bkgd, "01");
    EXPECT_STREQ(str_windowdata, "15");
    EXPECT_STREQ(str_windowbord, "15");
}

TEST_F(Settings, DefaultsWithoutAFederalProgram) {
    parm_defaults();
    EXPECT_STREQ(d_returns, pad("C:\\NJ91", 25).c_str());
    EXPECT_STREQ(d_work, d_returns);
    EXPECT_STREQ(d_laser, d_returns);
    EXPECT_STREQ(d_federal, d_returns);
    EXPECT_STREQ(fed_path, d_returns);
    EXPECT_EQ(std::string(1, pr_opt1) + pr_opt2 + pr_opt3 + pr_opt4 + pr_opt5 + pr_opt6 + pr_opt7 +
                  pr_opt8 + pr_opt9 + pr_opt10 + pr_opt11 + pr_opt12 + pr_opt13,
              "11NN1YNYYNN1Y");
    EXPECT_EQ(std::string(1, whole_dol) + sort_yn + display_desc + auto_skip, "N2YY");
    EXPECT_STREQ(prep_name, pad("", 30).c_str());
    EXPECT_STREQ(prep_efid, "      ");
    EXPECT_STREQ(str_bkgd, "01");
    EXPECT_STREQ(str_message, "11");
    EXPECT_EQ(printer_code_override, 'D');
    EXPECT_EQ(tempmethod, 2);
    monitor = 'M';
    parm_defaults();
    EXPECT_STREQ(str_bkgd, "00");
    EXPECT_STREQ(str_status, "15");
    EXPECT_STREQ(str_windowtext, "07");
}

TEST_F(Settings, FirstRunTakesOverTheFederalProgramsSettings) {
    td.write("C/ORVAN91/ror91.opt",
             "BC:\\ORVAN91\\RETURNS\r\n"
             "CC:\\ORVAN91\r\n"
             "D15NN1YNYYNN1Y\r\n"
             "E04071507111102001515\r\n"
             "LJOHN FEDERAL\r\n"
             "TNY\r\n");
    parm_defaults();
    EXPECT_STREQ(d_federal, pad("C:\\ORVAN91\\RETURNS", 25).c_str());  // its returns directory
    EXPECT_STREQ(d_returns, pad("C:\\NJ91", 25).c_str());
    EXPECT_STREQ(d_work, d_returns);
    EXPECT_STREQ(fed_path, pad("C:\\ORVAN91", 25).c_str());
    EXPECT_EQ(pr_opt2, '1');  // a federal print option above "3"
    EXPECT_STREQ(prep_name, pad("JOHN FEDERAL", 30).c_str());
    EXPECT_STREQ(prep_st, "NY");
    EXPECT_STREQ(prep_city, pad("", 20).c_str());  // not in its file: the default stays
    EXPECT_EQ(c_bkgd, 0x40);
    EXPECT_EQ(c_windowbkgd, 0x20);
    EXPECT_EQ(c_windowreverse, 0x0F);

    td.write("C/ORVAN91/ror91.opt", "D13NN1YNYYNN1Y\r\n");
    parm_defaults();
    EXPECT_EQ(pr_opt2, '3');
}

TEST_F(Settings, RunningFromDriveAWithoutASettingsFile) {
    td.map('A');
    plat::drives().set_size_override('A', 1457664, 1000000);
    curdrive = 0;
    std::strcpy(curpath, "A:\\");
    parm_defaults();
    EXPECT_STREQ(d_returns, pad("B:\\", 25).c_str());
    EXPECT_STREQ(d_work, d_returns);
    EXPECT_STREQ(d_laser, d_returns);
    EXPECT_STREQ(d_federal, pad("A:\\", 25).c_str());
    EXPECT_EQ(tempmethod, 1);
}

TEST_F(Settings, TempMethodFollowsTheWorkDisk) {
    td.map('B');
    plat::drives().set_size_override('B', 1457664, 1000000);
    const struct {
        const char* returns;
        const char* work;
        char method;
    } cases[] = {
        {"B:\\", "B:\\", 1},     {"b:\\", "B:\\TMP", 1}, {"C:\\", "B:\\", 2},
        {"C:\\NJ91", "C:\\", 2}, {"Q:\\", "Q:\\", 1},  // a drive whose size cannot be read counts
                                                       // as small
    };
    for (const auto& c : cases) {
        load(std::string("B") + c.returns + "\r\nC" + c.work + "\r\n");
        EXPECT_EQ(tempmethod, c.method) << c.returns << " " << c.work;
    }
}

TEST_F(Settings, BadFilesLoadWithoutHarm) {
    parm_defaults();
    const std::string overlong(500, 'Z');
    load(
        "Lfirst name\r\n"
        "Lsecond name\r\n"      // a later record wins
        "D12\r\n"               // short: the other options stay
        "E0107\r\n"             // short: two colours taken
        "V\r\n"                 // no override character, no codes
        "S5\r\n"                // the port stays
        "W anything\r\n"        // ignored
        "#comment\r\n"          // ignored
        "\r\n"                  // empty
        "\x01\x02\x7f\xff\r\n"  // garbage
        "N" +
        overlong +
        "\r\n"  // overlong: cut to the setting's width
        "H12345\r\n"
        "Kno line end");
    EXPECT_STREQ(prep_name, pad("second name", 30).c_str());
    EXPECT_EQ(pr_opt1, '1');
    EXPECT_EQ(pr_opt2, '2');
    EXPECT_EQ(pr_opt3, 'N');
    EXPECT_STREQ(str_bkgd, "01");
    EXPECT_STREQ(str_normtext, "07");
    EXPECT_STREQ(str_hightext, "15");
    EXPECT_EQ(printer_code_override, 'D');
    EXPECT_EQ(pr_type1, '5');
    EXPECT_EQ(pr_connect1, '1');
    EXPECT_STREQ(prep_city, std::string(20, 'Z').c_str());
    EXPECT_STREQ(horiz_in, "123");
    EXPECT_EQ(horiz_adj, 123);
    EXPECT_STREQ(prep_ssn, pad("", 11).c_str());  // the last line had no line end

    // Every record cut to every length, and a line of 399 and more characters.
    const std::string file = golden_file();
    for (std::size_t pos = 0; pos < file.size(); pos += 7) {
        std::string cut = file.substr(0, pos);
        cut += "\r\nV" + std::string(400, '9') + "\r\nE" + std::string(600, '-') + "\r\n";
        load(cut);
    }
    EXPECT_EQ(printer_codea[0], 99);
}

TEST_F(Settings, AFailingDiskLeavesThePreviousFile) {
    load(golden_file());
    std::strcpy(prep_name, pad("CHANGED", 30).c_str());
    plat::FaultFs faults;
    plat::set_fileops(&faults);
    for (std::size_t room : {0, 10, 300}) {  // the disk fills up during the write
        faults.clear();
        faults.short_write(1, room);
        EXPECT_FALSE(save_parms()) << room;
        EXPECT_EQ(td.read("C/NJ91/RO91.OPT"), golden_file()) << room;
        EXPECT_FALSE(td.exists("C/NJ91/RO91.$$$")) << room;
    }
    // The first open and close read the present file to see whether anything changed; the next
    // open is the directory's, for its lock; then the new file is created, written and closed.
    for (auto [op, n] : {std::pair{plat::FsOp::Open, 3}, std::pair{plat::FsOp::Sync, 1},
                         std::pair{plat::FsOp::Close, 2}, std::pair{plat::FsOp::Rename, 1}}) {
        faults.clear();
        faults.fail_nth(op, n, kHostIoError);
        EXPECT_FALSE(save_parms()) << static_cast<int>(op);
        EXPECT_EQ(td.read("C/NJ91/RO91.OPT"), golden_file()) << static_cast<int>(op);
        EXPECT_FALSE(td.exists("C/NJ91/RO91.$$$")) << static_cast<int>(op);
    }
    faults.clear();
    plat::set_fileops(nullptr);
    EXPECT_TRUE(save_parms());
    EXPECT_NE(td.read("C/NJ91/RO91.OPT").find("LCHANGED"), std::string::npos);
}

// The exit writes the settings only when the bytes it would write differ from the file's: a run
// that changed nothing leaves the file untouched (no write, no flush, no rename).
TEST_F(Settings, UnchangedSettingsAreNotWrittenAgain) {
    load(golden_file());
    plat::FaultFs faults;
    plat::set_fileops(&faults);
    EXPECT_TRUE(save_parms());
    EXPECT_EQ(faults.calls(plat::FsOp::Write), 0);
    EXPECT_EQ(faults.calls(plat::FsOp::Sync), 0);
    EXPECT_EQ(faults.calls(plat::FsOp::Rename), 0);
    EXPECT_EQ(faults.calls(plat::FsOp::SyncDir), 0);
    plat::set_fileops(nullptr);
    EXPECT_EQ(td.read("C/NJ91/RO91.OPT"), golden_file());
}

// Any difference, however small, writes the file: a changed setting, a file changed on disk
// behind the program's back, a longer or shorter file, a missing one, and the printer record
// that the start-up puts back to its default state.
TEST_F(Settings, AnyDifferenceWritesTheFile) {
    const std::string golden = golden_file();
    struct Case {
        const char* what;
        std::string on_disk;  // empty: no file
        bool reset_printer;
    } cases[] = {
        {"one byte differs", golden.substr(0, 20) + "X" + golden.substr(21), false},
        {"longer", golden + "W\r\n", false},
        {"shorter", golden.substr(0, golden.size() - 2), false},
        {"absent", "", false},
        {"printer record reset", golden, true},
    };
    for (const Case& c : cases) {
        load(golden);
        if (c.reset_printer) {
            printer_code_override = 'D';
            for (int k = 0; k < 11; ++k) printer_codea[k] = 0;
        }
        if (c.on_disk.empty()) {
            std::filesystem::remove(td.host("C/NJ91/RO91.OPT"));
        } else {
            td.write("C/NJ91/RO91.OPT", c.on_disk);
        }
        plat::FaultFs faults;
        plat::set_fileops(&faults);
        EXPECT_TRUE(save_parms()) << c.what;
        EXPECT_EQ(faults.calls(plat::FsOp::Rename), 1) << c.what;
        plat::set_fileops(nullptr);
        const std::string now = td.read("C/NJ91/RO91.OPT");
        EXPECT_EQ(now.size(), golden.size()) << c.what;
        EXPECT_EQ(now == golden, !c.reset_printer) << c.what;
    }
}

// Two copies of the program ending at once: the other copy writes its settings while this one is
// held at each step of its own write in turn. The other either writes before this one takes the
// directory, or finds it taken and leaves the file alone; this one's settings end in the file,
// whole, and no temporary file stays.
TEST_F(Settings, TwoCopiesEndingAtOnce) {
    load(golden_file());
    std::strcpy(prep_name, pad("SECOND COPY", 30).c_str());
    const std::string second = saved();
    std::strcpy(prep_name, pad("FIRST COPY", 30).c_str());
    const std::string first = saved();
    ASSERT_NE(first, second);
    plat::dos_lock_wait_ms = 0;
    int wrote = 0, refused = 0;
    for (int n = 1;; ++n) {  // until the write has fewer calls
        SCOPED_TRACE(n);
        td.write("C/NJ91/RO91.OPT", "OLD SETTINGS");
        int outcome = 0;
        plat::FaultFs faults;
        faults.on_nth(plat::FsOp::Any, n, [&] {
            EXPECT_EXIT(
                {
                    plat::set_fileops(nullptr);
                    std::strcpy(prep_name, pad("SECOND COPY", 30).c_str());
                    const bool ok = save_parms();
                    const bool mine = td.read("C/NJ91/RO91.OPT") == second;
                    std::_Exit(ok && mine ? 10 : !ok && !mine ? 11 : 1);
                },
                [&](int status) {
                    outcome = ::testing::ExitedWithCode(10)(status)   ? 10
                              : ::testing::ExitedWithCode(11)(status) ? 11
                                                                      : 1;
                    return outcome != 1;
                },
                "");
        });
        plat::set_fileops(&faults);
        EXPECT_TRUE(save_parms());
        plat::set_fileops(nullptr);
        if (faults.fired() == 0) break;
        wrote += outcome == 10;
        refused += outcome == 11;
        EXPECT_EQ(td.read("C/NJ91/RO91.OPT"), first);
        for (const char* left : {"RO91.$$$", "RO91.$01", "RO91.$02"}) {
            EXPECT_FALSE(td.exists(std::string("C/NJ91/") + left)) << left;
        }
    }
    plat::dos_lock_wait_ms = 3000;
    EXPECT_GT(wrote, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(Settings, NoColorTakesTheMonochromeSetUnlessColoursWereChosen) {
    const auto attrs = [] {
        return std::vector<int>{c_bkgd,         c_normtext,   c_hightext,   c_message,
                                c_status,       c_clear,      c_data,       c_datareverse,
                                c_windowbkgd,   c_windowtext, c_windowdata, c_windowbord,
                                c_windowreverse};
    };
    const std::string colour = "E01071507111103001515";
    const std::string chosen = "E09071507111100071515";
    load("E00071507071500071515\r\n");  // the monochrome set
    const std::vector<int> mono = attrs();
    load(colour + "\r\n");
    const std::vector<int> colours = attrs();
    ASSERT_NE(mono, colours);

    EXPECT_FALSE(apply_no_color(nullptr));
    EXPECT_FALSE(apply_no_color(""));
    EXPECT_EQ(attrs(), colours);
    EXPECT_TRUE(apply_no_color("1"));
    EXPECT_EQ(attrs(), mono);
    // The settings file keeps the colour numbers: without NO_COLOR the next run has its colours.
    EXPECT_NE(saved().find(colour + "\r\n"), std::string::npos);

    load(chosen + "\r\n");
    const std::vector<int> mine = attrs();
    EXPECT_FALSE(apply_no_color("1"));
    EXPECT_EQ(attrs(), mine);
}

}  // namespace
}  // namespace nj
