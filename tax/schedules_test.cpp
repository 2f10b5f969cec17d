// Schedules A, B and C, the worksheets, the detail lists, the NJ-2450 and the estimated-tax
// worksheet, each computed as its own copy.
#include <gtest/gtest.h>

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

// Calls each supporting calculation directly, without calc_NJ40, so the f40 lines it would find
// there are set by hand. copy_of attaches a copy to the main form, selects it and returns u, and
// the references taken from it show the figures after the calculation has run. Results leave by
// three ways: the copy's own fields, lines of f40, and fSAVE for Worksheet 1 and the wage
// statements. SetUp provides a resident return; tests of the nonresident form replace it before
// attaching a copy.
class Supporting : public ::testing::Test {
  protected:
    void SetUp() override { taxtest::fresh_return(FT_1040); }
    // Attaches a copy of `type` to the main form and makes it current.
    taxvalues& copy_of(int type, int line = 0) {
        // Kept in the fixture because calc_LIST needs the number of the copy as well as the
        // storage.
        index = attach(type, 0, line);
        st.select(type, index);
        return u;
    }
    CopyStorage st;
    int index = 0;
};

TEST_F(Supporting, ScheduleACreditIsTheSmallerOfTheShareAndTheTaxPaid) {
    struct Case {
        int32_t scha1, line26a, line19b, line32, scha4;
        int32_t scha2, scha3b, line33;
    };
    // In the first row the divisor is line26a plus line19b, 38,000.00 + 2,000.00. The ratio 0.25
    // of the 1,000.00 tax gives 250.00, below the 5,000.00 in scha4, so it becomes the credit. The
    // second row differs only in scha4, which now sets the credit at 100.00.
    const Case cases[] = {
        // A quarter of the income was taxed elsewhere.
        {dollars(10000.00), dollars(38000.00), dollars(2000.00), dollars(1000.00), dollars(5000.00),
         dollars(40000.00), dollars(250.00), dollars(250.00)},
        {dollars(10000.00), dollars(38000.00), dollars(2000.00), dollars(1000.00), dollars(100.00),
         dollars(40000.00), dollars(250.00), dollars(100.00)},
        // No income at all: no share, no credit.
        {dollars(10000.00), 0, 0, dollars(1000.00), dollars(5000.00), 0, 0, 0},
        // More taxed elsewhere than the whole income: a ratio above 1, still limited by the tax
        // paid.
        {dollars(20000.00), dollars(10000.00), 0, dollars(300.00), dollars(450.00),
         dollars(10000.00), dollars(600.00), dollars(450.00)},
        // One third, formed in single precision: 333.333... cut to 333.33.
        {dollars(10000.00), dollars(30000.00), 0, dollars(1000.00), dollars(5000.00),
         dollars(30000.00), dollars(333.33), dollars(333.33)},
        // Incomes beyond 2^24 cents: the quotient is formed in double precision and stored as a
        // float before it multiplies the tax (kept in double it would give 4586979, and with
        // the incomes rounded to floats first 4586979 too).
        {202542502, 410973428, 0, 9307315, dollars(99999.00), 410973428, 4586980, 4586980},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scha1);
        SetUp();
        xSCHA& a = copy_of(FT_SCHA).fSCHA;
        a.scha1 = c.scha1;
        a.scha4 = c.scha4;
        f40.line26a = c.line26a;
        f40.line19b = c.line19b;
        f40.line32 = c.line32;
        calc_SCHA(st);
        EXPECT_EQ(val(a.scha2), val(c.scha2));
        EXPECT_EQ(val(a.scha3a), val(c.line32));
        EXPECT_EQ(val(a.scha3b), val(c.scha3b));
        // line33 is the figure the main return subtracts; scha3b keeps the full share even where
        // the tax paid elsewhere limits the credit.
        EXPECT_EQ(val(f40.line33), val(c.line33));
    }
}

