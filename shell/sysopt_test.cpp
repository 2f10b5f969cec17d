// Tests of the system options: moving the temporary work file (and every way it can fail without
// losing the return's data), the directories window with its checks, the menu's bar, help, and
// colours and preparer particulars typed into their windows.
#include "shell/sysopt.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "formats/scnfile.h"
#include "platform/faultfs.h"
#include "shell/begin1.h"
#include "shell/shell_testing.h"
#include "shell/taxmenu.h"

namespace nj {
namespace {

using testing::pad;
using testing::ShellTest;
using testing::trimmed;

const std::string kData(5000, 'r');  // the temporary data of the return in memory

void set_work(const char* dir) {
    std::memset(d_work, ' ', sizeof d_work - 1);
    std::memcpy(d_work, dir, std::strlen(dir));
}

// What a handle reads from the start of its file.
std::string contents(int handle) {
    std::string s;
    if (plat::dos_lseek(handle, 0, 0) != 0) return "(no seek)";
    char buf[1024];
    int32_t n;
    while ((n = plat::dos_read(handle, buf, sizeof buf)) > 0) s.append(buf, n);
    return s;
}

class MoveTempFile : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        default_settings();
        td.map('D');
        std::strcpy(tempname, "C:\\NJ91\\TEMP!.S91");
        ASSERT_EQ(opentempfl('1'), 1);
        ASSERT_EQ(plat::dos_write(tempfl, kData.data(), 5000), 5000);
    }
    void expect_unmoved(int handle) {
        EXPECT_STREQ(tempname, "C:\\NJ91\\TEMP!.S91");
        EXPECT_EQ(tempfl, handle);
        EXPECT_EQ(td.read("C/NJ91/TEMP!.S91"), kData);
        EXPECT_EQ(contents(tempfl), kData);
    }
};

TEST_F(MoveTempFile, OpenFileMovesWithItsData) {
    set_work("D:\\");
    move_tempfile();
    EXPECT_STREQ(tempname, "D:\\TEMP!.S91");
    EXPECT_EQ(td.read("D/TEMP!.S91"), kData);
    EXPECT_FALSE(td.exists("C/NJ91/TEMP!.S91"));
    ASSERT_GT(tempfl, 0);
    EXPECT_EQ(contents(tempfl), kData);
}

TEST_F(MoveTempFile, ClosedFileOfASmallDiskMovesAndStaysClosed) {
    plat::dos_close(tempfl);
    tempfl = -1;
    tempmethod = 1;
    set_work("D:\\SUB");
    td.write("D/SUB/.keep", "");
    move_tempfile();
    EXPECT_STREQ(tempname, "D:\\SUB\\TEMP!.S91");
    EXPECT_EQ(td.read("D/SUB/TEMP!.S91"), kData);
    EXPECT_FALSE(td.exists("C/NJ91/TEMP!.S91"));
    EXPECT_LE(tempfl, 0);
}

TEST_F(MoveTempFile, WithoutTemporaryDataOnlyTheNameMoves) {
    temp_discard();
    ASSERT_FALSE(td.exists("C/NJ91/TEMP!.S91"));
    set_work("D:\\");
    move_tempfile();
    EXPECT_STREQ(tempname, "D:\\TEMP!.S91");
    EXPECT_FALSE(td.exists("D/TEMP!.S91"));
}

TEST_F(MoveTempFile, SameFileSpelledOtherwiseKeepsItsData) {
    const int handle = tempfl;
    set_work("c:\\nj91\\");
    move_tempfile();
    EXPECT_EQ(tempfl, handle);
    EXPECT_EQ(td.read("C/NJ91/TEMP!.S91"), kData);
    EXPECT_EQ(contents(tempfl), kData);
}

TEST_F(MoveTempFile, FileAnotherRunningCopyHoldsIsNeverOverwritten) {
    td.write("D/TEMP!.S91", "theirs");
    const int theirs = plat::dos_open("D:\\TEMP!.S91", plat::kOpenReadWrite | plat::kOpenLock);
    ASSERT_GE(theirs, 0);
    set_work("D:\\");
    move_tempfile();
    EXPECT_EQ(td.read("D/TEMP!.S91"), "theirs");
    EXPECT_STREQ(tempname, "D:\\TEMP!1.S91");
    EXPECT_EQ(td.read("D/TEMP!1.S91"), kData);
    EXPECT_FALSE(td.exists("C/NJ91/TEMP!.S91"));
    EXPECT_EQ(contents(tempfl), kData);
    plat::dos_close(theirs);
}

