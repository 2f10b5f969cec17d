// The return model's hooks: binding fields to their members, identifying and setting up copies,
// emptying the return.
#include "forms/model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/arena.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/globals.h"
#include "tax/njrecalc.h"
#include "testing/screens.h"

namespace nj {
namespace {

using testing::bytes;
using testing::val;

using ModelTest = testing::SlotsTest;

// Descriptors of form `type` as the loader leaves them for screens that fit its field map: each
// field of its member's kind, as wide as the member takes (a descriptor past the map, a text).
void fitting_descriptors(int type) {
    std::memset(dsupp, 0, sizeof dsupp);
    const auto map = field_map(type);
    for (std::size_t i = 0; i < map.size() && i < max_fields; ++i) {
        table1a& d = dsupp[i];
        switch (map[i].store) {
            case Store::text:
                d.dcode = 0x00;  // A
                d.len = static_cast<unsigned char>(map[i].size - 1);
                break;
            case Store::box:
                d.dcode = 0x01;  // B
                d.len = 1;
                break;
            case Store::i16:
                d.dcode = 0x03;  // I
                d.len = 4;
                break;
            case Store::i32:
                d.dcode = 0x05;  // $
                d.len = 11;
                break;
        }
    }
}

TEST_F(ModelTest, AdrFormBindsEveryDescriptorThroughTheFieldMap) {
    struct Row {
        int type;
        int fields;  // descriptors on the form's screens
    };
    const Row rows[] = {
        {FT_1040, 114}, {FT_SCHA, 7}, {FT_LIST, 101}, {FT_1040NR, 104}, {FT_2450, 40}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        fitting_descriptors(r.type);
        form[r.type].dsize = static_cast<unsigned char>(r.fields - 1);
        adr_form(r.type);
        const auto map = field_map(r.type);
        for (int i = 0; i < r.fields; ++i) {
            const bool mapped = static_cast<std::size_t>(i) < map.size();
            EXPECT_EQ(dsupp[i].uval, mapped ? field_addr(r.type, i) : nullptr) << i;
        }
        EXPECT_EQ(dsupp[r.fields].uval, nullptr);
    }
    // A few bindings by name: Schedule A shows the main form's line 33; the list's heading is
    // bound on each of its three pages; position 10 is the county on one main form and the
    // residence on the other.
    fitting_descriptors(FT_SCHA);
    form[FT_SCHA].dsize = 6;
    adr_form(FT_SCHA);
    EXPECT_EQ(dsupp[0].uval, u.fSCHA.schastate);
    EXPECT_EQ(dsupp[6].uval, bytes(&f40) + offsetof(x40, line33));
    fitting_descriptors(FT_LIST);
    form[FT_LIST].dsize = 98;
    adr_form(FT_LIST);
    EXPECT_EQ(dsupp[33].uval, u.fLIST.lsupp);
    EXPECT_EQ(dsupp[66].uval, u.fLIST.lsupp);
    EXPECT_EQ(dsupp[98].uval, bytes(&u) + offsetof(xLIST, lamt) + 44 * 4);
    fitting_descriptors(FT_1040);
    form[FT_1040].dsize = 113;
    adr_form(FT_1040);
    EXPECT_EQ(dsupp[10].uval, f40.county);
    fitting_descriptors(FT_1040NR);
    form[FT_1040NR].dsize = 103;
    adr_form(FT_1040NR);
    EXPECT_EQ(dsupp[10].uval, f40.res);

    // The menu screens and numbers outside the catalogue bind nothing.
    std::memset(dsupp, 0, sizeof dsupp);
    form[FT_MENU].dsize = 5;
    adr_form(FT_MENU);
    adr_form(11);
    adr_form(-1);
    for (const table1a& d : dsupp) ASSERT_EQ(d.uval, nullptr);
}

TEST_F(ModelTest, CopiesOfMultiCopyFormsAreIdentifiedByTheirValues) {
    form[FT_2450].maxcopy = 2;
    form[FT_LIST].maxcopy = 50;
    form[FT_SCHA].maxcopy = 1;
    std::strcpy(f40.yname, "ALEXANDRA-KATHERINE JO");  // 22 characters
    std::strcpy(f40.sname, "BARTHOLOMEW");
    const char blank[] = "                    ";
    for (int i = 1; i <= 4; ++i) std::memcpy(actforms[i].formid, blank, sizeof blank);
    actforms[1].aform = FT_2450;
    actforms[2].aform = FT_LIST;
    actforms[3].aform = FT_SCHA;

    u.f2450.who = '1';
    set_formid(FT_2450, 1);
    EXPECT_STREQ(actforms[1].formid, "ALEXANDRA-KATHERINE ");  // the first 20 characters
    u.f2450.who = '2';
    set_formid(FT_2450, 1);
    EXPECT_EQ(std::string(actforms[1].formid), "BARTHOLOMEW");
    u.f2450.who = ' ';  // anything but "1" is the spouse's form
    set_formid(FT_2450, 1);
    EXPECT_EQ(std::string(actforms[1].formid), "BARTHOLOMEW");
    EXPECT_EQ(actforms[1].formid[20], '\0');

    std::memset(&u, 0, sizeof u);
    std::strcpy(u.fLIST.ldesc, "Charitable contributions to 12 groups");
    set_formid(FT_LIST, 2);
    EXPECT_STREQ(actforms[2].formid, "Charitable contribut");

    set_formid(FT_SCHA, 3);  // a single-copy form keeps its blanks
    EXPECT_STREQ(actforms[3].formid, blank);
    set_formid(FT_2450, 4);  // an entry of no identified type too
    EXPECT_STREQ(actforms[4].formid, blank);
}

TEST_F(ModelTest, AListIsHeadedByTheFormAndLineItSupports) {
    char schedule_a[] = "Schedule A - Income Taxed Elsewhere";  // 35 characters
    char short_desc[] = "NJ-1040 Resident Return";
    form[FT_SCHA].longdesc = short_desc;
    actforms[5] = table5{};
    actforms[5].aform = FT_LIST;
    actforms[5].supf = FT_SCHA;
    std::memcpy(actforms[5].suplabel, "33", 3);
    std::strcpy(u.fLIST.ldesc, "my list");

    init_form(FT_LIST, 5);
    EXPECT_STREQ(u.fLIST.lsupp, "NJ-1040 Resident Return Line 33");

    // A description longer than the heading allows is cut at 40 characters; the list's own
    // description, right after the heading, is untouched.
    form[FT_SCHA].longdesc = schedule_a;
    std::memcpy(actforms[5].suplabel, "15a", 4);
    init_form(FT_LIST, 5);
    EXPECT_EQ(std::string(u.fLIST.lsupp),
              std::string("Schedule A - Income Taxed Elsewhere Line").substr(0, 40));
    EXPECT_STREQ(u.fLIST.ldesc, "my list");

    // Only lists are set up.
    std::memset(&u, 0, sizeof u);
    init_form(FT_2450, 5);
    for (std::size_t k = 0; k < sizeof u; ++k) ASSERT_EQ(bytes(&u)[k], 0) << k;
}

TEST_F(ModelTest, ZapValuesEmptiesTheReturnButNotItsRecords) {
    for (int t = 0; t < form_types; ++t) {
        form[t].inuse = 3;
        form[t].firstcpy = 4;
        form[t].lastcpy = 5;
        form[t].copyinmem = 6;
    }
    for (int k = 0; k < 5; ++k) fSAVE[k] = 1000 + k;
    form[FT_2450].maxcopy = 2;
    std::strcpy(cfile, "SMITH   ");
    std::strcpy(cdesc, "John and Mary Smith 1991 ");
    saved = 0;
    f40.line14 = 5500000;
    u.f2450.wagesa = 77;

    zap_values();
    for (int t = FT_1040; t < form_types; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(form[t].inuse, 0);
        EXPECT_EQ(form[t].firstcpy, 0);
        EXPECT_EQ(form[t].lastcpy, 0);
        EXPECT_EQ(form[t].copyinmem, 0);
    }
    EXPECT_EQ(form[FT_MENU].inuse, 3);  // the loaded menu screens stay marked
    EXPECT_EQ(fSAVE[0], 1000);          // Worksheet 1's result is not the wage statements'
    for (int k = 1; k < 5; ++k) EXPECT_EQ(fSAVE[k], 0) << k;
    EXPECT_STREQ(cfile, "        ");
    EXPECT_STREQ(cdesc, "                         ");
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(val(f40.line14), 5500000);
    EXPECT_EQ(val(u.f2450.wagesa), 77);

    // With a single NJ-2450 allowed only its own pair is cleared.
    for (int k = 0; k < 5; ++k) fSAVE[k] = 1000 + k;
    form[FT_2450].maxcopy = 1;
    zap_values();
    EXPECT_EQ(fSAVE[1], 0);
    EXPECT_EQ(fSAVE[3], 0);
    EXPECT_EQ(fSAVE[2], 1002);
    EXPECT_EQ(fSAVE[4], 1004);
}

TEST_F(ModelTest, ZapTable4ClearsTheCopyBookkeepingAndTheMessageFlag) {
    for (int t = 0; t < form_types; ++t) {
        form[t].inuse = 1;
        form[t].firstcpy = 2;
        form[t].lastcpy = 3;
        form[t].copyinmem = 4;
        form[t].maxcopy = 2;
    }
    errflag = 1;
    zap_table4();
    EXPECT_EQ(errflag, 0);
    EXPECT_EQ(form[FT_MENU].inuse, 1);
    EXPECT_EQ(form[FT_MENU].copyinmem, 4);
    for (int t = FT_1040; t < form_types; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(form[t].inuse + form[t].firstcpy + form[t].lastcpy + form[t].copyinmem, 0);
        EXPECT_EQ(form[t].maxcopy, 2);
    }
}

}  // namespace
}  // namespace nj
