#include "tools/captions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "state/fieldmap.h"
#include "tools/mapcheck.h"
#include "tools/scnsrc.h"

namespace nj::captool {
namespace {

// Reads below NJ91_TEST_SOURCE, or below the current directory when it is not set. A file that
// cannot be opened gives an empty string, so a caller has to check for that.
std::string source_file(const std::string& rel) {
    const char* root = std::getenv("NJ91_TEST_SOURCE");
    std::ifstream in(std::string(root ? root : ".") + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A refused table fails the test through EXPECT and gives an empty one back, so the test goes on
// without reading an empty optional.
LineTable table_of(const std::string& text) {
    std::vector<std::string> errors;
    auto t = parse_line_table(text, "lines.txt", errors);
    EXPECT_TRUE(t.has_value()) << (errors.empty() ? "" : errors.front());
    return t.value_or(LineTable{});
}

// A field standing at the first '~' of its row.
PlacedField placed(int form, const char* member, const std::string& row, const std::string& where) {
    // find counts from 0 and PlacedField::col from 1, hence the + 1. The heading stays empty; a
    // test that needs one sets it afterwards.
    return {form, field_index(form, member), row, static_cast<int>(row.find('~')) + 1, where, {}};
}

bool any_has(const std::vector<std::string>& v, const std::string& part) {
    for (const auto& s : v)
        if (s.find(part) != std::string::npos) return true;
    return false;
}

TEST(LineTable, RefusesWhatItCannotBind) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"line14 | 14 | Wages\n", "before its form line"},
        {"form 1\nline99 | 14 | Wages\n", "no field \"line99\""},
        {"form 1\nline14 | 14 | Wages\nline14 | 15 | Again\n", "listed already, on line 2"},
        {"form 1\nline14 | 1991 | Wages\n", "not a line number"},
        {"form 1\nline14 | 14 |\n", "caption is empty"},
        {"form 1\nline14 14 Wages\n", "<members> | <line number> | <caption>"},
        {"form 0\n", "no tax form has type 0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        EXPECT_FALSE(parse_line_table(c.text, "lines.txt", errors).has_value()) << c.text;
        EXPECT_TRUE(any_has(errors, c.says))
            << c.text << " gave " << (errors.empty() ? "nothing" : errors.front());
    }
}

TEST(LineTable, OneLineBindsEachMemberItNames) {
    // Two members before the first bar give two entries, and the double blank in the caption comes
    // out single.
    const LineTable t = table_of("form 8\nnr33a nr33b | 33 | Wages,  salaries\n");
    ASSERT_EQ(t.entries.size(), 2u);
    const LineEntry* b = t.find(8, field_index(8, "nr33b"));
    // ASSERT, not EXPECT, because the pointer is followed below.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->line, "33");
    EXPECT_EQ(b->caption, "Wages, salaries");
    EXPECT_TRUE(t.covers(8));
    EXPECT_FALSE(t.covers(1));
}

TEST(RowCaption, EndsAtTheLeaderTwoBlanksOrAField) {
    // The rows end in different ways: at a dot leader, at two blanks (before "$5"), at a field
    // after one blank, and at the end of the row. The empty row must give an empty caption.
    const std::pair<const char*, const char*> cases[] = {
        {" 14  Wages, salaries, tips, etc. ......  14 ~~~~", "14 Wages, salaries, tips, etc."},
        {"  45b Endangered Wildlife Fund   $5 ~", "45b Endangered Wildlife Fund"},
        {" 4 Exemptions: ~~ at $1,000", "4 Exemptions:"},
        {" 43 Other ~~~~~~~~~           ~~~~", "43 Other"},
        {" Name and address", "Name and address"},
        {"   7 Age 65 or over ....   ~", "7 Age 65 or over"},
        {"", ""},
    };
    for (const auto& [row, want] : cases) EXPECT_EQ(row_caption(row), want) << row;
}

// One field placed by a screen and by a print file, checked against one table: the table is
// what both must say.
TEST(CheckLines, AScreenAndAPrintFileMustCaptionAFieldAlike) {
    const LineTable t = table_of("form 1\nline22 | 22 | Net gambling winnings\n");
    const PlacedField screen =
        placed(1, "line22", " 22 Net gambling winnings .........   ~~~~~~~~~~~", "scr");
    // The two blanks after "22" do not end the caption; the dots do. The number before the field
    // is the right one, so the caption is the only difference.
    const PlacedField print =
        placed(1, "line22", " 22  Net pro rata share of S corporation income ..  22 ~~~~", "prt");
    EXPECT_TRUE(check_lines(t, {&screen, 1}, Placement::print).empty());
    const auto got = check_lines(t, {&print, 1}, Placement::print);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0],
              "prt: line22 is captioned \"22 Net pro rata share of S corporation income\"; "
              "lines.txt:2 captions it \"22 Net gambling winnings\"");
}

