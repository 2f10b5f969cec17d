// Tests of the pop-up calculator: one operation, the window's keys and memory, its limits, and
// the state it puts back when it closes.
#include "calculator/calc.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/keypad.h"
#include "shell/formhdlr_testing.h"

namespace nj::testing {
namespace {

// Each row applies one operator to an amount in cents, with the entry read as a number. For '*'
// and '/' the entry is a plain factor, so 1550 times "2" is 3100 and 1000 over "3" is cut to 333.
// A refused result must leave the amount as it was.
TEST(CalcMath, OneOperationAppliesThePendingOperator) {
    struct Case {
        char op;
        const char* entry;
        int32_t before;
        int32_t after;
        bool refused;
    };
    // Every entry text must be exactly calc_entry_chars long, blanks included, because the loop
    // copies a fixed number of bytes and needs the terminator to be the last of them.
    const Case cases[] = {
        {'+', "12.50     ", 0, 1250, false},
        {'+', "   7.25   ", 100, 825, false},  // leading blanks
        {'-', "3         ", 100, -200, false},
        {'*', "2         ", 1550, 3100, false},
        {'/', "3         ", 1000, 333, false},
        {'*', "0.5       ", 5, 3, false},  // 2.5 cents: the half goes away from zero
        {'*', "0.5       ", -5, -3, false},
        {'*', "          ", 500, 0, false},    // a blank entry is 0
        {'/', "          ", 500, 500, false},  // division by zero leaves it, without a message
        {'+', "12x5      ", 0, 1200, false},   // read as far as it is a number
        {'+', "abc       ", 10, 10, false},
        {'+', "-4        ", 0, -400, false},
        {'+', "999999.99 ", 0, 99999999, false},
        {'+', "999999.99 ", 1, 1, true},  // above 999,999.99
        {'-', "99999.99  ", 0, -9999999, false},
        {'-', "99999.99  ", -1, -1, true},  // below -99,999.99
        {'*', "9999999999", 100, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.op) + " " + c.entry);
        plat::console_start_headless();
        // Cleared for each row, so that a refusal in one row cannot pass for a refusal in the
        // next.
        errflag = 0;
        char entry[calc_entry_chars + 1];
        std::memcpy(entry, c.entry, sizeof entry);
        int32_t acc = c.before;
        math(c.op, entry, &acc);
        EXPECT_EQ(acc, c.after);
        // The entry is blanked after a refusal too; only the amount shows whether the operation
        // took effect.
        EXPECT_STREQ(entry, "          ");
        EXPECT_EQ(errflag, c.refused ? 1 : 0);
        if (c.refused) {
            // The message begins at offset 2 of the row and is 38 characters long, hence the two
            // numbers.
            EXPECT_EQ(plat::vscreen().row_text(24).substr(2, 38),
                      "Calculator result exceeds Orvan limits");
        }
    }
}

TEST(CalcMath, EntryTextOfTheMemoryFitsTheEntry) {
    struct Case {
        int32_t amount;
        const char* text;
    };
    // Amounts are right-aligned in ten characters, without a zero before the point. Zero gives a
    // blank entry, not ".00". INT32_MIN would need the 12 characters of -21474836.48, so the entry
    // is filled with asterisks.
    const Case cases[] = {
        {0, "          "},
        {1200, "     12.00"},
        {5, "       .05"},
        {-9999999, " -99999.99"},
        {99999999, " 999999.99"},
        {INT32_MIN, "**********"},  // wider than the entry: never written past it
    };
    for (const Case& c : cases) {
        char entry[calc_entry_chars + 1];
        calc_entry_text(c.amount, entry);
        EXPECT_STREQ(entry, c.text) << c.amount;
    }
}

// The keys are queued before the calculator is called, and the call then uses them up. It ends
// either by returning, which sets `transfer`, or by being stopped when the keys run out, which
// leaves `transfer` untouched.
class Calculator : public HandlerTest {
  protected:
    // The calculator with these keys typed; true when it is still open once they are used.
    bool runs(const std::string& typed, std::initializer_list<int> then = {}) {
        type_text(typed);
        keys(then);
        return runs_dry([&] { transfer = calculator(&result); });
    }
    // The window's four fields: memory, total, entry, operator.
    std::string window_field(int k) {
        // The four fields lie one after another in `duser`, from the first field of page 7 of form
        // 0, so `k` is the offset from there.
        const table1a& d = duser[form[0].dpg[7] + k];
        return cells(d.drow, d.dcol, d.len);
    }

