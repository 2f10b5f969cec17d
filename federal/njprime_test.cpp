// Priming from federal return files written by the federal writer: where every mapped federal
// field lands, the wage statement totals, the pairs that add, the property tax rule, what is
// ignored, and damaged files stopping with their message.
#include "federal/njprime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/change.h"
#include "files/files_testing.h"
#include "forms/support.h"
#include "tools/mkfed/fedwriter.h"

namespace nj {
namespace {

using fed::FedWriter;

// The field of the main form `type` that `member` names.
int fld(int type, const char* member) {
    const int i = field_index(type, member);
    EXPECT_GE(i, 0) << member;
    return i;
}
std::string text_of(int type, const char* member) {
    return reinterpret_cast<const char*>(field_addr(type, fld(type, member)));
}
char char_of(int type, const char* member) {
    return static_cast<char>(*field_addr(type, fld(type, member)));
}
int16_t int_of(int type, const char* member) {
    int16_t v;
    std::memcpy(&v, field_addr(type, fld(type, member)), sizeof v);
    return v;
}
int32_t long_of(int type, const char* member) {
    return field_long(type, fld(type, member));
}
void set_long_of(int type, const char* member, int32_t v) {
    ASSERT_TRUE(set_field_long(type, fld(type, member), v)) << member;
}

class PrimeTest : public testing::FilesTest {
  protected:
    // The program's own form screens: priming cuts texts to their fields' lengths.
    bool own_form_screens() const override { return false; }

    void SetUp() override {
        testing::FilesTest::SetUp();
        plat::dos_mkdir("C:\\NJ91\\FEDERAL");
        pad_text(d_federal, "C:\\NJ91\\FEDERAL", 25);
    }