TEST(CheckLines, NamesUnlistedNumberedAmountsWrongMarksAndMissingScreenFields) {
    const LineTable t = table_of(
        "form 1\nline22 | 22 | Net gambling winnings\n"
        "line23 | 23 | Alimony\n");
    // Row a has the right caption but the mark 23; b is an amount on a numbered row the table
    // lacks; c and d must pass in silence. No row places line23, which gives the third message.
    const std::vector<PlacedField> fields = {
        placed(1, "line22", " 22  Net gambling winnings .....  23 ~~~~~~~~~~~~", "a"),
        placed(1, "line24", " 24 Other (state nature) ....   ~~~~~~~~~~~", "b"),
        placed(1, "yname", " 1 Your first name ~~~~~~~~", "c"),  // a text: no line of the table
        placed(2, "scha1", " 1 Income ..... ~~~~", "d"),         // form 2 is not covered
    };
    const auto got = check_lines(t, fields, Placement::screens);
    // The order is fixed: messages about placed fields come first, in the order of `fields`, then
    // the table's entries that no screen has.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "a: line22 is marked line 23; lines.txt:2 makes it line 22");
    EXPECT_EQ(got[1],
              "b: line24 stands on the numbered row \"24 Other (state nature)\", which "
              "lines.txt does not list");
    EXPECT_EQ(got[2], "lines.txt:3: line23 is on no screen of form 1");
    // A printed page may leave a line out.
    EXPECT_EQ(check_lines(t, fields, Placement::print).size(), 2u);
}

// A caption may run over two rows: a field on the row that continues it (no line number, right
// below) is checked against the row above; an empty row between ends the caption.
TEST(CheckLines, AFieldOnAContinuedRowTakesTheCaptionAboveIt) {
    const LineTable t = table_of("form 9\nline4 | 4 | Excess unemployment contributions\n");
    // Rows 1 and 3 read the same; only the empty row 2 separates the last from its heading, so the
    // two results below differ for that reason alone.
    const std::vector<std::string> rows = {" 4 Excess unemployment contributions",
                                           "     (to line 40) ....... ~~~~~~~~~~~~", "",
                                           "     (to line 40) ....... ~~~~~~~~~~~~"};
    EXPECT_EQ(heading_of(rows, 1), rows[0]);
    EXPECT_EQ(heading_of(rows, 3), "");
    EXPECT_EQ(heading_of(rows, 0), "");  // a numbered row is its own
    PlacedField below = placed(9, "line4", rows[1], "a");
    below.heading = heading_of(rows, 1);
    EXPECT_TRUE(check_lines(t, {&below, 1}, Placement::print).empty());
    PlacedField apart = placed(9, "line4", rows[3], "b");
    apart.heading = heading_of(rows, 3);
    ASSERT_EQ(check_lines(t, {&apart, 1}, Placement::print).size(), 1u);
}

// The shipped screens with one caption planted wrong: the check names the field.
TEST(CheckLines, FindsAPlantedCaptionInTheShippedScreens) {
    std::vector<std::string> errors;
    const auto table = parse_line_table(source_file("data/lines.txt"), "lines.txt", errors);
    ASSERT_TRUE(table) << (errors.empty() ? "" : errors.front());
    std::string src = source_file("data/ro91.scn");
    ASSERT_FALSE(src.empty());

    // Compiles a screen source and checks the fields read back from the compiled bytes. The lambda
    // returns a value, so it uses EXPECT: a failing ASSERT returns without one and would not
    // compile here.
    auto placed_problems = [&](const std::string& text) {
        scntool::CompileInput in;
        in.name = "ro91.scn";
        in.text = text;
        const auto res = scntool::compile(in);
        EXPECT_TRUE(res.ok());
        return check_lines(*table, scntool::placed_fields(res.bytes), Placement::screens);
    };
    // The untouched screens must agree with the table first; otherwise the message counted below
    // might not come from the planted caption.
    EXPECT_EQ(placed_problems(src), std::vector<std::string>{});

    const std::string right = "15| 22 Net gambling winnings ......";
    // Keeps the row number, the line number and a blank with two dots, so the row still has a
    // numbered caption that ends at a leader and only the wording differs.
    const std::string wrong = "15| 22 Net pro rata S corporation ..";
    const auto at = src.find(right);
    // The test stops here if the row has been reworded; replace would throw on npos.
    ASSERT_NE(at, std::string::npos);
    src.replace(at, right.size(), wrong);
    const auto got = placed_problems(src);
    ASSERT_EQ(got.size(), 1u);
    // Only the start of the message is compared, because its end gives the entry's line in
    // data/lines.txt, which moves when that file is edited.
    EXPECT_NE(got[0].find("form 1, page 3, row 15: line22 is captioned \"22 Net pro rata S "
                          "corporation\""),
              std::string::npos)
        << got[0];
}

}  // namespace
}  // namespace nj::captool
