#include "tools/mapcheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/scnsrc.h"

namespace nj::scntool {
namespace {

// A field of a test screen: its page, data letter and width. Each is drawn on a row of its own.
struct F {
    int page;
    char letter;
    int width;
};

// The source of one form's screens with those fields, drawn in the order given.
std::string form_source(int type, const std::vector<F>& fields) {
    std::string s = "form " + std::to_string(type) + "\n";
    int page = -1, row = 0;
    std::string decls;
    auto end_page = [&] {
        s += decls;
        decls.clear();
    };
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const F& f = fields[k];
        if (f.page != page) {
            end_page();
            s += "page " + std::to_string(f.page) + "\n";
            page = f.page;
            row = 3;
        }
        s += std::to_string(row++) + "| Line {" +
             std::string(static_cast<std::size_t>(f.width), '_') + "}\n";
        decls += "f" + std::to_string(k) + " " + f.letter + " " + std::to_string(f.width) + "\n";
    }
    end_page();
    return s;
}

scn::Screen compiled(const std::string& form) {
    CompileInput in;
    in.name = "test.scn";
    in.text = "form-screens\n" + form;
    const CompileResult r = compile(in);
    EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front().str());
    scn::ParseError err;
    auto file = scn::parse_form_file(std::span<const unsigned char>(r.bytes), err);
    EXPECT_TRUE(file) << err.message;
    for (const auto& s : file ? file->screens : decltype(file->screens){}) {
        if (s) return *s;
    }
    return {};
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& m : v) s += m + "\n";
    return s;
}

// Worksheet 2 binds qualify_you, qualify_sps (boxes), line2a, line2b, line3 (amounts).
const std::vector<F> ws2 = {{1, 'Y', 1}, {1, 'Y', 1}, {1, '$', 11}, {1, '$', 11}, {1, '$', 11}};

TEST(FieldMapCheck, ScreensThatFollowTheMapPass) {
    EXPECT_EQ(joined(check_field_map(10, compiled(form_source(10, ws2)))), "");
    // The index runs on over pages, and any letter that can show the member will do.
    const std::vector<F> spread = {{1, 'B', 1}, {1, 'Y', 1}, {2, 'Z', 9}, {2, 'X', 7}, {3, 'N', 5}};
    EXPECT_EQ(joined(check_field_map(10, compiled(form_source(10, spread)))), "");
    // Schedule A: the state name takes up to 15 characters; field 6 is the main form's line33.
    const std::vector<F> scha = {{1, 'A', 15}, {1, '$', 11}, {1, '$', 11}, {1, '$', 11},
                                 {1, '$', 11}, {1, '$', 11}, {1, '$', 11}};
    EXPECT_EQ(joined(check_field_map(2, compiled(form_source(2, scha)))), "");
}

TEST(FieldMapCheck, EachMismatchIsNamedByFieldAndMember) {
    auto with = [](std::size_t k, F f) {
        std::vector<F> v = ws2;
        v[k] = f;
        return v;
    };
    std::vector<F> fewer = ws2;
    fewer.pop_back();
    std::vector<F> more = ws2;
    more.push_back({2, '$', 11});
    const struct {
        const char* what;
        int type;
        std::vector<F> fields;
        std::string message;
    } cases[] = {
        {"an amount where a box belongs", 10, with(1, {1, '$', 11}),
         "form 10 (Worksheet 2), page 1, field 1 at row 4, column 8: the map binds qualify_sps, "
         "a one-character box, letter B or Y, width 1; the screen declares $ 11"},
        {"a box drawn wider than one character", 10, with(0, {1, 'B', 2}),
         "form 10 (Worksheet 2), page 1, field 0 at row 3, column 8: the map binds qualify_you, "
         "a one-character box, letter B or Y, width 1; the screen declares B 2"},
        {"a 16-bit number where an amount belongs", 10, with(4, {1, 'I', 5}),
         "form 10 (Worksheet 2), page 1, field 4 at row 7, column 8: the map binds line3, a "
         "32-bit amount or number, letter N, $, %, Z, @ or X; the screen declares I 5"},
        {"a text where an amount belongs", 10, with(2, {1, 'A', 11}),
         "form 10 (Worksheet 2), page 1, field 2 at row 5, column 8: the map binds line2a, a "
         "32-bit amount or number, letter N, $, %, Z, @ or X; the screen declares A 11"},
        {"the last field left out", 10, fewer,
         "form 10 (Worksheet 2): field 4 (line3) is missing: the map binds 5 fields, the screens "
         "define 4"},
        {"a field beyond the map", 10, more,
         "form 10 (Worksheet 2), page 2, field 5 at row 3, column 8: the map binds only 5 "
         "fields; this one has no member"},
        {"a text wider than its member holds",
         2,
         {{1, 'A', 16},
          {1, '$', 11},
          {1, '$', 11},
          {1, '$', 11},
          {1, '$', 11},
          {1, '$', 11},
          {1, '$', 11}},
         "form 2 (Schedule A), page 1, field 0 at row 3, column 8: the map binds schastate, a "
         "text of 1-15 characters, letter A; the screen declares A 16"},
        {"an element of an array member named with its index",
         3,
         {{1, 'A', 25}, {1, 'A', 8}, {1, 'A', 9}},
         "form 3 (Schedule B), page 1, field 2 at row 5, column 8: the map binds schbdtsl[0], a "
         "text of 1-8 characters, letter A; the screen declares A 9"},
        {"16-bit counts allow six characters at most",
         7,
         {{1, 'B', 1}, {1, '$', 9}, {1, '$', 9}, {1, '$', 9}, {1, 'I', 7}},
         "form 7 (ES worksheet), page 1, field 4 at row 7, column 8: the map binds es4a, a 16-bit "
         "number, letter I, width 1-6; the screen declares I 7"},
    };
    for (const auto& c : cases) {
        const auto problems = check_field_map(c.type, compiled(form_source(c.type, c.fields)));
        ASSERT_FALSE(problems.empty()) << c.what;
        EXPECT_EQ(problems.front(), c.message) << c.what;
    }
}

