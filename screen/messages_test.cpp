/*
 * Checks the status row, the function-key bar and the help page on a headless console. A test
 * paints, then reads back cells, colours, errflag and the count of bells. Keys are queued before
 * the call that is to read them, since help() waits for one.
 */
#include "screen/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "state/msgtext.h"
#include "testing/screens.h"

namespace nj {
namespace {

using testing::page;
using testing::screen_of;
using testing::text;

class MessagesTest : public testing::ScreenTest {};

TEST_F(MessagesTest, MessagesStandOnRow24UntilTheNextKey) {
    scr_attr = c_status;
    scr_puts(24, 56, "NUM");
    message(29);
    EXPECT_EQ(cells(24, 3, 45), "Entry not permitted. Supporting form present.");
    EXPECT_EQ(attr_at(24, 3), c_message);
    EXPECT_EQ(errflag, 1);
    EXPECT_EQ(plat::headless_bells(), 1);
    message(2);  // shorter: nothing of the longer one remains
    // The text takes 15 cells with its two leading blanks, and 38 more blanks make up the 53 of
    // the message area.
    EXPECT_EQ(cells(24, 1, 53), "  Invalid value" + std::string(38, ' '));
    EXPECT_EQ(attr_at(24, 40), c_clear);
    EXPECT_EQ(cells(24, 56, 3), "NUM");  // beyond the message area
    EXPECT_EQ(plat::headless_bells(), 2);
    plat::headless_push_key('x');
    // Reading the key is what takes the message down and resets errflag, so the checks below have
    // to follow it.
    EXPECT_EQ(read_key(), 'x');
    EXPECT_EQ(cells(24, 1, 53), std::string(53, ' '));
    EXPECT_EQ(errflag, 0);
}

TEST_F(MessagesTest, OnlyMessagesWithAClassOtherThanZeroBeep) {
    for (int n = 0; n < kMessageCount; ++n) {
        // The bell count runs on from message to message, so the difference is what counts.
        const int before = plat::headless_bells();
        message(static_cast<int16_t>(n));
        EXPECT_EQ(plat::headless_bells() - before, msg_sounds_bell(n) ? 1 : 0) << n;
        EXPECT_EQ(errflag, 1);
    }
    message(8);  // empty: shows nothing
    EXPECT_EQ(cells(24, 1, 53), std::string(53, ' '));
}

TEST_F(MessagesTest, FlashedNoticesNeitherClearNorStand) {
    message(0);
    // message has just set errflag; it is reset here so that the check below shows that flash_msg
    // leaves it alone.
    errflag = 0;
    flash_msg("Working. Please wait...");
    // The notice is 23 characters long and covers columns 3-25; from column 26 the tail of message
    // 0 still stands.
    EXPECT_EQ(cells(24, 3, 39), "Working. Please wait...or not installed");
    EXPECT_EQ(attr_at(24, 3), static_cast<unsigned char>(c_message + 0x80));
    EXPECT_EQ(errflag, 0);
    clear_status_line();
    EXPECT_EQ(cells(24, 1, 79), std::string(79, ' '));
    EXPECT_EQ(attr_at(24, 79), c_clear);
}

TEST_F(MessagesTest, FunctionKeyBarFillsRow25) {
    ftbl[1] = 1;
    ftbl[2] = 5;
    ftbl[10] = 4;
    ftbl[9] = 99;  // not a label: shown as none
    fk_dsply();
    EXPECT_EQ(row(25),
              "F1 Help F2 Save F3      F4      F5      F6      F7      F8      F9      "
              "F0Return");
    for (int i = 1; i <= 10; ++i) {
        const int col = 8 * (i - 1) + 1;
        EXPECT_EQ(attr_at(25, col), c_status);
        EXPECT_EQ(attr_at(25, col + 1), c_status);
        for (int c = col + 2; c < col + 8; ++c) EXPECT_EQ(attr_at(25, c), c_datareverse) << c;
    }
    clear_key();
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(ftbl[i], 0);
    for (int16_t k : ekey) EXPECT_EQ(k, 0);
}

TEST_F(MessagesTest, HelpExplainsTheKeysOnOfferAndWaitsForOneKey) {
    load_menu(screen_of({page(0, {text(2, 2, "@ 02 01 14 80", 0x1A), text(3, 3, "F1", 0x1A),
                                  text(12, 3, "F10", 0x1A)})}));
    ftbl[1] = 1;
    ftbl[8] = 8;
    ftbl[10] = 4;
    scr_attr = c_normtext;
    scr_puts(20, 1, "the caller's screen");
    plat::headless_push_keys({K_F5, 'z'});
    help();
    EXPECT_EQ(plat::headless_pending(), 1);  // one extended key read, the next left
    EXPECT_EQ(cells(3, 17, 32), "Display function key HELP screen");
    // The text of F8 stands on row 8 + 2 = 10.
    EXPECT_EQ(cells(10, 17, 26), "Recalculate the tax return");
    EXPECT_EQ(cells(12, 17, 29), "Return to the previous screen");
    // F2 has label number 0, whose help text is a blank.
    EXPECT_EQ(cells(4, 17, 2), "  ");
    EXPECT_EQ(cells(3, 3, 2), "F1");
    EXPECT_EQ(attr_at(3, 17), c_normtext);
    // Row 20 lies below the window of rows 2-14, so the clearing in help() is what removes this
    // text.
    EXPECT_EQ(cells(20, 1, 19), std::string(19, ' '));  // rows 3-22 were cleared first
}

}  // namespace
}  // namespace nj
