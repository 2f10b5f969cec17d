#pragma once
// Painting one page of a loaded screen: its fixed texts (window frames, character runs,
// dictionary words, hot letters of menu choices) and the values of its fields in their display
// form, with the marks of supported and overridden lines. Also the data code letters, the page of
// a field and the yes/no question window.
#include <cstdint>

namespace nj {

// The display text of a field and the field editor's buffer. A field is at most 127 characters
// wide and a number never needs more than that, so this holds any field's text and its NUL.
constexpr int field_buffer_bytes = 129;
extern char field[field_buffer_bytes];

// Paints the page's texts first when text_flag is 1, then every field of the page.
void scr_dsply(int16_t form, int16_t page, int16_t text_flag);
// Paints the text items of the page.
void display_text(int16_t form, int16_t page);
// The letter of a data code: A B Y I N $ % Z @, X for any other type.
inline char decode_type(unsigned char code) {
    const int t = code & 0x0F;
    return t < 9 ? "ABYIN$%Z@"[t] : 'X';
}
// The page (1 .. lpg) that holds field `fld`; lpg when no page does.
int16_t setpage(int16_t form, int16_t fld);
// Asks a yes/no question in the question window (page 6 of slot 0): 1 for yes, 0 for no.
int16_t prompt(const char* question);

// Builds the display text of field `fld` of form `form` (its current value) into `field`.
void field_display_text(int16_t form, int16_t page, int16_t fld);

// Writes the bytes of a screen text from (row, col) with scr_attr: a "<" run writes its
// character count times, and with `dictionary` a byte 0x7F-0xAF is written as its word. Answers
// the column after the text.
int put_screen_text(int row, int col, const char* text, bool dictionary);

// Whether a zero amount of form `type` is painted as underscores (1) or left blank (0).
int dash_fill(int type);

// True when `screen` (the menu-screen file of slot 0) names `name`.
bool screen_is(const char* name);

}  // namespace nj
