// Print runs: the set-up string, printing saved returns from the main menu, the form handler's
// print command, the settings a run puts back, and runs that stop.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/save.h"
#include "print/print_testing.h"
#include "print/prtrun.h"
#include "screen/video.h"

namespace nj::testing {
namespace {

TEST(SetupString, MakesTheBytesSentAtTheTopOfEveryPage) {
    struct Case {
        const char* typed;
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {"\\27 E", {27, 'E', 13}},
        {"\\27E", {35, 13}},  // E is taken as a digit: 27 x 10 + 21, kept in 8 bits
        {"\\27\\64", {27, 64, 13}},
        {"ABC", {'A', 'B', 'C', 13}},
        {"\\27 &l1O", {27, '&', 'l', '1', 'O', 13}},
        {"", {}},
        {"                                        ", {}},  // blanks are never sent
        {"\\0\\27", {}},                                   // a 0 byte ends what is sent
    };
    for (const Case& c : cases) {
        std::strcpy(pr_setup1, c.typed);
        setup_string();
        std::vector<int> got;
        for (const unsigned char* p = prstring; *p; ++p) got.push_back(*p);
        EXPECT_EQ(got, c.bytes) << '"' << c.typed << '"';
    }
}

class RunTest : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        pr_type1 = '1';
        printer_defaults();
        pr_opt1 = '1';
        pr_opt2 = pr_opt5 = '1';
        pr_opt3 = 'N';
        pr_opt7 = 'N';
        pr_opt10 = 'Y';
        pr_opt11 = 'N';
        pr_opt12 = '1';
        pr_opt13 = 'Y';
        sort_yn = '2';
        display_desc = 'N';
        sort_dir = 1;
    }

    // Saves a resident return of `name` with a detail list into the returns directory.
    void saved_return(const char* name, const char* first) {
        new_main(FT_1040);
        text(FT_1040, "yname", first);
        text(FT_1040, "lname", name);
        const int k = add_copy(FT_LIST, 0, field_index(FT_1040, "line14"), "14");
        text(FT_LIST, "ldesc", "WAGES");
        text(FT_LIST, "lbuffer", "EMPLOYER", 0);
        amount(FT_LIST, "lamt", 100000, 0);
        (void)k;
        open(0);
        std::memcpy(cfile, "        ", 9);
        std::memcpy(cfile, name, std::strlen(name));
        const std::string path = std::string("C:\\NJ91\\RETURNS\\") + name + ".NJ1";
        ASSERT_EQ(todisk(path.c_str()), 1);
    }
    static int count(const std::string& s, const std::string& what) {
        int n = 0;
        for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
        return n;
    }
    static int run_print_return() {
        int r = -1;
        EXPECT_FALSE(runs_dry([&] { r = print_return('P'); }));
        return r;
    }
};

TEST_F(RunTest, TwoMarkedReturnsPrintIntoTheirOwnFilesAndTheSettingsComeBack) {
    saved_return("SMITH", "JOHN");
    saved_return("JONES", "MARY");
    pr_opt12 = '2';
    pr_opt13 = 'N';
    // The list shows JONES, SMITH: mark both, Enter; then "Print all forms".
    keys({'+', '+', K_ENTER, '3'});
    EXPECT_EQ(run_print_return(), 1);
    const std::string smith = ldt("SMITH");
    const std::string jones = ldt("JONES");
    // Each return prints its whole set twice: the name heads pages 2 and 3 of each NJ-1040, and
    // each set has its statement.
    EXPECT_EQ(count(smith, "SMITH  JOHN"), 4);
    EXPECT_EQ(count(jones, "JONES  MARY"), 4);
    EXPECT_EQ(count(smith, "Other Supporting Detail"), 2);
    EXPECT_EQ(count(jones, "Other Supporting Detail"), 2);
    EXPECT_LT(smith.find("Other Supporting Detail"), smith.rfind("SMITH  JOHN"));
    EXPECT_EQ(jones.find("SMITH"), std::string::npos);
    EXPECT_EQ(pr_opt10, 'Y');
    EXPECT_EQ(printer, PrintOutput::none);
    EXPECT_TRUE(screen_is(menuscr));
}

