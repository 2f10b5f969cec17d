// The resident return NJ-1040 and its homestead rebate lines.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "state/settings.h"
#include "tax/njrecalc.h"
#include "tax/tax_testing.h"

namespace nj {
namespace {

using taxtest::attach;
using taxtest::CopyStorage;
using taxtest::dollars;
using taxtest::val;

// Runs calc_NJ40 as a whole and checks the lines it leaves in the global f40. A test sets entry
// lines, attaches forms or plants results in fSAVE, calls compute(), and reads the totals from the
// same globals. Because the calculation writes limited amounts back over the entries, the
// table-driven tests call SetUp again for each case. Attached copies live in st, and their
// computed values are read back through st.values. Amounts are cents, with dollars() turning the
// written figures into them.
class Resident : public ::testing::Test {
  protected:
    void SetUp() override { taxtest::fresh_return(FT_1040); }
    void compute() { calc_NJ40(st); }
    CopyStorage st;
};

// With no form attached, wages, withholding and the taxpayer's own exemption decide the result: a
// tax of 1,610.00 less 1,500.00 withheld leaves 110.00 due.
TEST_F(Resident, AWholeReturnLineByLine) {
    f40.line14 = dollars(50000.00);
    f40.withheld = dollars(1500.00);
    compute();
    EXPECT_EQ(f40.months, 12);
    EXPECT_EQ(f40.ex6, 1);
    EXPECT_EQ(f40.ex12a, 1);
    EXPECT_EQ(val(f40.line26a), dollars(50000.00));
    EXPECT_EQ(val(f40.line26c), dollars(50000.00));
    EXPECT_EQ(val(f40.line27c), dollars(1000.00));
    EXPECT_EQ(val(f40.line30), dollars(1000.00));
    EXPECT_EQ(val(f40.line31), dollars(49000.00));
    EXPECT_EQ(val(f40.line32), dollars(1610.00));  // 1,025.00 + 9,000.00 x 6.5%
    EXPECT_EQ(val(f40.tottax), dollars(1610.00));
    EXPECT_EQ(val(f40.line42), dollars(1500.00));
    EXPECT_EQ(val(f40.balancedue), dollars(110.00));
    EXPECT_EQ(val(f40.overpaid), 0);
    EXPECT_EQ(val(f40.hr1), dollars(50000.00));  // hrapply blank: the rebate lines are filled
    EXPECT_EQ(val(f40.hr3), dollars(50000.00));
}

TEST_F(Resident, MonthsAndExemptions) {
    struct Case {
        int16_t months;
        const char* boxes;  // exy65 exybl exs exs65 exsbl
        int16_t ex9, ex10, ex11;
        int16_t months_after, ex6, ex7, ex8, ex12a, ex12b;
        int32_t line27c;
    };
    // The row with all five boxes marked gives 2 + 2 + 2 + 1 = 7 exemptions at $1,000.00 and 2 + 1
    // = 3 at $1,500.00, so 7,000.00 + 4,500.00 = 11,500.00.
    const Case cases[] = {
        {0, "     ", 0, 0, 0, 12, 1, 0, 0, 1, 0, dollars(1000.00)},
        {13, "     ", 0, 0, 0, 12, 1, 0, 0, 1, 0, dollars(1000.00)},
        {6, "  X  ", 0, 0, 0, 6, 2, 0, 0, 2, 0, dollars(1000.00)},  // $2,000.00 halved
        {12, "XXXXX", 2, 1, 1, 12, 2, 2, 2, 7, 3, dollars(11500.00)},
        {12, "   X ", 0, 0, 0, 12, 1, 1, 0, 2, 0, dollars(2000.00)},  // spouse 65 without exs
        {-3, "     ", 0, 0, 0, -3, 1, 0, 0, 1, 0, dollars(1000.00)},  // negative: not prorated
        {1, "     ", 0, 1, 0, 1, 1, 0, 0, 1, 1, dollars(208.33)},     // $2,500.00 x 1/12
        // The product of the exemptions and the months is a single: $55,000.00 x 11 is
        // 60,500,000 cents, x 1/12 is 5,041,666.82, which the single holds as 5,041,667.
        {11, "     ", 0, 0, 54, 11, 1, 0, 0, 55, 0, dollars(50416.67)},
        // Around 2^24 cents of product: 16,500,000 below it, 17,600,000 above it.
        {11, "     ", 0, 0, 14, 11, 1, 0, 0, 15, 0, dollars(13750.00)},
        {11, "     ", 0, 0, 15, 11, 1, 0, 0, 16, 0, dollars(14666.66)},
        {11, "     ", 0, 28, 3, 11, 1, 0, 0, 4, 28, dollars(42166.67)},  // $46,000.00 x 11/12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.months << " [" << c.boxes << "]");
        // A fresh return for each row, since months and the exemption counts are overwritten by
        // the calculation.
        SetUp();
        f40.exy = ' ';  // never consulted: the taxpayer always counts
        f40.months = c.months;
        f40.exy65 = c.boxes[0];
        f40.exybl = c.boxes[1];
        f40.exs = c.boxes[2];
        f40.exs65 = c.boxes[3];
        f40.exsbl = c.boxes[4];
        f40.ex9 = c.ex9;
        f40.ex10 = c.ex10;
        f40.ex11 = c.ex11;
        compute();
        EXPECT_EQ(f40.months, c.months_after);
        EXPECT_EQ(f40.ex6, c.ex6);
        EXPECT_EQ(f40.ex7, c.ex7);
        EXPECT_EQ(f40.ex8, c.ex8);
        EXPECT_EQ(f40.ex12a, c.ex12a);
        EXPECT_EQ(f40.ex12b, c.ex12b);
        // line27a and line27b hold full-year amounts even in the part-year rows; proration touches
        // line27c alone.
        EXPECT_EQ(val(f40.line27a), c.ex12a * 100000);
        EXPECT_EQ(val(f40.line27b), c.ex12b * 150000);
        // These cents come from single-precision arithmetic and must not be worked out by exact
        // division. Both 1,600,000 x 11/12 and 4,600,000 x 11/12 end in .67 of a cent, yet the
        // first is expected as 1,466,666 and the second as 4,216,667.
        EXPECT_EQ(val(f40.line27c), val(c.line27c));
    }
}

// The prorated cent carries into the deductions and the taxable income.
TEST_F(Resident, ThePartYearProrationCentReachesTheTaxableIncome) {
    f40.months = 11;
    // With the taxpayer's own exemption this makes 55, the count whose prorated amount shows the
    // single-precision cent.
    f40.ex11 = 54;
    f40.line14 = dollars(100000.00);
    compute();
    EXPECT_EQ(val(f40.line27c), dollars(50416.67));
    EXPECT_EQ(val(f40.line30), dollars(50416.67));
    // 10,000,000 - 5,041,667 = 4,958,333 cents: the deduction is subtracted as rounded, not worked
    // out afresh.
    EXPECT_EQ(val(f40.line31), dollars(100000.00) - dollars(50416.67));
}

// The prorated sum goes through round(), which is where the whole-dollar setting takes effect;
// here it drops the 33 cents of 208.33.
TEST_F(Resident, ProratedExemptionsPassTheWholeDollarRule) {
    whole_dol = 'Y';
    f40.months = 1;
    f40.ex10 = 1;  // $1,000.00 + $1,500.00 = $2,500.00, one twelfth $208.33
    compute();
    EXPECT_EQ(val(f40.line27c), dollars(208.00));
    EXPECT_EQ(val(f40.line27b), dollars(1500.00));  // not prorated
}

// Tells apart the lines that are limited at zero and rewritten from those that enter the total
// with their sign.
TEST_F(Resident, IncomeLinesAreClampedAndWrittenBack) {
    f40.line14 = -100;  // added as entered
    f40.line15a = dollars(10.00);
    f40.line15b = dollars(999.00);  // in no total
    f40.line16 = dollars(1.00);
    f40.line17 = -dollars(5.00);
    f40.line18 = -dollars(6.00);
    f40.line19a = -dollars(7.00);
    f40.line19b = dollars(2.00);
    f40.line20 = -1;
    f40.line21 = -1;
    f40.line22 = -dollars(50.00);
    f40.line23 = dollars(3.00);
    f40.line24 = dollars(4.00);
    compute();
    EXPECT_EQ(val(f40.line17), 0);
    EXPECT_EQ(val(f40.line18), 0);
    EXPECT_EQ(val(f40.line19a), 0);
    EXPECT_EQ(val(f40.line19c), -dollars(2.00));  // not limited at zero
    EXPECT_EQ(val(f40.line20), 0);
    EXPECT_EQ(val(f40.line21), 0);
    EXPECT_EQ(val(f40.line22), 0);
    EXPECT_EQ(val(f40.line25), dollars(7.00));
    // In cents this is -100 + 1000 + 100 - 200 + 700 = 1500. The 700 is line25, made of 4.00 from
    // line24 and 3.00 from line23, with the negative line22 and line21 counted as zero.
    EXPECT_EQ(val(f40.line26a),
              -100 + dollars(10.00) + dollars(1.00) - dollars(2.00) + dollars(7.00));
    EXPECT_EQ(val(f40.line15b), dollars(999.00));
}

TEST_F(Resident, TaxStartsAtTheFilingThreshold) {
    struct Case {
        char status;
        int32_t gross;
        bool taxed;
    };
    // Status 3 has the lower limit of 1,500.00. Its row at 2,999.99 is taxed although the same
    // gross is free of tax under statuses 1 and 2.
    const Case cases[] = {
        {'1', dollars(2999.99), false}, {'1', dollars(3000.00), true},
        {'2', dollars(2999.99), false}, {'3', dollars(1499.99), false},
        {'3', dollars(1500.00), true},  {'3', dollars(2999.99), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.status << " " << c.gross);
        SetUp();
        f40.filstat = c.status;
        f40.line14 = c.gross;
        compute();
        EXPECT_EQ(val(f40.line26c), c.gross);
        // Taxable income is filled in even where no tax is charged: a gross of 2,999.99 leaves
        // 1,999.99 in line31 and zero in line32 for status 1.
        const int32_t taxable = c.gross > dollars(1000.00) ? c.gross - dollars(1000.00) : 0;
        EXPECT_EQ(val(f40.line31), taxable);
        EXPECT_EQ(val(f40.line32), c.taxed ? tax(taxable, 'T') : 0);
        if (c.taxed) {
            // Without this check, a tax() that returned zero would satisfy the comparison above
            // and the threshold would go untested.
            EXPECT_GT(val(f40.line32), 0);
        }
    }
}

TEST_F(Resident, MedicalExpensesAboveTwoPercent) {
    struct Case {
        int32_t medical, line28b, line28c;
    };
    // Two percent of the 40,000.00 gross is 800.00. Expenses of 500.00 stay below it and give
    // zero, not -300.00; expenses of 1,000.00 leave 200.00.
    const Case cases[] = {
        {0, 0, 0},  // no expenses: no 2% either, though gross income is positive
        {dollars(500.00), dollars(800.00), 0},
        {dollars(1000.00), dollars(800.00), dollars(200.00)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.medical);
        SetUp();
        f40.line14 = dollars(40000.00);
        f40.line28a = c.medical;
        compute();
        EXPECT_EQ(val(f40.line28b), val(c.line28b));
        EXPECT_EQ(val(f40.line28c), val(c.line28c));
        // The 1,000.00 is the single exemption; only the part of the expenses above two percent is
        // added to the deductions.
        EXPECT_EQ(val(f40.line30), dollars(1000.00) + c.line28c);
    }
}

TEST_F(Resident, OverpaymentAppliedAndContributionBoxes) {
    struct Case {
        int32_t paid;  // withheld, against a tax of $0.00
        int32_t in45a, in45b, in45c;
        int32_t l45a, l45b, l45c, l46, refund;
        const char* boxes;  // box1..box6
    };
    // The first row spends the whole 20.00 on line45a, so the 5.00 asked for in line45b becomes
    // zero and marks no box. In the last row line45b takes 7.00 of the 100.00, which cuts the
    // 95.00 in line45c to 93.00.
    const Case cases[] = {
        {dollars(20.00), dollars(30.00), dollars(5.00), 0, dollars(20.00), 0, 0, dollars(20.00), 0,
         "      "},
        {dollars(100.00), dollars(10.00), dollars(5.00), dollars(10.00), dollars(10.00),
         dollars(5.00), dollars(10.00), dollars(25.00), dollars(75.00), "X   X "},
        {dollars(100.00), 0, dollars(10.00), dollars(7.00), 0, dollars(10.00), dollars(7.00),
         dollars(17.00), dollars(83.00), " X   X"},
        {dollars(100.00), 0, dollars(7.00), dollars(95.00), 0, dollars(7.00), dollars(93.00),
         dollars(100.00), 0, "  X  X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxes);
        SetUp();
        // Relies on box1 to box6 being six adjacent one-byte fields. Q is neither a mark nor a
        // blank, so a box the calculation failed to write would show in the comparison.
        std::memset(&f40.box1, 'Q', 6);  // stale marks are cleared
        f40.withheld = c.paid;
        f40.line45a = c.in45a;
        f40.line45b = c.in45b;
        f40.line45c = c.in45c;
        compute();
        EXPECT_EQ(val(f40.tottax), 0);
        EXPECT_EQ(val(f40.overpaid), c.paid);
        EXPECT_EQ(val(f40.balancedue), 0);
        EXPECT_EQ(val(f40.line45a), c.l45a);
        EXPECT_EQ(val(f40.line45b), c.l45b);
        EXPECT_EQ(val(f40.line45c), c.l45c);
        EXPECT_EQ(val(f40.line46), c.l46);
        EXPECT_EQ(val(f40.refund), val(c.refund));
        // The closing zero ends the string for EXPECT_STREQ, and blanks count, so the position of
        // a mark is checked as well.
        const char got[] = {f40.box1, f40.box2, f40.box3, f40.box4, f40.box5, f40.box6, 0};
        EXPECT_STREQ(got, c.boxes);
    }
}

// Payments of 3.00 fall short of the tax, so the branch for a balance due must wipe requests and a
// refund left from an earlier state.
TEST_F(Resident, BalanceDueClearsTheAppliedAmounts) {
    f40.line14 = dollars(30000.00);
    f40.line35 = dollars(12.00);
    f40.line39a = dollars(1.00);
    f40.line39f = dollars(2.00);
    f40.line45a = dollars(5.00);
    f40.line45b = dollars(5.00);
    f40.refund = 77;
    compute();
    EXPECT_EQ(val(f40.line32), tax(dollars(29000.00), 'T'));
    EXPECT_EQ(val(f40.tottax), f40.line32 + dollars(12.00));
    EXPECT_EQ(val(f40.line39), dollars(3.00));
    // line35 is added to the tax after the credit line, and line39 is the only payment: 1.00 +
    // 2.00 = 3.00.
    EXPECT_EQ(val(f40.balancedue), f40.tottax - dollars(3.00));
    EXPECT_EQ(val(f40.line45a), 0);
    EXPECT_EQ(val(f40.line45b), 0);
    EXPECT_EQ(val(f40.refund), 0);
    // The 5.00 entered in line45b would have marked this box; it stays blank because the boxes are
    // set from the amount after it was cleared.
    EXPECT_EQ(f40.box1, ' ');
}

TEST_F(Resident, HomesteadRebate) {
    struct Case {
        char apply;
        int32_t gross, hr2;
        char apply_after;
        bool filled;
    };
    // Exactly 100,000.00 still qualifies and one cent more turns the answer to N. The first row
    // fills hr3 with 100,000.00 + 50.00 = 100,050.00.
    const Case cases[] = {
        {'Y', dollars(100000.00), dollars(50.00), 'Y', true},
        {'Y', dollars(100000.01), dollars(50.00), 'N', false},
        {'N', dollars(20000.00), dollars(50.00), 'N', false},
        {' ', dollars(200000.00), 0, ' ', true},  // only "Y" is tested against the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.apply << " " << c.gross);
        SetUp();
        f40.line14 = c.gross;
        f40.hrapply = c.apply;
        f40.hr2 = c.hr2;
        // Nonzero starting values show whether the lines are cleared or left alone.
        f40.hr8 = f40.hr9a = f40.hr10 = f40.hr11a = 1;
        compute();
        EXPECT_EQ(f40.hrapply, c.apply_after);
        if (c.filled) {
            EXPECT_EQ(val(f40.hr1), c.gross);
            EXPECT_EQ(val(f40.hr3), val(c.gross + c.hr2));
            EXPECT_EQ(f40.hr2box, c.hr2 > 0 ? 'X' : ' ');
            // When the lines are filled, hr8 is not computed and keeps the value it had.
            EXPECT_EQ(val(f40.hr8), 1);
        } else {
            EXPECT_EQ(val(f40.hr1), 0);
            // An answer of N also erases hr2, which is an entry, so the amount does not come back
            // if the answer is later changed.
            EXPECT_EQ(val(f40.hr2), 0);
            EXPECT_EQ(val(f40.hr3), 0);
            EXPECT_EQ(val(f40.hr8), 0);
            EXPECT_EQ(val(f40.hr9a), 0);
            EXPECT_EQ(val(f40.hr10), 0);
            EXPECT_EQ(val(f40.hr11a), 0);
        }
    }
}

// One return with five forms attached, to show that each result arrives in time for the lines that
// use it.
TEST_F(Resident, SupportingFormsFeedTheirLines) {
    const int b = attach(FT_SCHB, 0, 37);
    const int c = attach(FT_SCHC, 0, 42);
    const int w2 = attach(FT_WS2, 0, 39);
    const int a = attach(FT_SCHA, 0, 60);
    const int w1 = attach(FT_WS1, 0, 48);
    xSCHB& sb = st.data[b].fSCHB;
    sb.schbsale[0] = dollars(1000.00);
    sb.schbcost[0] = dollars(400.00);
    sb.schb2 = dollars(10.00);
    // Row five alone carries an amount; it reaches the total because the schedule adds up all ten
    // rows.
    st.data[c].fSCHC.schcrent[4] = dollars(2000.00);
    xWS2& ws2 = st.data[w2].fWS2;
    ws2.qualify_you = 'Y';
    // Below the lowest exclusion limit of 5,000.00, so it passes to line19b uncut whatever the
    // filing status.
    ws2.line2a = dollars(3000.00);
    st.data[a].fSCHA.scha1 = dollars(10000.00);
    st.data[a].fSCHA.scha4 = dollars(5000.00);
    // Planted directly because calc_NJ40 does not run Worksheet 1; with the form attached it just
    // copies this element into line26b.
    fSAVE[0] = dollars(250.00);  // Worksheet 1's last result
    (void)w1;

    f40.line14 = dollars(40000.00);
    f40.line18 = dollars(123.00);  // replaced by the schedule
    f40.line19a = dollars(5000.00);
    f40.line26b = dollars(999.00);  // replaced by the worksheet's result
    compute();

    // Row one gains 1,000.00 - 400.00 = 600.00, and schb2 adds 10.00.
    EXPECT_EQ(val(f40.line18), dollars(610.00));
    EXPECT_EQ(val(st.values(b).fSCHB.schbgnls[0]), dollars(600.00));
    EXPECT_EQ(val(f40.line21), dollars(2000.00));
    EXPECT_EQ(val(f40.line19b), dollars(3000.00));
    EXPECT_EQ(val(f40.line19c), dollars(2000.00));
    EXPECT_EQ(val(f40.line26a), dollars(40000.00 + 610.00 + 2000.00 + 2000.00));
    EXPECT_EQ(val(f40.line26b), dollars(250.00));
    EXPECT_EQ(val(f40.line26c), dollars(44610.00 - 250.00));
    // Schedule A: a quarter of the income taxed elsewhere (10,000 of 44,610 + 3,000 pension
    // excluded), of the tax.
    const xSCHA& sa = st.values(a).fSCHA;
    // The excluded pension is added back to line26a, so the divisor is larger than the income the
    // return itself totals.
    EXPECT_EQ(val(sa.scha2), dollars(44610.00 + 3000.00));
    EXPECT_EQ(val(sa.scha3a), val(f40.line32));
    // The share of the tax lies far below the 5,000.00 in scha4, so the smaller-of rule picks
    // scha3b.
    EXPECT_EQ(val(f40.line33), val(sa.scha3b));
    EXPECT_GT(val(f40.line33), 0);
    EXPECT_EQ(val(f40.line34), val(f40.line32 - f40.line33));
}

// Results planted in fSAVE must be ignored while the forms they belong to are not attached; the
// lines then act as plain entries.
TEST_F(Resident, WithoutTheirFormsTheLinesKeepTheirEntries) {
    f40.line26b = dollars(100.00);
    f40.line33 = dollars(7.00);
    f40.line19b = dollars(3.00);
    f40.line40 = dollars(4.00);
    f40.line41 = dollars(5.00);
    fSAVE[0] = dollars(999.00);
    fSAVE[1] = fSAVE[3] = dollars(888.00);
    f40.line14 = dollars(10000.00);
    compute();
    EXPECT_EQ(val(f40.line26b), dollars(100.00));
    EXPECT_EQ(val(f40.line19b), dollars(3.00));
    EXPECT_EQ(val(f40.line33), dollars(7.00));
    EXPECT_EQ(val(f40.line40), dollars(4.00));
    EXPECT_EQ(val(f40.line41), dollars(5.00));
    // 4.00 + 5.00 from the entered lines, with nothing taken from the 888.00 in fSAVE.
    EXPECT_EQ(val(f40.line42), dollars(9.00));
}

// Elements 3 and 4 feed line40, elements 1 and 2 feed line41, one of each per attached copy.
TEST_F(Resident, WageStatementsAddTheirExcessContributions) {
    fSAVE[1] = dollars(1.00);
    fSAVE[2] = dollars(2.00);
    fSAVE[3] = dollars(3.00);
    fSAVE[4] = dollars(4.00);
    attach(FT_2450);
    compute();
    EXPECT_EQ(val(f40.line40), dollars(3.00));  // one copy: its pair only
    EXPECT_EQ(val(f40.line41), dollars(1.00));
    attach(FT_2450);
    compute();
    // 3.00 + 4.00. The lines restart from zero on each run; adding to the earlier 3.00 would have
    // given 10.00.
    EXPECT_EQ(val(f40.line40), dollars(7.00));
    EXPECT_EQ(val(f40.line41), dollars(3.00));
    EXPECT_EQ(val(f40.line42), dollars(10.00));
    // A damaged count beyond the two result pairs reads no further.
    form[FT_2450].inuse = 5;
    compute();
    // The count of 5 is cut to 2, so the totals match those of two copies.
    EXPECT_EQ(val(f40.line40), dollars(7.00));
    EXPECT_EQ(val(f40.line41), dollars(3.00));
}

TEST_F(Resident, AbsurdAmountsAreCappedNotWrapped) {
    constexpr int32_t top = std::numeric_limits<int32_t>::max();
    f40.line14 = top;
    f40.line15a = top;
    f40.line16 = top;
    f40.withheld = top;
    f40.line39a = top;
    f40.ex11 = 32767;
    f40.ex9 = 32767;
    f40.ex10 = 32767;
    compute();
    // 32767 entered plus the taxpayer's own exemption would be 32768, one more than the field can
    // hold.
    EXPECT_EQ(f40.ex12a, 32767);
    EXPECT_EQ(f40.ex12b, 32767);
    EXPECT_EQ(val(f40.line26a), top);
    // 32767 x 100000 is 3,276,700,000, above the 32-bit maximum of 2,147,483,647.
    EXPECT_EQ(val(f40.line27a), top);
    EXPECT_EQ(val(f40.line27c), top);
    // Income and deductions are both capped at the same maximum, so nothing is left to tax and the
    // whole of the payments becomes the overpayment.
    EXPECT_EQ(val(f40.line31), 0);
    EXPECT_EQ(val(f40.line42), top);
    EXPECT_EQ(val(f40.overpaid), top);
    EXPECT_EQ(val(f40.refund), top);
}

}  // namespace
}  // namespace nj
