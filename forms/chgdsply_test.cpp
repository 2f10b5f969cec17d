// Copy selection: what F6 opens on a line, the copy list with its free rows and pages, and the
// limits of a new copy.
#include "forms/chgdsply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/njchgdsp.h"
#include "forms/support.h"
#include "forms/support_testing.h"
#include "platform/dos.h"
#include "screen/messages.h"
#include "screen/video.h"
#include "state/msgtext.h"

namespace nj {
namespace {

using testing::SupportTest;

TEST_F(SupportTest, F6OnTheWageLinesMakesThenListsTheCopies) {
    new_return(FT_1040);
    // No NJ-2450 yet: F6 on line 40 makes copy 1 at once, attached to both wage lines.
    EXPECT_EQ(f6(0, 72), 1);
    EXPECT_EQ(rows_with("Copies"), 0);
    EXPECT_EQ(actforms[1].supl, 72);
    EXPECT_EQ(actforms[1].supl2, 73);
    EXPECT_STREQ(actforms[1].suplabel, "40");
    EXPECT_EQ(p1040[72], 1);
    EXPECT_EQ(p1040[73], 1);

    // F6 on line 41: the copy and one free row; the free row makes copy 2 on the same lines.
    std::memcpy(actforms[1].formid, "JOHN                ", 20);
    EXPECT_EQ(f6(0, 73, {K_DOWN, K_ENTER}), 2);
    EXPECT_EQ(rows_with("NJ-2450 Excess UI/DI Claim"), 1);
    EXPECT_EQ(rows_with("JOHN"), 1);
    EXPECT_EQ(rows_with("Unused"), 1);
    const table5& e = actforms[2];
    EXPECT_EQ(e.aform, FT_2450);
    EXPECT_EQ(e.copy, 2);
    EXPECT_EQ(e.supl, 72);
    EXPECT_EQ(e.supl2, 73);
    EXPECT_STREQ(e.suplabel, "41");
    EXPECT_EQ(e.lvl, 1);
    EXPECT_EQ(actforms[1].nextcpy, 2);
    EXPECT_EQ(form[FT_2450].lastcpy, 2);
    EXPECT_EQ(p1040[72], 2);
    EXPECT_EQ(p1040[73], 2);
    // The main form is current again for the handler.
    EXPECT_EQ(actd, dsupp);
    EXPECT_EQ(actp, p1040);
    EXPECT_EQ(frminmem, FT_1040);

    // With both copies there is no free row: Down stays on the last copy.
    EXPECT_EQ(f6(0, 72, {K_DOWN, K_DOWN, K_ENTER}), 2);
    EXPECT_EQ(rows_with("Unused"), 0);
    EXPECT_EQ(f6(0, 72, {K_ESC}), -1);
    EXPECT_EQ(ctr5, 2);
}

TEST_F(SupportTest, F6OnALineForADetailListOpensItsOneList) {
    new_return(FT_1040);
    const int n = f6(0, 33);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(rows_with("Copies"), 0);
    EXPECT_EQ(actforms[1].aform, FT_LIST);
    EXPECT_EQ(actforms[1].supl, 33);
    EXPECT_EQ(actforms[1].supl2, 33);
    EXPECT_STREQ(actforms[1].suplabel, "15a");
    EXPECT_EQ(f6(0, 33), 1);
    EXPECT_EQ(plat::headless_pending(), 0);
    // A list under a supporting copy, and one under that list.
    ASSERT_EQ(f6(0, 60), 2);  // Schedule A
    EXPECT_EQ(f6(2, 1), 3);
    EXPECT_EQ(actforms[3].supf, FT_SCHA);
    EXPECT_EQ(actforms[3].lvl, 2);
    EXPECT_EQ(pSCHA[1], 3);
    EXPECT_EQ(f6(3, 4), 4);
    EXPECT_EQ(actforms[4].supf, FT_LIST);
    EXPECT_EQ(actforms[4].supc, 2);
    EXPECT_EQ(actforms[4].lvl, 3);
}

TEST_F(SupportTest, NewCopiesAreRefusedAtTheLimits) {
    struct Case {
        const char* name;
        int msg;
    };
    const Case cases[] = {{"no supporting form", 15},
                          {"chain level 9", 20},
                          {"table full", 16},
                          {"work space", 3},
                          {"copies in use", 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        new_return(FT_1040);
        plat::drives().set_size_override('C', 100000000, 50000000);
        int index = 0;
        int field = 33;
        switch (c.msg) {
            case 15:
                field = 0;
                break;
            case 20:
                ASSERT_EQ(f6(0, 32), 1);
                for (int k = 1; k < max_chain_level; ++k) ASSERT_EQ(f6(k, 4), k + 1);
                ASSERT_EQ(actforms[9].lvl, 9);
                index = 9;
                field = 6;
                break;
            case 16:
                add_lists(max_actforms - 1);
                break;
            case 3:
                plat::drives().set_size_override('C', 100000000, 19999);
                break;
            case 22:
                form[FT_LIST].maxcopy = 2;
                add_lists(2);
                break;
        }
        ASSERT_TRUE(open(index));
        const testing::Snapshot before = snapshot();
        if (c.msg == 15) {
            // The form handler repaints next: the message stands until a key is pressed.
            EXPECT_TRUE(runs_dry([&] { f6(index, field); }));
            EXPECT_EQ(status_text(), msg_body(c.msg));
            EXPECT_EQ(f6(index, field, {K_F4}), -1);
            EXPECT_EQ(plat::headless_pending(), 1);
            int key;
            plat::headless_pop(&key);
        } else {
            EXPECT_EQ(f6(index, field), -2);
            EXPECT_EQ(status_text(), msg_body(c.msg));
        }
        EXPECT_TRUE(snapshot() == before);
        form[FT_LIST].maxcopy = 99;
    }
    // The work space matters only to forms that keep copies in the work file.
    new_return(FT_1040);
    plat::drives().set_size_override('C', 100000000, 19999);
    EXPECT_EQ(f6(0, 60), 1);
}

class WithoutScheduleA : public SupportTest {
  protected:
    void SetUp() override { start({FT_SCHA}); }
};

TEST_F(WithoutScheduleA, AFormMissingFromTheScreenFileIsNotAvailable) {
    new_return(FT_1040);
    EXPECT_EQ(f6(0, 60), -2);
    EXPECT_EQ(status_text(), msg_body(30));
    EXPECT_EQ(ctr5, 0);
}

TEST_F(SupportTest, CopyListPagesByThirteenRows) {
    new_return(FT_1040);
    form[FT_LIST].maxcopy = 14;
    add_lists(13);
    for (int k = 1; k <= 13; ++k) {
        std::string id = "List " + std::to_string(k);
        id.resize(20, ' ');
        std::memcpy(actforms[k].formid, id.c_str(), 20);
    }
    const auto hints = [] { return chars(22, 22, 10); };
    ASSERT_TRUE(open(0));
    plat::headless_push_keys({K_ESC});
    EXPECT_EQ(select_copy(FT_LIST, 0, 32), -1);
    for (int k = 1; k <= 13; ++k) EXPECT_EQ(rows_with("List " + std::to_string(k) + " "), 1) << k;
    EXPECT_EQ(rows_with("Unused"), 0);
    EXPECT_EQ(hints().substr(6, 4), "PGDN");
    EXPECT_NE(hints().substr(0, 4), "PGUP");

    plat::headless_push_keys({K_PGDN, K_ESC});
    EXPECT_EQ(select_copy(FT_LIST, 0, 32), -1);
    EXPECT_EQ(rows_with("Unused"), 1);
    EXPECT_EQ(rows_with("List 1 "), 0);
    EXPECT_EQ(hints().substr(0, 4), "PGUP");
    EXPECT_NE(hints().substr(6, 4), "PGDN");

    // Down off the first page turns it; Enter on the free row makes copy 14 on the line.
    std::initializer_list<int> keys = {K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN,
                                       K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_ENTER};
    plat::headless_push_keys(keys);
    EXPECT_EQ(select_copy(FT_LIST, 0, 32), 14);
    EXPECT_EQ(actforms[14].copy, 14);
    EXPECT_EQ(actforms[14].supl, 32);

    // PgUp from the second page goes back to the first row.
    plat::headless_push_keys({K_PGDN, K_PGUP, K_ENTER});
    EXPECT_EQ(select_copy(FT_LIST, 0, 32), 1);
}

TEST_F(SupportTest, CopiesOfALineAreThoseOfThatLineAndParent) {
    new_return(FT_1040);
    add_lists(2);             // 1, 2 on line 14
    ASSERT_EQ(f6(0, 33), 3);  // line 15a
    ASSERT_EQ(f6(0, 60), 4);  // Schedule A
    ASSERT_EQ(f6(4, 1), 5);   // a list under Schedule A's line 1
    struct Case {
        int parent, field;
        std::vector<int> copies;
    };
    const Case cases[] = {{0, 32, {1, 2}}, {0, 33, {3}}, {0, 1, {}}, {4, 1, {5}}};
    for (const Case& c : cases) {
        get_supforms(c.parent, FT_LIST, c.field);
        std::vector<int> got(formseq, formseq + fctr + 1);
        EXPECT_EQ(got, c.copies) << c.parent << " " << c.field;
    }
    get_allcopies(FT_LIST);
    EXPECT_EQ(std::vector<int>(formseq, formseq + fctr + 1), (std::vector<int>{1, 2, 3, 5}));
}

TEST_F(SupportTest, ARefusalInTheCopyListPutsBackWhatTheListCovered) {
    new_return(FT_1040);
    ASSERT_EQ(f6(0, 72), 1);
    add_lists(max_actforms - 2);
    ASSERT_EQ(ctr5, max_actforms - 1);
    ASSERT_TRUE(open(0));
    // The form handler's screen and keys.
    scr_attr = c_data;
    scr_puts(10, 30, "FORM ON SCREEN");
    clear_key();
    ftbl[6] = 7;
    ekey[0] = K_ALT_D;
    fk_dsply();
    std::string before[26];
    for (int r = 1; r <= 25; ++r) before[r] = row(r);
    const testing::Snapshot table = snapshot();

    plat::headless_push_keys({K_DOWN, K_ENTER});
    EXPECT_EQ(chg_display(0, 73), -2);
    EXPECT_EQ(status_text(), msg_body(16));
    for (int r = 1; r <= 25; ++r) {
        if (r != 24) {
            EXPECT_EQ(row(r), before[r]) << r;
        }
    }
    EXPECT_EQ(ftbl[6], 7);
    EXPECT_EQ(ftbl[1], 0);
    EXPECT_EQ(ekey[0], K_ALT_D);
    EXPECT_TRUE(snapshot() == table);
    EXPECT_EQ(actd, dsupp);
    EXPECT_EQ(actp, p1040);
}

}  // namespace
}  // namespace nj
