// The print menu and the printer set-up screens, driven by keys as the user drives them.
#include <cstring>
#include <string>
#include <vector>

#include "print/print_testing.h"
#include "print/prtsetup.h"

namespace nj::testing {
namespace {

class SetupTest : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        pr_type1 = '1';
        pr_connect1 = '1';
        printer_code_override = 'D';
        printer_defaults();
        pr_opt2 = pr_opt5 = '1';
    }
    // Runs the print menu with the keys given; answers its answer (0 when it waited for more).
    static int menu(std::initializer_list<int> k) {
        keys(k);
        int r = 0;
        runs_dry([&] { r = print_sel(); });
        return r;
    }
    static std::string screen_text() { return plat::headless_dump(); }
};

TEST_F(SetupTest, ThePrintMenuShowsThePrinterAndModesAndLeavesWithF2OrF10) {
    pr_type1 = '2';
    pr_opt2 = '2';
    pr_opt5 = '1';
    keys({});
    EXPECT_TRUE(runs_dry([] { print_sel(); }));
    EXPECT_TRUE(screen_is(printscr));
    const std::string s = screen_text();
    EXPECT_NE(s.find("Epson 24-pin"), std::string::npos);
    EXPECT_NE(s.find("Data Only; Substitute"), std::string::npos);
    struct Case {
        int key;
        int result;
        char opt1;
    };
    for (const Case& c : {Case{'3', K_F2, '1'}, Case{'4', K_F2, '2'}, Case{'q', K_F10, '2'},
                          Case{K_ESC, K_F10, '2'}, Case{K_F10, K_F10, '2'}}) {
        EXPECT_EQ(menu({c.key}), c.result) << c.key;
        EXPECT_EQ(pr_opt1, c.opt1) << c.key;
        EXPECT_TRUE(screen_is(menuscr)) << c.key;  // the main menu screens are back
    }
    // F1 shows the help of the keys on offer, then the menu again.
    EXPECT_EQ(menu({K_F1, K_ENTER, '3'}), K_F2);
}

TEST_F(SetupTest, ModesText) {
    struct Case {
        char main, supporting;
        const char* text;
    };
    for (const Case& c :
         {Case{'1', '1', "Draft; Substitute"}, Case{'2', '2', "Data Only; Data Only"},
          Case{'3', '3', "Laser; Laser"}, Case{'4', '1', "Graphic; Substitute"}}) {
        pr_opt2 = c.main;
        pr_opt5 = c.supporting;
        char out[32];
        print_modes_text(out);
        EXPECT_STREQ(out, c.text);
    }
}

TEST_F(SetupTest, TheDefinePrinterScreenShowsTheCodesStateAndRefusesCodesOnHP) {
    std::strcpy(pr_setup1, "\\27E\\27&l1O and moreXYZ, past twenty");
    pr_connect1 = '2';
    keys({'1'});
    EXPECT_TRUE(runs_dry([] { print_sel(); }));
    std::string s = screen_text();
    EXPECT_NE(s.find("Default Codes"), std::string::npos);
    EXPECT_NE(s.find("LPT2"), std::string::npos);
    EXPECT_NE(s.find("\\27E\\27&l1O and more"), std::string::npos);
    EXPECT_EQ(s.find("moreX"), std::string::npos);  // 20 characters shown
    // The printer type HP Laserjet: codes N/A, and asking for them is refused.
    keys({'1', '1', '5'});
    EXPECT_TRUE(runs_dry([] { print_sel(); }));
    EXPECT_EQ(pr_type1, '5');
    s = screen_text();
    EXPECT_NE(s.find("HP Laserjet"), std::string::npos);
    EXPECT_NE(s.find("N/A"), std::string::npos);
    keys({'1', '2'});
    EXPECT_TRUE(runs_dry([] { print_sel(); }));
    EXPECT_EQ(status_text(), "Can't change control codes on HP printer");
    EXPECT_EQ(printer_code_override, 'D');
}

TEST_F(SetupTest, ControlCodesChangeOnlyWhenConfirmed) {
    const int16_t before = printer_codeb[0];
    ASSERT_EQ(printer_codea[0], 27);
    // Code A's second byte becomes 69 ('E'): define printer, control codes, Tab to byte 2, type.
    const std::initializer_list<int> edit = {'1', '2', K_TAB, '6', '9', K_TAB, K_ESC};
    keys(edit);
    keys({'N', K_ESC, K_ESC});  // No: nothing changes
    EXPECT_EQ(menu({}), K_F10);
    EXPECT_EQ(printer_codeb[0], before);
    EXPECT_EQ(printer_code_override, 'D');
    keys(edit);
    keys({'Y', K_ESC, K_ESC});
    EXPECT_EQ(menu({}), K_F10);
    EXPECT_EQ(printer_codeb[0], 69);
    EXPECT_EQ(printer_code_override, 'M');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(printer_command[0])),
              "\x1b"
              "E");
}

