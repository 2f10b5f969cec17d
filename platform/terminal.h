#pragma once
// The terminal backend: shows the virtual screen in the user's terminal with our own ANSI writer
// (only the cells that changed since the last frame, in one write), reads the bytes the keys
// send, and puts the terminal back as it was on every way out.
//
// The terminal is never asked what it shows; the writer keeps its own copy of what it last sent
// (TermShadow). The terminal's terminfo entry is read for its colour count, whether it can
// blink, and its key strings. The alternate screen is not used: the last screen the program
// drew (its closing screen) stays on the normal screen after exit, with the shell prompt below
// it.
//
// Colours. A DOS attribute is background * 16 + foreground, bit 7 blink. The BIOS numbers its
// colours blue = 1, red = 4; ANSI the other way round, so the writer maps through a table. With
// 16 colours the bright foregrounds are ANSI 90-97; with 8 they are bold; a terminal that cannot
// blink shows bit 7 as a bright background (as a PC does with blinking turned off). A monochrome
// terminal gets bold for bright text, reverse video for a background lighter than the text, and
// blanks for text drawn in its own background colour.
#include <cstdint>
#include <string>

#include "platform/keydecode.h"
#include "platform/screenbuf.h"

namespace nj::plat {

struct TermCaps {
    int colors = 16;    // 16 or more, 8, or fewer (monochrome)
    bool blink = true;  // the terminal has a blink attribute
    bool utf8 = true;   // draw CP437 through its Unicode look-alikes, else ASCII stand-ins
};

// Whether the locale the environment names (LC_ALL, LC_CTYPE, LANG) writes UTF-8; for a locale
// that is not installed, whether its name says so. The program's own locale does not change.
bool locale_is_utf8();

// What the terminal shows, as far as the writer knows.
struct TermShadow {
    bool valid = false;  // false: unknown; the next frame clears and repaints everything
    unsigned char mem[kScreenBytes] = {};
    int cursor_row = 0;  // where the terminal's cursor is (0 = unknown)
    int cursor_col = 0;
    int cursor_shown = -1;  // 1 shown, 0 hidden, -1 unknown
};

// The SGR sequence that selects a DOS attribute.
void append_sgr(std::string& out, uint8_t attr, const TermCaps& caps);
// Appends to out what makes the terminal show `now` (its cells and its cursor) when it shows
// `shown`, and updates `shown`. Appends nothing when nothing changed.
void render_frame(const ScreenBuf& now, TermShadow& shown, const TermCaps& caps, std::string& out);
// The notice shown instead of the screen while the terminal is smaller than 80 x 25.
void render_small_notice(int rows, int cols, std::string& out);

// Reads the terminfo entry of `term` (nullptr: $TERM): colours, blink, and the key strings it
// adds to `keys`. False when there is no such entry (caps and keys are then left as they were).
bool read_terminfo(const char* term, TermCaps* caps, KeyTable* keys, bool* can_address);

// ---- The real terminal ----------------------------------------------------------------------

struct TermInfo {
    TermCaps caps;
    KeyTable keys;
    bool linux_console = false;  // the Linux virtual console (keyboard LEDs and modifiers)
};

// Opens the terminal (standard input and output when both are one, else /dev/tty), reads its
// terminfo entry, switches it to raw mode, asks xterm for Esc-prefixed Alt, and installs the
// handlers that restore it on a signal. False with a reason when there is no usable terminal.
bool term_open(TermInfo* info, std::string* why);
// Writes the restore sequence, puts back the saved modes and drains pending input, so nothing
// the user typed spills into the shell. Idempotent.
void term_close();
// Takes the terminal again after term_close (a failed program switch, for instance).
bool term_reopen();
bool term_is_open();
// Writes all of the bytes (retrying short writes).
void term_write(const std::string& bytes);
// Waits at most timeout_ms (negative: no limit) for input and reads what is there. Answers the
// bytes read, 0 on a timeout or an interrupting signal, -1 when the terminal has gone away.
int term_read(uint8_t* buf, int cap, int timeout_ms);
// The terminal's size; false when it cannot be told.
bool term_size(int* rows, int* cols);
// Keyboard state in the BIOS shift-state layout (0x40 Caps Lock, 0x20 Num Lock, 0x10 Scroll
// Lock, 0x08 Alt, 0x04 Ctrl, 0x02 Shift); always 0 except on the Linux console.
uint8_t term_kbflags();
// Sets Caps, Num and Scroll Lock from the same layout (Linux console only).
void term_set_kbflags(uint8_t flags);
// The Linux console's modifier keys held right now (kModShift, kModCtrl, kModAlt); 0 elsewhere.
int term_console_mods();
// True once after the terminal was resized, or after the program was stopped and continued.
bool term_take_resize();
bool term_take_resumed();

}  // namespace nj::plat
