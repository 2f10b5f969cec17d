// The New Jersey print values: which forms print, the name texts, the special values and the
// attaching statements with their page breaks.
#include <cstring>
#include <string>
#include <vector>

#include "print/njprint.h"
#include "print/print_testing.h"

namespace nj::testing {
namespace {

// Checks the print values and statement pages against texts and page layouts written out in full.
// Each test starts from a fresh main return, fills fields by name or sets the globals directly,
// then either asks for a special value through taxval or runs the statement code into a disk file
// and compares its lines. Both paths work on shared state: the form in memory, taxval, pr_row and
// the print options. Order therefore matters: names are set before set_pvalues, the options before
// ready_prt, and end_output comes before the file is read back.
class NjPrintTest : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        new_main(FT_1040);
    }
    static void names(const char* first, const char* last, const char* sfirst, const char* slast) {
        text(FT_1040, "yname", first);
        text(FT_1040, "lname", last);
        text(FT_1040, "sname", sfirst);
        text(FT_1040, "slname", slast);
    }
    // Copies taxval into a string, because the next spec_pval overwrites that shared buffer. The
    // copy number 0 has no effect, as spec_pval ignores it.
    static std::string value(const char* name) {
        spec_pval(name, 0);
        return taxval;
    }
    // The lines of a disk output file, split at CR LF (a form feed stays at the start of the line
    // it precedes).
    static std::vector<std::string> lines_of(const std::string& s) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t p = s.find("\r\n"); p != std::string::npos; p = s.find("\r\n", start)) {
            out.push_back(s.substr(start, p - start));
            // Steps over both bytes of the CR LF, so two pairs in a row give an empty line, which
            // the page layouts below count.
            start = p + 2;
        }
        // What follows the last CR LF counts as a line only when it is not empty. A closing form
        // feed is kept this way, while a file that ends in CR LF gets no extra empty line.
        if (start < s.size()) out.push_back(s.substr(start));
        return out;
    }
    static std::string trim(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // A detail list attached to line 14 with `entries` filled entries of 1.00, 2.00, ...
    int list(const char* desc, int entries) {
        // The index returned is the copy's place in actforms, copy_wanted and copy_printed, and it
        // is what build_statement takes as tbl5i.
        const int k = add_copy(FT_LIST, 0, field_index(FT_1040, "line14"), "14");
        text(FT_LIST, "ldesc", desc);
        text(FT_LIST, "lsupp", "NJ-1040 Resident Return Line 14");
        int32_t total = 0;
        for (int e = 0; e < entries; ++e) {
            text(FT_LIST, "lbuffer", ("ITEM " + std::to_string(e + 1)).c_str(), e);
            // Amounts are held in cents, so entry 0 gets 100 and prints as 1.00.
            amount(FT_LIST, "lamt", 100 * (e + 1), e);
            total += 100 * (e + 1);
        }
        // The total has to be stored here, because write_stmt_data prints the list's own total
        // field and does not add up the entries. With 3 entries it is 100 + 200 + 300 = 600,
        // printed as 6.00.
        amount(FT_LIST, "ltot", total);
        // statements() takes a list only when it is marked '+' here and still has a blank in
        // copy_printed.
        copy_wanted[k] = '+';
        copy_printed[k] = ' ';
        return k;
    }
};

