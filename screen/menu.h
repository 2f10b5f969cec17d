#pragma once
// The three interaction loops over a painted page of slot 0: the menu handler (a highlight bar
// over the menu choices, picked by Enter, hot letter or shortcut key), the pick list (choices in
// rows and columns), and the screen handler (the input fields of a page, with the screen's entry
// checks).
#include <cstdint>

namespace nj {

// Text index of the current choice, read on entry and written on exit by menu_hdlr and list_hdlr;
// 0 starts at the page's first choice.
extern int16_t menufld;

// Answers the hot letter of the choice taken, or the key that ended the menu (Esc, F10, or
// another exit key of the screen).
int menu_hdlr(int16_t page);
// Answers the text index of the choice taken with Enter, or -1 for Esc or F10.
int list_hdlr(int16_t page);
// Paints one choice: a blank, its text, a blank, in `attr`.
void display_choice(int idx, unsigned char attr, int row, int col);

// Choices of a page of slot 0 (text indices); -1 when the page has none.
int first_choice(int16_t page);
int last_choice(int16_t page);
int next_choice(int16_t page, int idx);
int prev_choice(int16_t page, int idx);
int next_column(int16_t page, int idx);
int prev_column(int16_t page, int idx);

// Walks the input fields of a page with the field editor; answers the key that ended the screen
// (positive) or eop_key.
int scr_hdlr(int16_t form, int16_t page);
// The screen's check of an entry in field `fld` of page `page` of slot 0: 1 accepted, 0 refused
// (its message shown).
int check_input(int16_t fld, int16_t page);

}  // namespace nj
