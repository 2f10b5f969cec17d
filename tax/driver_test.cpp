// Recomputing a copy with its chain and the whole return: which copies are made current in which
// order, and what the figures carried between forms come to.
#include <gtest/gtest.h>

#include <vector>

#include "state/fieldmap.h"
#include "tax/njrecalc.h"
#include "tax/tax_testing.h"

namespace nj {
namespace {

using taxtest::attach;
using taxtest::CopyStorage;
using taxtest::dollars;
using taxtest::val;

class Driver : public ::testing::Test {
  protected:
    void SetUp() override { taxtest::fresh_return(FT_1040); }
    CopyStorage st;
};

TEST_F(Driver, AReturnWithOnlyTheMainFormIsComputedOnce) {
    f40.line14 = dollars(10000.00);
    calc_passes(st);
    EXPECT_EQ(st.selected, std::vector<int>{0});
    EXPECT_EQ(val(f40.line26c), dollars(10000.00));
}

// Main form, Schedule B on line 18, a list on Schedule B's line 2, two NJ-2450 copies and
// Worksheet 1.
struct Tree {
    int schb, list, w1, w2, ws1;
};

Tree build(CopyStorage& st) {
    Tree t{};
    t.schb = attach(FT_SCHB, 0, field_index(FT_1040, "line18"));
    t.list = attach(FT_LIST, t.schb, field_index(FT_SCHB, "schb2"));
    t.w1 = attach(FT_2450);
    t.w2 = attach(FT_2450);
    t.ws1 = attach(FT_WS1, 0, field_index(FT_1040, "line26b"));
    st.data[t.schb].fSCHB.schbsale[0] = dollars(500.00);
    st.data[t.list].fLIST.lamt[0] = dollars(100.00);
    st.data[t.list].fLIST.lamt[1] = dollars(20.00);
    st.data[t.w1].f2450.unemploymenta = dollars(60.00);
    st.data[t.w1].f2450.unemploymentb = dollars(50.00);
    st.data[t.w2].f2450.disabilitya = dollars(72.00);
    st.data[t.w2].f2450.disabilityb = dollars(8.00);
    x40& f = f40;
    f.line14 = dollars(2000.00);  // earned income for the worksheet
    f.withheld = dollars(10.00);
    st.data[t.ws1].fWS1.ws17a = 'Y';
    return t;
}

TEST_F(Driver, TwoPassesSupportingCopiesFirstThenAgainWithoutTheMainForm) {
    const Tree t = build(st);
    calc_passes(st);
    EXPECT_EQ(st.selected, (std::vector<int>{5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5}));

    EXPECT_EQ(val(st.values(t.list).fLIST.ltot), dollars(120.00));
    EXPECT_EQ(val(st.values(t.schb).fSCHB.schb2), dollars(120.00));
    EXPECT_EQ(val(st.values(t.schb).fSCHB.schbtot), dollars(620.00));
    EXPECT_EQ(val(f40.line18), dollars(620.00));
    EXPECT_EQ(fSAVE[3], dollars(20.00));  // copy 1: unemployment excess
    EXPECT_EQ(fSAVE[2], dollars(8.00));   // copy 2: disability excess
    EXPECT_EQ(val(f40.line40), dollars(20.00));
    EXPECT_EQ(val(f40.line41), dollars(8.00));
    // Worksheet 1 computed before the main form, which takes its result.
    EXPECT_EQ(fSAVE[0], dollars(7500.00));
    EXPECT_EQ(val(f40.line26b), dollars(7500.00));
    EXPECT_EQ(val(f40.line26c), 0);
    EXPECT_EQ(val(f40.line42), dollars(38.00));
    EXPECT_EQ(val(f40.overpaid), dollars(38.00));
    // After the passes the last copy is current.
    EXPECT_EQ(st.in_u, t.ws1);
}

TEST_F(Driver, ACopyIsComputedWithItsChainAndMadeCurrentAgain) {
    const Tree t = build(st);
    calc_return(t.list, st);
    EXPECT_EQ(st.selected, (std::vector<int>{t.list, t.schb, 0, t.list}));
    EXPECT_EQ(val(f40.line18), dollars(620.00));
    EXPECT_EQ(st.in_u, t.list);

    st.selected.clear();
    calc_return(0, st);
    EXPECT_EQ(st.selected, (std::vector<int>{0, 0}));

    st.selected.clear();
    calc_return(t.w2, st);
    EXPECT_EQ(st.selected, (std::vector<int>{t.w2, 0, t.w2}));
    EXPECT_EQ(fSAVE[2], dollars(8.00));
    EXPECT_EQ(fSAVE[1], 0);  // copy 1 was not computed
}

TEST_F(Driver, EachFormTypeGoesToItsComputation) {
    const int w2 = attach(FT_WS2);
    const int es = attach(FT_ES);
    st.data[w2].fWS2.qualify_you = 'Y';
    st.data[w2].fWS2.line2a = 100;
    st.data[es].fES.es12 = -dollars(400.00);

    st.select(FT_WS2, w2);
    calc_form(w2, st);  // computed only within the main form
    EXPECT_EQ(val(u.fWS2.line3), 0);
    EXPECT_EQ(val(f40.line19b), 0);

    st.select(FT_ES, es);
    calc_form(es, st);
    EXPECT_EQ(val(u.fES.esinstalla), dollars(100.00));

    st.select(FT_1040, 0);
    calc_form(0, st);
    EXPECT_EQ(val(f40.line19b), 100);
    EXPECT_EQ(f40.ex6, 1);

    taxtest::fresh_return(FT_1040NR);
    f40.nr34a = f40.nr34b = dollars(100.00);
    calc_form(0, st);
    EXPECT_EQ(val(f40.nr15), 10000);
    EXPECT_EQ(val(f40.line26a), 0);

    actforms[0].aform = 0;  // an entry being deleted computes nothing
    f40.nr34a = dollars(5.00);
    calc_form(0, st);
    EXPECT_EQ(val(f40.nr44a), dollars(100.00));
}

TEST_F(Driver, AChainWhoseParentsLoopStillEnds) {
    const int b = attach(FT_SCHB);
    actforms[b].supf = FT_SCHB;  // its own parent, as a damaged table might say
    actforms[b].supc = 1;
    calc_return(b, st);
    EXPECT_EQ(st.selected.front(), b);
    EXPECT_EQ(st.selected.back(), b);
    EXPECT_LE(st.selected.size(), std::size_t{max_actforms + 1});
}

}  // namespace
}  // namespace nj