TEST_F(NjPrintTest, NameTexts) {
    struct Case {
        const char *first, *last, *sfirst, *slast;
        const char *name, *j, *y, *s, *sname;
    };
    // The rows cover the same last name, two different ones, a spouse without a last name, who
    // takes yours, and no spouse. Only the second row puts both last names in the joint line. With
    // no spouse, s_name and SNAME are one blank, not empty.
    const Case cases[] = {
        {"JOHN Q", "SMITH", "MARY R", "SMITH", "SMITH  JOHN Q & MARY R", "JOHN Q & MARY R SMITH",
         "JOHN Q SMITH", "MARY R SMITH", "MARY R  SMITH"},
        {"JOHN Q", "SMITH", "MARY R", "JONES", "SMITH  JOHN Q & MARY R JONES",
         "JOHN Q SMITH & MARY R JONES", "JOHN Q SMITH", "MARY R JONES", "MARY R  JONES"},
        {"JOHN Q", "SMITH", "MARY R", "", "SMITH  JOHN Q & MARY R", "JOHN Q & MARY R SMITH",
         "JOHN Q SMITH", "MARY R SMITH", "MARY R  SMITH"},
        {"JOHN Q", "SMITH", "", "", "SMITH  JOHN Q", "JOHN Q SMITH", "JOHN Q SMITH", " ", " "},
    };
    for (const Case& c : cases) {
        names(c.first, c.last, c.sfirst, c.slast);
        set_pvalues();
        EXPECT_EQ(value("NAME"), c.name);
        EXPECT_STREQ(j_name, c.j);
        EXPECT_STREQ(y_name, c.y);
        EXPECT_STREQ(s_name, c.s);
        EXPECT_EQ(value("SNAME"), c.sname);
        // YNAME joins the names with two blanks, while y_name uses one.
        EXPECT_EQ(value("YNAME"), std::string(c.first) + "  " + c.last);
    }
    // The joint name line is cut at 52 characters.
    names("ABCDEFGHIJKLMNOPQRSTUVWXY", "LAST", "ZYXWVUTSRQPONMLKJIHGFEDCB", "OTHER");
    // The last names must differ here so that LAST is part of the line: 25 letters, a blank, LAST
    // and " & " make 33 characters, which leaves room for 19 of the spouse's letters.
    set_pvalues();
    EXPECT_EQ(std::strlen(j_name), 52u);
    EXPECT_EQ(std::string(j_name),
              std::string("ABCDEFGHIJKLMNOPQRSTUVWXY LAST & ZYXWVUTSRQPONMLKJIH"));
    // Every name at its full width: the NAME value (96 characters) keeps what taxval holds.
    names("ABCDEFGHIJKLMNOPQRSTUVWXY", "LASTNAMEABCDEFGHIJKL", "ZYXWVUTSRQPONMLKJIHGFEDCB",
          "OTHERNAMEABCDEFGHIJK");
    // NAME is built from the return itself, so set_pvalues need not run again. Its length is 20 +
    // 2 + 25 + 3 + 25 + 1 + 20 = 96, and spec_pval cuts it to one less than the size of taxval.
    EXPECT_EQ(value("NAME"), std::string("LASTNAMEABCDEFGHIJKL  ABCDEFGHIJKLMNOPQRSTUVWXY & "
                                         "ZYXWVUTSRQPONMLKJIHGFEDCB OTHERNAMEABCDEFGHIJK")
                                 .substr(0, sizeof taxval - 1));
}

TEST_F(NjPrintTest, SpecialValuesOfTheReturnAndThePreparer) {
    text(FT_1040, "addr", "12 MAIN ST");
    text(FT_1040, "city", "TRENTON");
    text(FT_1040, "state", "NJ");
    text(FT_1040, "zip", "08625");
    text(FT_1040, "yssn", "123-45-6789");
    text(FT_1040, "sssn", "987-65-4321");
    box(FT_1040, "filstat", '2');
    f40.box3 = 'X';
    f40.line45b = 123456;
    f40.box6 = ' ';
    // An amount is present although box6 is blank, which shows that OTH2 goes by the box and not
    // by the amount.
    f40.line45c = 500;
    f40.nr45 = 1;
    f40.nr49 = 0;
    std::strcpy(prep_ssn, "111-22-3333");
    std::strcpy(prep_name, "ANN PREPARER");
    std::strcpy(prep_firm, "TAX FIRM INC");
    std::strcpy(prep_addr, "1 FIRM WAY");
    std::strcpy(prep_city, "NEWARK");
    std::strcpy(prep_zip, "07102");
    std::strcpy(prep_eid, "22-3333333");
    std::strcpy(prep_st, "NJ");
    self_empl = 'Y';
    struct Case {
        const char* name;
        std::string want;
    };
    // Some expected texts are empty and others are eight blanks: a known value whose condition
    // fails adds nothing, while PT2, PT3 and unknown names give blanks. CITY ends in blanks
    // because only the city is trimmed and the zip keeps its field width.
    const Case cases[] = {
        {"CITY", "TRENTON, NJ   08625     "},
        {"ADR", "12 MAIN ST"},
        {"SSN", "123-45-6789"},
        {"SS2", "987-65-4321"},
        {"MFSOFF", "987-65-4321"},
        {"MFSON", ""},
        {"OTH1", "   1,234.56"},
        {"OTH2", ""},
        {"P1", ""},
        {"P2", "111-22-3333"},
        {"P3", "ANN PREPARER"},
        {"P4", "1 FIRM WAY"},
        {"P5", "NEWARK"},
        {"P6", "07102"},
        {"P7", "22-3333333"},
        {"P8", "NJ"},
        {"PT2", "See Schedule B"},
        {"PT3", "        "},
        {"NOSUCH", "        "},
        {"name", "        "},  // names are compared as they are written
    };
    for (const Case& c : cases) EXPECT_EQ(value(c.name), c.want) << c.name;
    box(FT_1040, "filstat", '3');
    EXPECT_EQ(value("MFSOFF"), "");
    EXPECT_EQ(value("MFSON"), "987-65-4321");
    // P1 is marked only for 'X', and P3 gives the preparer's own name only for 'Y', so this one
    // change switches both.
    self_empl = 'X';
    EXPECT_EQ(value("P1"), "X");
    EXPECT_EQ(value("P3"), "TAX FIRM INC");
}