// Every page of a run begins at a safe point, where a program told to stop may end (after
// keeping the work in hand), so a run of many pages never holds a stop back for long.
TEST_F(RunTest, EveryPageBeginsAtASafePoint) {
    saved_return("SMITH", "JOHN");
    static int pauses;
    pauses = 0;
    set_safe_point_hook([](int idle_ms) {
        if (idle_ms < 0) ++pauses;
    });
    keys({'+', K_ENTER, '3'});
    EXPECT_EQ(run_print_return(), 1);
    set_safe_point_hook(nullptr);
    const std::string out = ldt("SMITH");
    EXPECT_GT(pauses, 1);
    EXPECT_EQ(pauses, count(out, "\f"));  // each page ends with a form feed
}

TEST_F(RunTest, ALaserDataRunPrintsOneCopyAndLeavesTheOptionsAsTheyWere) {
    saved_return("SMITH", "JOHN");
    pr_opt10 = 'N';
    pr_opt11 = 'Y';
    pr_opt12 = '3';
    pr_opt7 = 'Y';
    keys({K_ENTER, '3'});
    EXPECT_EQ(run_print_return(), 1);
    const std::string out = ldt("SMITH");
    EXPECT_EQ(count(out, "\\\\NJ40P1"), 1);
    EXPECT_EQ(count(out, "\\\\N91STMT1"), 1);
    EXPECT_EQ(pr_opt2, '1');
    EXPECT_EQ(pr_opt5, '1');
    EXPECT_EQ(pr_opt7, 'Y');
    EXPECT_EQ(pr_opt10, 'N');
}

TEST_F(RunTest, AMissingPrintFileEndsTheRunAndNoFurtherReturnIsPrinted) {
    saved_return("SMITH", "JOHN");
    saved_return("JONES", "MARY");
    std::filesystem::remove(td.host("C/NJ91/NJ-1040.P91"));
    pr_opt2 = '2';
    // The message stands until the next key.
    keys({'+', '+', K_ENTER, '3'});
    EXPECT_TRUE(runs_dry([] { print_return('P'); }));
    EXPECT_EQ(row(13).substr(25, 27), "Error with    B:NJ-1040.P91");
    EXPECT_EQ(status_text(), "Print file for form not found");
    EXPECT_TRUE(td.exists("C/NJ91/RETURNS/JONES.LDT"));  // opened for the first return
    EXPECT_FALSE(td.exists("C/NJ91/RETURNS/SMITH.LDT"));
    EXPECT_EQ(pr_opt2, '2');
}

TEST_F(RunTest, AReturnThatFailsToLoadIsSaidSoAndTheRunGoesOn) {
    saved_return("SMITH", "JOHN");
    td.write("C/NJ91/RETURNS/BROKEN.NJ1", std::string("\x02\x00", 2));
    // The list shows BROKEN, SMITH: both marked. The loader's message waits for a key.
    keys({'+', '+', K_ENTER, '3'});
    EXPECT_TRUE(runs_dry([] { print_return('P'); }));
    EXPECT_EQ(status_text(), "Error loading tax return");
    EXPECT_FALSE(td.exists("C/NJ91/RETURNS/SMITH.LDT"));
    // After it, the next marked return prints.
    sort_dir = 1;
    keys({'+', '+', K_ENTER, '3', 'x'});
    EXPECT_EQ(run_print_return(), 1);
    EXPECT_EQ(count(ldt("SMITH"), "SMITH  JOHN"), 2);
    EXPECT_FALSE(td.exists("C/NJ91/RETURNS/BROKEN.LDT"));
}