TEST_F(Supporting, ScheduleAShareWithWholeDollars) {
    whole_dol = 'Y';
    xSCHA& a = copy_of(FT_SCHA).fSCHA;
    a.scha1 = dollars(10000.00);
    // Large enough not to limit the credit, so only the rounding of the share is in play.
    a.scha4 = dollars(5000.00);
    f40.line26a = dollars(30000.00);
    f40.line32 = dollars(1000.00);
    calc_SCHA(st);
    // A third of 1,000.00 is 333.33, and the whole-dollar setting takes off the 33 cents as the
    // share is rounded.
    EXPECT_EQ(val(a.scha3b), dollars(333.00));
}

TEST_F(Supporting, ScheduleBRowsAndTotals) {
    xSCHB& b = copy_of(FT_SCHB).fSCHB;
    for (int r = 0; r < 10; ++r) {
        // Row r loses 50.00 x (r + 1), so the ten rows lose 50.00 x 55 = 2,750.00 together.
        b.schbsale[r] = dollars(100.00) * (r + 1);
        b.schbcost[r] = dollars(150.00) * (r + 1);
        b.schbgnls[r] = 12345;  // recomputed
    }
    b.schb2 = dollars(1000.00);
    b.schb3 = dollars(500.00);
    calc_SCHB(st);
    EXPECT_EQ(val(b.schbgnls[0]), -dollars(50.00));
    EXPECT_EQ(val(b.schbgnls[9]), -dollars(500.00));
    EXPECT_EQ(val(b.schbgains), -dollars(2750.00));  // a net loss is kept
    // -2,750.00 + 1,000.00 + 500.00 is -1,250.00, which is raised to zero in the total only.
    EXPECT_EQ(val(b.schbtot), 0);                    // the total is never negative
    b.schb2 = dollars(3000.00);
    calc_SCHB(st);
    // Same rows, larger schb2: -2,750.00 + 3,000.00 + 500.00 = 750.00. The loss still offsets the
    // other two amounts.
    EXPECT_EQ(val(b.schbtot), dollars(750.00));
}

TEST_F(Supporting, ScheduleCColumnsAndTotal) {
    xSCHC& c = copy_of(FT_SCHC).fSCHC;
    // The columns come to 1000, 200, 30 and -10000. Column sums keep their sign, and only the
    // grand total of -8770 is raised to zero.
    for (int r = 0; r < 10; ++r) {
        c.schcrent[r] = 100;
        c.schcroy[r] = 20;
        c.schcpatent[r] = 3;
        c.schccopy[r] = -1000;
    }
    calc_SCHC(st);
    EXPECT_EQ(val(c.schcsub1), 1000);
    EXPECT_EQ(val(c.schcsub2), 200);
    EXPECT_EQ(val(c.schcsub3), 30);
    EXPECT_EQ(val(c.schcsub4), -10000);
    EXPECT_EQ(val(c.schctot), 0);
    // Nine rows of -1000 plus 8770 make -230, so the total is 1000 + 200 + 30 - 230 = 1000.
    c.schccopy[0] = 8770;
    calc_SCHC(st);
    EXPECT_EQ(val(c.schcsub4), -1000 * 9 + 8770);
    EXPECT_EQ(val(c.schctot), 1000);
    // Column sums beyond the range are capped.
    for (int r = 0; r < 10; ++r) c.schcrent[r] = std::numeric_limits<int32_t>::max();
    calc_SCHC(st);
    // Ten maximum amounts are added in 64 bits and cut down once at the end, so the sum cannot
    // turn negative on the way.
    EXPECT_EQ(val(c.schcsub1), std::numeric_limits<int32_t>::max());
}

