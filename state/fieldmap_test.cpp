// The field maps against the records: every field lies inside its record, the fields of a record
// tile it in declaration order (gaps only for alignment and for the members that have no field),
// storage never overlaps except where several list fields edit one member, and the runtime
// addresses reach the right bytes of f40 and u.
#include "state/fieldmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "state/catalog.h"

namespace nj {
namespace {

// The value of a record member, copied: a 32-bit member of the packed records may not be bound
// to a reference (as the test macros do with their arguments).
constexpr int32_t val(int32_t v) {
    return v;
}

// A text field has no fixed width, so its own size is handed back and the caller's comparison can
// only constrain box, i16 and i32 fields.
constexpr std::size_t size_of(Store s, std::size_t text_size) {
    switch (s) {
        case Store::box:
            return 1;
        case Store::i16:
            return 2;
        case Store::i32:
            return 4;
        case Store::text:
            return text_size;
    }
    // Reached only by a value outside the four enumerators; 0 then differs from the size of a real
    // field and the comparison fails.
    return 0;
}

TEST(FieldMap, CountsAndRecordsOfEveryFormType) {
    struct Case {
        int type;
        std::size_t fields;
        std::size_t record;
    };
    // Columns are form type, number of fields and record bytes. The counts follow from the screen
    // layouts: FT_SCHB has 10 rows of 6 columns plus 3 totals = 63, FT_SCHC 10 rows of 5 plus 5 =
    // 55, and FT_LIST 3 pages of 33 = 99.
    const Case cases[] = {
        {FT_1040, 114, 896}, {FT_SCHA, 7, 36}, {FT_SCHB, 63, 576}, {FT_SCHC, 55, 440},
        {FT_LIST, 99, 1662}, {FT_WS1, 13, 44}, {FT_ES, 32, 120},   {FT_1040NR, 104, 896},
        {FT_2450, 40, 598},  {FT_WS2, 5, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(field_map(c.type).size(), c.fields);
        EXPECT_EQ(record_size(c.type), c.record);
        for (const FieldSpec& f : field_map(c.type)) {
            SCOPED_TRACE(f.member);
            // The bound depends on the field, not the form: a schedule's map may point into the
            // main record. Schedule A's line33 lies in x40, so checking it against the 36 bytes of
            // xSCHA would be wrong.
            const std::size_t rec = f.rec == Rec::main ? sizeof(x40) : record_size(c.type);
            EXPECT_LE(f.offset + f.size, rec);
            EXPECT_EQ(f.size, size_of(f.store, f.size));
            // The size comparison above holds trivially for text, so text gets its own lower
            // bound: one character and a NUL.
            if (f.store == Store::text) {
                EXPECT_GE(f.size, 2);
            }
            // Numbers start on even offsets, for 32-bit members as well as 16-bit ones. The tiling
            // test relies on this when it allows a pad of at most one byte.
            if (f.store == Store::i16 || f.store == Store::i32) {
                EXPECT_EQ(f.offset % 2, 0);
            }
        }
    }
    // The menu has no fields, and type numbers outside the table, on either side, must give an
    // empty map so that loops over it do nothing.
    EXPECT_TRUE(field_map(FT_MENU).empty());
    EXPECT_TRUE(field_map(11).empty());
    EXPECT_TRUE(field_map(-1).empty());
}

// Members of each record in declaration order, array members once; `unmapped` are the members that
// no screen field shows.
struct Layout {
    const char* name;
    std::vector<int> types;  // the maps whose fields live in this record
    // Picks out the fields that belong here, since one map can hold fields of two records.
    Rec rec;
    // The tiling must end at exactly this byte.
    std::size_t size;
    std::vector<std::string> members;
    std::set<std::string> unmapped;
};

// Splits at blanks and newlines, so the raw strings below can be wrapped and indented freely. Runs
// of separators yield no empty words: "a  b" gives "a" and "b". Tabs are not separators.
std::vector<std::string> words(const char* s) {
    std::vector<std::string> out;
    std::string w;
    for (const char* p = s;; ++p) {
        // The NUL counts as a separator, so that the last word is pushed before the loop breaks;
        // the loop header itself has no end condition.
        if (*p == ' ' || *p == '\n' || *p == '\0') {
            if (!w.empty()) out.push_back(w);
            w.clear();
            if (*p == '\0') break;
        } else {
            w += *p;
        }
    }
    return out;
}

// This is the record's order, not a form's: nr61 stands between nr55 and nr56 here but comes last
// on FT_1040NR. A member added to x40 must be entered at its declared place, or the tiling test
// fails from there on.
const char* const x40_members = R"(yname sname lname slname yssn sssn addr city state zip county
    ygub sgub filstat fs3name resfrom resto months exy exy65 exybl exs exs65 exsbl ex6 ex7 ex8 ex9
    ex10 ex11 ex12a ex12b line14 line15a line15b line16 line17 line18 line19a line19b line19c line20
    line21 line22 line23 line24 line25 line26a line26b line26c line27a line27b line27c line28a
    line28b line28c line29 line30 line31 line32 line33 line34 line35 tottax withheld line39a line39b
    line39c line39d line39e line39f line39 line40 line41 line42 balancedue overpaid line45a line45b
    line45c line46 refund box1 box2 box3 box4 box5 box6 esttax box2210 penalty hrapply hr1 hr2 hr3
    hr2box hr4addr hr4city hrhomeowner hrtenant hrboth hrblock hrlot hrqual hr7a hr7b hr7c hr7d hr8
    hr9a hr9b hr10 hr11a hr11b res nr14aa nr14ab nr14ba nr14bb nr14ca nr14cb nr15 nr16a nr16b nr16c
    nr17a nr17b nr17c nr18 nr19 nr20 nr21 nr23 nr24 nr25 nr26 nr27 nr30a nr30b nr30c nr30d nr31
    nr33a nr33b nr34a nr34b nr35a nr35b nr36a nr36b nr37a nr37b nr38a nr38b nr39a nr39b nr40a nr40b
    nr40c nr41a nr41b nr42a nr42b nr43a nr43b othdesc nr44a nr44b nr45 nr46 nr47 nr48 nr49 nr51
    nr55 nr61 nr56 nr57 nr58 nr59 nr60)";

// Three maps together cover x40: county is reached through FT_1040, res through FT_1040NR, and
// FT_SCHA adds line33 a second time. The work records have one map each. Members listed as
// unmapped must also appear in the member list, because the walk takes their place and 4 bytes
// from there.
std::vector<Layout> layouts() {
    return {
        {"x40",
         {FT_1040, FT_1040NR, FT_SCHA},
         Rec::main,
         sizeof(x40),
         words(x40_members),
         {"nr23", "nr30d"}},
        {"xSCHA",
         {FT_SCHA},
         Rec::work,
         sizeof(xSCHA),
         words("schastate scha1 scha2 scha3a scha3b scha4"),
         {}},
        {"xSCHB",
         {FT_SCHB},
         Rec::work,
         sizeof(xSCHB),
         words("schbdesc schbdtbt schbdtsl schbsale schbcost schbgnls schb2 schb3 schbtot "
               "schbgains"),
         {"schbgains"}},
        {"xSCHC",
         {FT_SCHC},
         Rec::work,
         sizeof(xSCHC),
         words("schcdesc schcrent schcroy schcpatent schccopy schcsub1 schcsub2 schcsub3 "
               "schcsub4 schctot"),
         {}},
        {"xLIST", {FT_LIST}, Rec::work, sizeof(xLIST), words("lsupp ldesc lbuffer lamt ltot"), {}},
        {"xWS1",
         {FT_WS1},
         Rec::work,
         sizeof(xWS1),
         words("ws12 ws13 ws14 ws15a ws15b ws15c ws15d ws16 ws18 ws19 ws17a ws17b ws17c"),
         {}},
        {"x40ES",
         {FT_ES},
         Rec::work,
         sizeof(x40ES),
         words("escheck es4a es4b esmonths es1 es2 es3 es4 es5a es5b es6 es7 es8 es9 es10 es11 "
               "es12 es13 es14 es15 esinstalla escredita esduea esinstallb escreditb esdueb "
               "esinstallc escreditc esduec esinstalld escreditd esdued"),
         {}},
        {"x2450",
         {FT_2450},
         Rec::work,
         sizeof(x2450),
         words("who namea nameb namec named namee fedida fedidb fedidc fedidd fedide njida njidb "
               "njidc njidd njide planida planidb planidc planidd planide wagesa wagesb wagesc "
               "wagesd wagese unemploymenta unemploymentb unemploymentc unemploymentd "
               "unemploymente disabilitya disabilityb disabilityc disabilityd disabilitye line2a "
               "line2b line4 line5"),
         {}},
        {"xWS2",
         {FT_WS2},
         Rec::work,
         sizeof(xWS2),
         words("line2a line2b line3 qualify_you qualify_sps"),
         {}},
    };
}

// Collects the fields that reach a record, sorts them by offset and walks them beside the member
// list. Each step checks that a field starts where the previous one ended and carries the expected
// name, so a wrong offset, size or order shows at the first field it affects.
TEST(FieldMap, FieldsTileEveryRecordInDeclarationOrder) {
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.name);
        // The distinct storage the maps reach in this record, by offset.
        std::vector<FieldSpec> fields;
        // Keyed by offset and size, so a member shown on several forms or list pages is walked
        // once. Two fields with the same offset but different sizes both stay, and the second then
        // fails the offset check.
        std::set<std::tuple<int, int>> seen;
        for (int t : l.types)
            for (const FieldSpec& f : field_map(t))
                if (f.rec == l.rec && seen.insert({f.offset, f.size}).second) fields.push_back(f);
        // The maps are in screen order, which differs from storage order: the list shows lsupp,
        // ltot, ldesc, while ltot is the last member of xLIST.
        std::sort(fields.begin(), fields.end(),
                  [](const FieldSpec& a, const FieldSpec& b) { return a.offset < b.offset; });