TEST_F(NjPrintTest, TheNonresidentCheckBoxesAndOtherAmounts) {
    struct Case {
        int32_t nr30;
        const char *five, *ten, *other;
    };
    // The amounts are cents: 500 and 1000 each tick their own box, another nonzero amount is
    // printed as text, and zero leaves all three values empty. For 1200 the text is 12.00, set to
    // the right in 11 characters.
    for (const Case& c : {Case{500, "X", "", ""}, Case{1000, "", "X", ""},
                          Case{1200, "", "", "      12.00"}, Case{0, "", "", ""}}) {
        f40.nr30b = c.nr30;
        f40.nr30c = c.nr30;
        EXPECT_EQ(value("CHKA"), c.five) << c.nr30;
        EXPECT_EQ(value("CHKB"), c.ten) << c.nr30;
        EXPECT_EQ(value("OTH3"), c.other) << c.nr30;
        EXPECT_EQ(value("CHKC"), c.five) << c.nr30;
        EXPECT_EQ(value("CHKD"), c.ten) << c.nr30;
        EXPECT_EQ(value("OTH4"), c.other) << c.nr30;
    }
}

TEST_F(NjPrintTest, WhoseNameAWageStatementCarries) {
    names("JOHN Q", "SMITH", "MARY R", "SMITH");
    text(FT_1040, "yssn", "123-45-6789");
    text(FT_1040, "sssn", "987-65-4321");
    // C1 reads y_name and s_name, so they must be made before it is asked for. C2 takes its
    // numbers straight from the return.
    set_pvalues();
    add_copy(FT_2450, 0, field_index(FT_1040, "line40"), "40");
    struct Case {
        char who;
        const char *c1, *c2;
    };
    for (const Case& c :
         {Case{'1', "JOHN Q SMITH", "123-45-6789"}, Case{'2', "MARY R SMITH", "987-65-4321"},
          Case{' ', "        ", "        "}}) {
        // C1 and C2 look at the first field of whichever form is current, so they depend on the
        // 2450 copy being the form in memory.
        box(FT_2450, "who", c.who);
        EXPECT_EQ(value("C1"), c.c1) << c.who;
        EXPECT_EQ(value("C2"), c.c2) << c.who;
    }
}

TEST_F(NjPrintTest, SchedulesSwitchTheFieldMapAndAMissingOneEmptiesOnlyItsOwnMembers) {
    f40.line33 = 4321;
    const int b = add_copy(FT_SCHB, 0, field_index(FT_1040, "line18"), "18");
    amount(FT_SCHB, "schbtot", 777);
    open(0);
    // No Schedule A: its members are empty, the main form's line 33 on it keeps its value.
    u.fSCHA.scha1 = 99;
    spec_pval("SCHA", 0);
    EXPECT_EQ(frminmem, FT_SCHA);
    EXPECT_EQ(u.fSCHA.scha1, 0);
    EXPECT_EQ(fld_long(dsupp[field_index(FT_SCHA, "line33")]), 4321);
    EXPECT_EQ(f40.line33, 4321);
    // A schedule name only switches the form and adds no text, so taxval ends up empty.
    EXPECT_EQ(value("SCHA"), "");
    // Schedule B: its first copy's values.
    spec_pval("SCHB", 0);
    EXPECT_EQ(frminmem, FT_SCHB);
    EXPECT_EQ(form[FT_SCHB].copyinmem, b);
    // The field number is looked up in Schedule B's map, which is right only because spec_pval has
    // just made that schedule current. Only the last four characters are compared, which leaves
    // the padding out of the check.
    get_taxval(field_index(FT_SCHB, "schbtot"));
    EXPECT_EQ(std::string(taxval).substr(std::strlen(taxval) - 4), "7.77");
}