TEST_F(Supporting, Worksheet1Exclusions) {
    struct Case {
        char status;
        int32_t pension_excluded, earned;
        const char* answers;  // ws17a ws17b ws17c
        int32_t ws12, ws14, ws16, ws18, ws19;
    };
    // Row one: 7,500.00 less 2,500.00 of pension leaves 5,000.00, and three answers of N add
    // 3,000.00. Row two earns one cent more than 3,000.00, which removes the 5,000.00 but not the
    // 3,000.00. In the row for status 3 the pension exceeds the limit of 5,000.00, so ws14 stops
    // at zero.
    const Case cases[] = {
        {'1', dollars(2500.00), dollars(3000.00), "NNN", dollars(7500.00), dollars(5000.00),
         dollars(5000.00), dollars(3000.00), dollars(8000.00)},
        {'1', dollars(2500.00), dollars(3000.01), "NNN", dollars(7500.00), dollars(5000.00), 0,
         dollars(3000.00), dollars(3000.00)},
        {'2', 0, 0, "NNN", dollars(10000.00), dollars(10000.00), dollars(10000.00),
         dollars(6000.00), dollars(16000.00)},
        {'3', dollars(6000.00), 0, "NYN", dollars(5000.00), 0, 0, 0, 0},
        {'4', 0, 0, "N N", dollars(7500.00), dollars(7500.00), dollars(7500.00), 0,
         dollars(7500.00)},  // a blank answer: no special exclusion
        {'5', 0, 0, "NNN", dollars(7500.00), dollars(7500.00), dollars(7500.00), dollars(6000.00),
         dollars(13500.00)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.status << " " << c.earned << " " << c.answers);
        SetUp();
        xWS1& w = copy_of(FT_WS1).fWS1;
        f40.filstat = c.status;
        f40.line19b = c.pension_excluded;
        // Split over three lines so that leaving any one of them out of ws15d would show. For
        // earnings of zero this line becomes -2, which the sum accepts.
        f40.line14 = c.earned - 2;  // the earned income items: wages, lines 17 and 20
        f40.line17 = 1;
        f40.line20 = 1;
        w.ws17a = c.answers[0];
        w.ws17b = c.answers[1];
        w.ws17c = c.answers[2];
        calc_WS1(st);
        EXPECT_EQ(val(w.ws12), val(c.ws12));
        EXPECT_EQ(val(w.ws13), c.pension_excluded);
        EXPECT_EQ(val(w.ws15d), c.earned);
        EXPECT_EQ(val(w.ws14), val(c.ws14));
        EXPECT_EQ(val(w.ws16), val(c.ws16));
        EXPECT_EQ(val(w.ws18), val(c.ws18));
        EXPECT_EQ(val(w.ws19), val(c.ws19));
        // This element is where calc_NJ40 picks up line26b, so it must hold the same figure as
        // ws19.
        EXPECT_EQ(fSAVE[0], val(c.ws19));
    }
}

TEST_F(Supporting, Worksheet1OnANonresidentReturn) {
    // Replaces the resident return from SetUp. nonresident() looks at the form type of the first
    // attached form, so this must come before the calculation.
    taxtest::fresh_return(FT_1040NR);
    xWS1& w = copy_of(FT_WS1).fWS1;
    f40.nr40b = dollars(1000.00);
    f40.nr33a = dollars(1.00);
    f40.nr36a = dollars(2.00);
    f40.nr41a = dollars(3.00);
    // Would push the earned income to more than 6.00 if the resident lines were read by mistake.
    f40.line14 = dollars(999.00);  // resident lines play no part
    calc_WS1(st);
    EXPECT_EQ(val(w.ws13), dollars(1000.00));
    EXPECT_EQ(val(w.ws15d), dollars(6.00));
    // 7,500.00 - 1,000.00, with the exclusion already taken coming from nr40b.
    EXPECT_EQ(val(w.ws14), dollars(6500.00));
    // A supporting form or the override mark on the line keeps what it holds.
    pWS1[field_index(FT_WS1, "ws13")] = override_bit;
    // With a mark on the field, calc_WS1 no longer copies nr40b over it: 7,500.00 - 7,000.00
    // leaves 500.00 rather than 6,500.00.
    w.ws13 = dollars(7000.00);
    calc_WS1(st);
    EXPECT_EQ(val(w.ws13), dollars(7000.00));
    EXPECT_EQ(val(w.ws14), dollars(500.00));
}