        // pos is the first byte not yet accounted for, and next_member the index of the next name
        // to be matched.
        std::size_t pos = 0, next_member = 0;
        std::string last;
        int last_element = -1;
        // Called before a new member and once more after the last field, since an unmapped member
        // may stand in the middle (nr23) or at the end (schbgains). The bounds test comes first so
        // that the end of the list is never indexed.
        auto take_unmapped = [&] {
            // An unmapped member is 4 bytes (they are all longs) and names the next member.
            while (next_member < l.members.size() && l.unmapped.count(l.members[next_member])) {
                pos += 4;
                ++next_member;
            }
        };
        for (const FieldSpec& f : fields) {
            SCOPED_TRACE(std::string(f.member) + "[" + std::to_string(f.element) + "]");
            // Elements of one array follow each other without padding and use up a single name in
            // the list. For schbdesc, ten elements of 26 bytes carry pos from 0 to 260, where
            // schbdtbt must begin.
            if (f.member == last) {  // the next element of an array member
                EXPECT_EQ(f.element, last_element + 1);
                EXPECT_EQ(f.offset, pos);
            } else {
                // Must come before the pad and offset checks: until the skipped members' bytes are
                // added, the next field would seem to leave a gap.
                take_unmapped();
                // A one-byte gap is the alignment pad before a 16- or 32-bit member.
                if (f.offset == pos + 1 && pos % 2 == 1 &&
                    (f.store == Store::i16 || f.store == Store::i32))
                    ++pos;
                EXPECT_EQ(f.offset, pos);
                // An ASSERT rather than an EXPECT, because the next line indexes the list with
                // next_member.
                ASSERT_LT(next_member, l.members.size());
                EXPECT_EQ(l.members[next_member], f.member);
                // A plain member has element -1; an array must start with element 0, which the
                // branch above then counts up from.
                EXPECT_TRUE(f.element == -1 || f.element == 0);
                ++next_member;
            }
            last = f.member;
            last_element = f.element;
            pos = f.offset + f.size;
        }
        // Without this call the 4 bytes of schbgains would be missing from pos at the end of
        // xSCHB.
        take_unmapped();
        if (pos + 1 == l.size && pos % 2 == 1) ++pos;  // the trailing pad
        EXPECT_EQ(pos, l.size);
        // Catches names left over at the end of the list, which the loop over the fields never
        // gets to see.
        EXPECT_EQ(next_member, l.members.size());
    }
}

