// The nonresident return NJ-1040NR.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "state/fieldmap.h"
#include "state/settings.h"
#include "tax/njrecalc.h"
#include "tax/tax_testing.h"

namespace nj {
namespace {

using taxtest::attach;
using taxtest::CopyStorage;
using taxtest::dollars;
using taxtest::val;

// Drives calc_NJ40NR through the global f40: a test fills input lines, calls compute and compares
// the lines it wrote. SetUp starts a new nonresident return, and tests that run several cases call
// it again by hand, because the framework runs it only once per test. The storage st belongs to
// the fixture and is not renewed by such a call; supporting forms are attached to the return and
// their inputs placed in st.data before computing.
class Nonresident : public ::testing::Test {
  protected:
    void SetUp() override { taxtest::fresh_return(FT_1040NR); }
    void compute() { calc_NJ40NR(st); }
    CopyStorage st;
};

// Follows one figure through the whole form: 30,000.00 of 60,000.00 is a 50% share, so half of the
// 1,000.00 exemption comes off column B, and the tax on the remaining 29,500.00 is set against
// 700.00 withheld.
TEST_F(Nonresident, AWholeReturnLineByLine) {
    f40.nr33a = dollars(60000.00);
    f40.nr33b = dollars(30000.00);
    f40.withheld = dollars(700.00);
    compute();
    EXPECT_EQ(val(f40.nr44a), dollars(60000.00));
    EXPECT_EQ(val(f40.nr14aa), dollars(60000.00));
    EXPECT_EQ(val(f40.nr44b), dollars(30000.00));
    EXPECT_EQ(val(f40.nr14ab), dollars(30000.00));
    EXPECT_EQ(val(f40.nr14ca), dollars(60000.00));
    EXPECT_EQ(val(f40.nr14cb), dollars(30000.00));
    EXPECT_EQ(val(f40.nr15), 5000);
    EXPECT_EQ(val(f40.nr16a), dollars(1000.00));
    EXPECT_EQ(val(f40.nr16c), dollars(1000.00));  // months 0: twelve twelfths
    EXPECT_EQ(val(f40.nr19), dollars(1000.00));
    EXPECT_EQ(val(f40.nr20), dollars(500.00));
    EXPECT_EQ(val(f40.nr21), dollars(29500.00));
    EXPECT_EQ(val(f40.tottax), dollars(637.50));  // 400.00 + 9,500.00 x 2.5%
    EXPECT_EQ(val(f40.nr27), dollars(700.00));
    EXPECT_EQ(val(f40.overpaid), dollars(62.50));
    EXPECT_EQ(val(f40.refund), dollars(62.50));
    EXPECT_EQ(val(f40.balancedue), 0);
}

TEST_F(Nonresident, IncomePercentage) {
    struct Case {
        int32_t a, b;  // income after adjustments, columns A and B
        int32_t nr15;
    };
    // The share is rounded at the fourth decimal place: 0.123456 gives 1235 and one third gives
    // 3333. The row with nothing in column A covers the zero divisor.
    const Case cases[] = {
        {dollars(50000.00), dollars(50000.00), 10000},
        {dollars(50000.00), dollars(25000.00), 5000},
        {1000000, 123456, 1235},                        // 0.123456 to four places
        {dollars(10000.00), dollars(30000.00), 10000},  // more in B than in A: at most 100%
        {0, dollars(100.00), 0},
        {3, 1, 3333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " " << c.b);
        SetUp();
        f40.nr34a = c.a;
        f40.nr34b = c.b;
        f40.nr18 = dollars(1000.00);
        compute();
        EXPECT_EQ(val(f40.nr14ca), c.a);
        EXPECT_EQ(val(f40.nr14cb), c.b);
        EXPECT_EQ(val(f40.nr15), val(c.nr15));
        // The expected value comes from percent_of itself, so this checks which lines are combined
        // and not the rounding, which has its own tests.
        EXPECT_EQ(val(f40.nr20), percent_of(f40.nr19, c.nr15));
        if (c.a == 0) {
            EXPECT_EQ(val(f40.nr20), 0);
        }
    }
}

TEST_F(Nonresident, WageAllocationByDays) {
    struct Case {
        int32_t wages;
        int16_t total, off, outside;
        int16_t worked, in_nj;
        int32_t allocated, nr33b;
    };
    // First row: 250 - 10 = 240 days worked, 240 - 60 = 180 in New Jersey, a ratio of 0.75 and so
    // 30,000.00 of 40,000.00. In the last row two thirds of 100.00 is 66.666..., cut to 66.66.
    const Case cases[] = {
        {dollars(40000.00), 250, 10, 60, 240, 180, dollars(30000.00), dollars(30000.00)},
        {dollars(40000.00), 10, 20, 0, 0, 0, 0, 0},      // more days off than days
        {dollars(40000.00), 100, 0, 150, 100, 0, 0, 0},  // all worked outside
        {dollars(100.00), 3, 0, 1, 3, 2, dollars(66.66), dollars(66.66)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.total << "/" << c.off << "/" << c.outside);
        SetUp();
        f40.nr33b = dollars(1.00);  // replaced while there are wages to allocate
        f40.nr55 = c.wages;
        f40.nr56 = c.total;
        f40.nr57 = c.off;
        f40.nr59 = c.outside;
        compute();
        EXPECT_EQ(f40.nr58, c.worked);
        EXPECT_EQ(f40.nr60, c.in_nj);
        EXPECT_EQ(val(f40.nr61), c.allocated);
        EXPECT_EQ(val(f40.nr33b), val(c.nr33b));
    }
}

TEST_F(Nonresident, WithoutWagesToAllocateTheDaysAreClearedAndLine33bKept) {
    f40.nr33b = dollars(5.00);
    // Any amount not above 0 takes the branch without allocation; the day fields are filled with
    // different values so that one left uncleared would show.
    f40.nr55 = -1;
    f40.nr56 = 200;
    f40.nr57 = 3;
    f40.nr58 = 4;
    f40.nr59 = 5;
    f40.nr60 = 6;
    f40.nr61 = 7;
    compute();
    EXPECT_EQ(val(f40.nr33b), dollars(5.00));
    // The OR is 0 only when all five day counts are 0.
    EXPECT_EQ(f40.nr56 | f40.nr57 | f40.nr58 | f40.nr59 | f40.nr60, 0);
    EXPECT_EQ(val(f40.nr61), 0);
}

TEST_F(Nonresident, AllocatedWagesPassTheWholeDollarRule) {
    whole_dol = 'Y';
    f40.nr55 = dollars(100.00);
    // No days off are entered, so three days were worked and two of them in New Jersey.
    f40.nr56 = 3;
    f40.nr59 = 1;
    compute();
    EXPECT_EQ(val(f40.nr61), dollars(67.00));  // 66.66 rounded
}

TEST_F(Nonresident, ExemptionsProratedByMonthsOutside) {
    struct Case {
        int16_t months, months_after;
        int32_t nr16c;
    };
    // Out-of-range months are checked on both sides, 13 and -1, along with the valid ends: 0
    // leaves the full 2,000.00 and 12 leaves nothing.
    const Case cases[] = {
        {3, 3, dollars(1500.00)},   // two exemptions, nine twelfths
        {13, 0, dollars(2000.00)},  // stored back as 0, exemptions whole
        {-1, 0, dollars(2000.00)}, {0, 0, dollars(2000.00)}, {12, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.months);
        SetUp();
        // The spouse box brings ex12a to 2, hence 2,000.00 before the proration.
        f40.exs = 'X';
        f40.months = c.months;
        compute();
        EXPECT_EQ(f40.ex12a, 2);
        EXPECT_EQ(val(f40.nr16a), dollars(2000.00));
        EXPECT_EQ(f40.months, c.months_after);
        EXPECT_EQ(val(f40.nr16c), val(c.nr16c));
    }
}

TEST_F(Nonresident, ColumnsClampTheirLinesAndPensionIsNetted) {
    // Negative entries in either column must become 0 in their own field, not merely drop out of
    // the total.
    f40.nr33a = -dollars(1.00);
    f40.nr43a = -dollars(2.00);
    f40.nr40a = -dollars(3.00);
    f40.nr40b = dollars(4.00);
    f40.nr39b = -dollars(5.00);
    f40.nr41a = dollars(100.00);
    f40.nr41b = dollars(60.00);
    f40.nr14ba = dollars(10.00);
    f40.nr14bb = dollars(70.00);
    compute();
    EXPECT_EQ(val(f40.nr33a), 0);
    EXPECT_EQ(val(f40.nr43a), 0);
    EXPECT_EQ(val(f40.nr40a), 0);
    EXPECT_EQ(val(f40.nr40c), -dollars(4.00));  // not limited
    EXPECT_EQ(val(f40.nr39b), 0);
    // 100.00 from nr41a less the 4.00 of nr40c; the adjustment of 10.00 then leaves 86.00. Column
    // B goes 60.00 - 70.00 and stops at 0.
    EXPECT_EQ(val(f40.nr44a), dollars(96.00));
    EXPECT_EQ(val(f40.nr44b), dollars(60.00));
    EXPECT_EQ(val(f40.nr14ca), dollars(86.00));
    EXPECT_EQ(val(f40.nr14cb), 0);
}

TEST_F(Nonresident, MedicalExpensesAboveTwoPercentOfColumnA) {
    f40.nr34a = dollars(10000.00);
    f40.nr17a = dollars(300.00);
    compute();
    EXPECT_EQ(val(f40.nr17b), dollars(200.00));
    EXPECT_EQ(val(f40.nr17c), dollars(100.00));
    // Second case, no expenses entered: nr17b is cleared too, although 2% of the income would
    // still be 200.00.
    SetUp();
    f40.nr34a = dollars(10000.00);
    compute();
    EXPECT_EQ(val(f40.nr17b), 0);
    EXPECT_EQ(val(f40.nr17c), 0);
}

TEST_F(Nonresident, AppliedAmountsAreLimitedOnlyInTheirTotal) {
    // With no income there is no tax, so the whole 50.00 withheld is overpaid, less than the 71.00
    // applied.
    f40.withheld = dollars(50.00);
    f40.nr30a = dollars(30.00);
    f40.nr30b = dollars(40.00);
    f40.nr30c = dollars(1.00);
    compute();
    EXPECT_EQ(val(f40.tottax), 0);
    EXPECT_EQ(val(f40.overpaid), dollars(50.00));
    EXPECT_EQ(val(f40.nr31), dollars(50.00));
    EXPECT_EQ(val(f40.refund), 0);
    EXPECT_EQ(val(f40.nr30a), dollars(30.00));
    EXPECT_EQ(val(f40.nr30b), dollars(40.00));

    SetUp();
    f40.nr34b = f40.nr34a = dollars(40000.00);
    f40.nr30a = dollars(30.00);
    // Leftovers from an earlier computation: a return with tax to pay must clear them along with
    // the applied amounts.
    f40.refund = f40.overpaid = 5;
    compute();
    EXPECT_GT(val(f40.balancedue), 0);
    EXPECT_EQ(val(f40.balancedue), val(f40.tottax));
    EXPECT_EQ(val(f40.nr30a), 0);
    EXPECT_EQ(val(f40.nr31), 0);
    EXPECT_EQ(val(f40.overpaid), 0);
    EXPECT_EQ(val(f40.refund), 0);
}

TEST_F(Nonresident, SchedulesAndWorksheetsFeedTheirLines) {
    const int b = attach(FT_SCHB, 0, 90);
    const int c = attach(FT_SCHC, 0, 95);
    const int w2 = attach(FT_WS2, 0, 80);
    // The loss of 500.00 plus 50.00 and 25.00 makes the -425.00 expected in nr48.
    st.data[b].fSCHB.schbsale[1] = dollars(100.00);
    st.data[b].fSCHB.schbcost[1] = dollars(600.00);  // a net loss
    st.data[b].fSCHB.schb2 = dollars(50.00);
    st.data[b].fSCHB.schb3 = dollars(25.00);
    st.data[c].fSCHC.schcroy[0] = dollars(80.00);
    st.data[w2].fWS2.qualify_sps = 'Y';
    // Above the 5,000.00 that status "3" allows, so nr40b is the limit and 8,000.00 - 5,000.00
    // leaves 3,000.00 in nr40c.
    st.data[w2].fWS2.line2b = dollars(9000.00);
    f40.filstat = '3';
    f40.nr40a = dollars(8000.00);
    compute();
    EXPECT_EQ(val(f40.nr45), -dollars(500.00));
    EXPECT_EQ(val(f40.nr46), dollars(50.00));
    EXPECT_EQ(val(f40.nr47), dollars(25.00));
    EXPECT_EQ(val(f40.nr48), -dollars(425.00));  // stays negative
    EXPECT_EQ(val(f40.nr37b), 0);                // clamped in column B
    EXPECT_EQ(val(f40.nr49), dollars(80.00));
    EXPECT_EQ(val(f40.nr38b), dollars(80.00));
    EXPECT_EQ(val(f40.nr51), dollars(80.00));
    EXPECT_EQ(val(f40.nr40b), dollars(5000.00));  // status "3" limit
    EXPECT_EQ(val(f40.nr40c), dollars(3000.00));
    EXPECT_EQ(val(f40.line19b), 0);  // the resident line is not touched
}

TEST_F(Nonresident, OtherIncomeDescriptionReferstoTheStatement) {
    constexpr int field = field_index(FT_1040NR, "nr43a");
    // No mark, a mark other than the override, and the override itself: either nonzero mark
    // replaces the text, padded with blanks to 25 characters.
    const unsigned char marks[] = {0, 3, override_bit};
    for (unsigned char mark : marks) {
        SCOPED_TRACE(int{mark});
        SetUp();
        std::strcpy(f40.othdesc, "Prizes");
        p1040[field] = mark;
        compute();
        EXPECT_STREQ(f40.othdesc, mark ? "See Statement            " : "Prizes");
    }
}

TEST_F(Nonresident, WageStatementsAddTheirExcessContributions) {
    fSAVE[1] = 100;
    fSAVE[2] = 200;
    fSAVE[3] = 300;
    fSAVE[4] = 400;
    // Entered amounts that the statements replace and do not add to: a sum including them would
    // give 709 and 309.
    f40.nr25 = f40.nr26 = 9;
    compute();
    EXPECT_EQ(val(f40.nr25), 9);  // entered while there is no NJ-2450
    // Two copies are needed for both result pairs to count: 300 + 400 goes to nr25 and 100 + 200
    // to nr26.
    attach(FT_2450);
    attach(FT_2450);
    f40.nr24 = 1;
    compute();
    EXPECT_EQ(val(f40.nr25), 700);
    EXPECT_EQ(val(f40.nr26), 300);
    EXPECT_EQ(val(f40.nr27), 1001);
}

TEST_F(Nonresident, AbsurdDayCountsAndAmountsAreCapped) {
    f40.nr55 = std::numeric_limits<int32_t>::max();
    f40.nr56 = 32767;
    // 32767 less -32768 is formed in 64 bits and then capped at 32767. With no days outside the
    // ratio is exactly 1, so the largest amount must come back unchanged.
    f40.nr57 = -32768;  // 65535 days worked does not fit the count
    compute();
    EXPECT_EQ(f40.nr58, 32767);
    EXPECT_EQ(f40.nr60, 32767);
    EXPECT_EQ(val(f40.nr61), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(val(f40.nr33b), std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace nj
