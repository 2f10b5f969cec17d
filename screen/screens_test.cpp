// Making a form current: the descriptor tables, status bytes and record it is edited through,
// and the supporting types' values moved between u and their data slots.
#include "screen/screens.h"

#include <gtest/gtest.h>

#include <cstring>

#include "state/catalog.h"
#include "state/globals.h"
#include "testing/screens.h"

namespace nj {
namespace {

using testing::bytes;
using testing::val;

using SetAddrTest = testing::SlotsTest;

TEST_F(SetAddrTest, SetAddrMakesEachFormTypeCurrent) {
    unsigned char elsewhere[4];
    struct Row {
        int type;
        table1a* actd_is;
        textitem* actt_is;
        unsigned char* actp_is;     // nullptr: unchanged
        unsigned char* dataptr_is;  // nullptr: unchanged
        int databytes_is;
        int datainbuff_is;  // -1: unchanged
    };
    const Row rows[] = {
        {FT_MENU, duser, tuser, puser, nullptr, 0, -1},
        {FT_1040, dsupp, tsupp, p1040, bytes(&f40), 896, -1},
        {FT_1040NR, dsupp, tsupp, p1040, bytes(&f40), 896, -1},
        {FT_SCHA, dsupp, tsupp, pSCHA, bytes(&u), 36, FT_SCHA},
        {FT_SCHB, dsupp, tsupp, pSCHB, bytes(&u), 576, FT_SCHB},
        {FT_SCHC, dsupp, tsupp, pSCHC, bytes(&u), 440, FT_SCHC},
        {FT_LIST, dsupp, tsupp, pLIST, bytes(&u), 1662, FT_LIST},
        {FT_WS1, dsupp, tsupp, pWS1, bytes(&u), 44, FT_WS1},
        {FT_ES, dsupp, tsupp, p40ES, bytes(&u), 120, FT_ES},
        {FT_2450, dsupp, tsupp, p2450, bytes(&u), 598, FT_2450},
        {FT_WS2, dsupp, tsupp, pWS2, bytes(&u), 14, FT_WS2},
        {11, dsupp, tsupp, nullptr, nullptr, 0, -1},
        {200, dsupp, tsupp, nullptr, nullptr, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        actd = nullptr;
        actt = nullptr;
        actp = elsewhere;
        dataptr = elsewhere;
        datainbuff = FT_SCHC;
        databytes = -1;
        set_addr(r.type);
        EXPECT_EQ(actd, r.actd_is);
        EXPECT_EQ(actt, r.actt_is);
        EXPECT_EQ(actp, r.actp_is ? r.actp_is : elsewhere);
        EXPECT_EQ(dataptr, r.dataptr_is ? r.dataptr_is : elsewhere);
        EXPECT_EQ(databytes, r.databytes_is);
        EXPECT_EQ(datainbuff, r.datainbuff_is < 0 ? FT_SCHC : r.datainbuff_is);
    }
}

TEST_F(SetAddrTest, SupportingTypesKeepTheirValuesInTheirSlots) {
    // The first supporting type after a new return takes u as it finds it: nothing is copied.
    std::memset(&u, 0xAB, sizeof u);
    set_addr(FT_SCHA);
    EXPECT_EQ(datainbuff, FT_SCHA);
    EXPECT_EQ(bytes(&u)[0], 0xAB);
    for (std::size_t k = 0; k < block_size; ++k) ASSERT_EQ(block[k], 0) << k;

    std::memset(&u, 0, sizeof u);
    std::strcpy(u.fSCHA.schastate, "NEW YORK");
    u.fSCHA.scha4 = 4400;
    set_addr(FT_WS2);
    // Schedule A's 36 bytes went to its slot and nothing beyond it; Worksheet 2 came from its own.
    EXPECT_STREQ(reinterpret_cast<char*>(slot(FT_SCHA)), "NEW YORK");
    for (int k = 0; k < form[FT_SCHB].fldsize; ++k) ASSERT_EQ(slot(FT_SCHB)[k], 0) << k;
    EXPECT_EQ(val(u.fWS2.line3), 0);
    u.fWS2.line3 = 333;
    set_addr(FT_SCHA);
    EXPECT_STREQ(u.fSCHA.schastate, "NEW YORK");
    EXPECT_EQ(val(u.fSCHA.scha4), 4400);
    set_addr(FT_SCHA);  // the type already in u: nothing moves
    EXPECT_EQ(val(u.fSCHA.scha4), 4400);
    set_addr(FT_WS2);
    EXPECT_EQ(val(u.fWS2.line3), 333);
    // The main forms never touch u.
    set_addr(FT_1040);
    EXPECT_EQ(datainbuff, FT_WS2);
    EXPECT_EQ(val(u.fWS2.line3), 333);
}

}  // namespace
}  // namespace nj
