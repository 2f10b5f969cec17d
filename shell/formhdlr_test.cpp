// Tests of the form handler: opening a copy, the keys that move, typing and validation, the
// override mark, leaving, the commands and their menu, the detail list's total.
#include "shell/formhdlr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "shell/formhdlr_testing.h"
#include "shell/taxmenu.h"

namespace nj::testing {
namespace {

using namespace f1040;

constexpr int line33_index = 60;  // Schedule A's line on the main form

std::string page_shown() {
    return plat::vscreen().row_text(24).substr(68, 11);
}

class FormHandler : public HandlerTest {};

TEST_F(FormHandler, NewReturnOpensOnItsFirstPage) {
    start_return(FT_1040);
    ASSERT_TRUE(handler_runs(0, {}));
    const std::string title = form[FT_1040].longdesc;
    const int col = (80 - static_cast<int>(title.size())) / 2;
    EXPECT_EQ(cells(1, col, static_cast<int>(title.size())), title);
    EXPECT_EQ(attr_at(1, col), c_hightext);
    EXPECT_EQ(page_shown(), "PG  1 of  3");
    EXPECT_EQ(cells(24, 4, 6), "TAX = ");
    EXPECT_EQ(shown(filstat), "1");
    EXPECT_EQ(shown(exy), "X");
    EXPECT_EQ(cursor_field(FT_1040), 0);
    EXPECT_EQ(cells(25, 1, 8), "F1 Help ");
    EXPECT_EQ(cells(25, 9, 8), "F2 Save ");
    EXPECT_EQ(cells(25, 65, 8), "F9Ovride");
    EXPECT_EQ(cells(25, 73, 8), "F0Return");
    EXPECT_EQ(frminmem, FT_1040);
}

// The title stands clear of the heading "Orvan New Jersey 1991" on row 1, by two blanks at least,
// however long the catalogue's description is.
TEST_F(FormHandler, TheTitleKeepsTwoBlanksAfterTheHeading) {
    const std::string heading = "Orvan New Jersey 1991";
    for (std::string title : {"Schedule A - Tax Paid Elsewhere",  // 31, the longest with lists
                              "A Title Of Forty Characters, Or Near It", "Short"}) {
        start_return(FT_1040);
        form[FT_1040].longdesc = title.data();
        ASSERT_TRUE(handler_runs(0, {}));
        const std::string r = row(1);
        const std::size_t h = r.find(heading);
        ASSERT_NE(h, std::string::npos) << r;
        const std::size_t t = r.find(title);
        ASSERT_NE(t, std::string::npos) << r;
        EXPECT_GE(t, h + heading.size() + 2) << r;
        TearDown();
        SetUp();
    }
}

TEST_F(FormHandler, KeysMoveBetweenFieldsAndPages) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        const char* page;
        int field;
    };
    const std::vector<int> twenty_tabs(20, K_TAB);
    const Case cases[] = {
        {"Tab", {K_TAB}, "PG  1 of  3", 1},
        {"Enter twice", {K_ENTER, K_ENTER}, "PG  1 of  3", 2},
        {"Shift-Tab back", {K_TAB, K_TAB, K_SHIFT_TAB}, "PG  1 of  3", 1},
        {"Up wraps to the page's last field", {K_UP}, "PG  1 of  3", 19},
        {"Down to the next line", {K_DOWN}, "PG  1 of  3", 2},
        {"End", {K_END}, "PG  1 of  3", 19},
        {"Home", {K_END, K_HOME}, "PG  1 of  3", 0},
        {"Tab wraps within the page", twenty_tabs, "PG  1 of  3", 0},
        {"PgDn", {K_PGDN}, "PG  2 of  3", 20},
        {"PgUp wraps to the last page", {K_PGUP}, "PG  3 of  3", 42},
        {"PgDn past the last page", {K_PGDN, K_PGDN, K_PGDN}, "PG  1 of  3", 0},
        {"Alt-2", {K_ALT_2}, "PG  2 of  3", 20},
        {"Alt-9 stops at the last page", {K_ALT_9}, "PG  3 of  3", 42},
        {"Alt-equals", {K_ALT_EQUALS}, "PG  3 of  3", 42},
        {"Alt-1", {K_PGDN, K_ALT_1}, "PG  1 of  3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_return(FT_1040);
        for (int k : c.keys) plat::headless_push_key(k);
        ASSERT_TRUE(handler_runs(0, {}));
        EXPECT_EQ(page_shown(), c.page);
        EXPECT_EQ(cursor_field(FT_1040), c.field);
    }
}

// Keys that take the cursor from the first field to field `fld` of the test NJ-1040.
std::vector<int> keys_to(int fld) {
    const int page = fld < 20 ? 1 : fld < 42 ? 2 : 3;
    const int first = page == 1 ? 0 : page == 2 ? 20 : 42;
    std::vector<int> k{K_ALT_1 + page - 1};
    for (int i = first; i < fld; ++i) k.push_back(K_TAB);
    return k;
}

void push(const std::vector<int>& keys) {
    for (int k : keys) plat::headless_push_key(k);
}

TEST_F(FormHandler, TypedValuesShowAsPaintingShowsThem) {
    struct Case {
        int fld;
        const char* typed;
        bool repaint;  // F4 after the entry, so that painting shows the value
        const char* shows;
        int32_t value;  // for number fields
    };
    const Case cases[] = {
        {line14, "12", true, "     12.00", 1200},
        {line14, "12.5", true, "     12.50", 1250},
        {line14, "12.345", true, "     12.34", 1234},
        // Six digits leave no room for the point: the entry shows so, and the value is 0.
        {line17, "123456", false, "******", 0},
        {line17, "123456", true, "      ", 0},
        {line15a, "7", true, "      7.00", 700},
        {line15b, "1234.56", true, "     1234.", 123400},
        {line16, "42", true, "        42", 42},
        {months, "7", true, "   7", 7},
        {yname, "SMITH", true, "SMITH_______________", 0},
        {yssn, "123-45-6789", true, "123-45-6789", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        start_return(FT_1040);
        push(keys_to(c.fld));
        type_text(c.typed);
        keys({K_TAB});
        if (c.repaint) keys({K_F4});
        ASSERT_TRUE(handler_runs(0, {}));
        EXPECT_EQ(shown(c.fld), c.shows);
        EXPECT_EQ(cursor_field(FT_1040), c.fld + 1);
        EXPECT_EQ(saved, 0);
        if (c.fld == months) {
            EXPECT_EQ(fld_int(dsupp[c.fld]), c.value);
        } else if (decode_type(dsupp[c.fld].dcode) != 'A') {
            EXPECT_EQ(fld_long(dsupp[c.fld]), c.value);
        }
    }
}

TEST_F(FormHandler, RefusedEntryKeepsTheCursorUntilFixedButHelpPasses) {
    struct Case {
        const char* what;
        std::vector<int> after;  // keys after the date and Tab
        int message;             // standing on the status line, 0 none
        const char* page;
        int field;  // where the cursor is; -1 the help page is up
    };
    const Case cases[] = {
        {"refused", {}, 31, "PG  2 of  3", resfrom},
        {"PgDn refused too", {K_PGDN}, 31, "PG  2 of  3", resfrom},
        {"fixed", {'1', '2', '-', '3', '1', '-', '9', '1', K_TAB}, 0, "PG  2 of  3", resfrom + 1},
        {"help passes", {K_F1}, 0, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_return(FT_1040);
        push(keys_to(resfrom));
        type_text("13-01-91");
        keys({K_TAB});
        push(c.after);
        ASSERT_TRUE(handler_runs(0, {}));
        EXPECT_EQ(status_text(), c.message ? message_text(c.message) : "");
        if (c.field < 0) {
            EXPECT_EQ(cells(3, 17, 32), "Display function key HELP screen");
        } else {
            EXPECT_EQ(page_shown(), c.page);
            EXPECT_EQ(cursor_field(FT_1040), c.field);
        }
    }
}

TEST_F(FormHandler, JointFilingStatusMarksTheSpouseExemption) {
    start_return(FT_1040);
    push(keys_to(filstat));
    keys({'2', K_TAB, K_F4});
    ASSERT_TRUE(handler_runs(0, {}));
    EXPECT_EQ(f40.filstat, '2');
    EXPECT_EQ(f40.exs, 'X');
    EXPECT_EQ(shown(exs), "X");

    start_return(FT_1040);
    push(keys_to(filstat));
    keys({'7', K_TAB});
    ASSERT_TRUE(handler_runs(0, {}));
    EXPECT_EQ(status_text(), message_text(2));
    EXPECT_EQ(cursor_field(FT_1040), filstat);
}

TEST_F(FormHandler, OverrideSwitchFlipsOnlyComputedLines) {
    struct Case {
        const char* what;
        int fld;
        unsigned char before;  // the field's status byte
        int presses;
        char mark;  // three columns left of the field afterwards
        unsigned char after;
    };
    const Case cases[] = {
        {"computed line", line26c, 0, 1, 'O', 0x80},        {"and back", line26c, 0, 2, 'C', 0x00},
        {"last line of the form", tottax, 0, 1, 'O', 0x80}, {"plain line", line14, 0, 1, ' ', 0x00},
        {"supported line", line18, 2, 1, '*', 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_return(FT_1040);
        p1040[c.fld] = c.before;
        push(keys_to(c.fld));
        for (int k = 0; k < c.presses; ++k) keys({K_F9});
        ASSERT_TRUE(handler_runs(0, {}));
        EXPECT_EQ(p1040[c.fld], c.after);
        const table1a& d = dsupp[c.fld];
        EXPECT_EQ(cells(d.drow, d.dcol - 3, 1), std::string(1, c.mark));
        if (c.mark == 'O') {
            EXPECT_EQ(attr_at(d.drow, d.dcol - 3), c_hightext);
        }
        EXPECT_EQ(cursor_field(FT_1040), c.fld);
        EXPECT_EQ(saved, 1);  // the mark is no typed change
    }
}

TEST_F(FormHandler, RecalcShowsTheNewTaxWhereATabDoesNot) {
    start_return(FT_1040);
    push(keys_to(line14));
    type_text("60000");
    keys({K_TAB});
    ASSERT_TRUE(handler_runs(0, {}));
    EXPECT_EQ(int32_t{f40.line14}, 6000000);  // packed members are read by value
    EXPECT_EQ(int32_t{f40.tottax}, 0);
    EXPECT_EQ(cells(24, 15, 10), "          ");

    keys({K_F4});  // a new run on the same return: F4 from its first field
    ASSERT_TRUE(handler_runs(0, {}));
    EXPECT_GT(int32_t{f40.tottax}, 0);
    char tax[16];
    ftoa(f40.tottax, tax, 10, 2);
    EXPECT_EQ(cells(24, 15, 10), tax);
    EXPECT_EQ(cursor_field(FT_1040), 0);
    EXPECT_EQ(page_shown(), "PG  1 of  3");
}

TEST_F(FormHandler, LeavingAsksOnlyWhileTheMainFormHasUnsavedChanges) {
    struct Case {
        const char* what;
        bool supporting;
        int16_t saved_before;
        std::vector<int> keys;
        bool ends;
        int answer;
        bool asked;  // the question is on the screen at the end (the caller repaints)
    };
    const Case cases[] = {
        {"saved, F10", false, 1, {K_F10}, true, K_F10, false},
        {"saved, Esc", false, 1, {K_ESC}, true, K_ESC, false},
        {"unsaved asks", false, 0, {K_F10}, false, 0, true},
        {"No stays", false, 0, {K_F10, 'N'}, false, 0, false},
        {"Yes leaves", false, 0, {K_F10, 'Y'}, true, K_F10, true},
        {"F9 is yes", false, 0, {K_ESC, K_F9}, true, K_ESC, true},
        {"a supporting form never asks", true, 0, {K_F10}, true, K_F10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_return(FT_1040);
        const int index = c.supporting ? add_copy(FT_SCHA, 60) : 0;
        saved = c.saved_before;
        int answer = -1;
        push(c.keys);
        EXPECT_EQ(handler_runs(index, {}, &answer), !c.ends);
        if (c.ends) {
            EXPECT_EQ(answer, c.answer);
        }
        EXPECT_EQ(row(11).find(quit_question) != std::string::npos, c.asked);
        if (!c.ends && !c.asked) {
            EXPECT_EQ(cursor_field(FT_1040), 0);
        }
    }
}

TEST_F(FormHandler, SavedReturnLeavesWithoutAskingAndShowsItsOwnForm) {
    struct Case {
        const char* what;
        std::vector<int> save;
    };
    const Case cases[] = {
        {"F2", {K_F2}},
        {"the command menu", {K_F5, '3'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::dos_unlink("C:\\NJ91\\TEST.NJ1");
        start_return(FT_1040);
        add_copy(FT_SCHA, 60);  // saving makes every copy current in turn
        type_text("SMITH");
        keys({K_TAB});
        push(c.save);
        keys({K_TAB});
        type_text("TEST");
        keys({K_F2, K_F10});
        int answer = 0;
        ASSERT_FALSE(handler_runs(0, {}, &answer));  // left at once: nothing to ask
        EXPECT_EQ(answer, K_F10);
        EXPECT_EQ(saved, 1);
        EXPECT_TRUE(td.exists("C/NJ91/TEST.NJ1"));
        // The form was painted again after the save, from its own screens.
        EXPECT_EQ(frminmem, FT_1040);
        EXPECT_EQ(cells(23, 2, 18), "Test form 1 page 1");
        EXPECT_EQ(shown(yname).substr(0, 5), "SMITH");
    }
}

TEST_F(FormHandler, CalculatorResultGoesIntoTheField) {
    struct Case {
        const char* what;
        int fld;
        char whole;
        const char* sums;
        int32_t value;
        const char* shows;
    };
    const Case cases[] = {
        {"typing order", line14, 'N', "12.50+3*2=", 3100, "     31.00"},
        {"amount", line14, 'N', "1234.56=", 123456, "   1234.56"},
        {"whole number", line16, 'N', "1234.56=", 1234, "      1234"},
        {"whole dollars", line15b, 'N', "1234.56=", 123456, "     1234."},
        {"amount in whole-dollar mode", line14, 'Y', "1234.56=", 123500, "   1235.00"},
        {"whole number in whole-dollar mode", line16, 'Y', "1234.56=", 1235, "      1235"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_return(FT_1040);
        whole_dol = c.whole;
        push(keys_to(c.fld));
        keys({K_PLUS});
        type_text(c.sums);
        keys({K_F9});
        ASSERT_TRUE(handler_runs(0, {}));
        EXPECT_EQ(fld_long(dsupp[c.fld]), c.value);
        EXPECT_EQ(shown(c.fld), c.shows);
        EXPECT_EQ(cursor_field(FT_1040), c.fld);
        EXPECT_EQ(whole_dol, c.whole);
    }

    start_return(FT_1040);  // a text field takes nothing
    keys({K_PLUS, '5', '=', K_F9});
    ASSERT_TRUE(handler_runs(0, {}));
    EXPECT_EQ(shown(yname), std::string(20, '_'));
}

TEST_F(FormHandler, CommandMenu) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        int row;
        const char* shows;  // on that row, from column 1
        int message;
    };
    const Case cases[] = {
        {"shown", {K_F5}, 6, "List of forms", 0},
        {"Q goes back to the form", {K_F5, 'Q'}, 23, "Test form 1 page 1", 0},
        {"Esc goes back to the form", {K_F5, K_ESC}, 23, "Test form 1 page 1", 0},
        {"tax summary", {K_F5, '6'}, 4, "Tax Summary", 0},
        {"Alt-T there too", {K_F5, K_ALT_T}, 4, "Tax Summary", 0},
        {"calculator", {K_F5, '5'}, 8, "Calculator", 0},
        {"save", {K_F5, K_F2}, 8, "Save the Tax Return", 0},
        {"print", {K_F5, '4'}, 4, "Print", 0},
        {"print with F7", {K_F7}, 4, "Print", 0},
        {"print menu left", {K_F7, K_F10}, 23, "Test form 1 page 1", 0},
        {"list of forms", {K_F5, K_F8}, 3, "Tax Forms", 0},
        {"delete", {K_F5, '2'}, 4, "Mark the forms to delete", 0},
        {"review", {K_F5, '9'}, 4, "Choose a form to review", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_return(FT_1040);
        push(c.keys);
        ASSERT_TRUE(handler_runs(0, {}));
        EXPECT_NE(row(c.row).find(c.shows), std::string::npos) << row(c.row);
        if (c.message) {
            EXPECT_EQ(status_text(), message_text(c.message));
        }
    }
}

TEST_F(FormHandler, SupportingFormCommandsOpenTheirLists) {
    struct Case {
        int key;
        int row;
        const char* shows;
    };
    const Case cases[] = {{K_F8, 3, "Tax Forms"},
                          {K_ALT_D, 4, "Mark the forms to delete"},
                          {K_ALT_R, 4, "Choose a form to review"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        start_return(FT_1040);
        ASSERT_TRUE(handler_runs(0, {c.key}));
        EXPECT_NE(row(c.row).find(c.shows), std::string::npos) << row(c.row);
        EXPECT_EQ(ctr5, 0);
    }
    // F6 on a line that no form supports: message 15, and the next key is the handler's.
    start_return(FT_1040);
    ASSERT_TRUE(handler_runs(0, {K_F6}));
    EXPECT_EQ(status_text(), message_text(15));
    ASSERT_TRUE(handler_runs(0, {K_F6, K_TAB}));
    EXPECT_EQ(cursor_field(FT_1040), 1);
    EXPECT_EQ(ctr5, 0);
}

TEST_F(FormHandler, DeletingTheCopyOnScreenLeavesAndDeletingAnotherStays) {
    struct Case {
        const char* what;
        bool on_schedule;  // the handler runs on the schedule itself, else on the main form
        std::vector<int> keys;
    };
    // The form list: row 0 the main form, row 1 the schedule; Enter marks the cursor row, then
    // the question.
    const Case cases[] = {
        {"the copy on screen", true, {K_ALT_D, K_DOWN, K_ENTER, 'Y'}},
        {"through the command menu", true, {K_F5, '2', K_DOWN, K_ENTER, 'Y'}},
        {"another copy", false, {K_ALT_D, K_DOWN, K_ENTER, 'Y'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_return(FT_1040);
        const int scha = add_copy(FT_SCHA, line33_index);
        int answer = 0;
        push(c.keys);
        const bool open = handler_runs(c.on_schedule ? scha : 0, {}, &answer);
        EXPECT_EQ(ctr5, 0);
        EXPECT_EQ(form[FT_SCHA].inuse, 0);
        EXPECT_EQ(p1040[line33_index], 0);
        if (c.on_schedule) {
            EXPECT_FALSE(open);
            EXPECT_EQ(answer, c.keys.front());
        } else {
            ASSERT_TRUE(open);  // still on the return's first page, recalculated
            EXPECT_EQ(page_shown(), "PG  1 of  3");
            EXPECT_EQ(cursor_field(FT_1040), 0);
        }
    }
}

TEST_F(FormHandler, CopyOnScreenIsFollowedWhenAnEarlierEntryIsDeleted) {
    start_return(FT_1040);
    ASSERT_EQ(opentempfl('1'), 1);
    // Three detail lists, each with its own description; the later ones move down one entry when
    // the first is deleted, so the list on screen then sits where its predecessor was.
    const char* names[] = {"ALPHA", "BRAVO", "CHARLIE"};
    int entry[3];
    for (int k = 0; k < 3; ++k) {
        entry[k] = add_copy(FT_LIST, line18 + k);
        ASSERT_EQ(load_forms(FT_LIST), 1);
        set_addr(FT_LIST);
        if (k == 0) init_input(FT_LIST);
        ASSERT_EQ(load_data(FT_LIST, entry[k]), 1);
        std::memset(u.fLIST.ldesc, ' ', 40);
        std::memcpy(u.fLIST.ldesc, names[k], std::strlen(names[k]));
    }
    // The form list shows the main form, then the lists in copy order: the first list is row 1.
    keys({K_ALT_D, K_DOWN, K_ENTER, 'Y'});
    ASSERT_TRUE(handler_runs(entry[1], {}));
    ASSERT_EQ(ctr5, 2);
    EXPECT_EQ(form[FT_LIST].inuse, 2);
    EXPECT_EQ(form[FT_LIST].copyinmem, 1);  // the second list, now in entry 1
    EXPECT_EQ(shown(2).substr(0, 6), "BRAVO_");
    EXPECT_EQ(std::string(u.fLIST.ldesc, 5), "BRAVO");
}

TEST_F(FormHandler, PrimingMarksTheReturnUnsavedEvenWhenNothingWasTaken) {
    struct Case {
        const char* what;
        std::vector<int> prime;
    };
    const Case cases[] = {
        {"F3", {K_F3}},
        {"the command menu's P", {K_F5, 'P'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_return(FT_1040);
        push(c.prime);
        ASSERT_TRUE(handler_runs(0, {}));  // no federal return to prime from: its message stands
        EXPECT_EQ(status_text(), message_text(13));
        EXPECT_EQ(saved, 0);
        push(c.prime);
        keys({' ', K_F10});  // the key that takes the message away, then leaving
        ASSERT_TRUE(handler_runs(0, {}));
        EXPECT_NE(row(11).find(quit_question), std::string::npos);
    }
}

TEST_F(FormHandler, DetailListTotalFollowsEveryEntry) {
    start_return(FT_1040);
    const int list = add_copy(FT_LIST, line18);
    // Heading 0, total 1 (skipped), description 2, then item texts and amounts.
    keys({K_TAB, K_TAB, K_TAB, '5', K_TAB, K_TAB, '2', '.', '5', K_TAB});
    ASSERT_TRUE(handler_runs(list, {}));
    EXPECT_EQ(int32_t{u.fLIST.ltot}, 750);
    EXPECT_EQ(shown(1), "      7.50");
    EXPECT_EQ(cursor_field(FT_LIST), 7);
}

TEST_F(FormHandler, FormNotInTheScreenFileIsNotOpened) {
    start_return(FT_1040);
    const int schb = add_copy(FT_SCHB, 60);
    int answer = -1;
    ASSERT_TRUE(handler_runs(schb, {}, &answer));  // waits with the message up
    EXPECT_EQ(status_text(), message_text(30));
    EXPECT_FALSE(handler_runs(schb, {' '}, &answer));
    EXPECT_EQ(answer, 0);
}

TEST_F(FormHandler, CopyWhoseValuesCannotBeFetchedIsNotOpened) {
    start_return(FT_1040);
    const int first = add_copy(FT_2450, 60);
    const int second = add_copy(FT_2450, 61);
    type_text("1");
    keys({K_TAB});
    type_text("ACME");
    keys({K_TAB, K_ESC});
    int answer = 0;
    ASSERT_FALSE(handler_runs(first, {}, &answer));
    EXPECT_EQ(answer, K_ESC);
    ASSERT_EQ(form[FT_2450].copyinmem, first);

    // No temporary work file: copy 1 cannot be written away to make room for copy 2.
    ASSERT_TRUE(handler_runs(second, {}));
    EXPECT_EQ(status_text(), message_text(19));
    EXPECT_FALSE(handler_runs(second, {' '}, &answer));
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(form[FT_2450].copyinmem, first);
    EXPECT_EQ(std::string(u.f2450.namea, 4), "ACME");

    // With the file, copy 2 opens with its own empty values.
    ASSERT_EQ(opentempfl('1'), 1);
    ASSERT_TRUE(handler_runs(second, {}));
    EXPECT_EQ(form[FT_2450].copyinmem, second);
    EXPECT_EQ(cursor_field(FT_2450), 0);
    EXPECT_EQ(shown(1), std::string(20, '_'));
}

}  // namespace
}  // namespace nj::testing