// The field order of every form, as the forms number their fields.
TEST(FieldMap, MapsFollowTheFieldOrderOfEveryForm) {
    struct Case {
        int type;
        const char* order;
    };
    // A word's position is its field number. In the first string county is word 10 and filstat
    // word 11, while FT_1040NR has res at 10. Code that addresses fields by number depends on
    // these positions, so inserting a field renumbers those after it.
    const Case cases[] = {
        {FT_1040, R"(yname lname yssn sname slname sssn addr city state zip county filstat fs3name
          exy exs ex6 exy65 exs65 ex7 exybl exsbl ex8 ex9 ex10 ex11 ex12a ex12b resfrom resto months
          ygub sgub line14 line15a line15b line16 line17 line18 line19a line19b line19c line20 line21
          line22 line23 line24 line25 line26a line26b line26c line27a line27b line27c line28a
          line28b line28c line29 line30 line31 line32 line33 line34 line35 tottax withheld line39a
          line39b line39c line39d line39e line39f line39 line40 line41 line42 balancedue overpaid
          line45a box1 box2 box3 line45b box4 box5 box6 line45c line46 refund box2210 penalty esttax
          hrapply hr1 hr2box hr2 hr3 hr4addr hr4city hrhomeowner hrtenant hrboth hrblock hrlot
          hrqual hr7a hr7b hr7c hr7d hr8 hr9a hr9b hr10 hr11a hr11b)"},
        {FT_1040NR, R"(yname lname yssn sname slname sssn addr city state zip res filstat fs3name
          exy exs ex6 exy65 exs65 ex7 exybl exsbl ex8 ex9 ex10 ex11 ex12a ex12b resfrom resto months
          ygub sgub nr14aa nr14ab nr14ba nr14bb nr14ca nr14cb nr15 nr16a nr16b nr16c nr17a nr17b
          nr17c nr18 nr19 nr20 nr21 tottax esttax withheld nr24 nr25 nr26 nr27 balancedue overpaid
          nr30a nr30b nr30c nr31 refund box2210 penalty nr33a nr33b nr34a nr34b nr35a nr35b nr36a
          nr36b nr37a nr37b nr38a nr38b nr39a nr39b nr40a nr40b nr40c nr41a nr41b nr42a nr42b
          othdesc nr43a nr43b nr44a nr44b nr45 nr46 nr47 nr48 nr49 nr51 nr55 nr56 nr57 nr58 nr59
          nr60 nr61)"},
        {FT_SCHA, "schastate scha1 scha2 scha3a scha3b scha4 line33"},
        {FT_WS1, "ws12 ws13 ws14 ws15a ws15b ws15c ws15d ws16 ws17a ws17b ws17c ws18 ws19"},
        {FT_ES, R"(escheck es1 es2 es3 es4a es4b esmonths es4 es5a es5b es6 es7 es8 es9 es10 es11
          es12 es13 es14 es15 esinstalla escredita esduea esinstallb escreditb esdueb esinstallc
          escreditc esduec esinstalld escreditd esdued)"},
        {FT_2450, R"(who namea fedida njida planida wagesa unemploymenta disabilitya nameb fedidb
          njidb planidb wagesb unemploymentb disabilityb namec fedidc njidc planidc wagesc
          unemploymentc disabilityc named fedidd njidd planidd wagesd unemploymentd disabilityd
          namee fedide njide planide wagese unemploymente disabilitye line2a line2b line4 line5)"},
        {FT_WS2, "qualify_you qualify_sps line2a line2b line3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto names = words(c.order);
        const auto map = field_map(c.type);
        // The loop indexes names with the map's indexes, so unequal lengths must stop the test
        // here.
        ASSERT_EQ(map.size(), names.size());
        for (std::size_t i = 0; i < map.size(); ++i) {
            EXPECT_EQ(names[i], map[i].member) << "field " << i;
            // These forms have no array members.
            EXPECT_EQ(map[i].element, -1);
        }
    }

    // The row forms: field = row * width + column, then the totals.
    struct Rows {
        int type;
        int rows;
        const char* columns;
        const char* totals;
    };
    // Totals must have as many words as there are fields after the rows: 63 - 6 * 10 = 3 for
    // FT_SCHB and 55 - 5 * 10 = 5 for FT_SCHC.
    const Rows row_cases[] = {
        {FT_SCHB, 10, "schbdesc schbdtbt schbdtsl schbsale schbcost schbgnls",
         "schb2 schb3 schbtot"},
        {FT_SCHC, 10, "schcdesc schcrent schcroy schcpatent schccopy",
         "schcsub1 schcsub2 schcsub3 schcsub4 schctot"},
    };
    for (const Rows& c : row_cases) {
        SCOPED_TRACE(c.type);
        const auto cols = words(c.columns), totals = words(c.totals);
        const auto map = field_map(c.type);
        const std::size_t w = cols.size();
        for (std::size_t i = 0; i < map.size(); ++i) {
            // Worked for FT_SCHB with w = 6: field 22 is below 60, so it is column 22 % 6 = 4,
            // schbcost, of row 22 / 6 = 3. Field 62 lies past the rows and is total 62 - 60 = 2,
            // schbtot.
            if (i < w * static_cast<std::size_t>(c.rows)) {
                EXPECT_EQ(cols[i % w], map[i].member) << "field " << i;
                EXPECT_EQ(map[i].element, static_cast<int>(i / w)) << "field " << i;
            } else {
                EXPECT_EQ(totals[i - w * static_cast<std::size_t>(c.rows)], map[i].member);
            }
        }
    }

    // The list: heading, total, description, then 15 items of description and amount per page.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 33; ++i) {
            // A page takes 33 fields: 3 heads and 15 pairs. The heads repeat on the three pages
            // under the same member names.
            const FieldSpec& f = map_LIST[static_cast<std::size_t>(33 * k + i)];
            const char* const heads[] = {"lsupp", "ltot", "ldesc"};
            if (i < 3) {
                EXPECT_STREQ(f.member, heads[i]);
            } else {
                EXPECT_STREQ(f.member, (i - 3) % 2 == 0 ? "lbuffer" : "lamt");
                // Items are numbered on across the pages. Field 71 is k = 2, i = 5: an even
                // distance from 3, so lbuffer, element 30 + 1 = 31. Field 98 is i = 32, so lamt,
                // element 30 + 14 = 44.
                EXPECT_EQ(f.element, 15 * k + (i - 3) / 2);
            }
        }
}