TEST(FieldMapCheck, SwappedFieldsAreBothReported) {
    // line2a and line3 exchanged with the two boxes: every field out of place is named.
    const std::vector<F> swapped = {
        {1, '$', 11}, {1, 'Y', 1}, {1, 'Y', 1}, {1, '$', 11}, {1, '$', 11}};
    const auto problems = check_field_map(10, compiled(form_source(10, swapped)));
    ASSERT_EQ(problems.size(), 2u) << joined(problems);
    EXPECT_NE(problems[0].find("field 0 at row 3"), std::string::npos);
    EXPECT_NE(problems[1].find("field 2 at row 5"), std::string::npos);
}

TEST(FieldMapCheck, WholeFileChecksEveryFormItHolds) {
    CompileInput in;
    in.name = "test.scn";
    std::vector<F> bad = ws2;
    bad.pop_back();
    const std::vector<F> scha = {{1, 'A', 15}, {1, '$', 11}, {1, '$', 11}, {1, '$', 11},
                                 {1, '$', 11}, {1, '$', 11}, {1, '$', 11}};
    in.text = "form-screens\n" + form_source(2, scha) + form_source(10, bad);
    const CompileResult r = compile(in);
    ASSERT_TRUE(r.ok());
    const auto problems = check_form_screens(r.bytes);
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_EQ(problems[0].rfind("form 10 (Worksheet 2): field 4 (line3) is missing", 0), 0u);

    // Bytes that are no form-screen file are refused with the reader's reason.
    const std::vector<unsigned char> cut(r.bytes.begin(), r.bytes.begin() + 20);
    const auto unread = check_form_screens(cut);
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].rfind("the form-screen file cannot be read: ", 0), 0u);
}

// Worksheet 2's two boxes drawn on one row, the second `gap` blank columns after the first's
// closing brace, and its three amounts on rows of their own.
std::string ws2_row(int gap) {
    return "form 10\npage 1\n 3| Qualify {_}" + std::string(static_cast<std::size_t>(gap), ' ') +
           "{_}\n 4| 2a {___________}\n 5| 2b {___________}\n 6| 3 {___________}\n"
           "qualify_you Y 1\nqualify_sps Y 1\nline2a $ 11\nline2b $ 11\nline3 $ 11\n";
}

TEST(MarkColumnCheck, AMarkColumnInsideAnotherFieldIsRefused) {
    // "{_}{_}": the second box starts two columns after the first, whose one character is then
    // the second's mark column: F9 there would read and repaint the first box.
    const auto problems = check_mark_columns(10, compiled(ws2_row(0)));
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_EQ(problems[0],
              "form 10, page 1, field 1 (qualify_sps) at row 3, column 14: its override mark "
              "column 11 falls inside field 0 (qualify_you), columns 11-11");
    // One blank more puts the mark on the first box's closing brace, outside it.
    EXPECT_EQ(joined(check_mark_columns(10, compiled(ws2_row(1)))), "");
    // The whole-file check includes it, and so does the build of the shipped screens.
    CompileInput in;
    in.name = "test.scn";
    in.text = "form-screens\n" + ws2_row(0);
    const CompileResult r = compile(in);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(joined(check_form_screens(r.bytes)), problems[0] + "\n");
}

}  // namespace
}  // namespace nj::scntool
