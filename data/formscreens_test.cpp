// The shipped form screens ("RO91.S91"), read the way the program reads them: every tax form is
// there with exactly its field map's fields, each field sits where the form handler can paint and
// edit it, supporting forms are offered on exactly the lines that take them, and every label a
// field carries is either a validation code the field can pass or a line label.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/scnfile.h"
#include "state/fieldmap.h"
#include "tools/mapcheck.h"
#include "tools/scnsrc.h"

namespace nj::scn {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes built(const std::string& name) {
    std::ifstream in(std::string(NJ91_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The form-screen file, its labels counted after the room the first menu-screen file claims.
const FormFile& form_file() {
    static const FormFile file = [] {
        const Bytes menu = built("NJSCRN1.S91");
        ParseError err;
        const auto slot0 = parse_screen(std::span<const unsigned char>(menu), menu_limits, err);
        EXPECT_TRUE(slot0) << err.message;
        const Bytes data = built("RO91.S91");
        auto f = parse_form_file(std::span<const unsigned char>(data), err,
                                 slot0 ? slot0->label_bytes() : 0);
        EXPECT_TRUE(f) << err.message;
        return f ? *f : FormFile{};
    }();
    return file;
}

const Screen& form(int type) {
    static const Screen none;
    const auto& s = form_file().screens[static_cast<std::size_t>(type)];
    return s ? *s : none;
}

// Rows a form page may use: 1 is the form's title and 2 the heading above it; 24 is the status
// line and 25 the function keys.
constexpr int first_row = 3, last_row = 23;

// What a page shows, cell by cell: 0 free, 'T' a text's character, 'F' a field or the blank
// column the field editor paints on each side of it.
struct Cells {
    std::array<std::array<char, 82>, 26> owner{};
    std::array<std::array<char, 82>, 26> ch{};
};

std::string at(const Field& f) {
    return "row " + std::to_string(f.row) + ", column " + std::to_string(f.col);
}

std::string where(int type, const Page& p) {
    return "form " + std::to_string(type) + " page " + std::to_string(p.number);
}

TEST(FormScreens, EveryFormIsThereWithExactlyItsFieldMap) {
    for (int t = 1; t < form_types; ++t) {
        ASSERT_FALSE(form(t).pages.empty()) << "form " << t << " is missing";
        EXPECT_EQ(form(t).field_count(), static_cast<int>(field_map(t).size())) << t;
        for (const auto& problem : scntool::check_field_map(t, form(t))) ADD_FAILURE() << problem;
        EXPECT_LE(form(t).pages.back().number, max_page);
    }
}

TEST(FormScreens, FieldsAndTextsKeepToTheFormAreaWithoutOverlapping) {
    for (int t = 1; t < form_types; ++t) {
        for (const Page& page : form(t).pages) {
            Cells cells;
            const auto texts = page.texts();
            for (std::size_t k = 0; k < texts.size(); ++k) {
                const Text& x = *texts[k];
                const auto shown = scntool::shown_text(x.bytes, true, k == 0);
                ASSERT_TRUE(shown) << where(t, page);
                const int end = x.col + static_cast<int>(shown->size()) - 1;
                ASSERT_TRUE(x.row >= first_row && x.row <= last_row && x.col >= 1 && end <= 80)
                    << where(t, page) << ": text \"" << *shown << "\" at row " << int(x.row);
                for (int c = x.col; c <= end; ++c) {
                    EXPECT_EQ(cells.owner[x.row][c], 0) << where(t, page) << ": texts overlap";
                    cells.owner[x.row][c] = 'T';
                    cells.ch[x.row][c] = (*shown)[static_cast<std::size_t>(c - x.col)];
                }
            }
            for (const Field* f : page.fields()) {
                // The editor paints a blank before and after the field, so both must be on the
                // screen as well as the field itself.
                ASSERT_TRUE(f->row >= first_row && f->row <= last_row && f->len() >= 1 &&
                            f->col >= 2 && f->col + f->len() <= 80)
                    << where(t, page) << ": field at " << at(*f);
                for (int c = f->col - 1; c <= f->col + f->len(); ++c) {
                    EXPECT_EQ(cells.owner[f->row][c], 0)
                        << where(t, page) << ": the field at " << at(*f) << " overlaps "
                        << (cells.owner[f->row][c] == 'T' ? "a text" : "another field");
                    cells.owner[f->row][c] = 'F';
                }
            }
            // A supported line shows "*" three columns left of its field once a supporting form
            // is attached; that cell must be free of every other field and text (the line's own
            // "C" excepted, which the mark replaces).
            for (const Field* f : page.fields()) {
                if (f->supform_type() == 0) continue;
                ASSERT_GE(f->col, 4) << where(t, page) << ": " << at(*f);
                const int c = f->col - 3;
                const char owner = cells.owner[f->row][c];
                EXPECT_TRUE(owner == 0 ||
                            (owner == 'T' && cells.ch[f->row][c] == 'C' &&
                             cells.ch[f->row][c - 1] == ' ' && cells.owner[f->row][c + 1] == 0))
                    << where(t, page) << ": no room for the mark of the line at " << at(*f);
            }
        }
    }
}

TEST(FormScreens, EveryPageHasAFieldTheCursorStopsOn) {
    for (int t = 1; t < form_types; ++t) {
        for (const Page& page : form(t).pages) {
            const auto fields = page.fields();
            EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [](const Field* f) {
                return !f->skip();
            })) << where(t, page);
        }
    }
}

// The lines through which a supporting form other than the detail list attaches: each of these
// lines, and no other, names the form.
struct Support {
    int form;
    int parent;
    const char* member;
};
constexpr Support support_table[] = {
    {FT_SCHA, FT_1040, "line33"}, {FT_SCHB, FT_1040, "line18"}, {FT_SCHB, FT_1040NR, "nr45"},
    {FT_SCHC, FT_1040, "line21"}, {FT_SCHC, FT_1040NR, "nr49"}, {FT_WS1, FT_1040, "line26b"},
    {FT_ES, FT_1040, "esttax"},   {FT_ES, FT_1040NR, "esttax"}, {FT_2450, FT_1040, "line40"},
    {FT_2450, FT_1040, "line41"}, {FT_2450, FT_1040NR, "nr25"}, {FT_2450, FT_1040NR, "nr26"},
    {FT_WS2, FT_1040, "line19b"}, {FT_WS2, FT_1040NR, "nr40b"},
};

TEST(FormScreens, SupportingFormsAreOfferedOnTheirLinesOnly) {
    std::set<std::pair<int, int>> expected[form_types];  // per parent: (field, supporting form)
    for (const Support& s : support_table) {
        const int field = field_index(s.parent, s.member);
        ASSERT_GE(field, 0) << s.member;
        expected[s.parent].insert({field, s.form});
    }
    for (int t = 1; t < form_types; ++t) {
        std::set<std::pair<int, int>> found;
        const auto fields = form(t).all_fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Field& f = *fields[i];
            const int s = f.supform_type();
            if (s == 0) continue;
            // Every supported line has a label of 1-3 characters: the line shown in form lists.
            ASSERT_TRUE(f.label) << "form " << t << " field " << i;
            EXPECT_GE(f.label->size(), 1u) << "form " << t << " field " << i;
            EXPECT_LE(f.label->size(), 3u) << "form " << t << " field " << i;
            EXPECT_NE(s, FT_1040);
            EXPECT_NE(s, FT_1040NR);
            if (s == FT_LIST) {
                // A detail list's total is stored into its line: never a skipped, computed one.
                EXPECT_FALSE(f.skip()) << "form " << t << " field " << i;
            } else {
                found.insert({static_cast<int>(i), s});
            }
        }
        EXPECT_EQ(found, expected[t]) << "form " << t;
    }
}

// The validation codes a label may name, with the fields each one can check.
bool code_fits(const std::string& code, const FieldSpec& m, const Field& f) {
    const char l = f.letter();
    if (code == "X" || code == "T" || code == "EE" || code == "F1" || code == "1-2" ||
        code == "1-3" || code == "1-4")
        return m.store == Store::box && l == 'B';
    if (code == "mm" || code == "dd") return m.store == Store::i16 && l == 'I';
    if (code == "MDY" || code == "DT1" || code == "DT2") return l == 'A' && f.len() == 8;
    if (code == "P4") return l == 'A' && f.len() == 11;
    if (code == "UP") return l == 'A';
    return false;
}

bool is_code(const std::string& s) {
    static const char* const codes[] = {"EE",  "mm",  "dd",  "MDY", "X",   "T",  "P4",
                                        "DT1", "DT2", "1-2", "1-3", "1-4", "UP", "F1"};
    return std::find(std::begin(codes), std::end(codes), s) != std::end(codes);
}

TEST(FormScreens, LabelsAreChecksTheFieldCanPassOrLineLabels) {
    std::set<std::string> used;
    for (int t = 1; t < form_types; ++t) {
        const auto fields = form(t).all_fields();
        const auto map = field_map(t);
        for (std::size_t i = 0; i < fields.size() && i < map.size(); ++i) {
            const Field& f = *fields[i];
            if (!f.label) continue;
            const std::string name = "form " + std::to_string(t) + " " + map[i].member;
            if (f.supform_type() != 0) {
                // A line label that spelled a check would run that check on the line's amount.
                EXPECT_FALSE(is_code(*f.label)) << name << ": line label " << *f.label;
                continue;
            }
            EXPECT_TRUE(is_code(*f.label)) << name << ": \"" << *f.label << "\" names no check";
            EXPECT_TRUE(code_fits(*f.label, map[i], f)) << name << ": " << *f.label;
            used.insert(*f.label);
        }
    }
    // The checks the two returns and the wage statement depend on are where they belong.
    const struct {
        int type;
        const char* member;
        const char* code;
    } required[] = {
        {FT_1040, "yssn", "P4"},     {FT_1040, "sssn", "P4"},     {FT_1040NR, "yssn", "P4"},
        {FT_1040NR, "sssn", "P4"},   {FT_1040, "filstat", "F1"},  {FT_1040NR, "filstat", "F1"},
        {FT_1040, "resfrom", "MDY"}, {FT_1040NR, "resto", "MDY"}, {FT_2450, "who", "EE"},
        {FT_1040, "exs", "X"},       {FT_1040NR, "exsbl", "X"},   {FT_1040, "hrhomeowner", "X"},
        {FT_1040, "months", "mm"},   {FT_ES, "esmonths", "mm"},   {FT_1040, "state", "UP"},
    };
    for (const auto& r : required) {
        const int i = field_index(r.type, r.member);
        ASSERT_GE(i, 0) << r.member;
        const Field& f = *form(r.type).all_fields().at(static_cast<std::size_t>(i));
        EXPECT_EQ(f.label.value_or(""), r.code) << "form " << r.type << " " << r.member;
    }
    for (int s = 0; s < 10; ++s) {
        const int i = field_index(FT_SCHB, "schbdtsl", s);
        EXPECT_EQ(form(FT_SCHB).all_fields().at(static_cast<std::size_t>(i))->label.value_or(""),
                  "MDY");
    }
}

}  // namespace
}  // namespace nj::scn
