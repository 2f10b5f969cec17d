// Field validation: every label code with its accepted and refused values, its corrections and
// its messages.
#include "forms/validate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/msgtext.h"
#include "testing/screens.h"

namespace nj {
namespace {

// Field kinds as the screen files code them.
constexpr unsigned char kA = 0, kB = 1, kI = 3, kN = 4;

struct Case {
    const char* label;
    unsigned char kind;
    const char* text;   // value of a text or box field
    int32_t number;     // value of a number field
    char filstat;       // the return's filing status
    int type;           // form type being checked
    int expect;         // validate's answer
    int msg;            // message shown, -1 none
    const char* after;  // text value afterwards (nullptr: as typed)
};

const Case cases[] = {
    // "EE": a blank becomes "1"; "2" only on a joint return.
    {"EE", kB, " ", 0, '1', FT_2450, 1, -1, "1"},
    {"EE", kB, "1", 0, '1', FT_2450, 1, -1, nullptr},
    {"EE", kB, "2", 0, '1', FT_2450, 0, 21, nullptr},
    {"EE", kB, "2", 0, '2', FT_2450, 1, -1, nullptr},
    {"EE", kB, "3", 0, '2', FT_2450, 0, 2, nullptr},
    {"EE", kB, "_", 0, '2', FT_2450, 0, 2, nullptr},
    // "mm" and "dd": an upper bound only.
    {"mm", kI, nullptr, 0, '1', FT_ES, 1, -1, nullptr},
    {"mm", kI, nullptr, 12, '1', FT_ES, 1, -1, nullptr},
    {"mm", kI, nullptr, 13, '1', FT_ES, 0, 2, nullptr},
    {"mm", kI, nullptr, -4, '1', FT_ES, 1, -1, nullptr},
    {"dd", kI, nullptr, 31, '1', FT_ES, 1, -1, nullptr},
    {"dd", kI, nullptr, 32, '1', FT_ES, 0, 2, nullptr},
    {"mm", kN, nullptr, 70000, '1', FT_ES, 0, 2, nullptr},
    // "MDY": MM-DD-YY, all blank, or "See Stmt" exactly; the separators are not looked at and the
    // day is not compared with the month's length.
    {"MDY", kA, "12-31-91", 0, '1', FT_SCHB, 1, -1, nullptr},
    {"MDY", kA, "02/31/91", 0, '1', FT_SCHB, 1, -1, nullptr},
    {"MDY", kA, "13-01-91", 0, '1', FT_SCHB, 0, 31, nullptr},
    {"MDY", kA, "00-01-91", 0, '1', FT_SCHB, 0, 31, nullptr},
    {"MDY", kA, "12-32-91", 0, '1', FT_SCHB, 0, 31, nullptr},
    {"MDY", kA, "12-31-00", 0, '1', FT_SCHB, 0, 31, nullptr},
    {"MDY", kA, "ab-cd-ef", 0, '1', FT_SCHB, 0, 31, nullptr},
    {"MDY", kA, "12-3 -91", 0, '1', FT_SCHB, 0, 31, nullptr},
    {"MDY", kA, "        ", 0, '1', FT_SCHB, 1, -1, nullptr},
    {"MDY", kA, "See Stmt", 0, '1', FT_SCHB, 1, -1, nullptr},
    {"MDY", kA, "See stmt", 0, '1', FT_SCHB, 0, 31, nullptr},
    // "X": upper-cased and stored back.
    {"X", kB, "x", 0, '1', FT_1040, 1, -1, "X"},
    {"X", kB, " ", 0, '1', FT_1040, 1, -1, nullptr},
    {"X", kB, "_", 0, '1', FT_1040, 1, -1, nullptr},
    {"X", kB, "y", 0, '1', FT_1040, 0, 2, "Y"},
    // "T".
    {"T", kB, " ", 0, '1', FT_WS1, 1, -1, nullptr},
    {"T", kB, "_", 0, '1', FT_WS1, 1, -1, nullptr},
    {"T", kB, "3", 0, '1', FT_WS1, 1, -1, nullptr},
    {"T", kB, "4", 0, '1', FT_WS1, 0, 2, nullptr},
    // "P4": digits, dashes and blanks, a status word in any case, or a blank number.
    {"P4", kA, "123-45-6789", 0, '1', FT_1040, 1, -1, nullptr},
    {"P4", kA, "123-45-678A", 0, '1', FT_1040, 0, 2, nullptr},
    {"P4", kA, "applied    ", 0, '1', FT_1040, 1, -1, nullptr},
    {"P4", kA, "SSA205(C)  ", 0, '1', FT_1040, 1, -1, nullptr},
    {"P4", kA, "APPLIED", 0, '1', FT_1040, 0, 2, nullptr},
    {"P4", kA, "           ", 0, '1', FT_1040, 1, -1, nullptr},
    {"P4", kA, "          Q", 0, '1', FT_1040, 1, -1, nullptr},
    // "DT1" and "DT2": valid dates from 1991 and 1992 on, or none.
    {"DT1", kA, "12-31-90", 0, '1', FT_ES, 0, 35, nullptr},
    {"DT1", kA, "01-01-91", 0, '1', FT_ES, 1, -1, nullptr},
    {"DT1", kA, "        ", 0, '1', FT_ES, 1, -1, nullptr},
    {"DT1", kA, "13-01-95", 0, '1', FT_ES, 0, 31, nullptr},
    {"DT2", kA, "12-31-91", 0, '1', FT_ES, 0, 36, nullptr},
    {"DT2", kA, "01-01-92", 0, '1', FT_ES, 1, -1, nullptr},
    // "1-2", "1-3", "1-4".
    {"1-2", kB, " ", 0, '1', FT_WS2, 0, 2, nullptr},
    {"1-2", kB, "2", 0, '1', FT_WS2, 1, -1, nullptr},
    {"1-2", kB, "3", 0, '1', FT_WS2, 0, 2, nullptr},
    {"1-3", kB, "3", 0, '1', FT_WS2, 1, -1, nullptr},
    {"1-4", kB, "4", 0, '1', FT_WS2, 1, -1, nullptr},
    {"1-4", kB, "5", 0, '1', FT_WS2, 0, 2, nullptr},
    {"1-4", kB, "0", 0, '1', FT_WS2, 0, 2, nullptr},
    // "UP": the whole text upper-cased.
    {"UP", kA, "trenton nj", 0, '1', FT_SCHA, 1, -1, "TRENTON NJ"},
    // Line labels and near misses name no check.
    {"33", kA, "anything", 0, '1', FT_SCHA, 1, -1, nullptr},
    {"XY", kB, "q", 0, '1', FT_1040, 1, -1, "q"},
    {"mdy", kA, "garbage!", 0, '1', FT_SCHB, 1, -1, nullptr},
};

class ValidateTest : public testing::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        std::memset(&f40, 0, sizeof f40);
        std::memset(fields, 0, sizeof fields);
        actd = fields;
    }

