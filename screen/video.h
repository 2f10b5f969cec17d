#pragma once
// The text screen, the cursor and the keyboard, as the rest of the program sees them: an 80 x 25
// screen of cells (a CP437 character and a DOS attribute byte), rows and columns counted from 1,
// rectangles inclusive. Everything here works on the virtual screen of the platform layer; the
// terminal only ever shows it.
#include <cstdint>

#include "platform/keycodes.h"

namespace nj {

// Video state.
extern int16_t video_page;    // always 0
extern int16_t _nonibm;       // 0 = colour adapter without EGA/VGA (kept for its callers)
extern int16_t cursor_start;  // cursor shape read once at start-up
extern int16_t cursor_end;
extern unsigned char scr_attr;  // attribute used by scr_putc, scr_putcm, scr_puts, scr_scrup
extern char monitor;            // 'M' monochrome, 'C' colour
extern char errflag;            // 1 while a numbered message stands on row 24
extern char timebuf[10];        // time last painted, HH:MM
extern char date[9];            // date last painted, MM/DD/YY

// Colour attributes (background * 16 + foreground), derived from the settings.
extern unsigned char c_bkgd, c_normtext, c_hightext, c_message, c_status, c_data, c_datareverse,
    c_clear, c_windowbkgd, c_windowtext, c_windowdata, c_windowbord, c_windowreverse;

// Sets the attributes above to the defaults for `monitor` ('M' or 'C').
void default_colours();
// The display kind the start-up puts in `monitor`: 'M' on a terminal without colours, else 'C'.
char bios_monitor();

void settext80();
void savescreen(int top, int left, int bottom, int right, unsigned char* buf);
void restorescreen(int top, int left, int bottom, int right, const unsigned char* buf);
void scr_putc(int row, int col, int ch);
void scr_putcm(int row, int col, int ch, int count);
void scr_puts(int row, int col, const char* s);
// The first n characters of s (NULs among them written like any other), as scr_puts writes.
void scr_putn(int row, int col, const char* s, int n);
void scr_scrup(int lines, int top, int left, int bottom, int right);
int scr_getc(int row, int col);
void orvan_draw_window(int top, int left, int bottom, int right);

void set_cursor(char hide);
void set_cursor_pos(int row, int col);
void get_cursor_pos(int* row, int* col, int* start);
void get_cursor_size();

// The points where the program may safely stop or save the work in hand: the key wait (once before
// it looks for a key, with 0, and on every pass of its idle loop with the milliseconds it has
// waited) and the pauses of long work, such as a print run between pages (-1). The hook, when
// set, runs there.
using SafePointHook = void (*)(int idle_ms);
void set_safe_point_hook(SafePointHook hook);
void safe_point(int idle_ms);

// Idles until a key is waiting (repainting the clock and the keyboard indicators); does not
// consume the key. Wipes a standing message just before the key is handed over.
void wait_for_keyboardhit();
// Reads one key in the coding above, after wait_for_keyboardhit.
int read_key();
// True when a key is waiting (no wait).
bool key_waiting();
void get_time();

}  // namespace nj
