#pragma once
// The field editor: typing into one input field of a painted page and turning the text into the
// field's value, and the movement between the enterable fields of a form's pages.
#include <cstdint>

namespace nj {

struct table1a;

extern char insert_mode;  // 1 = insert, 0 = overtype; kept across fields and screens

// Edits field `fld` of the current slot (actd). Answers the key that ended the entry, negated
// for an exit key of the screen; 9 after an automatic skip from the last position.
int data_entry(int16_t fld);

// Stores `text` into the value of descriptor `d` as if it had been typed into the field and
// the entry ended: amounts normalised and converted by the field's letter (with the whole-dollar
// rule), texts blank-padded to the width. False, with nothing stored, when the text is longer
// than the field or its value does not fit.
bool store_typed(const table1a& d, const char* text);

// Key classes: 1 digit, 2 letter, 3 space, -1 exit key of the screen, 4 other printable,
// 5 movement key (Tab, Enter, Shift-Tab, Home, Up, End, Down; PgUp/PgDn with page_adv), 0 other.
int key_typ(int key);

// Enterable fields (data code below 0x80) of a page of form `form`; -1 when the page has none.
int first_field(int16_t form, int16_t page);
int last_field(int16_t form, int16_t page);
int next_field(int16_t form, int16_t page, int16_t fld);
int prev_field(int16_t form, int16_t page, int16_t fld);
int next_line(int16_t form, int16_t page, int16_t fld);
int next_page(int16_t form, int16_t page);
int prev_page(int16_t form, int16_t page);

// Normalises an amount text in place: right-justified with a point and two decimals ($ % @ Z),
// all "*" when it does not fit, rounded to whole dollars for $ and Z when whole_dol is 'Y'; an X
// amount ends with its point (edit_Xfld).
void edit_str(char* buf, char letter);
void edit_Xfld(char* buf, int len);

// The insert flag after Ins, with "INS" shown or removed on row 24, column 65.
char insert_key(char mode);

// Buffer operations on a NUL-terminated buffer of length n = strlen(buf).
void insert_char(char* buf, char c, int p);
void delete_char(char* buf, int p);
int rubout_key(char* buf, int p);
int right_key(const char* buf, int p);
int left_key(int p);
void ctlend_key(char* buf, int p);

}  // namespace nj