    // Field 0 of a form of its own: the case's label, kind and value.
    void put(const Case& c) {
        std::strcpy(label, c.label);
        std::memset(text, 0, sizeof text);
        fields[0] = table1a{};
        fields[0].label = label;
        fields[0].dcode = c.kind;
        if (c.kind == kA || c.kind == kB) {
            std::strcpy(text, c.text);
            fields[0].len = static_cast<unsigned char>(c.kind == kB ? 1 : std::strlen(c.text));
            fields[0].uval = text;
        } else if (c.kind == kI) {
            number16 = static_cast<int16_t>(c.number);
            fields[0].len = 2;
            fields[0].uval = &number16;
        } else {
            number32 = c.number;
            fields[0].len = 9;
            fields[0].uval = &number32;
        }
        f40.filstat = c.filstat;
    }

    static std::string status_line() { return row(24); }

    table1a fields[4];
    char label[8];
    char text[16];
    int16_t number16 = 0;
    int32_t number32 = 0;
};

TEST_F(ValidateTest, EveryLabelCodeAcceptsRefusesAndCorrects) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " \"" + (c.text ? c.text : std::to_string(c.number)) +
                     "\"");
        put(c);
        clear_status_line();
        errflag = 0;
        EXPECT_EQ(validate(c.type, 0), c.expect);
        if (c.msg < 0) {
            EXPECT_EQ(errflag, 0) << status_line();
        } else {
            EXPECT_EQ(errflag, 1);
            EXPECT_NE(status_line().find(msg_body(c.msg)), std::string::npos) << status_line();
        }
        if (c.text) {
            EXPECT_STREQ(text, c.after ? c.after : c.text);
        }
    }
}