TEST_F(RunTest, ADamagedPrintFileIsNamedAndTheRunGoesOnWithTheOtherForms) {
    saved_return("SMITH", "JOHN");
    std::string random(2000, '\0');
    std::mt19937 rng(1991);
    for (char& c : random) c = static_cast<char>(rng() % 0x2F);  // never a '/'
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"random bytes", random},
        {"empty", ""},
        {"zeros", std::string(500, '\0')},
        {"a section marker alone", "//1"},
        {"other sections only",
         "//2\xE4"
         "1\xDD\xF0"},
        {"a command cut short",
         "//1\xE4"
         "1\xDF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        td.write("C/NJ91/NJ-1040.P91", c.bytes);
        std::filesystem::remove(td.host("C/NJ91/RETURNS/SMITH.LDT"));
        sort_dir = 1;
        keys({K_ENTER, '3'});
        EXPECT_TRUE(runs_dry([] { print_return('P'); }));
        EXPECT_EQ(status_text(), "Print file for form not found");
        EXPECT_EQ(row(13).substr(25, 25), "Error with    NJ-1040.P91");
        // After a key the run goes on: the detail list's statement is printed. (The run reads the
        // keyboard as it goes through a print file, so keys typed ahead for it are many.)
        sort_dir = 1;
        keys({K_ENTER, '3'});
        for (int k = 0; k < 2100; ++k) plat::headless_push_key('x');
        EXPECT_EQ(run_print_return(), 1);
        plat::console_start_headless();
        const std::string out = ldt("SMITH");
        EXPECT_EQ(count(out, "SMITH  JOHN"), 0);
        EXPECT_EQ(count(out, "Other Supporting Detail"), 1);
    }
}

TEST_F(RunTest, LeavingTheListOrThePrintMenuPrintsNothing) {
    saved_return("SMITH", "JOHN");
    struct Case {
        std::vector<int> keys;
        const char* what;
    };
    for (const Case& c : {Case{{K_ESC}, "Esc in the list"}, Case{{K_F10}, "F10 in the list"},
                          Case{{K_ENTER, 'Q'}, "Q in the print menu"},
                          Case{{K_ENTER, K_ESC}, "Esc in the print menu"}}) {
        for (int k : c.keys) plat::headless_push_key(k);
        EXPECT_EQ(run_print_return(), 1) << c.what;
        EXPECT_FALSE(td.exists("C/NJ91/RETURNS/SMITH.LDT")) << c.what;
    }
    // No return at all: 0, the main menu is not painted again.
    std::filesystem::remove(td.host("C/NJ91/RETURNS/SMITH.NJ1"));
    sort_dir = 1;
    EXPECT_EQ(run_print_return(), 0);
}

TEST_F(RunTest, APrinterThatIsNotReadyAsksAndEscStops) {
    saved_return("SMITH", "JOHN");
    pr_opt10 = 'N';
    plat::printer_ports().set(0, {});  // nothing on LPT1
    keys({K_ENTER, '3'});
    EXPECT_TRUE(runs_dry([] { print_return('P'); }));
    EXPECT_EQ(status_text(), "Printer not ready. Correct and press any key.");
    keys({K_ENTER, '3', K_ESC});
    EXPECT_EQ(run_print_return(), 1);
    EXPECT_EQ(plat::printer_pending(0), 0u);
    EXPECT_FALSE(td.exists("lpt1.out"));
    // Any other key goes on; a destination that then refuses the run says so, until a key.
    keys({K_ENTER, '3', 'x'});
    EXPECT_TRUE(runs_dry([] { print_return('P'); }));
    EXPECT_EQ(status_text(), "Printer not ready. Correct and press any key.");
    errflag = 0;
    EXPECT_EQ(plat::printer_pending(0), 0u);
    // A ready port gets the run as one job at its end.
    plat::printer_ports().set(0, {plat::PrinterPort::Kind::file, port_file()});
    keys({K_ENTER, '3'});
    EXPECT_EQ(run_print_return(), 1);
    const std::string job = td.read("lpt1.out");
    EXPECT_EQ(count(job, "SMITH  JOHN"), 2);
    EXPECT_EQ(count(job, "Other Supporting Detail"), 1);
}

