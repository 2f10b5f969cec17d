// Tests of the tax summary window.
#include "forms/taxsum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/formhdlr_testing.h"

namespace nj::testing {
namespace {

// Sets amounts straight into f40, runs tax_summary without any computation in between, and
// compares the screen with them. One test inspects the window while it is still up; the other
// presses a key and checks the state left behind. Both begin with start_return, and amounts reads
// through duser, so it needs the window's fields still loaded there.
class TaxSummary : public HandlerTest {
  protected:
    // The ten amounts of the window, as shown.
    static std::vector<std::string> amounts() {
        // The ten descriptors sit consecutively in duser from the first data field of menu page 9.
        // Leading blanks are cut; a field must show something, because substr throws when
        // find_first_not_of finds nothing.
        std::vector<std::string> out;
        const int first = form[0].dpg[9];
        for (int k = 0; k < 10; ++k) {
            const table1a& d = duser[first + k];
            std::string s = cells(d.drow, d.dcol, d.len);
            out.push_back(s.substr(s.find_first_not_of(' ')));
        }
        return out;
    }
};

TEST_F(TaxSummary, ShowsTheMainFormsLinesAsLastComputed) {
    struct Case {
        int main;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {FT_1040,
         {"1000.01", "2000.02", "3000.03", "4000.04", "5000.05", "6000.06", "7000.07", "8000.08",
          "9000.09", "10000.10"}},
        // The nonresident return has no credit and no other tax: those lines read 0.00.
        {FT_1040NR,
         {"1100.11", "1200.12", "1300.13", "7000.07", "0.00", "0.00", "7000.07", "1400.14",
          "9000.09", "10000.10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        start_return(c.main);
        // Amounts are in cents, so 100001 must show as 1000.01. Both forms get the same values,
        // all distinct, so a line read from the wrong member shows up: the nonresident case
        // expects 1100.11 from nr14cb, not 1000.01 from line26c.
        f40.line26c = 100001;
        f40.line30 = 200002;
        f40.line31 = 300003;
        f40.line32 = 400004;
        f40.line33 = 500005;
        f40.line35 = 600006;
        f40.tottax = 700007;
        f40.line42 = 800008;
        f40.overpaid = 900009;
        f40.balancedue = 1000010;
        f40.nr14cb = 110011;
        f40.nr19 = 120012;
        f40.nr21 = 130013;
        f40.nr27 = 140014;
        ASSERT_TRUE(runs_dry([] { tax_summary(); }));
        EXPECT_TRUE(screen_is(optscr));
        EXPECT_NE(row(4).find("Tax Summary"), std::string::npos);
        EXPECT_EQ(amounts(), c.shown);
        EXPECT_EQ(cells(25, 1, 8), "F1      ");
        EXPECT_EQ(cells(25, 73, 8), "F0Return");
    }
}

TEST_F(TaxSummary, AnyKeyGoesBackWithTheMainMenuScreensAndNoFieldOnTheReturn) {
    start_return(FT_1040);
    keys({K_F8});  // an extended key is read whole
    EXPECT_FALSE(runs_dry([] { tax_summary(); }));
    EXPECT_TRUE(screen_is(menuscr));
    EXPECT_EQ(form[0].inuse, 1);
    EXPECT_EQ(plat::headless_pending(), 0);
    // The menu's field pointers must lie outside f40's half-open byte range, otherwise typing in a
    // menu field would change the return.
    const auto* lo = reinterpret_cast<const unsigned char*>(&f40);
    for (int i = 0; i < field_count(0); ++i) {
        const auto* p = static_cast<const unsigned char*>(duser[i].uval);
        EXPECT_FALSE(p >= lo && p < lo + sizeof f40) << "menu field " << i;
    }
}

}  // namespace
}  // namespace nj::testing