TEST_F(MoveTempFile, FailuresKeepTheOldFileAndName) {
    struct Case {
        const char* name;
        const char* work;
        std::function<void(plat::FaultFs&)> arm;
    };
    const Case cases[] = {
        {"unmapped drive", "Q:\\", [](plat::FaultFs&) {}},
        {"missing directory", "D:\\NOWHERE", [](plat::FaultFs&) {}},
        {"disk fills up", "D:\\", [](plat::FaultFs& f) { f.short_write(1, 1000); }},
        {"write error", "D:\\", [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Write, 2, EIO); }},
        {"read error", "D:\\", [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Read, 1, EIO); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int handle = tempfl;
        plat::FaultFs faults;
        c.arm(faults);
        plat::set_fileops(&faults);
        set_work(c.work);
        move_tempfile();
        plat::set_fileops(nullptr);
        expect_unmoved(handle);
        EXPECT_FALSE(td.exists("D/TEMP!.S91"));
    }
}

class Options : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        begin_pgm1("C:\\NJ91\\NJ91.EXE");
        tempmethod = 2;
    }
    static bool highlighted(int r, int col) { return attr_at(r, col) == c_windowreverse; }
    // Runs the options menu until it is left or the keys run out.
    static void run() {
        runs_dry([] { sys_options(); });
    }
};

