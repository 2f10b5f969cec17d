// Tests of the main menu and the submenu on the headless console, the temporary work file with
// its free-space thresholds, a new return, the shutdown and the closing screen.
#include "shell/taxmenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/model.h"
#include "screen/video.h"
#include "shell/begin1.h"
#include "shell/shell_testing.h"

namespace nj {
namespace {

using testing::ShellTest;
using testing::trimmed;

class TempFile : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        default_settings();
        std::strcpy(tempname, "C:\\NJ91\\TEMP!.S91");
    }
};

TEST_F(TempFile, FreeSpaceThresholdsByKind) {
    struct Case {
        char kind;
        int32_t free_bytes;
        int16_t answer;
    };
    const Case cases[] = {
        {'1', 20000, 1}, {'1', 19999, 0},                   // a new return
        {'2', 15000, 1}, {'2', 12000, 1}, {'2', 11999, 0},  // loading a saved return
        {'3', 12000, 1}, {'3', 11999, 0},                   // printing saved returns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(c.free_bytes));
        plat::drives().set_size_override('C', 100000000, c.free_bytes);
        clear_status_line();
        EXPECT_EQ(opentempfl(c.kind), c.answer);
        EXPECT_EQ(status_text(), c.answer ? "" : "Not enough temp work space");
        // Either way the file is there and open.
        EXPECT_GT(tempfl, 0);
        EXPECT_TRUE(td.exists("C/NJ91/TEMP!.S91"));
    }
}

TEST_F(TempFile, DriveThatCannotHoldTheFile) {
    td.map('B', false);  // mapped, but its directory is missing: not ready
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"Q:\\TEMP!.S91", "Invalid drive for temp work file"},
        {"B:\\TEMP!.S91", "Drive for temp work disk not ready"},
        {"C:\\NOSUCH\\TEMP!.S91", "Invalid drive for temp work file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(tempname, c.name);
        EXPECT_EQ(opentempfl('1'), 0);
        EXPECT_EQ(status_text(), c.text);
        EXPECT_LE(tempfl, 0);
    }
}

TEST_F(TempFile, KeptClosedOnSmallDisksUntilFirstWritten) {
    tempmethod = 1;
    EXPECT_EQ(opentempfl('1'), 1);
    EXPECT_LE(tempfl, 0);
    EXPECT_FALSE(td.exists("C/NJ91/TEMP!.S91"));
}

TEST_F(TempFile, NewFileDiscardsThePreviousReturn) {
    ASSERT_EQ(opentempfl('1'), 1);
    ASSERT_EQ(plat::dos_write(tempfl, "copy 1 of NJ-2450", 17), 17);
    actforms[0].aform = FT_1040;
    ASSERT_TRUE(return_in_memory());

    EXPECT_EQ(opentempfl('2'), 1);
    EXPECT_EQ(td.read("C/NJ91/TEMP!.S91"), "");
    EXPECT_FALSE(return_in_memory());
}

TEST_F(TempFile, ShutdownWritesTheSettingsAndDeletesTheFile) {
    ASSERT_EQ(opentempfl('1'), 1);
    whole_dol = 'Y';
    end_pgm();
    EXPECT_LE(tempfl, 0);
    EXPECT_FALSE(td.exists("C/NJ91/TEMP!.S91"));
    EXPECT_NE(td.read("C/NJ91/RO91.OPT").find("\r\nFY"), std::string::npos);
    whole_dol = 'N';
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(trimmed(row(r).c_str()), "") << r;
}

class Menus : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        begin_pgm1("C:\\NJ91\\NJ91.EXE");
    }
    // The choice texts of the page now highlighted, by row.
    static bool highlighted(int r, int col) { return attr_at(r, col) == c_windowreverse; }
};

TEST_F(Menus, MainMenuPaintedWithHeadingClockAndKeyBar) {
    EXPECT_TRUE(runs_dry([] { main_menu(' '); }));
    EXPECT_NE(row(1).find("Orvan New Jersey 1991"), std::string::npos);
    EXPECT_EQ(cells(1, 66, 14), "04/15/92 10:30");
    EXPECT_NE(row(6).find("Main Menu"), std::string::npos);
    EXPECT_EQ(cells(25, 1, 8), "F1 Help ");
    EXPECT_EQ(cells(25, 73, 8), "F0Return");
    EXPECT_TRUE(highlighted(8, 25));  // the first choice
}

TEST_F(Menus, CommandLineChoice) {
    struct Case {
        char choice;
        bool waits;          // false: the menu was left at once
        const char* status;  // the status line then
        const char* shown;   // a text on the screen then
    };
    const Case cases[] = {
        {'q', false, "", "Main Menu"},
        {'Q', false, "", "Main Menu"},
        {'3', true, "Invalid value", "Main Menu"},
        {'x', true, "Invalid value", "Main Menu"},
        {'1', true, "", "Work on a Tax Return"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.choice));
        const char choice = c.choice;
        EXPECT_EQ(runs_dry([choice] { main_menu(choice); }), c.waits);
        EXPECT_EQ(status_text(), c.status);
        EXPECT_NE(plat::headless_dump().find(c.shown), std::string::npos);
    }
}

TEST_F(Menus, InvalidChoiceStaysUntilTheNextKey) {
    EXPECT_TRUE(runs_dry([] { main_menu('3'); }));
    // Shown after the menu was painted, and not painted over: the menu waits under it.
    EXPECT_EQ(status_text(), "Invalid value");
    EXPECT_TRUE(highlighted(8, 25));
    // The next key takes it away.
    keys({K_DOWN});
    EXPECT_TRUE(runs_dry([] { main_menu('x'); }));
    EXPECT_EQ(status_text(), "");
    EXPECT_TRUE(highlighted(9, 25));
}

