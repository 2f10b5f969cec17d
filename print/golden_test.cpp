// Whole returns printed into their disk output files and compared byte for byte with the
// expected pages in print/testdata (each reviewed line by line: values in their columns, amounts
// by type, boxes, names, special values, statements and their page breaks, form feeds, set-up
// strings, codes only where asked).
#include <fstream>
#include <string>

#include "print/golden_testing.h"

namespace nj::testing {
namespace {

TEST_F(GoldenTest, ResidentReturnDraft) {
    resident_return();
    expect_golden("resident_draft.prn");
}

TEST_F(GoldenTest, ResidentReturnDataOnly) {
    resident_return();
    pr_opt2 = pr_opt5 = '2';
    expect_golden("resident_data.prn");
}

TEST_F(GoldenTest, NonresidentReturnDraft) {
    nonresident_return();
    expect_golden("nonresident_draft.prn");
}

TEST_F(GoldenTest, NonresidentReturnDataOnly) {
    nonresident_return();
    pr_opt2 = pr_opt5 = '2';
    expect_golden("nonresident_data.prn");
}

TEST_F(GoldenTest, ThreeCopiesOfEachFormInARow) {
    small_return();
    pr_opt12 = '3';
    pr_opt13 = 'Y';
    expect_golden("copies3_collated.prn");
}

TEST_F(GoldenTest, ThreeWholeSets) {
    small_return();
    pr_opt12 = '3';
    pr_opt13 = 'N';
    expect_golden("copies3_sets.prn");
}

TEST_F(GoldenTest, ALaserDataFileOfTheResidentReturn) {
    resident_return();
    pr_opt11 = 'Y';
    pr_opt12 = '3';  // a laser data file has one copy
    expect_golden("resident_laser.ldt");
    const std::string out = ldt();
    EXPECT_EQ(out.find('\x0C'), std::string::npos);
    EXPECT_EQ(out.find("\x1bP"), std::string::npos);  // no set-up string
    EXPECT_EQ(pr_opt2, '1');                          // the run's own settings are undone
    EXPECT_EQ(pr_opt10, 'Y');
}

TEST_F(GoldenTest, GraphicPagesOnAnHPPrinterMoveDownByHPLineMoves) {
    small_return();
    pr_type1 = '5';
    printer_defaults();
    pr_opt2 = '4';
    expect_golden("graphic_hp.prn");
    // Every line end of the graphic pages is the HP move; the statements and the worksheet
    // after them end their lines with CR LF.
    const std::string out = ldt();
    const std::size_t statements = out.find("(1991)  Other Supporting Detail");
    ASSERT_NE(statements, std::string::npos);
    const std::string graphic = out.substr(0, statements - 2);  // up to the statements' new line
    EXPECT_EQ(graphic.find("\r\n"), std::string::npos);
    EXPECT_NE(graphic.find("\r\x1b&a+60V"), std::string::npos);
    EXPECT_EQ(out.find("&a+60V", statements), std::string::npos);
}

// A long joint name on the pages after the first: the whole "NAME" value prints, and the social
// security number caption and number beside or under it stay whole.
TEST_F(GoldenTest, ALongJointNameNeverRunsIntoTheSocialSecurityCaption) {
    const std::string name = "MONTGOMERY  ELIZABETH ANN & CHRISTOPHER JAMES WORTHINGTON";
    for (const bool resident : {true, false}) {
        if (resident) {
            resident_return();
        } else {
            nonresident_return();
        }
        text(FT_1040, "lname", "MONTGOMERY");
        text(FT_1040, "yname", "ELIZABETH ANN");
        text(FT_1040, "sname", "CHRISTOPHER JAMES");
        text(FT_1040, "slname", "WORTHINGTON");
        ASSERT_EQ(print_to_disk(), 1);
        std::vector<std::string> lines;
        std::istringstream in(ldt());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        int pages = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (lines[k].find(" Name  ") == std::string::npos) continue;
            ++pages;
            EXPECT_NE(lines[k].find(name), std::string::npos) << lines[k];
            const std::string both = lines[k] + (k + 1 < lines.size() ? lines[k + 1] : "");
            EXPECT_NE(both.find("Soc. sec. no."), std::string::npos) << both;
            EXPECT_NE(both.find("123-45-6789"), std::string::npos) << both;
        }
        // NJ-1040 pages 2 and 3, the schedules, both worksheets and the estimated-tax worksheet;
        // NJ-1040NR page 2 and Schedule B.
        EXPECT_EQ(pages, resident ? 6 : 2) << (resident ? "resident" : "nonresident");
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace nj::testing