TEST_F(ValidateTest, FilingStatusOfTheMainFormsMarksTheSpouseOnAJointReturn) {
    // The "F1" field is the filing status itself.
    fields[0].label = label;
    std::strcpy(label, "F1");
    fields[0].dcode = kB;
    fields[0].len = 1;
    fields[0].uval = &f40.filstat;
    f40.exs = '_';

    struct Step {
        int type;
        char filstat;
        int expect;
        char exs_after;
    };
    const Step steps[] = {
        {FT_1040, '1', 1, '_'},
        {FT_1040, '2', 1, 'X'},    // joint: the spouse's exemption is marked
        {FT_1040, '1', 1, 'X'},    // and stays marked when the status changes back
        {FT_1040, '6', 0, 'X'},    // message 2
        {FT_1040, ' ', 0, 'X'},    // message 2
        {FT_1040NR, '5', 1, 'X'},  // the nonresident return is checked the same way
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(1, s.filstat));
        f40.filstat = s.filstat;
        errflag = 0;
        EXPECT_EQ(validate(s.type, 0), s.expect);
        EXPECT_EQ(f40.exs, s.exs_after);
        EXPECT_EQ(errflag, s.expect ? 0 : 1);
        if (!s.expect) {
            EXPECT_NE(status_line().find(msg_body(2)), std::string::npos);
        }
    }

    // On any other form "F1" is a line label: the NJ-1040NR check is not made there.
    f40.exs = '_';
    f40.filstat = '2';
    EXPECT_EQ(validate(FT_SCHA, 0), 1);
    EXPECT_EQ(f40.exs, '_');
    f40.filstat = '9';
    EXPECT_EQ(check_specific_form(FT_2450, 0), 1);
    EXPECT_EQ(check_specific_form(FT_1040, 0), 0);
}

TEST_F(ValidateTest, FieldsWithoutLabelAreAccepted) {
    std::strcpy(text, "###");
    fields[1].dcode = kA;
    fields[1].len = 3;
    fields[1].uval = text;
    errflag = 0;
    EXPECT_EQ(validate(FT_1040, 1), 1);
    EXPECT_EQ(errflag, 0);
}

TEST_F(ValidateTest, TextChecksNeverReadPastTheFieldOrItsEnd) {
    // A date field whose value was cut short by its NUL is a bad date, not a read beyond it; an
    // SSN check reads only the field's width.
    std::strcpy(label, "MDY");
    fields[2].label = label;
    fields[2].dcode = kA;
    fields[2].len = 8;
    char shortdate[9] = "12-31";
    fields[2].uval = shortdate;
    EXPECT_EQ(validate(FT_SCHB, 2), 0);

    std::strcpy(label, "P4");
    char ssn[12] = "123-45-6789";
    fields[2].len = 7;  // only "123-45-" is the field's
    fields[2].uval = ssn;
    ssn[8] = 'Z';
    EXPECT_EQ(validate(FT_1040, 2), 1);
    ssn[3] = 'Z';
    EXPECT_EQ(validate(FT_1040, 2), 0);
}

}  // namespace
}  // namespace nj