TEST_F(NjPrintTest, WhichFormsPrintAndInWhichClass) {
    struct Case {
        int type;
        char cls;
    };
    for (const Case& c :
         {Case{FT_1040, 'X'}, Case{FT_1040NR, 'X'}, Case{FT_SCHA, 'N'}, Case{FT_LIST, 'N'},
          Case{FT_WS1, 'Y'}, Case{FT_ES, 'Y'}, Case{FT_2450, 'N'}, Case{FT_WS2, 'Y'}}) {
        EXPECT_EQ(doiprint(c.type), 1);
        EXPECT_EQ(wksheet, c.cls) << c.type;
    }
    const int a = add_copy(FT_SCHA, 0, field_index(FT_1040, "line33"), "33");
    const int b = add_copy(FT_SCHB, 0, field_index(FT_1040, "line18"), "18");
    add_copy(FT_SCHC, 0, field_index(FT_1040, "line21"), "21");
    // doiprint looks at the copy_printed mark of a schedule's first copy, so the marks start blank
    // and are then set one at a time.
    std::memset(copy_printed, ' ', sizeof copy_printed);
    EXPECT_EQ(doiprint(FT_SCHB), 1);  // Schedule A not printed yet
    copy_printed[a] = 'Y';
    EXPECT_EQ(doiprint(FT_SCHB), 0);
    EXPECT_EQ(doiprint(FT_SCHC), 0);
    copy_printed[a] = ' ';
    copy_printed[b] = 'Y';
    // Schedule B asks only about Schedule A, so its own mark does not hold it back, while Schedule
    // C is skipped when either of the two has been printed.
    EXPECT_EQ(doiprint(FT_SCHB), 1);
    EXPECT_EQ(doiprint(FT_SCHC), 0);
}

