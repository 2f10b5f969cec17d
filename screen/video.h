#pragma once
// The text screen, the cursor and the keyboard, as the rest of the program sees them: an 80 x 25
// screen of cells (a CP437 character and a DOS attribute byte), rows and columns counted from 1,
// rectangles inclusive. Everything here works on the virtual screen of the platform layer; the
// terminal only ever shows it.
#include <cstdint>

namespace nj {

// Key codes: an ordinary key is its character code; an extended key is 122 + its scan code.
enum Key : int {
    K_BACKSPACE = 8,
    K_TAB = 9,
    K_ENTER = 13,
    K_ESC = 27,
    K_SPACE = 32,
    K_PLUS = 43,
    K_SHIFT_TAB = 137,
    K_ALT_R = 141,
    K_ALT_T = 142,
    K_ALT_S = 153,
    K_ALT_D = 154,
    K_ALT_F = 155,
    K_F1 = 181,
    K_F2 = 182,
    K_F3 = 183,
    K_F4 = 184,
    K_F5 = 185,
    K_F6 = 186,
    K_F7 = 187,
    K_F8 = 188,
    K_F9 = 189,
    K_F10 = 190,
    K_HOME = 193,
    K_UP = 194,
    K_PGUP = 195,
    K_LEFT = 197,
    K_RIGHT = 199,
    K_END = 201,
    K_DOWN = 202,
    K_PGDN = 203,
    K_INS = 204,
    K_DEL = 205,
    K_CTRL_END = 239,
};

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