TEST_F(Supporting, Worksheet2PensionExclusion) {
    struct Case {
        int main_type;
        char status, you, spouse;
        int32_t exclusion;
    };
    // The two amounts are 4,000.00 and 6,000.00. Together they make 10,000.00, which is cut to
    // 7,500.00 for status 1, to 5,000.00 for status 3, and just fits the limit for status 2. A
    // spouse who does not qualify, or a blank answer, adds nothing.
    const Case cases[] = {
        {FT_1040, '1', 'Y', 'Y', dollars(7500.00)},  // both qualify, capped
        {FT_1040, '1', 'Y', 'N', dollars(4000.00)},   {FT_1040, '2', 'Y', 'Y', dollars(10000.00)},
        {FT_1040, '2', ' ', 'Y', dollars(6000.00)},   {FT_1040, '3', 'N', 'N', 0},
        {FT_1040NR, '3', 'Y', 'Y', dollars(5000.00)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.main_type << c.status << c.you << c.spouse);
        // Takes the place of SetUp, as the rows need different main forms.
        taxtest::fresh_return(c.main_type);
        xWS2& w = copy_of(FT_WS2).fWS2;
        f40.filstat = c.status;
        w.qualify_you = c.you;
        w.qualify_sps = c.spouse;
        w.line2a = dollars(4000.00);
        w.line2b = dollars(6000.00);
        calc_WS2(st);
        EXPECT_EQ(val(w.line3), c.exclusion);
        EXPECT_EQ(c.main_type == FT_1040NR ? f40.nr40b : f40.line19b, c.exclusion);
        // The result must go to one line only; the line of the other kind of return stays at zero.
        EXPECT_EQ(c.main_type == FT_1040NR ? f40.line19b : f40.nr40b, 0);
    }
}

TEST_F(Supporting, ListTotalGoesToTheSupportedLine) {
    // The list finds its target through a field number, so the test looks up the number from the
    // name instead of writing it out.
    constexpr int line16 = field_index(FT_1040, "line16");
    xLIST& l = copy_of(FT_LIST, line16).fLIST;
    const int list = index;
    for (int n = 0; n < 45; ++n) l.lamt[n] = n + 1;
    calc_LIST(list, st);
    // The amounts 1 to 45 add up to 1035, which shows that the first and the last row are both
    // included.
    EXPECT_EQ(val(st.values(list).fLIST.ltot), 45 * 46 / 2);
    EXPECT_EQ(val(f40.line16), 45 * 46 / 2);
    // The list is the current copy again.
    EXPECT_EQ(st.in_u, list);
    // calc_LIST opens the parent copy to write the total and then reopens the list, so code that
    // goes on working with u still sees the list.
    EXPECT_EQ(st.opened.back(), list);
    // All amounts zero: zero goes to the line.
    for (int n = 0; n < 45; ++n) u.fLIST.lamt[n] = 0;
    calc_LIST(list, st);
    // A total of zero replaces the earlier 1035; it is not taken to mean that the list has nothing
    // to say.
    EXPECT_EQ(val(f40.line16), 0);
}

TEST_F(Supporting, ListOnAScheduleLineReachesTheScheduleCopy) {
    constexpr int schb2 = field_index(FT_SCHB, "schb2");
    const int b = attach(FT_SCHB, 0, field_index(FT_1040, "line18"));
    st.data[b].fSCHB.schb3 = 77;
    // The parent is the Schedule B copy, not the main form, so calc_LIST has to find the copy
    // through the list's own entry in actforms.
    const int list = attach(FT_LIST, b, schb2);
    st.data[list].fLIST.lamt[44] = dollars(12.34);
    st.select(FT_LIST, list);
    calc_LIST(list, st);
    // The schedule is opened before its line is written; otherwise the total would land in
    // whichever copy was current.
    EXPECT_EQ(st.opened.front(), b);
    EXPECT_EQ(val(st.values(b).fSCHB.schb2), dollars(12.34));
    // The neighbouring amount shows that the parent was loaded and saved with its contents, not
    // written over with blanks.
    EXPECT_EQ(val(st.values(b).fSCHB.schb3), 77);
    EXPECT_EQ(st.in_u, list);
    EXPECT_EQ(val(u.fLIST.ltot), dollars(12.34));
}