TEST_F(Options, DirectoryCheckOfTheWorkDirectory) {
    td.map('B');
    struct Case {
        const char* typed;
        const char* work;    // d_work afterwards, trimmed
        const char* status;  // message left standing
    };
    const Case cases[] = {
        {"a", "A:\\", ""},   // a drive letter alone is its root
        {"b:", "B:\\", ""},  // so is a drive with its colon
        {"c:\\nj91", "C:\\NJ91", ""},
        {"C:\\NOWHERE", "C:\\NJ91", "Drive and/or path invalid."},
        {"1", "C:\\NJ91", "Drive and/or path invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        set_work("C:\\NJ91");
        std::strcpy(tempname, "C:\\NJ91\\TEMP!.S91");
        keys({'1', K_TAB, K_TAB});
        type_text(c.typed);
        keys({K_ESC, K_ESC, K_ESC});
        run();
        EXPECT_EQ(status_text(), c.status);
        if (c.status[0] == '\0') {
            EXPECT_EQ(trimmed(d_work), c.work);
            EXPECT_STREQ(screen, "NJSCRN1.S91");  // the options were left
            EXPECT_EQ(form[0].inuse, 1);
        }
        plat::console_start_headless();
    }
}

TEST_F(Options, WorkDirectoryChangedWhileAReturnIsOpen) {
    td.map('D');
    ASSERT_EQ(opentempfl('1'), 1);
    ASSERT_EQ(plat::dos_write(tempfl, kData.data(), 5000), 5000);
    actforms[0].aform = FT_1040;
    keys({'1', K_TAB, K_TAB, 'd', K_F10, K_ESC});
    run();
    EXPECT_STREQ(tempname, "D:\\TEMP!.S91");
    EXPECT_FALSE(td.exists("C/NJ91/TEMP!.S91"));
    EXPECT_EQ(td.read("D/TEMP!.S91"), kData);
    ASSERT_GT(tempfl, 0);  // open again, on the new drive
    EXPECT_EQ(contents(tempfl), kData);
    EXPECT_EQ(sort_dir, 1);
}

TEST_F(Options, MenuBarMovesOnByOneAndHelpIsOffered) {
    keys({'1', K_ESC});
    run();
    EXPECT_TRUE(highlighted(10, 25));  // "2  Screen colors"
    EXPECT_FALSE(highlighted(9, 25));
    keys({K_F1});
    run();
    EXPECT_EQ(cells(3, 17, 32), "Display function key HELP screen");
    EXPECT_EQ(cells(12, 17, 29), "Return to the previous screen");
}

TEST_F(Options, ColoursTakeEffectOnLeavingTheWindowEitherWay) {
    for (int leave : {K_ESC, K_F10}) {
        SCOPED_TRACE(leave);
        std::strcpy(str_windowbkgd, "03");
        derive_colours();
        ASSERT_EQ(c_windowreverse, 0x0F);
        // Window background (the eighth field) set to 0.
        keys({'2', K_TAB, K_TAB, K_TAB, K_TAB, K_TAB, K_TAB, K_TAB, '0', leave});
        run();
        EXPECT_STREQ(str_windowbkgd, "0 ");
        EXPECT_EQ(c_windowbkgd, 0x00);
        EXPECT_EQ(c_windowreverse, 0x70);
        // The menu painted afterwards shows its bar, now on "3", black on grey.
        EXPECT_EQ(attr_at(11, 25), 0x70);
        plat::console_start_headless();
    }
}

TEST_F(Options, ColourOutOfRangeIsRefused) {
    keys({'2', '1', '6', K_ESC});
    run();
    EXPECT_EQ(status_text(), "Invalid value");
}

TEST_F(Options, UnreadableScreensSayWhyAndOpenNothing) {
    for (const std::string& damaged : {std::string(3000, '\xA5'), std::string()}) {
        SCOPED_TRACE(damaged.size());
        td.write("C/NJ91/NJSCRN3.S91", damaged);
        EXPECT_TRUE(runs_dry([] { sys_options(); }));
        // The message stands until a key; nothing of the options was shown or acted on.
        EXPECT_EQ(status_text(), "Program disk not in B: or not installed");
        EXPECT_EQ(plat::headless_dump().find("Screen colors"), std::string::npos);
        keys({K_DOWN});
        EXPECT_FALSE(runs_dry([] { sys_options(); }));  // the key only took the message away
        EXPECT_STREQ(screen, "NJSCRN1.S91");            // and the main menu screens are back
        EXPECT_EQ(form[0].inuse, 1);
        plat::console_start_headless();
    }
}

// The option screens with the first field of the colours page 25 characters wide.
std::string colours_field_too_wide(const std::string& options) {
    const std::vector<unsigned char> bytes(options.begin(), options.end());
    scn::ParseError err;
    auto s = scn::parse_screen(bytes, scn::menu_limits, err);
    EXPECT_TRUE(s.has_value()) << err.message;
    if (!s) return "";
    for (scn::Page& p : s->pages) {
        if (p.number != 4) continue;
        for (scn::Item& item : p.items) {
            if (auto* f = std::get_if<scn::Field>(&item)) {
                f->length = 25;
                break;
            }
        }
    }
    const std::vector<unsigned char> out = scn::write_screen(*s);
    return {out.begin(), out.end()};
}

TEST_F(Options, AWindowWhoseFieldsDoNotFitItsSettingsIsNotOpened) {
    td.write("C/NJ91/NJSCRN3.S91", colours_field_too_wide(td.read("C/NJ91/NJSCRN3.S91")));
    const std::string before[] = {str_bkgd, str_normtext, str_hightext, str_data, str_message};
    keys({'2'});
    EXPECT_TRUE(runs_dry([] { sys_options(); }));
    EXPECT_EQ(status_text(), "Program disk not in B: or not installed");
    EXPECT_EQ(plat::headless_dump().find("Screen Colors"), std::string::npos);
    // Whatever is typed then never reaches past a colour number.
    keys({'2'});
    type_text("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    keys({K_TAB, K_ESC, K_ESC});
    runs_dry([] { sys_options(); });
    const std::string after[] = {str_bkgd, str_normtext, str_hightext, str_data, str_message};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(after[k], before[k]) << k;
}

TEST_F(Options, PreparerParticularsTypedIntoTheirSettings) {
    auto_skip = 'Y';
    keys({'3', 'X'});  // a full field moves on by itself
    type_text("JANE Q PREPARER");
    keys({K_ESC});
    run();
    EXPECT_EQ(self_empl, 'X');
    EXPECT_STREQ(prep_name, pad("JANE Q PREPARER", 30).c_str());
}

}  // namespace
}  // namespace nj
