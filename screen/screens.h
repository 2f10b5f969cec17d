#pragma once
// The screens in memory: the field descriptors and text items of the two screen slots, the text
// storage behind them and the label pool. Slot 0 holds the pages of the current menu-screen file;
// every tax form shares the second set of arrays, which holds the screens of one form at a time
// (frminmem). The loaders (screen/loader.h) fill them; painting, menus and the field editor read
// them through actd and actt.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "state/catalog.h"

namespace nj {

// Field descriptor: one input field of a screen.
struct table1a {
    unsigned char drow;     // row, 1-25
    unsigned char dcol;     // column of the first character, 1-80
    unsigned char dcode;    // data code: low four bits the type, 0x40 window field, 0x80 skipped
    unsigned char len;      // width in characters (0-127)
    unsigned char supform;  // form type that may support the line; 0 = none
    char* label;  // NUL-terminated line label or validation code in dlabel; nullptr = none
    void* uval;   // the value: text, one char, int16_t or int32_t (possibly unaligned)
};

// Text item: one fixed text of a screen.
struct textitem {
    unsigned char trow;  // bits 0-4 row, bit 5 menu choice, bits 6-7 style 0-3
    unsigned char tcol;  // column 1-80
    char* tptr;          // NUL-terminated text in the slot's text storage
};

// Data code bits.
constexpr unsigned char dc_type = 0x0F;
constexpr unsigned char dc_window = 0x40;  // a field inside a window, shown in window colours
constexpr unsigned char dc_skip = 0x80;    // display only: field movement never stops on it

// Row byte of a text item.
constexpr unsigned char tr_row = 0x1F;
constexpr unsigned char tr_choice = 0x20;
inline int text_row(const textitem& t) {
    return t.trow & tr_row;
}
inline int text_style(const textitem& t) {
    return t.trow >> 6;
}
inline bool is_choice(const textitem& t) {
    return (t.trow & tr_choice) != 0;
}

// Capacities.
constexpr int max_fields = 255;         // field descriptors per slot
constexpr int max_texts = 255;          // text items per slot
constexpr int menu_text_bytes = 4000;   // text storage of slot 0
constexpr int form_text_bytes = 6000;   // text storage of the tax forms
constexpr int label_pool_bytes = 2600;  // labels of every form together
constexpr int max_page = 25;            // page numbers 0-25

extern table1a duser[max_fields];  // slot 0
extern textitem tuser[max_texts];
extern char buff_scr[menu_text_bytes];
extern table1a dsupp[max_fields];  // the tax form named by frminmem
extern textitem tsupp[max_texts];
extern char buff_supp[form_text_bytes];

extern char dlabel[label_pool_bytes];  // the label pool
extern char* lblptr;                   // its first free byte

// The arrays of the slot being worked on (with actp of state/catalog.h).
extern table1a* actd;
extern textitem* actt;

// The arrays of form type `type`: duser/tuser for 0, dsupp/tsupp for a tax form.
table1a* slot_fields(int type);
textitem* slot_texts(int type);

// Makes form type `type` current: actd/actt at the form's descriptor and text arrays, actp at its
// field status array, dataptr at f40 (types 1 and 8) or u (types 2-10), databytes its record size.
// Type 0 selects the menu arrays and leaves dataptr as it was. For types 2-10 it ends with
// swap_data(type), so that u holds that type's values from then on. A type above 10 only sets
// the supporting arrays and databytes.
void set_addr(int type);

// Binds the value of every field descriptor of tax form `type` (1-10) in dsupp to its member of
// f40 or u, as the form's field map says; a descriptor beyond the map gets no value. Any other
// type binds nothing.
void adr_form(int type);
// The form type whose record members the fields of dsupp were last bound to (by adr_form, or put
// back with the parked screens of that form); 0 before any.
extern int bound_form;

// Number of fields and of texts of a loaded form. dsize and tsize hold the count - 1 in a byte,
// so a screen without fields or texts shows 255 there; these give the true count (0-255).
int field_count(int type);
int text_count(int type);

// Values behind a descriptor. Members of the packed records may be unaligned, so 16- and 32-bit
// values are copied bytewise. A descriptor without a value reads as 0 and ignores stores.
inline int32_t fld_long(const table1a& d) {
    int32_t v = 0;
    if (d.uval) std::memcpy(&v, d.uval, sizeof v);
    return v;
}
inline void set_fld_long(const table1a& d, int32_t v) {
    if (d.uval) std::memcpy(d.uval, &v, sizeof v);
}
inline int16_t fld_int(const table1a& d) {
    int16_t v = 0;
    if (d.uval) std::memcpy(&v, d.uval, sizeof v);
    return v;
}
inline void set_fld_int(const table1a& d, int16_t v) {
    if (d.uval) std::memcpy(d.uval, &v, sizeof v);
}
inline char* fld_text(const table1a& d) {
    return static_cast<char*>(d.uval);
}

// A value a field may be bound to: where it is, the bytes it holds and what it holds. A text is
// NUL-terminated within its bytes; a character is one byte without a NUL.
enum class Holds : unsigned char { text, character, i16, i32 };
struct Value {
    void* at;
    std::size_t room;
    Holds holds = Holds::text;
};
template <std::size_t N>
Value value_of(char (&text)[N]) {
    return {text, N, Holds::text};
}
inline Value value_of(char& c) {
    return {&c, 1, Holds::character};
}
inline Value value_of(int16_t& v) {
    return {&v, sizeof v, Holds::i16};
}
inline Value value_of(int32_t& v) {
    return {&v, sizeof v, Holds::i32};
}

// The bytes painting and the field editor reach through a field's value: its width and the NUL
// for a text, one for a character or a mark, two for an integer, four for any number.
std::size_t value_bytes(const table1a& d);
// Binds field `d` to `v`. A field that would reach past the value or read it as another kind (a
// text field on a character, which has no NUL; a number on a text), as a screen file that does
// not fit what it is bound to would, is refused: it is left without a value, so it shows nothing
// and takes nothing, and the answer is false.
bool bind_value(table1a& d, Value v);
// Binds the fields of page `page` of slot 0 to `values` in turn. False when the page has fewer
// fields than values or one of them was refused; the command then says so and does not run.
bool bind_page(int16_t page, std::initializer_list<Value> values);

}  // namespace nj
