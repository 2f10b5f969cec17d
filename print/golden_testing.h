#pragma once
// Fixture of the whole-return print tests: an Epson 9-pin set up as a preparer has it, and the
// returns that print every form (each field filled so that its value shows which field it is).
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "print/njprint.h"
#include "print/print_testing.h"

namespace nj::testing {

inline std::string testdata(const std::string& name) {
    return std::string(std::getenv("NJ91_TEST_SOURCE") ? std::getenv("NJ91_TEST_SOURCE") : ".") +
           "/print/testdata/" + name;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class GoldenTest : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        pr_type1 = '1';  // Epson 9-pin
        printer_defaults();
        pr_opt1 = '1';
        pr_opt2 = '1';
        pr_opt5 = '1';
        pr_opt3 = 'N';
        pr_opt7 = 'N';
        pr_opt11 = 'N';
        pr_opt12 = '1';
        pr_opt13 = 'Y';
        horiz_adj = vert_adj = 0;
        std::strcpy(pr_setup1, "\\27 P                                   ");
        std::strcpy(prep_ssn, "111-22-3333");
        std::strcpy(prep_name, "ANN PREPARER                  ");
        std::strcpy(prep_firm, "JERSEY TAX SERVICE            ");
        std::strcpy(prep_addr, "1 FIRM WAY                    ");
        std::strcpy(prep_city, "NEWARK              ");
        std::strcpy(prep_st, "NJ");
        std::strcpy(prep_zip, "07102     ");
        std::strcpy(prep_eid, "22-3333333 ");
        self_empl = 'Y';
    }

    // Every field of the current copy of `type` that belongs to it, filled by kind: amounts
    // field * 1000 dollars + field cents (so each shows which field it is), counts field + 1,
    // boxes "X", yes/no boxes alternately "Y" and "N", texts the member's name.
    static void fill(int type) {
        const auto map = field_map(type);
        const int n = field_count(type);
        for (int i = 0; i < n && i < static_cast<int>(map.size()); ++i) {
            if (map[i].rec == Rec::main && type != FT_1040 && type != FT_1040NR) continue;
            const table1a& d = dsupp[i];
            switch (decode_type(d.dcode)) {
                case 'A': {
                    std::string t = map[i].member;
                    for (char& c : t)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    if (map[i].element >= 0) t += std::to_string(map[i].element);
                    if (t.size() > d.len) t.resize(d.len);
                    char* s = fld_text(d);
                    std::memset(s, ' ', d.len);
                    std::memcpy(s, t.data(), t.size());
                    s[d.len] = 0;
                    break;
                }
                case 'B':
                    *fld_text(d) = 'X';
                    break;
                case 'Y':
                    *fld_text(d) = i % 2 ? 'N' : 'Y';
                    break;
                case 'I':
                    set_fld_int(d, static_cast<int16_t>(i + 1));
                    break;
                default:
                    set_fld_long(d, i == 0 ? 12345 : i * 100000 + i);
                    break;
            }
        }
    }

    static void people() {
        text(FT_1040, "yname", "JOHN Q");
        text(FT_1040, "lname", "SMITH");
        text(FT_1040, "sname", "MARY R");
        text(FT_1040, "slname", "JONES");
        text(FT_1040, "yssn", "123-45-6789");
        text(FT_1040, "sssn", "987-65-4321");
        text(FT_1040, "addr", "12 MAIN STREET");
        text(FT_1040, "city", "TRENTON");
        text(FT_1040, "state", "NJ");
        text(FT_1040, "zip", "08625");
        box(FT_1040, "filstat", '2');
    }

    // A detail list on line `line_member` of copy `parent` (form `ptype`) with `entries` items.
    int detail_list(int parent, int ptype, const char* line_member, const char* label,
                    const char* desc, int entries) {
        const int k = add_copy(FT_LIST, parent, field_index(ptype, line_member), label);
        init_form(FT_LIST, k);
        text(FT_LIST, "ldesc", desc);
        int32_t total = 0;
        for (int e = 0; e < entries; ++e) {
            text(FT_LIST, "lbuffer", ("ITEM " + std::to_string(e + 1) + " OF " + desc).c_str(), e);
            const int32_t v = (e + 1) * 123456;  // 1,234.56, 2,469.12, ...
            amount(FT_LIST, "lamt", v, e);
            total += v;
        }
        amount(FT_LIST, "ltot", total);
        return k;
    }

    // The resident return with a copy of every supporting form: Schedules A, B and C, three
    // detail lists (the third breaks its statement page), Worksheets 1 and 2, the estimated-tax
    // worksheet and both wage statements.
    void resident_return() {
        new_main(FT_1040);
        fill(FT_1040);
        people();
        box(FT_1040, "box3", 'X');
        box(FT_1040, "box6", ' ');
        f40.line14 = 123456789;  // 1,234,567.89: two separators
        f40.line29 = -5;         // a negative amount below a dollar
        add_copy(FT_SCHA, 0, field_index(FT_1040, "line33"), "33");
        fill(FT_SCHA);
        add_copy(FT_SCHB, 0, field_index(FT_1040, "line18"), "18");
        fill(FT_SCHB);
        add_copy(FT_SCHC, 0, field_index(FT_1040, "line21"), "21");
        fill(FT_SCHC);
        add_copy(FT_WS1, 0, field_index(FT_1040, "line26b"), "26b");
        fill(FT_WS1);
        add_copy(FT_WS2, 0, field_index(FT_1040, "line19b"), "19b");
        fill(FT_WS2);
        add_copy(FT_ES, 0, field_index(FT_1040, "esttax"), "ES");
        fill(FT_ES);
        for (char who : {'1', '2'}) {
            add_copy(FT_2450, 0, field_index(FT_1040, who == '1' ? "line40" : "line41"),
                     who == '1' ? "40" : "41");
            fill(FT_2450);
            box(FT_2450, "who", who);
        }
        detail_list(0, FT_1040, "line14", "14", "WAGES", 20);
        detail_list(0, FT_1040, "line16", "16", "DIVIDENDS", 3);
        detail_list(0, FT_1040, "line20", "20", "OTHER INCOME", 30);
        open(0);
        f40.line33 = 60 * 100000 + 60;  // set by its field, emptied when Schedule A was added
    }

    // The nonresident return with Schedule B and a detail list.
    void nonresident_return() {
        new_main(FT_1040NR);
        fill(FT_1040NR);
        people();
        box(FT_1040NR, "filstat", '3');
        f40.nr30b = 500;
        f40.nr30c = 1200;
        add_copy(FT_SCHB, 0, field_index(FT_1040NR, "nr45"), "45");
        fill(FT_SCHB);
        detail_list(0, FT_1040NR, "nr33a", "33a", "ADJUSTMENTS", 4);
        open(0);
    }

    // A small return: the NJ-1040, a detail list and Worksheet 2.
    void small_return() {
        new_main(FT_1040);
        fill(FT_1040);
        people();
        add_copy(FT_WS2, 0, field_index(FT_1040, "line19b"), "19b");
        fill(FT_WS2);
        detail_list(0, FT_1040, "line14", "14", "WAGES", 5);
        open(0);
    }

    // Prints into the disk output file and compares it with testdata/<name>.
    void expect_golden(const std::string& name) {
        ASSERT_EQ(print_to_disk(), 1);
        const std::string got = ldt();
        const std::string want = read_file(testdata(name));
        if (got != want) {
            const std::string actual = ::testing::TempDir() + name;
            std::ofstream(actual, std::ios::binary) << got;
            FAIL() << name << " differs; the output is in " << actual;
        }
    }
};

}  // namespace nj::testing
