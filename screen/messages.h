#pragma once
// Feedback on the bottom two rows: numbered messages and flashed notices on the status line
// (row 24), the function-key bar (row 25), the help page of the function keys on offer, and the
// per-screen key tables that say which keys end input on the current screen.
#include <cstdint>
#include <string>

namespace nj {

// Per-screen key tables; every screen that reads keys sets them up first (clear_key, then its
// own keys, then fk_dsply).
extern int16_t ftbl[11];  // F1-F10 (entries 1-10): label number, 0 = key not offered
extern int16_t ekey[20];  // further key codes that end input; 0 = empty slot
extern int16_t eop_key;   // returned when Tab or Enter wraps from a page's last field; 0 = none
extern char page_adv;     // 1 = PgUp and PgDn move between pages during field entry

constexpr int fk_labels = 24;  // label numbers 0-23
// The six-character label and the help text of a label number ("" for a number out of range).
const char* fk_label(int n);
const char* fk_help(int n);

// Shows message n on row 24 (columns 1-53 cleared first), sounds the bell unless the message is
// silent, and leaves it standing until the next keystroke.
void message(int16_t n);
// The number of the message shown last (-1 before any): how the commands without a screen tell
// what went wrong.
extern int16_t last_message;
// Shows a text of the program's own on row 24 like a message (the row cleared first, no bell),
// standing until the next keystroke; a text longer than the row keeps its end.
void note(const std::string& text);
// Shows a notice on row 24, blinking, without clearing first and without errflag.
void flash_msg(const char* text);
// Clears row 24, columns 1-79.
void clear_status_line();
// Paints the function-key bar on row 25 from ftbl.
void fk_dsply();
// Shows the help page of the function keys on offer and waits for one keystroke.
void help();
// Empties ekey and ftbl entries 1-10.
void clear_key();
// Sounds the bell.
void bell();

}  // namespace nj