TEST_F(RunTest, TheSpoolFileInTheReturnsDirectoryIsReadyForTheFirstRun) {
    saved_return("SMITH", "JOHN");
    pr_opt10 = 'N';
    plat::printer_ports().set(0, {plat::PrinterPort::Kind::spool, ""});
    // No run has named the spool directory yet, or the last one named a directory since changed.
    for (const char* before : {"", "C:\\GONE"}) {
        SCOPED_TRACE(before);
        plat::printer_set_spool_dir(before);
        std::filesystem::remove(td.host("C/NJ91/RETURNS/LPT1.PRN"));
        keys({K_ENTER, '3'});
        EXPECT_EQ(run_print_return(), 1);
        EXPECT_EQ(status_text(), "");
        EXPECT_EQ(count(td.read("C/NJ91/RETURNS/LPT1.PRN"), "SMITH  JOHN"), 2);
    }
}

TEST_F(RunTest, SelectedFormsAloneArePrinted) {
    new_main(FT_1040);
    text(FT_1040, "lname", "DOE");
    add_copy(FT_WS2, 0, field_index(FT_1040, "line19b"), "19b");
    open(0);
    pr_opt1 = '2';
    printer = PrintOutput::none;
    setup_string();
    // The list of the return's forms: the NJ-1040, then Worksheet 2; mark the worksheet alone.
    keys({K_DOWN, '+', K_ENTER});
    EXPECT_EQ(print_loop(), 1);
    end_output();
    const std::string out = ldt();
    EXPECT_NE(out.find("WORKSHEET 2"), std::string::npos);
    EXPECT_EQ(out.find("RESIDENT RETURN"), std::string::npos);
    // Leaving the list with Esc stops the run.
    keys({K_ESC});
    EXPECT_EQ(print_loop(), K_ESC);
}

TEST_F(RunTest, WithoutFormsChosenTheOutputIsStillMade) {
    saved_return("SMITH", "JOHN");
    pr_opt1 = '0';  // neither all forms nor a selection
    printer = PrintOutput::none;
    setup_string();
    EXPECT_EQ(print_loop(), 1);
    end_output();
    EXPECT_TRUE(td.exists("C/NJ91/RETURNS/SMITH.LDT"));
    EXPECT_EQ(ldt(), "");
}

TEST_F(RunTest, ADiskOutputFileThatCannotBeMadeStopsTheRunWithAMessage) {
    saved_return("SMITH", "JOHN");
    pad_text(d_returns, "C:\\NOSUCH", 25);
    printer = PrintOutput::none;
    EXPECT_EQ(print_loop(), K_ESC);
    EXPECT_EQ(status_text(), "Can't create tax file");
}

TEST_F(RunTest, TheFormHandlersPrintNamesAnUnnamedReturnAndKeepsTheCopiesBeingEdited) {
    new_main(FT_1040);
    text(FT_1040, "lname", "DOE");
    std::vector<int> lists;
    for (const char* d : {"FIRST", "SECOND", "THIRD"}) {
        lists.push_back(add_copy(FT_LIST, 0, field_index(FT_1040, "line14"), "14"));
        text(FT_LIST, "ldesc", d);
    }
    // The handler is editing the second list.
    open(lists[1]);
    std::memcpy(cfile, "        ", 9);
    keys({'3'});
    EXPECT_FALSE(runs_dry([] { print_in_memory(FT_LIST); }));
    const std::string out = td.read("C/NJ91/RETURNS/TAX.LDT");
    EXPECT_EQ(count(out, "FIRST"), 1);
    EXPECT_EQ(count(out, "THIRD"), 1);
    EXPECT_STREQ(cfile, "TAX     ");
    EXPECT_EQ(frminmem, FT_LIST);
    EXPECT_EQ(form[FT_LIST].copyinmem, lists[1]);
    EXPECT_EQ(std::string(u.fLIST.ldesc).substr(0, 6), "SECOND");
    EXPECT_EQ(pr_opt10, 'Y');
}

}  // namespace
}  // namespace nj::testing
