// Loading return files: what a sound file gives, and every kind of damage stopping the load with
// its message and no return left in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/change.h"
#include "files/files_testing.h"
#include "files/recall.h"
#include "files/save.h"
#include "forms/model.h"

namespace nj {
namespace {

using testing::A;
using testing::B;
using testing::data_rec;
using testing::form_rec;
using testing::I;
using testing::le16;
using testing::le32;
using testing::M;
using testing::text_value;

const std::string no_label("   \0", 4);
const std::string head = testing::header("12/22/91", "10:30", "DESCRIBED                ");
const std::string main_form = form_rec(FT_1040, 1, 0, 0, 0, no_label, 0, 0, -1);
const std::string trailer = le16(3) + "S" + le32(1) + le32(2) + le32(3) + le32(4) + le32(5);
// An NJ-2450 copy attached to the withholding line (64) of the main form.
std::string wage_copy(int copy, int next) {
    return form_rec(FT_2450, copy, FT_1040, 1, 64, std::string("38\0\0", 4), next, 1, 1234);
}

class RecallTest : public testing::FilesTest {
  protected:
    // Writes `bytes` as the return LOADED and loads it over a return already in memory.
    int load(const std::string& bytes) {
        td.write("C/NJ91/RETURNS/LOADED.NJ1", bytes);
        new_main(FT_1040);
        set_text(FT_1040, 0, "PREVIOUS");
        const int32_t previous[5] = {7, 7, 7, 7, 7};
        std::memcpy(fSAVE, previous, sizeof previous);
        EXPECT_EQ(opentempfl('2'), 1);
        zap_values();
        pad_text(cfile, "LOADED", 8);
        errflag = 0;
        return recall();
    }
    static std::string text_of(const char* s) { return std::string(s); }
};

TEST_F(RecallTest, SoundFile) {
    const std::string file = head + main_form + data_rec(0, A, 0, text_value("ANN", 25)) +
                             data_rec(29, I, 0, le16(7)) + data_rec(64, M, 1, le32(-5)) +
                             wage_copy(1, 1) + data_rec(1, A, 0, text_value("ACME", 25)) +
                             data_rec(5, M, 0, le32(4200)) + trailer;
    ASSERT_EQ(load(file), 1);
    EXPECT_EQ(ctr5, 1);
    EXPECT_EQ(text_of(cdesc), "DESCRIBED                ");
    EXPECT_EQ(text_of(f40.yname), "ANN                      ");
    EXPECT_EQ(int{f40.months}, 7);
    EXPECT_EQ(int{f40.withheld}, -5);
    EXPECT_EQ(p1040[64], 1);
    // The loaded return has no defaults of a new one: no filing status, no exemption box.
    EXPECT_EQ(f40.filstat, ' ');
    EXPECT_EQ(f40.exy, ' ');
    EXPECT_EQ(fSAVE[0], 1);
    EXPECT_EQ(fSAVE[4], 5);
    EXPECT_EQ(int{actforms[1].diskadr}, -1);  // the file's position means nothing here
    EXPECT_EQ(form[FT_2450].inuse, 1);
    EXPECT_EQ(form[FT_2450].copyinmem, 1);
    open(1);
    EXPECT_EQ(text_of(u.f2450.namea), "ACME                     ");
    EXPECT_EQ(int{u.f2450.wagesa}, 4200);
}

// Records that are read past, and a file without the trailer, whose results are then zero rather
// than the previous return's.
TEST_F(RecallTest, SkippedBlocksAndMissingTrailer) {
    const std::string block = le16(3) + "I" + std::string(3960, '\x7F');
    const std::string other = le16(3) + "B" + std::string(3960, '\x01');
    ASSERT_EQ(load(head + block + main_form + other + data_rec(32, M, 0, le32(99))), 1);
    EXPECT_EQ(int{f40.line14}, 99);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(fSAVE[k], 0) << k;
}

// A date field beginning with "TAX" in any case has the return recalculated after loading (the
// computation makes a count of months of 0 a full year).
TEST_F(RecallTest, TaxDateRecalculates) {
    for (const char* date : {"TAX     ", "tax     ", "Tax01/02", "12/22/91"}) {
        const std::string file = testing::header(date, "10:30", std::string(25, ' ')) + main_form +
                                 data_rec(32, M, 0, le32(100)) + trailer;
        ASSERT_EQ(load(file), 1) << date;
        EXPECT_EQ(int{f40.months}, date[0] == '1' ? 0 : 12) << date;
    }
}

// Values that do not match their field: an amount arriving on a text field is taken as bytes and
// the text still ends at the field's length; a text that runs past its field is cut there.
TEST_F(RecallTest, ValuesAreKeptWithinTheirField) {
    const std::string long_text(40, 'Z');  // no terminator within the field's 26 bytes
    ASSERT_EQ(load(head + main_form + data_rec(0, M, 0, "ABCD") + data_rec(3, A, 0, long_text) +
                   data_rec(11, B, 0, "2") + trailer),
              1);
    EXPECT_EQ(std::string(f40.yname, 4), "ABCD");
    EXPECT_EQ(f40.yname[25], '\0');
    EXPECT_EQ(text_of(f40.sname), std::string(25, 'Z'));
    EXPECT_EQ(text_of(f40.lname), std::string(20, ' '));  // the next member is untouched
    EXPECT_EQ(f40.filstat, '2');
}

TEST_F(RecallTest, DamagedFilesStopTheLoad) {
    std::string many;
    for (int c = 1; c <= 100; ++c) many += form_rec(FT_LIST, c, FT_1040, 1, 32, no_label, c, 1, -1);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty record", head + le16(2) + main_form},
        {"length word below 2", head + le16(1) + "HH"},
        {"record longer than 258 bytes", head + le16(259) + "D" + std::string(256, '\0')},
        {"file ends inside a record", head + main_form.substr(0, 30)},
        {"file ends inside a length word", head + main_form + "\x29"},
        {"short header", le16(40) + head.substr(2, 38) + main_form},
        {"short form record", head + le16(40) + main_form.substr(2, 38)},
        {"short data record", head + main_form + le16(6) + std::string("D\x20\0\x05", 4)},
        {"amount without its four bytes", head + main_form + data_rec(32, M, 0, "\1\2")},
        {"count without its two bytes", head + main_form + data_rec(29, I, 0, "\1")},
        {"no form record", head + trailer},
        {"values before any form", head + data_rec(0, A, 0, text_value("X", 25)) + main_form},
        {"form type 0", head + form_rec(0, 1, 0, 0, 0, no_label, 0, 0, -1)},
        {"form type 11", head + form_rec(11, 1, 0, 0, 0, no_label, 0, 0, -1)},
        {"first form a supporting one", head + wage_copy(1, 0)},
        {"second main form",
         head + main_form + form_rec(FT_1040NR, 1, 0, 0, 0, no_label, 1, 0, -1)},
        {"copies out of order", head + main_form + wage_copy(2, 1) + wage_copy(1, 1)},
        {"copy number repeated", head + main_form + wage_copy(1, 2) + wage_copy(1, 2)},
        {"chain that does not close", head + main_form + wage_copy(1, 5)},
        {"chain that skips a copy", head + main_form + wage_copy(1, 1) + wage_copy(2, 2)},
        {"main form not chained to itself",
         head + form_rec(FT_1040, 1, 0, 0, 0, no_label, 3, 0, -1)},
        {"parent of no form type",
         head + main_form + form_rec(FT_2450, 1, 0, 1, 64, no_label, 1, 1, -1)},
        {"parent beyond the form types",
         head + main_form + form_rec(FT_2450, 1, 12, 1, 64, no_label, 1, 1, -1)},
        {"status byte of a missing entry", head + main_form + data_rec(64, M, 1, le32(0))},
        {"field beyond the form's map", head + main_form + data_rec(114, M, 0, le32(1))},
        {"text arriving on an amount field", head + main_form + data_rec(32, A, 0, "ABCD")},
        {"count arriving on a text field", head + main_form + data_rec(0, I, 0, le16(3))},
        {"box arriving on an amount field", head + main_form + data_rec(32, B, 0, "X")},
        {"trailer without its results", head + main_form + le16(3) + "S" + le32(1)},
        {"skipped block cut short", head + main_form + le16(3) + "I" + std::string(100, ' ')},
        {"more forms than the table holds", head + main_form + many},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.bytes), 0) << c.what;
        EXPECT_EQ(status_text(), "Error loading tax return") << c.what;
        // No return is left that could be saved over the original.
        EXPECT_FALSE(return_in_memory()) << c.what;
        EXPECT_EQ(text_of(cfile), "        ") << c.what;
        EXPECT_EQ(ctr5, 0) << c.what;
    }
}

TEST_F(RecallTest, MissingFile) {
    new_main(FT_1040);
    pad_text(cfile, "NOSUCH", 8);
    EXPECT_EQ(recall(), 0);
    EXPECT_EQ(status_text(), "Disk drive error");
    EXPECT_FALSE(return_in_memory());
}

}  // namespace
}  // namespace nj
