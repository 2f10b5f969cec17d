// The computation on the status row: the tax line and the notice while the return recalculates.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/screenbuf.h"
#include "screen/video.h"
#include "tax/njrecalc.h"
#include "tax/tax_testing.h"

namespace nj {
namespace {

using taxtest::dollars;

class StatusRow : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::headless_on_dry(nullptr);
        plat::console_start_headless();
        monitor = 'C';
        default_colours();
        taxtest::fresh_return();
        for (int c = 1; c <= 80; ++c) plat::vscreen().put(24, c, '#', 0x1f);
    }
    static std::string row24() { return plat::vscreen().row_text(24); }
    static std::string at(int col, int n) { return row24().substr(col - 1, n); }
};

TEST_F(StatusRow, TaxLineWithBalanceDueOrOverpayment) {
    struct Case {
        int32_t tottax, overpaid, balancedue;
        const char* line;  // columns 1-50
    };
    const Case cases[] = {
        {dollars(1234.56), 0, dollars(50.00), "   TAX =         1234.56  BALANCE DUE =      50.00"},
        {dollars(10.00), dollars(7.05), 0, "   TAX =           10.00  OVERPAID =       7.05   "},
        // Nothing owed and nothing overpaid: the balance due, its zero amount blank.
        {0, 0, 0, "   TAX =                  BALANCE DUE =           "},
        {dollars(99999.99), -5, -dollars(1.00),
         "   TAX =        99999.99  BALANCE DUE =      -1.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        f40.tottax = c.tottax;
        f40.overpaid = c.overpaid;
        f40.balancedue = c.balancedue;
        scr_attr = 0x07;
        tax_stat();
        EXPECT_EQ(at(1, 50), c.line);
        EXPECT_EQ(at(51, 30), std::string(3, ' ') + std::string(27, '#'));
        EXPECT_EQ(plat::vscreen().attr(24, 1), 0x07);  // cleared in the attribute it found
        EXPECT_EQ(plat::vscreen().attr(24, 4), c_message);
        EXPECT_EQ(plat::vscreen().attr(24, 54), 0x1f);
    }
}

// Looks at the status row when the first copy is made current.
class WatchingStorage : public taxtest::CopyStorage {
  public:
    std::string seen;
    unsigned char seen_attr = 0;
    void select(int type, int index) override {
        if (seen.empty()) {
            seen = plat::vscreen().row_text(24);
            seen_attr = plat::vscreen().attr(24, 4);
        }
        CopyStorage::select(type, index);
    }
};

TEST_F(StatusRow, CalculatingShowsWhileTheReturnRecalculates) {
    taxtest::attach(FT_SCHB);
    f40.line14 = dollars(100.00);
    c_message = 0x13;  // cyan on blue: the notice adds the intensity bit
    WatchingStorage st;
    calc_all(st);
    EXPECT_EQ(st.selected, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(st.seen.substr(0, 60), "   Calculating..." + std::string(37, ' ') + "######");
    EXPECT_EQ(st.seen_attr, 0x1b);
    EXPECT_EQ(f40.line26c, dollars(100.00));
    EXPECT_EQ(row24().substr(0, 79), std::string(79, ' '));  // the status line is cleared after
}

}  // namespace
}  // namespace nj