TEST_F(NjPrintTest, AListBreaksItsPageAtTheLinesGivenAndRepeatsItsHeadings) {
    names("JOHN Q", "SMITH", "", "");
    text(FT_1040, "yssn", "123-45-6789");
    set_pvalues();
    const int k = list("INTEREST", 20);
    pr_opt10 = 'Y';
    pr_opt11 = 'N';
    ready_prt();
    // The blank line and the headings take pr_row from 50 to 54. Entries 1 to 4 bring it to 58,
    // and the check for more than 57 before entry 5 starts the new page.
    pr_row = 50;
    ASSERT_EQ(build_statement(k, list_headings), 1);
    write_stmt_data(k, list_headings);
    end_output();
    const std::vector<std::string> l = lines_of(ldt());
    const std::string desc = "INTEREST" + std::string(32, ' ');
    const std::string supp = "NJ-1040 Resident Return Line 14" + std::string(9, ' ');
    // An entry: the description (30) at position 5, the amount (12) at position 46, 80 columns.
    auto entry = [](const std::string& d, const std::string& amt) {
        std::string e = std::string(5, ' ') + d + std::string(30 - d.size(), ' ');
        e += std::string(11, ' ') + std::string(12 - amt.size(), ' ') + amt;
        return e + std::string(80 - e.size(), ' ');
    };
    // The two empty lines come from build_statement and from stmt_headings, each of which starts
    // with a newline. After a page break only the second one appears.
    std::vector<std::string> want = {"", "", desc, supp};
    for (int e = 1; e <= 4; ++e)
        want.push_back(entry("ITEM " + std::to_string(e), std::to_string(e) + ".00"));
    // The new statement page: form feed, the title, the name line, the separator, the headings.
    want.push_back("\x0C");
    want.push_back("(1991)  Other Supporting Detail");
    want.push_back("");
    // The name starts at column 5 and has 12 characters, so 47 blanks bring the number to column
    // 64. Its 11 characters and 5 blanks fill the 80 columns.
    want.push_back("     JOHN Q SMITH" + std::string(47, ' ') + "123-45-6789" +
                   std::string(5, ' '));
    want.push_back(std::string(80, ' '));
    want.push_back(std::string(80, '='));
    want.push_back("");
    want.push_back(desc);
    want.push_back(supp);
    for (int e = 5; e <= 20; ++e)
        want.push_back(entry("ITEM " + std::to_string(e), std::to_string(e) + ".00"));
    want.push_back(std::string(80, ' '));
    want.push_back(entry("TOTAL", "210.00"));
    want.push_back(std::string(80, ' '));
    want.push_back(std::string(80, '='));
    ASSERT_EQ(l.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(l[i], want[i]) << "line " << i;
    // From the title line (2): the name line and separator, the headings, 16 entries, the total.
    EXPECT_EQ(pr_row, 2 + 4 + 3 + 16 + 4);
}

TEST_F(NjPrintTest, TwoListsShareAPageAndOneFormFeedEndsTheStatements) {
    list("INTEREST", 3);
    list("DIVIDENDS", 2);
    set_pvalues();
    pr_opt10 = 'Y';
    ready_prt();
    statements();
    end_output();
    const std::string out = ldt();
    // The first page sends no form feed because statements() starts pr_row at 99, and the second
    // list begins far above row 55. The only one is therefore the closing one, the last byte of
    // the file.
    EXPECT_EQ(out.find('\x0C'), out.size() - 1);
    std::size_t titles = 0;
    for (std::size_t p = out.find("Other Supporting Detail"); p != std::string::npos;
         p = out.find("Other Supporting Detail", p + 1)) {
        ++titles;
    }
    EXPECT_EQ(titles, 1u);
    EXPECT_LT(out.find("INTEREST"), out.find("DIVIDENDS"));
    EXPECT_NE(row(11).find("Printing Attaching Statements"), std::string::npos);
}

TEST_F(NjPrintTest, ALaserDataFileHeadsItsStatementPagesAndEndsWithoutAFormFeed) {
    list("INTEREST", 1);
    pr_opt10 = 'Y';
    pr_opt11 = 'Y';
    ready_prt();
    statements();
    end_output();
    const std::vector<std::string> l = lines_of(ldt());
    ASSERT_GE(l.size(), 8u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "\\\\N91STMT1");
    EXPECT_EQ(l[6].size(), 199u);
    EXPECT_EQ(l[6].substr(70, 4), "1991");
    EXPECT_EQ(trim(l[6]).size(), 74u);
    EXPECT_EQ(ldt().find('\x0C'), std::string::npos);
}

TEST_F(NjPrintTest, EmptyEntriesAreLeftOutAndWithoutOutputNothingIsPrinted) {
    const int k = list("GIFTS", 0);
    text(FT_LIST, "lbuffer", "ONLY THIS", 7);
    amount(FT_LIST, "lamt", 0, 3);
    amount(FT_LIST, "lamt", 250, 20);  // an amount without a description
    printer = PrintOutput::none;
    // With no output chosen, statements() returns after showing its message, before it touches
    // pr_row or loads a list.
    statements();
    pr_opt10 = 'Y';
    ready_prt();
    // A row of 99 is over the limit of 55 and so forces a page heading, and build_stmt_hdr leaves
    // out the form feed for exactly this value.
    pr_row = 99;
    ASSERT_EQ(build_statement(k, list_headings), 1);
    write_stmt_data(k, list_headings);
    end_output();
    const std::string out = ldt();
    EXPECT_NE(out.find("     ONLY THIS"), std::string::npos);
    EXPECT_NE(out.find("2.50"), std::string::npos);
    // The first statement begins a page (title, name line, separator), then the headings, the
    // two entries, the blank line, the total and the separator.
    EXPECT_EQ(lines_of(out).size(), 6u + 4 + 2 + 1 + 1 + 2);
}

}  // namespace
}  // namespace nj::testing