// Compares each pair of fields within a form once. Two fields over the same bytes would overwrite
// each other's input, which is wanted just where a value is repeated on the list's pages.
TEST(FieldMap, StorageIsSharedOnlyByTheListHeadingTotalAndDescription) {
    for (int t = 1; t < form_types; ++t) {
        SCOPED_TRACE(t);
        const auto map = field_map(t);
        for (std::size_t i = 0; i < map.size(); ++i)
            for (std::size_t j = i + 1; j < map.size(); ++j) {
                const FieldSpec &a = map[i], &b = map[j];
                // Offsets count from the start of their own record, so equal numbers in different
                // records are different storage.
                if (a.rec != b.rec) continue;
                // The ranges are half open: fields at 0 to 26 and 26 to 52 touch but do not
                // overlap.
                const bool overlap = a.offset < b.offset + b.size && b.offset < a.offset + a.size;
                if (!overlap) continue;
                // A permitted overlap must cover the member exactly and sit at the same place on
                // two pages, among the first three fields: 1, 34 and 67 are all ltot.
                EXPECT_EQ(t, FT_LIST) << i << " and " << j;
                EXPECT_EQ(a.offset, b.offset);
                EXPECT_EQ(a.size, b.size);
                EXPECT_EQ(j % 33, i % 33);
                EXPECT_LT(i % 33, 3u);
            }
    }
}