    // An empty return of main form `type`, as priming finds it in the form handler.
    void start(int type = FT_1040) {
        new_main(type);
        errflag = 0;
    }
    // Writes the federal return `name` and primes from it.
    int prime(const FedWriter& w, const char* name = "SMITH") {
        EXPECT_TRUE(w.ok());
        td.write(std::string("C/NJ91/FEDERAL/") + name + ".R91", w.bytes());
        pad_text(cfile, name, 8);
        return prime_NJ();
    }
};

// ---- The maps -------------------------------------------------------------------------------

// Both maps keep the order the search depends on, and every row's kind fits its target field.
TEST(PrimeMaps, OrderAndKinds) {
    for (const primetbl* tbl : {primer, primerNR}) {
        const int main = tbl == primer ? FT_1040 : FT_1040NR;
        int i = 0;
        for (; tbl[i].fedform < prime_end_form; ++i) {
            const primetbl& r = tbl[i];
            if (i > 0) {
                EXPECT_LE(tbl[i - 1].fedform, r.fedform) << i;
            }
            EXPECT_EQ(r.stform, main) << i;
            // A federal form and field name one row only: the search finds the first.
            EXPECT_EQ(srchtbl(tbl, r.fedform, r.fedfld), i) << i;
            const auto map = field_map(main);
            if (r.stfld < 0) {
                EXPECT_NE(std::string("SWTP").find(r.fedtype), std::string::npos) << i;
                continue;
            }
            ASSERT_LT(static_cast<std::size_t>(r.stfld), map.size()) << i;
            const Store want = r.fedtype == 'A'   ? Store::text
                               : r.fedtype == 'B' ? Store::box
                               : r.fedtype == 'I' ? Store::i16
                                                  : Store::i32;
            EXPECT_NE(std::string("AB I$Q").find(r.fedtype), std::string::npos) << i;
            EXPECT_EQ(map[static_cast<std::size_t>(r.stfld)].store, want) << i;
        }
        EXPECT_EQ(tbl[i].fedfld, 999);
        EXPECT_EQ(tbl[i].stform, 99);
        EXPECT_EQ(tbl[i].stfld, 99);
    }
}

TEST(PrimeMaps, Search) {
    struct Case {
        int fedform, fedfld;
        bool found;
    } cases[] = {
        {1, 0, true},   {1, 3, false},    {1, 132, true},  {2, 10, true},   {3, 0, false},
        {37, 16, true}, {43, 17, true},   {45, 18, true},  {45, 17, false}, {0, 0, false},
        {-1, 0, false}, {99, 999, false}, {120, 0, false},
    };
    for (const Case& c : cases) {
        const int i = srchtbl(primer, c.fedform, c.fedfld);
        EXPECT_EQ(i >= 0, c.found) << c.fedform << "/" << c.fedfld;
        if (i >= 0) {
            EXPECT_EQ(primer[i].fedform, c.fedform);
            EXPECT_EQ(primer[i].fedfld, c.fedfld);
        }
    }
    // The property rows are on the resident map only; field 37/16 is fs3name on the resident
    // map and not mapped on the nonresident one, which takes it from 37/15.
    EXPECT_LT(srchtbl(primerNR, 2, 10), 0);
    EXPECT_LT(srchtbl(primerNR, 37, 16), 0);
    EXPECT_GE(srchtbl(primerNR, 37, 15), 0);
}

// ---- Each row lands in its field --------------------------------------------------------------

struct Row {
    int fedform, fedfld;
    char kind;
    const char* member;
};

// The identification and exemption rows, the same for both main forms except where noted.
const std::vector<Row> ident_rows = {
    {1, 0, 'A', "yname"},    {1, 1, 'A', "lname"},    {1, 2, 'A', "yssn"},
    {1, 4, 'A', "sname"},    {1, 5, 'A', "slname"},   {1, 6, 'A', "sssn"},
    {1, 8, 'A', "addr"},     {1, 9, 'A', "city"},     {1, 10, 'A', "state"},
    {1, 11, 'A', "zip"},     {1, 12, 'B', "ygub"},    {1, 13, 'B', "sgub"},
    {1, 16, 'B', "filstat"}, {1, 18, 'A', "fs3name"}, {1, 62, 'I', "ex9"},
    {1, 64, 'I', "ex10"},    {1, 129, 'B', "exy65"},  {1, 130, 'B', "exybl"},
    {1, 131, 'B', "exs65"},  {1, 132, 'B', "exsbl"},  {37, 0, 'A', "yname"},
    {37, 1, 'A', "lname"},   {37, 2, 'A', "yssn"},    {37, 4, 'A', "sname"},
    {37, 5, 'A', "slname"},  {37, 6, 'A', "sssn"},    {37, 8, 'A', "addr"},
    {37, 9, 'A', "city"},    {37, 10, 'A', "state"},  {37, 11, 'A', "zip"},
    {37, 12, 'B', "ygub"},   {37, 13, 'B', "sgub"},   {37, 14, 'B', "filstat"},
    {37, 60, 'I', "ex9"},    {37, 62, 'I', "ex10"},   {37, 90, 'B', "exy65"},
    {37, 91, 'B', "exybl"},  {37, 92, 'B', "exs65"},  {37, 93, 'B', "exsbl"},
};

const std::vector<Row> resident_rows = {
    {37, 16, 'A', "fs3name"}, {1, 83, '$', "line15a"},  {1, 84, '$', "line15b"},
    {1, 85, '$', "line16"},   {1, 87, '$', "line23"},   {1, 88, '$', "line17"},
    {1, 89, '$', "line18"},   {1, 94, '$', "line19a"},  {1, 97, '$', "line21"},
    {1, 98, '$', "line24"},   {1, 107, '$', "line22"},  {1, 123, '$', "line29"},
    {2, 0, '$', "line28a"},   {37, 71, '$', "line15a"}, {37, 72, '$', "line15b"},
    {37, 73, '$', "line16"},  {37, 75, '$', "line19a"},
};

const std::vector<Row> nonresident_rows = {
    {37, 15, 'A', "fs3name"}, {1, 82, '$', "nr33a"},  {1, 83, '$', "nr34a"},
    {1, 85, '$', "nr35a"},    {1, 87, '$', "nr42a"},  {1, 88, '$', "nr36a"},
    {1, 89, '$', "nr37a"},    {1, 94, '$', "nr40a"},  {1, 97, '$', "nr38a"},
    {1, 98, '$', "nr41a"},    {1, 106, '$', "nr43a"}, {1, 107, '$', "nr39a"},
    {1, 123, '$', "nr18"},    {2, 0, '$', "nr17a"},   {37, 70, '$', "nr33a"},
    {37, 71, '$', "nr34a"},   {37, 73, '$', "nr35a"}, {37, 75, '$', "nr40a"},
};

// One federal value per row, primed alone into an empty return: the row's field holds it.
TEST_F(PrimeTest, EveryRowLandsInItsField) {
    for (const int type : {FT_1040, FT_1040NR}) {
        std::vector<Row> rows = ident_rows;
        const auto& own = type == FT_1040 ? resident_rows : nonresident_rows;
        rows.insert(rows.end(), own.begin(), own.end());
        for (const Row& r : rows) {
            SCOPED_TRACE(::testing::Message()
                         << type << ": " << r.fedform << "/" << r.fedfld << " " << r.member);
            start(type);
            FedWriter w("ONE ROW");
            w.form(r.fedform);
            const std::string text = "V" + std::to_string(r.fedfld);
            const int32_t amount = 100 * r.fedfld + r.fedform;
            switch (r.kind) {
                case 'A':
                    w.text(r.fedfld, text, 30);
                    break;
                case 'B':
                    w.character(r.fedfld, '4');
                    break;
                case 'I':
                    w.integer(r.fedfld, 3);
                    break;
                default:
                    w.amount(r.fedfld, amount);
                    break;
            }
            ASSERT_EQ(prime(w), 1);
            switch (r.kind) {
                case 'A': {
                    // The federal text is 30 characters wide; the state field takes its width.
                    const std::size_t width = field_map(type)[fld(type, r.member)].size - 1u;
                    const std::string want =
                        (text + std::string(30, ' ')).substr(0, 30).substr(0, width);
                    EXPECT_EQ(text_of(type, r.member), want);
                    break;
                }
                case 'B':
                    EXPECT_EQ(char_of(type, r.member), '4');
                    break;
                case 'I':
                    EXPECT_EQ(int_of(type, r.member), 3);
                    break;
                default:
                    EXPECT_EQ(long_of(type, r.member), amount);
                    break;
            }
        }
    }
}

// A text is taken up to its terminator or its record's end and cut to its field's length.
TEST_F(PrimeTest, TextsAreCutToTheirFields) {
    start();
    FedWriter w("CUT");
    w.form(1)
        .text(0, std::string(40, 'N'))                           // yname: 25 characters
        .text(10, "NEW JERSEY")                                  // state: 2
        .data(1, fed::code_text, "NO TERMINATOR")                // lname: to the record's end
        .data(8, fed::code_text, std::string("12 ELM\0ST", 9));  // addr: to the terminator
    ASSERT_EQ(prime(w), 1);
    EXPECT_EQ(text_of(FT_1040, "yname"), std::string(25, 'N'));
    EXPECT_EQ(text_of(FT_1040, "sname"), std::string(25, ' '));  // the next member is untouched
    EXPECT_EQ(text_of(FT_1040, "state"), "NE");
    EXPECT_EQ(text_of(FT_1040, "lname"), "NO TERMINATOR");
    EXPECT_EQ(text_of(FT_1040, "addr"), "12 ELM");
}

// ---- Wage statements ----------------------------------------------------------------------------

// Two New Jersey W-2s (one of them "XX") and one of another state: the resident's line 14 gets all
// wages, the nonresident's nr33b only New Jersey's; withholding counts only New Jersey's, from
// W-2s, 1099-Rs (44) and W-2Gs (45).
TEST_F(PrimeTest, WageStatementTotals) {
    FedWriter w("WAGES");
    w.form(43).text(12, "NJ").amount(13, 3000000).amount(14, 90000);
    w.text(15, "PA").amount(16, 1111).amount(17, 2222);  // a second state on the same W-2
    w.form(43).text(12, "NY").amount(13, 500000).amount(14, 25000);
    w.form(43).text(12, "XX").amount(13, 200000).amount(14, 6000);
    w.form(44).text(6, "NJ").amount(7, 1500);
    w.form(45).text(16, "NY").amount(18, 700);
    w.form(45).text(16, "NJ").amount(18, 300);
    struct Case {
        int type;
        const char* wages_member;
        int32_t wages;
    } cases[] = {
        {FT_1040, "line14", 3000000 + 1111 + 500000 + 200000},
        {FT_1040NR, "nr33b", 3000000 + 200000},
    };
    for (const Case& c : cases) {
        start(c.type);
        ASSERT_EQ(prime(w), 1) << c.type;
        EXPECT_EQ(long_of(c.type, c.wages_member), c.wages) << c.type;
        EXPECT_EQ(long_of(c.type, "withheld"), 90000 + 6000 + 1500 + 300) << c.type;
        EXPECT_EQ(prime::grosswages, 3000000 + 1111 + 500000 + 200000);
    }
}

// The totals replace what the return held, also when the file has no wage statement.
TEST_F(PrimeTest, TotalsReplaceTheReturnsValues) {
    start();
    set_long_of(FT_1040, "line14", 5000);
    set_long_of(FT_1040, "withheld", 700);
    ASSERT_EQ(prime(FedWriter("NO WAGES")), 1);
    EXPECT_EQ(long_of(FT_1040, "line14"), 0);
    EXPECT_EQ(long_of(FT_1040, "withheld"), 0);
}

// ---- Pairs that add ----------------------------------------------------------------------------

TEST_F(PrimeTest, SecondFieldOfAPairAdds) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int32_t>> amounts;  // federal form 1 field, amount
        int32_t line18_before, line18, line19a;
    } cases[] = {
        {"both", {{89, 1000}, {90, 250}}, 0, 1250, 0},
        {"first alone replaces", {{89, 1000}}, 7000, 1000, 0},
        {"second alone adds to the return's value", {{90, 250}}, 7000, 7250, 0},
        {"line 19a starts from zero", {{96, 40}}, 0, 0, 40},
        {"both of line 19a", {{94, 500}, {96, 40}}, 0, 0, 540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        set_long_of(FT_1040, "line18", c.line18_before);
        set_long_of(FT_1040, "line19a", 9999);
        FedWriter w("PAIRS");
        w.form(1);
        for (const auto& [field, v] : c.amounts) w.amount(field, v);
        ASSERT_EQ(prime(w), 1);
        EXPECT_EQ(long_of(FT_1040, "line18"), c.line18);
        EXPECT_EQ(long_of(FT_1040, "line19a"), c.line19a);
    }
    // The dependants' count adds the same way.
    start();
    ASSERT_EQ(prime(FedWriter("KIDS").form(1).integer(62, 2).integer(63, 1).form(37)), 1);
    EXPECT_EQ(int_of(FT_1040, "ex9"), 3);
}

// ---- Property tax ------------------------------------------------------------------------------

TEST_F(PrimeTest, PropertyTaxNeedsANewJerseyAddressAndItsDescription) {
    struct Case {
        const char* state;
        const char* desc;  // nullptr: no description record
        bool taken;
    } cases[] = {
        {"NJ", "PROPERTY TAX ON RESIDENCE", true},
        {"nj", "Property Tax", true},
        {"Nj", "personal property taxes", true},
        {"PA", "PROPERTY TAX", false},
        {"NJ", "REAL ESTATE TAX", false},
        {"NJ", " PROPERTY TAX", false},
        {"NJ", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.state << " " << (c.desc ? c.desc : "-"));
        start();
        set_long_of(FT_1040, "hr8", 11);
        FedWriter w("PROPERTY");
        w.form(1).text(10, c.state, 2).form(2);
        if (c.desc) w.text(9, c.desc, 25);
        w.amount(10, 432100);
        ASSERT_EQ(prime(w), 1);
        EXPECT_EQ(long_of(FT_1040, "hr8"), c.taken ? 432100 : 11);
        EXPECT_EQ(f40.hrhomeowner, c.taken ? 'X' : ' ');
        EXPECT_EQ(f40.hrapply == 'Y', c.taken);
    }
}

// ---- What priming passes over ------------------------------------------------------------------

// Unmapped fields and forms, values before any form record, and the blocks after "I", "B" and
// "S" records are read past; the records after them are still taken.
TEST_F(PrimeTest, UnmappedRecordsAndBlocksArePassedOver) {
    start();
    FedWriter w("MIXED                    ");
    w.amount(83, 111);  // no form yet
    w.form(1).text(3, "NOT MAPPED").amount(86, 222);
    w.block('I').form(5).amount(83, 333);  // form 5 is not mapped
    w.data(200, fed::code_text, "");       // a short record of an unmapped field
    w.block('B').form(1).amount(83, 444);
    w.raw(fed::le16(3) + "S" + std::string(fed::trailer_block_bytes, 'S'));
    w.form(1).text(0, "AFTER THE TRAILER", 25);
    const x40 before = f40;
    ASSERT_EQ(prime(w), 1);
    EXPECT_EQ(long_of(FT_1040, "line15a"), 444);
    EXPECT_EQ(text_of(FT_1040, "yname"), "AFTER THE TRAILER        ");
    EXPECT_EQ(std::string(cdesc), "MIXED                    ");
    EXPECT_EQ(std::memcmp(before.lname, f40.lname, sizeof f40.lname), 0);
    EXPECT_EQ(long_of(FT_1040, "line16"), 0);
}

// ---- Damaged files -----------------------------------------------------------------------------

// A damaged record stops priming with message 28: what came before it stays, nothing after it is
// taken, and the return is not recomputed.
TEST_F(PrimeTest, DamagedRecordsStopWithMessage28) {
    using fed::le16;
    const std::string w2 = le16(4) + "F" + std::string(1, 43);
    struct Case {
        const char* what;
        std::string bytes;
        bool at_end;  // the file ends with it
    } cases[] = {
        {"record of length 2", le16(2), false},
        {"length word below 2", le16(1) + "D", false},
        {"record longer than 258 bytes", le16(259) + "D" + std::string(256, '\0'), false},
        {"short header", le16(40) + "H" + std::string(37, ' '), false},
        {"form record without its type", le16(3) + "F", false},
        {"data record without a field number", le16(4) + "D\1", false},
        {"character without its byte", le16(7) + "D" + le16(12) + std::string(2, '\0'), false},
        {"count without its two bytes", le16(8) + "D" + le16(62) + std::string(3, '\0'), false},
        {"amount without its four bytes", le16(10) + "D" + le16(83) + std::string(5, '\0'), false},
        {"wages without their four bytes", w2 + le16(8) + "D" + le16(13) + std::string(3, '\0'),
         false},
        {"file ends inside a record", le16(20) + "D" + le16(83), true},
        {"file ends inside a length word", "\x09", true},
        {"file ends inside a block", le16(3) + "I" + std::string(100, '\0'), true},
        {"file ends inside the trailer's block", le16(3) + "S" + std::string(4979, '\0'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        set_long_of(FT_1040, "line25", 777);  // a computed line: a recomputation would change it
        FedWriter w("DAMAGED");
        w.form(43).text(12, "NJ").amount(14, 50);
        w.form(1).text(0, "BEFORE", 25).amount(83, 1234).raw(c.bytes).without_trailer();
        if (!c.at_end) w.form(1).text(1, "AFTER", 20);
        EXPECT_EQ(prime(w), 0);
        EXPECT_EQ(status_text(), "Error loading tax return");
        EXPECT_EQ(text_of(FT_1040, "yname"), "BEFORE                   ");
        EXPECT_EQ(long_of(FT_1040, "line15a"), 1234);
        EXPECT_EQ(text_of(FT_1040, "lname"), std::string(20, ' '));
        EXPECT_EQ(long_of(FT_1040, "line25"), 777);
        // The totals are not stored either.
        EXPECT_EQ(long_of(FT_1040, "withheld"), 0);
    }
}

TEST_F(PrimeTest, MissingFileIsMessage10) {
    start();
    set_text(FT_1040, 0, "KEPT");
    set_long_of(FT_1040, "line19a", 55);
    set_long_of(FT_1040, "withheld", 66);
    pad_text(cfile, "NOSUCH", 8);
    EXPECT_EQ(prime_NJ(), 0);
    EXPECT_EQ(status_text(), "Disk drive error");
    EXPECT_EQ(text_of(FT_1040, "yname").substr(0, 4), "KEPT");
    EXPECT_EQ(long_of(FT_1040, "line19a"), 0);
    EXPECT_EQ(long_of(FT_1040, "withheld"), 66);
}

// A good file ends with the whole return recomputed and the form that was current (here a
// Schedule B copy, whose values live in the working record) current again with its values.
TEST_F(PrimeTest, RecomputesAndRestoresTheCurrentCopy) {
    start();
    const int b = add_copy(FT_SCHB, 0, fld(FT_1040, "line18"), "18");
    const unsigned char before = static_cast<unsigned char>(b);
    ASSERT_EQ(prime(FedWriter("RECOMPUTE").form(1).amount(83, 10000).amount(85, 2500)), 1);
    EXPECT_EQ(frminmem, FT_SCHB);
    EXPECT_EQ(datainbuff, FT_SCHB);
    EXPECT_EQ(form[FT_SCHB].copyinmem, before);
    // Line 26a, total income, now counts the primed interest and dividends.
    EXPECT_EQ(long_of(FT_1040, "line26a"), 12500);
}

// ---- Choosing the federal return ---------------------------------------------------------------

TEST_F(PrimeTest, ChoosingAFileFromTheList) {
    start();
    td.write("C/NJ91/FEDERAL/adams.r91",
             FedWriter("ADAMS 1991").form(1).text(0, "JOHN", 25).bytes());
    td.write("C/NJ91/FEDERAL/BAKER.R91", FedWriter("BAKER 1991").form(1).text(0, "MARY").bytes());
    td.write("C/NJ91/FEDERAL/CLARK.NJ1", "not listed");
    // The list shows both federal files with their descriptions; Down and Enter take the second.
    keys({K_DOWN, K_ENTER});
    EXPECT_EQ(prime_return(), 1);
    EXPECT_EQ(std::string(cfile), "BAKER   ");
    EXPECT_EQ(std::string(cdesc), "BAKER 1991               ");
    EXPECT_EQ(text_of(FT_1040, "yname"), "MARY");
    EXPECT_EQ(sort_dir, 1);

    // The lower-case name is listed and opened too.
    start();
    keys({K_ENTER});
    EXPECT_EQ(prime_return(), 1);
    EXPECT_EQ(std::string(cfile), "ADAMS   ");
    EXPECT_EQ(text_of(FT_1040, "yname"), "JOHN                     ");

    // Esc leaves the return as it was.
    start();
    keys({K_ESC});
    EXPECT_EQ(prime_return(), 27);
    EXPECT_EQ(text_of(FT_1040, "yname"), std::string(25, ' '));
}

TEST_F(PrimeTest, ListShowsDescriptionsAndFailuresAnswer27) {
    start();
    td.write("C/NJ91/FEDERAL/SMITH.R91", FedWriter("SMITH JOHN FEDERAL").bytes().substr(0, 60));
    bool listed = false;
    plat::headless_on_dry(nullptr);
    keys({});
    EXPECT_TRUE(runs_dry([] { prime_return(); }));
    for (int r = 1; r <= 25 && !listed; ++r) {
        listed = row(r).find("SMITH") != std::string::npos &&
                 row(r).find("SMITH JOHN FEDERAL") != std::string::npos;
    }
    EXPECT_TRUE(listed);

    // The file is damaged past its header: chosen, primed in part, answered as a failure.
    start();
    keys({K_ENTER});
    EXPECT_EQ(prime_return(), 27);
    EXPECT_EQ(status_text(), "Error loading tax return");
}

TEST_F(PrimeTest, EmptyDirectoryAnswers0) {
    start();
    EXPECT_EQ(prime_return(), 0);
    EXPECT_EQ(status_text(), "No tax returns on diskette");
}

}  // namespace
}  // namespace nj