TEST_F(Menus, MainMenuRemembersItsOwnLastChoice) {
    // "4" opens the options, whose menu handler leaves menufld on its own choice; leaving them,
    // the main menu shows its bar on "4" again.
    keys({K_DOWN, K_DOWN, K_ENTER, K_ESC});
    EXPECT_TRUE(runs_dry([] { main_menu(' '); }));
    EXPECT_TRUE(highlighted(10, 25));
    EXPECT_FALSE(highlighted(8, 25));
}

TEST_F(Menus, ResumeNeedsAReturnInMemory) {
    keys({'1', '3'});
    EXPECT_TRUE(runs_dry([] { main_menu(' '); }));
    EXPECT_EQ(status_text(), "First load a tax return into memory");
}

TEST_F(Menus, LoadThatLoadsNothingLeavesNoReturnToResume) {
    default_settings();
    actforms[0].aform = FT_1040;  // a return was being worked on
    keys({'2', '3'});
    EXPECT_TRUE(runs_dry([] { work_on_return(); }));
    EXPECT_EQ(status_text(), "First load a tax return into memory");
    EXPECT_FALSE(return_in_memory());
}

TEST_F(Menus, LoadThatFailsShowsItsMessageUntilTheNextKey) {
    default_settings();
    td.write("C/NJ91/BROKEN.NJ1", std::string("\x02\x00", 2));
    keys({'1', '2', 'B', K_ENTER});
    EXPECT_TRUE(runs_dry([] { main_menu(' '); }));
    // Not painted over by the main menu: the loader's message waits for a key.
    EXPECT_EQ(status_text(), "Error loading tax return");
    EXPECT_FALSE(return_in_memory());
    // The next key only takes the message away; then the main menu is painted.
    keys({'1', '2', 'B', K_ENTER, K_DOWN});
    EXPECT_TRUE(runs_dry([] { main_menu(' '); }));
    EXPECT_EQ(status_text(), "");
    EXPECT_NE(row(6).find("Main Menu"), std::string::npos);
    EXPECT_EQ(plat::headless_dump().find("Work on a Tax Return"), std::string::npos);
    EXPECT_TRUE(highlighted(8, 25));
}

TEST_F(Menus, NewReturnNeedsTempSpace) {
    default_settings();
    plat::drives().set_size_override('C', 100000000, 15000);
    keys({'N'});
    EXPECT_TRUE(runs_dry([] { work_on_return(); }));
    EXPECT_EQ(status_text(), "Not enough temp work space");
    EXPECT_FALSE(return_in_memory());
    EXPECT_NE(plat::headless_dump().find("Work on a Tax Return"), std::string::npos);
}

TEST_F(Menus, NewReturnPutsTheMainFormInEntryZero) {
    for (int16_t type : {int16_t{FT_1040}, int16_t{FT_1040NR}}) {
        SCOPED_TRACE(type);
        form[FT_2450].inuse = 2;
        form[FT_2450].firstcpy = 3;
        form[FT_2450].lastcpy = 4;
        form[FT_2450].copyinmem = 4;
        form[FT_SCHA].inuse = 1;
        form[FT_1040].inuse = form[FT_1040NR].inuse = 1;
        actforms[0].diskadr = 400;
        ctr5 = 5;
        errflag = 1;
        plat::headless_push_key(K_ESC);  // for the form handler
        new_return(type);
        const table5& e = actforms[0];
        EXPECT_EQ(e.aform, type);
        EXPECT_EQ(e.copy, 1);
        EXPECT_EQ(e.supf + e.supc + e.supl + e.supl2 + e.nextcpy + e.lvl, 0);
        EXPECT_STREQ(e.suplabel, "   ");
        EXPECT_STREQ(e.formid, "                    ");
        const int32_t diskadr = e.diskadr;  // a packed member, read by value
        EXPECT_EQ(diskadr, -1);
        EXPECT_EQ(ctr5, 0);
        EXPECT_EQ(form[type].inuse, 1);
        EXPECT_EQ(form[type == FT_1040 ? FT_1040NR : FT_1040].inuse, 0);
        EXPECT_EQ(form[FT_2450].inuse + form[FT_2450].firstcpy + form[FT_2450].lastcpy +
                      form[FT_2450].copyinmem + form[FT_SCHA].inuse,
                  0);
        EXPECT_EQ(form[0].inuse, 1);  // the menu screens stay loaded
        EXPECT_TRUE(return_in_memory());
    }
}

TEST_F(Menus, HelpShowsTheKeysOnOffer) {
    keys({K_F1});
    EXPECT_TRUE(runs_dry([] { main_menu(' '); }));
    EXPECT_EQ(cells(3, 17, 32), "Display function key HELP screen");
    EXPECT_EQ(cells(12, 17, 29), "Return to the previous screen");
    EXPECT_EQ(trimmed(cells(4, 17, 60).c_str()), "");
}

TEST_F(Menus, ClosingScreen) {
    end_pgm();
    closing_screen();
    EXPECT_EQ(cells(10, 27, 25), "THANK YOU for using Orvan");
    EXPECT_NE(trimmed(cells(11, 14, 46).c_str()), "");
    EXPECT_NE(trimmed(cells(11, 60, 10).c_str()), "");
    EXPECT_NE(trimmed(cells(12, 27, 40).c_str()), "");
}

}  // namespace
}  // namespace nj