// Checks the lookup from member name and element back to field number. A result of -1 means that
// the form does not show the member.
TEST(FieldMap, NamedFieldsSitWhereTheFormsPutThem) {
    struct Case {
        int type;
        const char* member;
        int element;
        int field;
    };
    // Array positions can be worked out by hand: schbdtsl[9] is 9 * 6 + 2 = 56, schccopy[9] is 9 *
    // 5 + 4 = 49, and lbuffer[31] is item 1 of the third page, 66 + 3 + 2 = 71.
    const Case cases[] = {
        {FT_1040, "county", -1, 10},    {FT_1040NR, "res", -1, 10},
        {FT_1040, "res", -1, -1},       {FT_1040NR, "county", -1, -1},
        {FT_1040, "line45b", -1, 81},   {FT_1040, "hr11b", -1, 113},
        {FT_1040NR, "nr43a", -1, 87},   {FT_1040NR, "nr61", -1, 103},
        {FT_1040NR, "nr23", -1, -1},    {FT_1040NR, "nr30d", -1, -1},
        {FT_SCHA, "line33", -1, 6},     {FT_SCHB, "schbcost", 3, 22},
        {FT_SCHB, "schbdtsl", 9, 56},   {FT_SCHB, "schbtot", -1, 62},
        {FT_SCHB, "schbgains", -1, -1}, {FT_SCHC, "schccopy", 9, 49},
        {FT_SCHC, "schctot", -1, 54},   {FT_LIST, "ltot", -1, 1},
        {FT_LIST, "lbuffer", 31, 71},   {FT_LIST, "lamt", 44, 98},
        {FT_WS1, "ws17a", -1, 8},       {FT_ES, "esmonths", -1, 6},
        {FT_ES, "esdued", -1, 31},      {FT_2450, "disabilityc", -1, 21},
        {FT_2450, "line5", -1, 39},     {FT_WS2, "qualify_sps", -1, 1},
        {FT_WS2, "line3", -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " on " + std::to_string(c.type));
        EXPECT_EQ(field_index(c.type, c.member, c.element), c.field);
    }
    // Array elements are their slices of the member.
    EXPECT_EQ(map_SCHB[22].offset, offsetof(xSCHB, schbcost) + 3 * 4);
    // Field 6 is the first column of row 1, one 26-byte description further on.
    EXPECT_EQ(map_SCHB[6].offset, offsetof(xSCHB, schbdesc) + 26);
    EXPECT_EQ(map_SCHB[7].size, 9);
    // The two 31s differ in meaning: one is the element index, the other the width of an element
    // in bytes.
    EXPECT_EQ(map_LIST[71].offset, offsetof(xLIST, lbuffer) + 31 * 31);
    EXPECT_EQ(map_LIST[71].size, 31);
    // The one field of this map that lives outside xSCHA.
    EXPECT_EQ(map_SCHA[6].rec, Rec::main);
    EXPECT_EQ(map_SCHA[6].offset, offsetof(x40, line33));
}

