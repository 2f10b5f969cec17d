/*
 * Shows the lock keys' state on the status line, borrowing the shared cursor and scr_attr and
 * putting both back after painting.
 */
#include "screen/keystat.h"

#include "platform/console.h"
#include "screen/video.h"

namespace nj {

namespace {

constexpr unsigned char kCapsLock = 0x40;
constexpr unsigned char kNumLock = 0x20;
unsigned char last_flags = 0;

}  // namespace

void dos_keystat(int16_t force) {
    const unsigned char flags = plat::console_kbflags();
    if (flags == last_flags && force == 0) return;
    last_flags = flags;
    int row = 0, col = 0, start = 0;
    get_cursor_pos(&row, &col, &start);
    set_cursor(1);
    const unsigned char attr = scr_attr;
    scr_attr = c_status;
    scr_puts(24, 60, (flags & kCapsLock) ? "CAPS" : "    ");
    scr_puts(24, 56, (flags & kNumLock) ? "NUM" : "   ");
    scr_attr = attr;
    set_cursor_pos(row, col);
    // A start of 0x20 means the cursor was already hidden on entry, so it stays hidden.
    if (start != 0x20) set_cursor(0);
}

}  // namespace nj
