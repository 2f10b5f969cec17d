// Supporting forms and chains: which forms attach to which return, the first copy attached
// through the support table, the copy chains, the list of all copies in display order, the form
// list with its marks and pages, and the catalogue of forms.
#include "forms/support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/support_testing.h"
#include "screen/messages.h"
#include "screen/video.h"
#include "state/msgtext.h"

namespace nj {
namespace {

using testing::opened;
using testing::SupportTest;

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

TEST_F(SupportTest, WhichFormsAttachToWhichReturn) {
    struct Case {
        int main;
        int f;
        int ok;  // ok_to_add_form
        int parent, line1, line2;
    };
    const Case cases[] = {
        {FT_1040, FT_SCHA, 0, FT_1040, 60, 60},
        {FT_1040, FT_SCHB, 0, FT_1040, 37, 37},
        {FT_1040, FT_2450, 0, FT_1040, 72, 73},
        {FT_1040, FT_WS1, 0, FT_1040, 48, 48},
        {FT_1040, FT_WS2, 0, FT_1040, 39, 39},
        {FT_1040, FT_ES, 0, FT_1040, 90, 90},
        {FT_1040, FT_LIST, 25, 0, 0, 0},
        {FT_1040, FT_1040NR, 23, 0, 0, 0},
        {FT_1040NR, FT_WS1, 27, 0, 0, 0},
        {FT_1040NR, FT_SCHA, 27, 0, 0, 0},
        {FT_1040NR, FT_1040, 23, 0, 0, 0},
        {FT_1040NR, FT_2450, 0, FT_1040NR, 53, 54},
        {FT_1040NR, FT_SCHC, 0, FT_1040NR, 95, 95},
        {FT_1040NR, FT_ES, 0, FT_1040NR, 50, 50},
    };
    for (const Case& c : cases) {
        new_return(c.main);
        SCOPED_TRACE("main " + std::to_string(c.main) + " form " + std::to_string(c.f));
        EXPECT_EQ(ok_to_add_form(c.f), c.ok);
        int p = -1, l1 = -1, l2 = -1;
        const int answer = get_xref_ptr(c.f, &p, &l1, &l2);
        EXPECT_EQ(p, c.parent);
        EXPECT_EQ(l1, c.line1);
        EXPECT_EQ(l2, c.line2);
        // The answer is that of the last entry examined: the NJ-2450's last entries name the
        // nonresident return.
        if (c.f == FT_2450) {
            EXPECT_EQ(answer, c.main == FT_1040NR ? 1 : 0);
        }
    }
}

TEST_F(SupportTest, FirstCopyAttachesThroughTheTable) {
    new_return(FT_1040);
    const int n = add_form(FT_2450);
    ASSERT_EQ(n, 1);
    const table5& e = actforms[1];
    EXPECT_EQ(ctr5, 1);
    EXPECT_EQ(e.aform, FT_2450);
    EXPECT_EQ(e.copy, 1);
    EXPECT_EQ(e.supf, FT_1040);
    EXPECT_EQ(e.supc, 1);
    EXPECT_EQ(e.supl, 72);
    EXPECT_EQ(e.supl2, 73);
    EXPECT_STREQ(e.suplabel, "40");
    EXPECT_EQ(e.nextcpy, 1);
    EXPECT_EQ(e.lvl, 1);
    EXPECT_STREQ(e.formid, std::string(20, ' ').c_str());
    EXPECT_EQ(e.diskadr, -1);
    EXPECT_EQ(form[FT_2450].inuse, 1);
    EXPECT_EQ(form[FT_2450].firstcpy, 1);
    EXPECT_EQ(form[FT_2450].lastcpy, 1);
    EXPECT_EQ(p1040[72], 1);
    EXPECT_EQ(p1040[73], 1);
    EXPECT_EQ(form[FT_2450].copyinmem, 1);
    // The caller's form (the main form) is current again.
    EXPECT_EQ(frminmem, FT_1040);
    EXPECT_EQ(actp, p1040);
}

TEST_F(SupportTest, FirstCopyStartsEmpty) {
    new_return(FT_1040);
    // Values left in the type's slot from an earlier return.
    set_addr(FT_SCHA);
    std::strcpy(u.fSCHA.schastate, "NY");
    u.fSCHA.scha1 = 12345;
    pSCHA[1] = 0x85;
    set_addr(FT_1040);
    ASSERT_GT(add_form(FT_SCHA), 0);
    set_addr(FT_SCHA);
    EXPECT_EQ(int32_t{u.fSCHA.scha1}, 0);
    EXPECT_NE(std::string(u.fSCHA.schastate).substr(0, 2), "NY");
    EXPECT_EQ(pSCHA[1], 0);
}

TEST_F(SupportTest, FullTableRefusesAFormAndChangesNothing) {
    new_return(FT_1040);
    add_lists(max_actforms - 1);
    ASSERT_EQ(ctr5, max_actforms - 1);
    const testing::Snapshot before = snapshot();
    EXPECT_EQ(add_form(FT_SCHA), 0);
    EXPECT_EQ(status_text(), msg_body(16));
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(SupportTest, TrackChainFollowsTheCopies) {
    new_return(FT_1040);
    add_lists(3);  // entries 1-3: lists 1-3
    struct Case {
        int type, copy, index;
    };
    const Case cases[] = {
        {FT_LIST, 1, 1}, {FT_LIST, 2, 2},
        {FT_LIST, 3, 3}, {FT_LIST, 5, 3},  // beyond the last: the last
        {FT_1040, 1, 0}, {FT_1040NR, 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(track_chain(c.type, c.copy), c.index) << c.copy;
}

TEST_F(SupportTest, AllCopiesInDisplayOrder) {
    new_return(FT_1040);
    add_lists(1);                                // 1
    ASSERT_EQ(add_form(FT_2450), 2);             // 2
    ASSERT_EQ(add_form(FT_SCHA), 3);             // 3
    ASSERT_EQ(f6(0, 73, {K_DOWN, K_ENTER}), 4);  // NJ-2450 copy 2
    ASSERT_EQ(add_form(FT_WS2), 5);              // 5
    int16_t list[max_actforms];
    ASSERT_EQ(sort_forms(list), 5);
    const int16_t expected[] = {0, 3, 2, 4, 5, 1};  // 1040, Sch A, 2450 x2, WS 2, list
    for (int k = 0; k < 6; ++k) EXPECT_EQ(list[k], expected[k]) << k;
}

TEST_F(SupportTest, FormListShowsEveryCopyAndTakesMarks) {
    new_return(FT_1040);
    std::memcpy(cfile, "SMITH   ", 8);
    ASSERT_EQ(add_form(FT_SCHA), 1);
    add_lists(1);
    std::memcpy(actforms[2].formid, "Interest income     ", 20);
    plat::headless_push_keys({K_DOWN, K_SPACE, '+', '-', K_ENTER});
    EXPECT_EQ(list_forms(24), K_ENTER);
    const int d = form[0].dpg[10];
    EXPECT_TRUE(contains(shown(d), "SMITH"));
    EXPECT_TRUE(contains(shown(d + 2), "NJ-1040 Resident Return"));
    EXPECT_TRUE(contains(shown(d + 7), "Schedule A"));
    EXPECT_TRUE(contains(shown(d + 8), "NJ-1040"));
    EXPECT_TRUE(contains(shown(d + 9), "33"));
    EXPECT_TRUE(contains(shown(d + 12), "Supporting Detail List"));
    EXPECT_TRUE(contains(shown(d + 14), "14"));
    EXPECT_TRUE(contains(shown(d + 15), "Interest income"));
    EXPECT_TRUE(contains(row(4), "Choose a form to review"));
    // Row 1 was marked by Space, row 2 by "+" and then unmarked by "-".
    EXPECT_EQ(std::string(dr, 3), " + ");
    EXPECT_EQ(shown(d + 6), "+");
    EXPECT_EQ(shown(d + 11), " ");
    EXPECT_EQ(fctr, 2);
    EXPECT_EQ(formseq[1], 1);
    EXPECT_EQ(formseq[2], 2);
}

TEST_F(SupportTest, FormListEnterMarksTheCursorRowOnlyWhenNothingIsMarked) {
    new_return(FT_1040);
    add_lists(3);
    plat::headless_push_keys({K_DOWN, K_DOWN, K_ENTER});
    EXPECT_EQ(list_forms(11), K_ENTER);
    EXPECT_EQ(std::string(dr, 4), "  + ");
    plat::headless_push_keys({K_DOWN, '+', K_DOWN, K_ENTER});
    EXPECT_EQ(list_forms(11), K_ENTER);
    EXPECT_EQ(std::string(dr, 4), " +  ");
    plat::headless_push_keys({K_DOWN, '+', K_ESC});
    EXPECT_EQ(list_forms(13), K_ESC);
    EXPECT_EQ(std::string(dr, 3), " + ");
    plat::headless_push_keys({K_F10});
    EXPECT_EQ(list_forms(13), K_F10);
    EXPECT_EQ(std::string(dr, 3), "   ");
}

TEST_F(SupportTest, FormListPagesByFourteenRows) {
    new_return(FT_1040);
    add_lists(19);  // 20 rows
    const auto hints = [] { return chars(22, 11, 10); };
    // The cursor walks down off the first page: the page turns with it at the top.
    plat::headless_push_keys({K_PGDN, K_UP, K_PGUP, K_DOWN, K_ESC});
    EXPECT_EQ(list_forms(24), K_ESC);
    // Through Esc the last page drawn shows the first page again, rows follow it.
    EXPECT_EQ(hints().substr(6, 4), "PGDN");
    EXPECT_NE(hints().substr(0, 4), "PGUP");

    plat::headless_push_keys({K_PGDN, K_ENTER});
    EXPECT_EQ(list_forms(24), K_ENTER);
    EXPECT_EQ(dr[14], '+');  // PgDn put the cursor on the first row after the page
    EXPECT_EQ(hints().substr(0, 4), "PGUP");
    EXPECT_NE(hints().substr(6, 4), "PGDN");
    const int d = form[0].dpg[10];
    EXPECT_TRUE(contains(shown(d + 2), "Supporting Detail List"));
    EXPECT_EQ(shown(d + 2 + 5 * 6).find_first_not_of(' '), std::string::npos);  // row 20: empty

    // Down from the last row of the first page makes the next row the top row.
    plat::headless_push_keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN,
                              K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN,
                              K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_ENTER});
    EXPECT_EQ(list_forms(24), K_ENTER);
    EXPECT_EQ(dr[19], '+');  // the cursor stays on the last row
    EXPECT_EQ(hints().substr(0, 4), "PGUP");
}

TEST_F(SupportTest, CatalogueShowsFormsWithCopiesBrighterAndOpensTheChosenForm) {
    new_return(FT_1040);
    ASSERT_EQ(add_form(FT_WS1), 1);
    // Down twice: Schedule A, the first time; then Esc.
    plat::headless_push_keys({K_DOWN, K_DOWN, K_ENTER, K_ESC});
    choice_F8_forms(FT_1040);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(actforms[opened[0]].aform, FT_SCHA);
    EXPECT_EQ(actforms[opened[0]].supl, 60);
    EXPECT_EQ(p1040[60], opened[0]);
    EXPECT_EQ(frminmem, FT_1040);

    // The catalogue as painted last: every form, in display order, the ones in the return bright.
    const int first = form[0].tpg[17] + 3;
    const char* order[] = {"NJ-1040 Resident", "NJ-1040NR", "Schedule A", "Schedule B",
                           "Schedule C",       "NJ-2450",   "Estimated",  "Worksheet 1",
                           "Worksheet 2",      "Supporting"};
    for (int k = 0; k < 10; ++k) {
        const textitem& t = tuser[first + k];
        SCOPED_TRACE(order[k]);
        EXPECT_TRUE(contains(row(text_row(t)), order[k]));
        EXPECT_TRUE(is_choice(t));
        const bool has_copies = k == 0 || k == 2 || k == 7;
        EXPECT_EQ(attr_at(text_row(t), t.tcol + 3), has_copies ? c_windowdata : c_windowtext);
    }
}

TEST_F(SupportTest, CatalogueRefusalsKeepTheCatalogue) {
    struct Case {
        int main;
        int downs;  // from the first slot
        int message;
    };
    const Case cases[] = {
        {FT_1040, 1, 23},    // the nonresident return
        {FT_1040, 9, 25},    // the detail list, with no copy yet
        {FT_1040NR, 7, 27},  // Worksheet 1 on a nonresident return
        {FT_1040NR, 0, 23},  // the resident return
    };
    for (const Case& c : cases) {
        new_return(c.main);
        f8_choice = 0;
        SCOPED_TRACE(c.message);
        for (int k = 0; k < c.downs; ++k) plat::headless_push_key(K_DOWN);
        plat::headless_push_keys({K_ENTER});
        // The catalogue stays on screen and waits for the next key.
        bool dry = false;
        try {
            choice_F8_forms(static_cast<int16_t>(c.main));
        } catch (const plat::HeadlessDry&) {
            dry = true;
        }
        EXPECT_TRUE(dry);
        EXPECT_EQ(status_text(), msg_body(c.message));
        EXPECT_TRUE(contains(row(5), "Choose a form"));
        EXPECT_EQ(ctr5, 0);
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(SupportTest, CatalogueOpensExistingCopiesThroughTheirLists) {
    new_return(FT_1040);
    ASSERT_EQ(add_form(FT_SCHA), 1);
    add_lists(2);  // 2, 3
    ASSERT_EQ(add_form(FT_2450), 4);
    // Schedule A again: its one copy. NJ-2450: the copies on its line and one free row, the free
    // row chosen makes copy 2 on the table's lines. Lists: all copies, no free rows.
    plat::headless_push_keys({K_DOWN, K_DOWN, K_ENTER});                           // Schedule A
    plat::headless_push_keys({K_DOWN, K_DOWN, K_DOWN, K_ENTER, K_DOWN, K_ENTER});  // NJ-2450
    plat::headless_push_keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_ENTER, K_DOWN, K_DOWN, K_ENTER});
    plat::headless_push_keys({K_ESC});
    choice_F8_forms(FT_1040);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], 1);
    EXPECT_EQ(opened[1], 5);
    EXPECT_EQ(actforms[5].aform, FT_2450);
    EXPECT_EQ(actforms[5].copy, 2);
    EXPECT_EQ(actforms[5].supl, 72);
    EXPECT_EQ(actforms[5].supl2, 73);
    EXPECT_EQ(opened[2], 3);  // the second list; there is no free row after it
    EXPECT_EQ(ctr5, 5);
}

class CatalogueWithoutWorksheet2 : public SupportTest {
  protected:
    void SetUp() override { start({FT_WS2}); }
};

TEST_F(CatalogueWithoutWorksheet2, FormsMissingFromTheScreenFileAreLeftOut) {
    new_return(FT_1040);
    plat::headless_push_keys({K_ESC});
    choice_F8_forms(FT_1040);
    const int first = form[0].tpg[17] + 3;
    EXPECT_TRUE(contains(row(text_row(tuser[first + 7])), "Worksheet 1"));
    EXPECT_TRUE(contains(row(text_row(tuser[first + 8])), "Supporting"));
    EXPECT_FALSE(is_choice(tuser[first + 9]));
    for (int r = 3; r <= 22; ++r) EXPECT_FALSE(contains(row(r), "Worksheet 2")) << r;
}

}  // namespace
}  // namespace nj