    // Starts at a value that is neither of the calculator's answers, 0 and 1, so a call that never
    // returned can be told apart.
    int transfer = -1;
    int32_t result = -1;
};

TEST_F(Calculator, KeysOfTheWindow) {
    struct Case {
        const char* what;
        const char* typed;
        std::vector<int> then;
        bool open;  // still open at the end; else it answered `transfer` with `result`
        int transfer;
        int32_t result;
        const char* memory;  // while open: what the window shows
        const char* total;
        const char* entry;
        int message;
    };
    // Operators apply in typing order, without precedence: 12.50+3*2 is 15.50 times 2, or 31.00,
    // not 18.50. `result` is filled even when Esc or F10 answers 0, so `transfer` alone says
    // whether to use it. Mem + and Mem - set the total to zero but keep the result for F9. When
    // the memory would pass a limit, both memory and total stay: 999999.99 plus .01 leaves .01 in
    // the total.
    const Case cases[] = {
        {"typing order", "12.50+3*2=", {}, true, 0, 0, "      0.00", "     31.00", "__________", 0},
        {"carried over", "12.50+3*2=", {K_F9}, false, 1, 3100, "", "", "", 0},
        {"division", "10/3=", {K_F9}, false, 1, 333, "", "", "", 0},
        {"nothing typed", "", {K_F9}, false, 1, 0, "", "", "", 0},
        {"Esc carries nothing", "12=", {K_ESC}, false, 0, 1200, "", "", "", 0},
        {"F10 carries nothing", "12=", {K_F10}, false, 0, 1200, "", "", "", 0},
        {"Mem +", "12=", {K_F5}, true, 0, 0, "     12.00", "      0.00", "__________", 0},
        {"Mem + keeps the result", "12=", {K_F5, K_F9}, false, 1, 1200, "", "", "", 0},
        {"recall", "12=", {K_F5, K_F7}, true, 0, 0, "     12.00", "      0.00", "     12.00", 0},
        {"Mem -", "12=", {K_F6}, true, 0, 0, "    -12.00", "      0.00", "__________", 0},
        {"clear memory",
         "12=",
         {K_F5, K_F3},
         true,
         0,
         0,
         "      0.00",
         "      0.00",
         "__________",
         0},
        {"clear all keeps the result", "12=", {K_F4, K_F9}, false, 1, 1200, "", "", "", 0},
        {"clear entry",
         "12",
         {K_F2, '3', '='},
         true,
         0,
         0,
         "      0.00",
         "      3.00",
         "__________",
         0},
        {"over the limit",
         ".01=999999.99+",
         {},
         true,
         0,
         0,
         "      0.00",
         "       .01",
         "__________",
         42},
        {"memory over the limit",
         "999999.99=",
         {K_F5, '.', '0', '1', '=', K_F5},
         true,
         0,
         0,
         " 999999.99",
         "       .01",
         "__________",
         42},
        {"memory at the lower limit",
         "99999.99=",
         {K_F6},
         true,
         0,
         0,
         " -99999.99",
         "      0.00",
         "__________",
         0},
        {"memory under the limit",
         "99999.99=",
         {K_F6, '.', '0', '1', '=', K_F6},
         true,
         0,
         0,
         " -99999.99",
         "       .01",
         "__________",
         42},
        {"division by zero", "5/=", {}, true, 0, 0, "      0.00", "      5.00", "__________", 0},
        {"help, then the window again",
         "5=",
         {K_F1, ' '},
         true,
         0,
         0,
         "      0.00",
         "      5.00",
         "__________",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_return(FT_1040);
        transfer = -1;
        result = -1;
        type_text(c.typed);
        // Pushed one at a time because `runs` takes an initializer list, which cannot be made from
        // the row's vector.
        for (int k : c.then) plat::headless_push_key(k);
        const bool open = runs_dry([&] { transfer = calculator(&result); });
        ASSERT_EQ(open, c.open);
        if (!c.open) {
            EXPECT_EQ(transfer, c.transfer);
            EXPECT_EQ(result, c.result);
            continue;
        }
        // The fields are read from the screen, which still shows the window because the call was
        // stopped rather than closed.
        EXPECT_EQ(window_field(0), c.memory);
        EXPECT_EQ(window_field(1), c.total);
        EXPECT_EQ(window_field(2), c.entry);
        // A 0 means that the status line is not compared for this row.
        if (c.message) {
            EXPECT_EQ(status_text(), message_text(c.message));
        }
    }
}

// What the program had set while the window waited for a key.
struct WhileOpen {
    uint8_t kbflags = 0;
    bool keypad = false;
    char whole = 0;
};
// Kept outside the fixture because the hook is a plain function without access to the test object.
WhileOpen seen;
void note_state() {
    seen = {plat::console_kbflags(), plat::keypad_digits_on(), whole_dol};
}

TEST_F(Calculator, KeypadTypesDigitsAndWholeDollarsWaitWhileOpen) {
    struct Case {
        uint8_t flags;  // keyboard flags before
        char whole;
        uint8_t after;  // written back: as before, without the shift keys
    };
    const Case cases[] = {
        {0x00, 'N', 0x00}, {0x20, 'Y', 0x20}, {0x43, 'Y', 0x40},  // Caps Lock and a shift key held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        start_return(FT_1040);
        plat::headless_set_kbflags(c.flags);
        whole_dol = c.whole;
        seen = {};
        // The hook runs when the keys are used up, while the calculator still waits, so it sees
        // the settings in force inside the window. Reading them after `runs` would show the
        // restored ones.
        plat::headless_on_dry(note_state);
        EXPECT_TRUE(runs("1"));
        plat::headless_on_dry(nullptr);
        // While open, the shift bits are off and 0x20 is on: 0x43 becomes 0x60. After closing,
        // 0x20 goes back to its earlier state, which gives 0x40.
        EXPECT_EQ(seen.kbflags, (c.flags & ~0x03) | 0x20);
        EXPECT_TRUE(seen.keypad);
        EXPECT_EQ(seen.whole, 'N');
        for (int leave : {K_ESC, K_F9}) {
            // The flags are set again for each way out, but `whole_dol` is not. The 'Y' rows
            // therefore also need the stopped run above to have put it back.
            plat::headless_set_kbflags(c.flags);
            EXPECT_FALSE(runs("", {leave}));
            EXPECT_EQ(plat::console_kbflags(), c.after);
            EXPECT_FALSE(plat::keypad_digits_on());
            EXPECT_EQ(whole_dol, c.whole);
        }
    }
}

TEST_F(Calculator, WholeDollarReturnGetsTheResultRounded) {
    struct Case {
        const char* typed;
        char whole;
        int32_t result;
    };
    // Rounding goes to the nearest dollar, halves away from zero: 123456 cents become 123500, 50
    // become 100, 49 become 0 and -250 become -300. With 'N' the cents are kept.
    const Case cases[] = {
        {"1234.56=", 'N', 123456}, {"1234.56=", 'Y', 123500}, {"0.50=", 'Y', 100},
        {"0.49=", 'Y', 0},         {"-2.50=", 'Y', -300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        start_return(FT_1040);
        whole_dol = c.whole;
        EXPECT_FALSE(runs(c.typed, {K_F9}));
        EXPECT_EQ(transfer, 1);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(Calculator, WindowFieldsAreGivenBackWhenItCloses) {
    start_return(FT_1040);
    const int first = form[0].dpg[7];
    std::vector<void*> before;
    // The pointers themselves are compared, not the values behind them. `duser` is shared, so they
    // must be the same after a stopped call as after a normal return with F9.
    for (int k = 0; k < 4; ++k) before.push_back(duser[first + k].uval);
    EXPECT_TRUE(runs("5"));  // stopped while open
    for (int k = 0; k < 4; ++k) EXPECT_EQ(duser[first + k].uval, before[k]);
    EXPECT_FALSE(runs("5=", {K_F9}));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(duser[first + k].uval, before[k]);
}

}  // namespace
}  // namespace nj::testing
