// Tests of program start-up: the memory block and its data slots, the program's own directory,
// the settings and printer state, and the fatal stops for missing files and memory.
#include "shell/begin1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/embedded.h"
#include "platform/startup.h"
#include "print/printer.h"
#include "shell/shell_testing.h"

namespace nj {
namespace {

using testing::pad;
using testing::ShellTest;
using testing::trimmed;

class StartUp : public ShellTest {};

TEST_F(StartUp, MemoryBlockHoldsTheDataSlotsAndParkingWhenRoomAllows) {
    struct Case {
        uint16_t largest;  // largest free block DOS reports
        uint16_t parking;  // paragraphs left for parked screens
    };
    // The slots of types 2-10 take 4386 bytes: 275 paragraphs.
    const Case cases[] = {
        {25600, 3000},  // the usual machine
        {3276, 3000},   // just enough for the slots and the parking room
        {3275, 0},      // 275 + 3000 is not less than 3275: the slots alone
        {275, 0},       // the slots alone fill the machine
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        plat::arena_reset(c.largest);
        set_fldsize();
        alloc_space();
        const uint16_t seg = form[2].fldseg;
        ASSERT_NE(seg, 0);
        uint32_t off = 0;
        for (int k = 2; k < form_types; ++k) {
            EXPECT_EQ(form[k].fldseg, seg) << k;
            EXPECT_EQ(form[k].fldoff, off) << k;
            off += form[k].fldsize;
        }
        EXPECT_EQ(off, 4386u);
        EXPECT_EQ(mem_start, seg + 275);
        EXPECT_EQ(mem_avail, c.parking);
        // The slots and the parking room are one block of the arena.
        EXPECT_NE(plat::arena_ptr(seg, 0, (275u + c.parking) * 16u), nullptr);
        EXPECT_EQ(plat::arena_ptr(seg, 0, (275u + c.parking) * 16u + 1), nullptr);
    }
}

TEST_F(StartUp, TooLittleMemoryForTheDataSlotsStopsWithStatus8) {
    plat::arena_reset(274);
    set_fldsize();
    EXPECT_EXIT(alloc_space(), ::testing::ExitedWithCode(8), "");
}

TEST_F(StartUp, ProgramDirectoryBecomesCurrent) {
    install("C:\\ELSE");
    struct Case {
        const char* cwd;
        const char* argv0;
        const char* curpath;
    };
    const Case cases[] = {
        {"C:\\", "C:\\NJ91\\NJ91.EXE", "C:\\NJ91"},      // started from elsewhere by full path
        {"C:\\ELSE", "c:\\nj91\\nj91.exe", "C:\\NJ91"},  // compared and kept in upper case
        {"C:\\ELSE", "NJ91.EXE", "C:\\ELSE"},            // no backslash: stays where it is
        {"C:\\NJ91", "C:\\NJ91\\NJ91.EXE", "C:\\NJ91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv0);
        plat::arena_reset();
        form[0].inuse = 0;
        ASSERT_EQ(plat::dos_chdir(c.cwd), 0);
        begin_pgm1(c.argv0);
        EXPECT_STREQ(curpath, c.curpath);
        EXPECT_EQ(curdrive, 2);
        char here[plat::kMaxCurDir];
        ASSERT_EQ(plat::dos_getcwd(0, here), 0);
        EXPECT_EQ("C:\\" + std::string(here), c.curpath);
        // Without a settings file every directory is the program's.
        EXPECT_EQ(trimmed(d_work), c.curpath);
        EXPECT_EQ(std::string(tempname), std::string(c.curpath) + "\\TEMP!.S91");
    }
}

TEST_F(StartUp, ReadsTheSettingsAndLeavesTheReturnEmptyAndTheMenuScreensLoaded) {
    std::string codes = "M27";
    codes += std::string(108, ' ');
    td.write("C/NJ91/RO91.OPT",
             "C" + pad("D:\\WORK", 25) + "\r\nE01071507111103001515\r\nV" + codes + "\r\n");
    ASSERT_EQ(plat::dos_chdir("C:\\"), 0);
    tempfl = -1;
    begin_pgm1("C:\\NJ91\\NJ91.EXE");

    EXPECT_STREQ(tempname, "D:\\WORK\\TEMP!.S91");
    EXPECT_EQ(plat::dos_exists(tempname), 0);  // named, not created
    EXPECT_EQ(c_normtext, 0x17);
    // The printer's flag and code table are back in their default state for the file written
    // at the end.
    EXPECT_EQ(printer_code_override, 'D');
    EXPECT_EQ(printer_codea[0], 0);
    EXPECT_STREQ(cfile, "        ");
    EXPECT_STREQ(cdesc, pad("", 25).c_str());
    EXPECT_EQ(sort_dir, 1);
    EXPECT_STREQ(screen, "NJSCRN1.S91");
    EXPECT_EQ(form[0].inuse, 1);
    EXPECT_EQ(duser[0].uval, static_cast<void*>(dummyfld));
    EXPECT_GE(form[0].lpg, 3);  // heading, main menu and submenu
    EXPECT_EQ(form[1].fldsize, 896);
    EXPECT_NE(form[2].fldseg, 0);
    EXPECT_EQ(null_fld[0], 0);
    EXPECT_EQ(null_fld[24], 0);
}

// A line of the catalogue with its short name blanked.
std::string without_name(std::string catalogue, int line) {
    std::size_t at = 0;
    for (int k = 1; k < line; ++k) at = catalogue.find('\n', at) + 1;
    const std::size_t comma = catalogue.find(',', at);
    return catalogue.replace(at, comma - at, std::string(comma - at, ' '));
}

TEST_F(StartUp, MissingOrDamagedProgramFilesStopNamingTheFileAndItsFault) {
    const std::string catalogue = td.read("C/NJ91/NJFORMS.S91");
    const std::string forms = td.read("C/NJ91/RO91.S91");
    std::string long_names;
    for (int k = 0; k < form_types; ++k) long_names += std::string(40, 'N') + ",Form,N,1,\r\n";
    struct Case {
        const char* file;
        std::optional<std::string> bytes;  // nullopt: the file is deleted
        const char* said;                  // on standard error after the terminal is restored
    };
    const Case cases[] = {
        {"NJSCRN1.S91", std::nullopt, "NJSCRN1\\.S91: missing"},
        {"NJSCRN1.S91", "", "NJSCRN1\\.S91: damaged at byte 0"},
        {"NJSCRN1.S91", std::string(3000, '\xA5'), "NJSCRN1\\.S91: damaged at byte"},
        {"NJFORMS.S91", std::nullopt, "NJFORMS\\.S91: missing"},
        {"NJFORMS.S91", "", "NJFORMS\\.S91: damaged: 0 complete lines"},
        {"NJFORMS.S91", std::string(500, '\0'), "NJFORMS\\.S91: damaged: 0 complete lines"},
        {"NJFORMS.S91", std::string(500, '\xFF'), "NJFORMS\\.S91: damaged: 0 complete lines"},
        {"NJFORMS.S91", catalogue.substr(0, catalogue.size() / 2), "damaged: 5 complete lines"},
        {"NJFORMS.S91", without_name(catalogue, 3),
         "NJFORMS\\.S91: damaged: line 3: no short name"},
        {"NJFORMS.S91", long_names, "NJFORMS\\.S91: damaged at byte .*350 bytes"},
        {"RO91.S91", std::nullopt, "RO91\\.S91: missing"},
        {"RO91.S91", forms.substr(0, 20),
         "RO91\\.S91: damaged at byte 20: .*shorter than its index"},
        {"RO91.S91", forms.substr(0, forms.size() / 2), "RO91\\.S91: damaged at byte"},
        {"RO91.S91", std::string(forms.size(), '\xFF'), "RO91\\.S91: damaged at byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.said);
        const std::string rel = std::string("C/NJ91/") + c.file;
        if (c.bytes) {
            td.write(rel, *c.bytes);
        } else {
            ASSERT_EQ(plat::dos_unlink((std::string("C:\\NJ91\\") + c.file).c_str()), 0);
        }
        EXPECT_EXIT(begin_pgm1("C:\\NJ91\\NJ91.EXE"), ::testing::ExitedWithCode(8),
                    std::string("nj91: .*") + c.said + ".*");
        std::filesystem::remove(td.host(rel));
        install("C:\\NJ91");
    }
}

// Only a form-screen file that is byte for byte the built-in one is taken as checked: one that
// differs in a single byte of a screen is checked whole and refused.
TEST_F(StartUp, AFormFileOneByteFromTheBuiltInOneIsCheckedWhole) {
    plat::set_builtin_files(plat::embedded_files());
    begin_pgm1("C:\\NJ91\\NJ91.EXE");  // the built-in file as installed
    EXPECT_EQ(form[0].inuse, 1);
    std::string forms = td.read("C/NJ91/RO91.S91");
    ASSERT_GT(forms.size(), 4u);
    const auto at = static_cast<std::size_t>(static_cast<unsigned char>(forms[0]) |
                                             (static_cast<unsigned char>(forms[1]) << 8));
    ASSERT_LT(at, forms.size());
    forms[at] = 'A';  // form 1's screen no longer begins with a page marker
    td.write("C/NJ91/RO91.S91", forms);
    EXPECT_EXIT(begin_pgm1("C:\\NJ91\\NJ91.EXE"), ::testing::ExitedWithCode(8),
                "nj91: .*RO91\\.S91: damaged at byte " + std::to_string(at) + ".*");
    plat::set_builtin_files({});
}

TEST_F(StartUp, MenuScreensFoundOnDriveB) {
    td.map('B');
    install("B:\\");
    ASSERT_EQ(plat::dos_unlink("C:\\NJ91\\NJSCRN1.S91"), 0);
    begin_pgm1("C:\\NJ91\\NJ91.EXE");
    EXPECT_EQ(form[0].inuse, 1);
    EXPECT_EQ(drive_b_flag, 'B');
}

}  // namespace
}  // namespace nj