// Pairs one field of each storage kind with screen letters and lengths. The indexes are positions
// in the FT_1040 field order, so they must move along if that order changes.
TEST(FieldMap, ScreenLettersThatFitEachStorage) {
    const FieldSpec& name = map_40[0];      // char[26]
    const FieldSpec& filstat = map_40[11];  // char
    const FieldSpec& months = map_40[29];   // short
    const FieldSpec& line14 = map_40[32];   // long
    struct Case {
        const FieldSpec* f;
        char letter;
        int len;
        bool fits;
    };
    // For text the length matters: char[26] takes 25 characters, leaving room for the NUL, but
    // neither 26 nor 0. The numeric letters are tied to the width: 'I' fits the short and not the
    // long, 'N' the reverse.
    const Case cases[] = {
        {&name, 'A', 25, true},    {&name, 'A', 26, false},  {&name, 'A', 0, false},
        {&name, 'B', 1, false},    {&filstat, 'B', 1, true}, {&filstat, 'Y', 1, true},
        {&filstat, 'A', 1, false}, {&months, 'I', 2, true},  {&months, 'N', 2, false},
        {&line14, '$', 12, true},  {&line14, 'N', 6, true},  {&line14, 'Z', 12, true},
        {&line14, '@', 12, true},  {&line14, 'X', 12, true}, {&line14, '%', 6, true},
        {&line14, 'I', 6, false},  {&line14, 'A', 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.f->member) + " " + c.letter + std::to_string(c.len));
        EXPECT_EQ(letter_fits(*c.f, c.letter, c.len), c.fits);
    }
}