TEST_F(Supporting, ListOnALineThatIsNoAmountLeavesItAlone) {
    constexpr int months = field_index(FT_1040, "months");
    xLIST& l = copy_of(FT_LIST, months).fLIST;
    // More than the 16-bit months field can hold. A 32-bit write there would also run over the
    // bytes that follow it.
    l.lamt[0] = 70000;
    f40.months = 5;
    f40.exy = 'X';
    calc_LIST(index, st);
    // The list keeps its own total even though the supported line refuses it.
    EXPECT_EQ(val(u.fLIST.ltot), 70000);
    EXPECT_EQ(f40.months, 5);
    EXPECT_EQ(f40.exy, 'X');
}

TEST_F(Supporting, WageStatementExcessContributions) {
    struct Case {
        int32_t u1, u2, d1, d2;
        int32_t line2a, line2b, line4, line5;
    };
    // Each contribution is first cut to 90.00 or 72.00, then summed, and the excess is what the
    // sum has above one such limit. Row one: 60.00 + 50.00 - 90.00 = 20.00. Row four: 95.00 is cut
    // to 90.00, and the -10.00 brings the sum to 80.00, so there is no excess.
    const Case cases[] = {
        {dollars(60.00), dollars(50.00), 0, 0, dollars(110.00), 0, dollars(20.00), 0},
        {dollars(95.00), 0, 0, 0, dollars(90.00), 0, 0, 0},  // one employer: capped, no excess
        {dollars(90.00), dollars(90.00), dollars(72.00), dollars(80.00), dollars(180.00),
         dollars(144.00), dollars(90.00), dollars(72.00)},
        {-dollars(10.00), dollars(95.00), 0, 0, dollars(80.00), 0, 0, 0},  // negative kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u1);
        SetUp();
        x2450& w = copy_of(FT_2450).f2450;
        w.unemploymenta = c.u1;
        w.unemploymente = c.u2;
        w.disabilityb = c.d1;
        w.disabilityd = c.d2;
        // Marks the second copy's elements, so that a write to the wrong pair is noticed.
        fSAVE[2] = fSAVE[4] = 55;
        calc_NJ2450(1, st);
        EXPECT_EQ(val(w.unemploymenta), c.u1 > 9000 ? 9000 : c.u1);
        EXPECT_EQ(val(w.disabilityd), c.d2 > 7200 ? 7200 : c.d2);
        EXPECT_EQ(val(w.line2a), val(c.line2a));
        EXPECT_EQ(val(w.line2b), val(c.line2b));
        EXPECT_EQ(val(w.line4), val(c.line4));
        EXPECT_EQ(val(w.line5), val(c.line5));
        // The first copy puts its unemployment excess in element 3 and its disability excess in
        // element 1, the places calc_NJ40 adds into line40 and line41.
        EXPECT_EQ(fSAVE[3], val(c.line4));
        EXPECT_EQ(fSAVE[1], val(c.line5));
        EXPECT_EQ(fSAVE[2], 55);  // the second copy's pair is untouched
        EXPECT_EQ(fSAVE[4], 55);
    }
}

// Both excesses carry cents, so the test also shows that rounding happens on the way into fSAVE.
TEST_F(Supporting, SecondWageStatementWritesTheSecondPair) {
    whole_dol = 'Y';
    x2450& w = copy_of(FT_2450).f2450;
    w.unemploymenta = dollars(90.00);
    w.unemploymentb = dollars(20.49);
    w.disabilitya = dollars(72.00);
    w.disabilityc = dollars(0.50);
    fSAVE[1] = fSAVE[3] = 11;
    calc_NJ2450(2, st);
    EXPECT_EQ(val(w.line4), dollars(20.49));  // the line itself keeps its cents
    EXPECT_EQ(fSAVE[4], dollars(20.00));
    // 72.00 + 0.50 - 72.00 leaves 50 cents, which goes up to a full dollar, while the 49 cents
    // above are dropped.
    EXPECT_EQ(fSAVE[2], dollars(1.00));
    EXPECT_EQ(fSAVE[1], 11);
    EXPECT_EQ(fSAVE[3], 11);
    // A copy number beyond the two pairs writes nowhere.
    calc_NJ2450(3, st);
    // Element 0 carries the Worksheet 1 result, so a stray write there would change line26b of the
    // main return.
    EXPECT_EQ(fSAVE[0], 0);
    EXPECT_EQ(fSAVE[1], 11);
    EXPECT_EQ(fSAVE[4], dollars(20.00));
}