TEST_F(SetupTest, ChangingThePrinterWithHandSetCodesAsksWhetherToResetThem) {
    printer_codeb[0] = 'X';
    printer_code_override = 'M';
    override_printer_codes();
    // No: the hand-set codes A-K stay, L-O come from the new driver.
    keys({'1', '1', '3', 'N', K_ESC, K_ESC});
    EXPECT_EQ(menu({}), K_F10);
    EXPECT_EQ(pr_type1, '3');
    EXPECT_EQ(printer_code_override, 'M');
    EXPECT_EQ(printer_command[0][1], 'X');
    // Yes: the driver's codes again.
    keys({'1', '1', '4', 'Y', K_ESC, K_ESC});
    EXPECT_EQ(menu({}), K_F10);
    EXPECT_EQ(printer_code_override, 'D');
    EXPECT_NE(printer_command[0][1], 'X');
}

TEST_F(SetupTest, AQuestionLeavesNothingBesideTheDefinePrinterScreen) {
    // The question window (rows 9-15, columns 13-67) is wider than the define printer screen
    // (columns 16-72); both questions of that screen are asked.
    printer_code_override = 'M';
    const struct {
        const char* what;
        std::vector<int> keys;
    } cases[] = {
        {"reset the codes?", {'1', '1', '3', 'Y'}},
        {"change the codes?", {'1', '2', K_ESC, 'N'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k : c.keys) plat::headless_push_key(k);
        EXPECT_EQ(menu({}), 0);  // the define printer screen waits again
        EXPECT_NE(row(8).find("Printer type"), std::string::npos);
        // Columns 13-15: no question frame; the print menu's own frame, as it was, at 14.
        for (int r = 9; r <= 15; ++r) EXPECT_EQ(row(r).substr(12, 3), " \xBA ") << r;
        plat::console_start_headless();
    }
}

TEST_F(SetupTest, PortAndSetUpString) {
    keys({'1', '3', '3', K_ESC, K_ESC});
    EXPECT_EQ(menu({}), K_F10);
    EXPECT_EQ(pr_connect1, '3');
    std::memset(pr_setup1, ' ', 40);
    pr_setup1[40] = 0;
    keys({'1', '4'});
    for (char c : std::string("\\27 E")) plat::headless_push_key(static_cast<unsigned char>(c));
    keys({K_ENTER, K_ESC, K_ESC});
    EXPECT_EQ(menu({}), K_F10);
    EXPECT_EQ(std::string(pr_setup1).substr(0, 6), "\\27 E ");
}

TEST_F(SetupTest, PrintOptionsAreKeptAndTheAdjustmentsTakeTheirNumbers) {
    // Print options: the copies (fourth field) 3, the horizontal adjustment (eighth) -2, the
    // vertical one (ninth) "x" (no number), then F2.
    keys({'2', K_ENTER, K_ENTER, K_ENTER, '3', K_ENTER, K_ENTER, K_ENTER, K_ENTER, '-', '2',
          K_ENTER, 'x', K_ENTER, K_F2, K_ESC});
    EXPECT_EQ(menu({}), K_F10);
    EXPECT_EQ(pr_opt12, '3');
    EXPECT_EQ(std::string(horiz_in), "-2 ");
    EXPECT_EQ(horiz_adj, -2);
    EXPECT_EQ(vert_adj, 0);
    // A mode outside 1-3 is refused with message 2.
    keys({'2', '4'});
    keys({K_ENTER});
    EXPECT_TRUE(runs_dry([] { print_sel(); }));
    EXPECT_EQ(status_text(), "Invalid value");
    EXPECT_EQ(pr_opt2, '4');  // as typed: the field stays until it is mended
}

TEST(AdjustmentValue, TheWholeNumberAtTheStart) {
    struct Case {
        const char* typed;
        int16_t v;
    };
    for (const Case& c : {Case{"-2 ", -2}, Case{" 15", 15}, Case{"+3", 3}, Case{"   ", 0},
                          Case{"x1 ", 0}, Case{"12x", 12}}) {
        EXPECT_EQ(adjustment_value(c.typed), c.v) << c.typed;
    }
}

}  // namespace
}  // namespace nj::testing