TEST(FieldMap, RuntimeAddressesReachTheRecords) {
    // u and f40 are globals that other code may have filled; the zero checks below need a known
    // start.
    std::memset(&u, 0, sizeof u);
    std::memset(&f40, 0, sizeof f40);

    // One list member behind three fields: writing the total on page 3 shows on pages 1 and 2.
    EXPECT_TRUE(set_field_long(FT_LIST, 67, 12345));
    EXPECT_EQ(val(u.fLIST.ltot), 12345);
    EXPECT_EQ(field_long(FT_LIST, 1), 12345);
    EXPECT_EQ(field_long(FT_LIST, 34), 12345);
    // Fields 2 and 68 = 2 * 33 + 2 are the description on the first and third pages, so the
    // addresses themselves must be equal.
    EXPECT_EQ(field_addr(FT_LIST, 2), field_addr(FT_LIST, 68));

    // Schedule A's field 6 is the main record's line 33, not a member of u.
    EXPECT_TRUE(set_field_long(FT_SCHA, 6, -700));
    EXPECT_EQ(val(f40.line33), -700);
    // scha4 is the last member mapped in xSCHA, field 5. It must stay untouched when field 6 is
    // written.
    EXPECT_EQ(val(u.fSCHA.scha4), 0);

    EXPECT_TRUE(set_field_long(FT_SCHB, 22, 99));
    EXPECT_EQ(val(u.fSCHB.schbcost[3]), 99);
    // The offset counts bytes, so the record's address is turned into a byte pointer before adding
    // it.
    EXPECT_EQ(field_addr(FT_1040NR, 103),
              reinterpret_cast<unsigned char*>(&f40) + offsetof(x40, nr61));

    // Only 32-bit fields take a 32-bit value; an index outside the map reaches nothing.
    std::memcpy(u.fSCHB.schbdesc, "ABCD", 4);
    // Field 0 is a text field. The refusal must also leave its bytes alone, which the comparison
    // with the planted "ABCD" proves.
    EXPECT_FALSE(set_field_long(FT_SCHB, 0, 7));
    EXPECT_EQ(std::memcmp(u.fSCHB.schbdesc, "ABCD", 4), 0);
    EXPECT_FALSE(set_field_long(FT_1040, 29, 7));  // months is 16-bit
    EXPECT_EQ(f40.months, 0);
    // Schedule A has fields 0 to 6, so 7 is the first index past its end.
    EXPECT_FALSE(set_field_long(FT_SCHA, 7, 1));
    EXPECT_FALSE(set_field_long(FT_MENU, 0, 1));
    EXPECT_EQ(field_addr(FT_WS2, 5), nullptr);
    EXPECT_EQ(field_addr(FT_WS2, -1), nullptr);
    EXPECT_EQ(field_long(FT_1040, 0), 0);
}

TEST(Catalog, RecordSizesAndNewMainFormDefaults) {
    // A marker value: entry 0, the menu, must still hold 7 afterwards, which shows that
    // set_fldsize leaves it alone.
    for (table4& t : form) t.fldsize = 7;
    set_fldsize();
    // Indexed by form type, so the order follows the type numbers and the table needs form_types
    // entries.
    const uint16_t sizes[] = {7, 896, 36, 576, 440, 1662, 44, 120, 896, 598, 14};
    for (int t = 0; t < form_types; ++t) EXPECT_EQ(form[t].fldsize, sizes[t]) << t;
    // filstat and exy start from values other than the expected ones, so that the change made by
    // init_1040 is visible. exs starts at 'X' and must still hold it afterwards.
    f40.filstat = '4';
    f40.exy = ' ';
    f40.exs = 'X';
    init_1040();
    EXPECT_EQ(f40.filstat, '1');
    EXPECT_EQ(f40.exy, 'X');
    EXPECT_EQ(f40.exs, 'X');
}

TEST(Catalog, StatusArraysOfEveryType) {
    // Both main forms share one status array, just as they share the record x40.
    EXPECT_EQ(status_array(FT_1040), p1040);
    EXPECT_EQ(status_array(FT_1040NR), p1040);
    EXPECT_EQ(status_array(FT_MENU), puser);
    EXPECT_EQ(status_array(FT_ES), p40ES);
    EXPECT_EQ(status_array(FT_WS2), pWS2);
    EXPECT_EQ(status_array(11), nullptr);
    // Every form's fields have a status byte.
    for (int t = 1; t < form_types; ++t) EXPECT_LE(field_map(t).size(), std::size_t{status_bytes});
}

}  // namespace
}  // namespace nj