TEST_F(Supporting, EstimatedTaxInstalmentsAndCredit) {
    struct Case {
        int32_t estimated, credit;
        int32_t install[4], credited[4], due[4];
    };
    // The estimate is split into quarters, and the last one takes the odd cent of 1,000.01. The
    // credit is used up from the first instalment on: 300.00 covers 250.00 and then 50.00. In the
    // third row exactly 100.00 remains after the credit, and the instalments stay.
    const Case cases[] = {
        {dollars(1000.00),
         dollars(300.00),
         {25000, 25000, 25000, 25000},
         {25000, 5000, 0, 0},
         {0, 20000, 25000, 25000}},
        {dollars(1000.01),
         0,
         {25000, 25000, 25000, 25001},
         {0, 0, 0, 0},
         {25000, 25000, 25000, 25001}},
        {dollars(1000.00),
         dollars(900.00),
         {25000, 25000, 25000, 25000},
         {25000, 25000, 25000, 15000},
         {0, 0, 0, 10000}},
        // A balance of $99.99 after the credit clears the instalments.
        {dollars(1000.00), dollars(900.01), {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.estimated << " " << c.credit);
        SetUp();
        x40ES& e = copy_of(FT_ES).fES;
        // Nonzero leftovers matter for the last row, where the instalments have to be cleared and
        // not just skipped.
        e.esinstalla = e.escreditd = 1;  // stale figures
        e.es1 = 0;
        // Subtracting a negative amount from a tax of zero gives the estimate itself, which keeps
        // the tax table out of the expected figures.
        e.es12 = -c.estimated;  // no tax; the negative withholding leaves the estimate
        f40.line45a = c.credit;
        calc_ES(st);
        EXPECT_EQ(val(e.es13), c.estimated);
        EXPECT_EQ(val(e.es14), c.credit);
        const int32_t installs[] = {e.esinstalla, e.esinstallb, e.esinstallc, e.esinstalld};
        const int32_t credits[] = {e.escredita, e.escreditb, e.escreditc, e.escreditd};
        const int32_t dues[] = {e.esduea, e.esdueb, e.esduec, e.esdued};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(installs[k], c.install[k]);
            EXPECT_EQ(credits[k], c.credited[k]);
            EXPECT_EQ(dues[k], c.due[k]);
        }
    }
}

TEST_F(Supporting, EstimatedTaxTakesOverTheReturnOnce) {
    x40ES& e = copy_of(FT_ES).fES;
    // The mark asks for the figures of the return to be copied in; the calculation blanks it, so
    // the copying happens once.
    e.escheck = 'X';
    f40.ex12a = 2;
    f40.ex12b = 1;
    f40.months = 12;
    f40.line26a = dollars(60000.00);
    f40.line26b = dollars(2000.00);
    f40.line28a = dollars(1500.00);
    f40.line23 = dollars(700.00);  // the worksheet's further deduction is this line, as written
    f40.line33 = dollars(100.00);
    calc_ES(st);
    EXPECT_EQ(e.escheck, ' ');
    EXPECT_EQ(val(e.es1), dollars(60000.00));
    EXPECT_EQ(val(e.es2), dollars(2000.00));
    EXPECT_EQ(val(e.es3), dollars(58000.00));
    // 2 x 1,000.00 + 1 x 1,500.00, not reduced because twelve months were taken over.
    EXPECT_EQ(val(e.es4), dollars(3500.00));
    EXPECT_EQ(val(e.es5a), dollars(1500.00));
    EXPECT_EQ(val(e.es5b), dollars(340.00));  // 1,500.00 - 2% of 58,000.00
    EXPECT_EQ(val(e.es6), dollars(700.00));
    // 3,500.00 + 340.00 + 700.00. Only the medical amount above two percent counts, not the
    // 1,500.00 entered.
    EXPECT_EQ(val(e.es7), dollars(4540.00));
    EXPECT_EQ(val(e.es8), dollars(53460.00));
    EXPECT_EQ(val(e.es9), tax(dollars(53460.00), 'E'));
    EXPECT_EQ(val(e.es10), dollars(100.00));
    EXPECT_EQ(val(e.es11), e.es9 - dollars(100.00));
    // The user's later changes stay: the figures are not taken over again.
    e.es1 = dollars(10000.00);
    f40.line26a = dollars(90000.00);
    calc_ES(st);
    // line26a now says 90,000.00, but the blank mark leaves the edited amount in place.
    EXPECT_EQ(val(e.es1), dollars(10000.00));
}

TEST_F(Supporting, EstimatedTaxMonthsAndTheNonresidentForm) {
    struct Case {
        int main_type;
        int16_t months, months_after;
        int32_t es4;
        int32_t credit_from;  // which overpayment line is read: 1 line45a, 2 nr30a
    };
    // One exemption of each kind makes 2,500.00 for a full year. On the resident form the months
    // are those that count: 6 give 1,250.00 and 0 give nothing. On the nonresident form they are
    // taken off: 3 leave 9/12, or 1,875.00, and 0 leave the full amount. A count of 15 is cut to
    // 12 on both, giving everything on one and nothing on the other.
    const Case cases[] = {
        {FT_1040, 0, 0, 0, 1},
        {FT_1040, 6, 6, dollars(1250.00), 1},
        {FT_1040, 15, 12, dollars(2500.00), 1},
        {FT_1040NR, 0, 0, dollars(2500.00), 2},
        {FT_1040NR, 3, 3, dollars(1875.00), 2},
        {FT_1040NR, 15, 12, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.main_type << " " << c.months);
        taxtest::fresh_return(c.main_type);
        x40ES& e = copy_of(FT_ES).fES;
        e.es4a = 1;
        e.es4b = 1;
        e.esmonths = c.months;
        // Different values in the two overpayment lines reveal which one the credit was read from.
        f40.line45a = 111;
        f40.nr30a = 222;
        calc_ES(st);
        EXPECT_EQ(e.esmonths, c.months_after);
        EXPECT_EQ(val(e.es4), val(c.es4));
        EXPECT_EQ(val(e.es14), c.credit_from == 1 ? 111 : 222);
    }
    // The nonresident figures taken over.
    taxtest::fresh_return(FT_1040NR);
    x40ES& e = copy_of(FT_ES).fES;
    e.escheck = 'X';
    f40.nr14ab = 1;
    f40.nr14bb = 2;
    f40.nr17a = 3;
    f40.nr18 = 4;
    f40.line33 = 5;
    // Set apart from line33 to show that the credit is not taken over from the return on the
    // nonresident form.
    e.es10 = 6;
    calc_ES(st);
    EXPECT_EQ(val(e.es1), 1);
    EXPECT_EQ(val(e.es2), 2);
    EXPECT_EQ(val(e.es5a), 3);
    EXPECT_EQ(val(e.es6), 4);
    EXPECT_EQ(val(e.es10), 6);
}

// calc_ES prorates exemptions for itself, so the whole-dollar rule is checked here separately from
// the main return.
TEST_F(Supporting, EstimatedTaxExemptionsPassTheWholeDollarRule) {
    whole_dol = 'Y';
    x40ES& e = copy_of(FT_ES).fES;
    e.es4a = 1;
    e.esmonths = 1;  // $1,000.00 / 12 = $83.33
    calc_ES(st);
    EXPECT_EQ(val(e.es4), dollars(83.00));
}

}  // namespace
}  // namespace nj
