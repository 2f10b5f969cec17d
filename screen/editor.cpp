/*
 * Lets the user edit one field of a painted form page, turns the text into the field's value and
 * works out which field comes next. data_entry reads the text off the screen into the shared
 * buffer `field`, changes it key by key as key_typ and accepts decide, and passes it to
 * store_value when an ending key arrives. store_typed feeds the same conversion without the
 * keyboard. The page has to be painted before data_entry runs, since the screen is its source. The
 * movement functions change no state: they return a field index, or -1 when the page has nothing
 * to enter.
 */
#include "screen/editor.h"

#include <cstring>

#include "screen/ctools.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj {

char insert_mode = 0;

namespace {

constexpr int screen_cols = 80;
constexpr int indicator_row = 24;
constexpr int ins_col = 65;

bool is_digit(int k) {
    return k >= '0' && k <= '9';
}
bool is_letter(int k) {
    return (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z');
}

// Decides which characters may be typed, not whether the finished text makes sense: "1-2.." passes
// here for an amount. An unlisted letter accepts nothing, so printable keys ring the bell in
// data_entry.
bool accepts(char letter, int key) {
    switch (letter) {
        case 'A':
        case 'B':
            return key >= ' ' && key <= '~';
        case 'Y':
            return key == 'Y' || key == 'y' || key == 'N' || key == 'n';
        case 'I':
        case 'N':
            return is_digit(key);
        case '$':
        case 'Z':
        case 'X':
            return is_digit(key) || key == '$' || key == '.' || key == '-';
        case '%':
        case '@':
            return is_digit(key) || key == '.';
        default:
            return false;
    }
}

// These letters go through edit_str before conversion; the other numeric letters are just
// right-justified.
bool is_amount(char letter) {
    return letter == '$' || letter == '%' || letter == '@' || letter == 'Z' || letter == 'X';
}

// Turns trailing "_" and blanks into blanks, from the end back to the first other character,
// stopping above position `stop`.
void clear_tail(char* buf, int len, int stop) {
    for (int j = len - 1; j >= stop && (buf[j] == '_' || buf[j] == ' '); --j) buf[j] = ' ';
}

// The leading whole number of a text as a 16-bit value (blanks skipped, digits up to the first
// other character); false when it does not fit.
bool parse_int16(const char* s, int16_t* out) {
    while (*s == ' ') ++s;
    bool neg = false;
    // Typing can't enter a sign, as accepts allows digits alone for 'I'; one can still arrive
    // through store_typed or the painted text.
    if (*s == '-' || *s == '+') neg = *s++ == '-';
    int32_t v = 0;
    for (; is_digit(*s); ++s) {
        v = v * 10 + (*s - '0');
        // 32768 has to pass here because -32768 is valid; the check after the sign is applied
        // refuses the positive one. Stopping this early also keeps v * 10 far from overflowing 32
        // bits.
        if (v > 32768) return false;
    }
    if (neg) v = -v;
    if (v > 32767 || v < -32768) return false;
    *out = static_cast<int16_t>(v);
    return true;
}

// Stores the edit buffer into the field's value by its letter. False (nothing stored, the
// buffer as typed) when the value does not fit the field.
bool store_value(const table1a& d, char letter, int len) {
    if (is_amount(letter)) {
        char typed[field_buffer_bytes];
        // edit_str rewrites `field` in place, so a copy is kept to put the user's own text back if
        // the value is refused.
        std::memcpy(typed, field, sizeof typed);
        edit_str(field, letter);
        bool overflow = false;
        const int32_t v = stof(field, letter, &overflow);
        if (overflow) {
            std::memcpy(field, typed, sizeof typed);
            return false;
        }
        set_fld_long(d, v);
        return true;
    }
    switch (letter) {
        case 'A': {
            clear_tail(field, len, 0);
            // A field with no text bound to it stores nothing, yet the entry still counts as
            // accepted. Otherwise the target needs len + 1 bytes, for the terminator.
            if (char* s = fld_text(d)) {
                std::memcpy(s, field, static_cast<std::size_t>(len));
                s[len] = 0;
            }
            return true;
        }
        case 'B':
        case 'Y':
            if (char* s = fld_text(d)) *s = field[0];
            return true;
        case 'I': {
            char typed[field_buffer_bytes];
            std::memcpy(typed, field, sizeof typed);
            // Position 0 is left alone here. If it holds "_", parse_int16 finds no digit and the
            // value becomes 0.
            clear_tail(field, len, 1);
            right_jfy(field);
            int16_t v = 0;
            if (!parse_int16(field, &v)) {
                std::memcpy(field, typed, sizeof typed);
                return false;
            }
            set_fld_int(d, v);
            return true;
        }
        default: {
            char typed[field_buffer_bytes];
            std::memcpy(typed, field, sizeof typed);
            right_jfy(field);
            bool overflow = false;
            const int32_t v = stof(field, letter, &overflow);
            if (overflow) {
                std::memcpy(field, typed, sizeof typed);
                return false;
            }
            set_fld_long(d, v);
            return true;
        }
    }
}

void paint_buffer(int row, int col, int len, unsigned char attr) {
    scr_attr = attr;
    // A blank is drawn on both sides of the field where the row has room. With column 73 and
    // length 8 the field fills columns 73 to 80, so the right-hand blank is left out and the next
    // row stays untouched.
    if (col - 1 >= 1) scr_putc(row, col - 1, ' ');
    // The cells of the field up to the last column of the row.
    const int room = screen_cols - col + 1;
    const int shown = len < room ? len : room;
    if (shown > 0) scr_putn(row, col, field, shown);
    if (col + len <= screen_cols) scr_putc(row, col + len, ' ');
}

// The end of a page's field range, within the fields loaded.
int page_end(int16_t f, int16_t page) {
    // A page ends where the next one starts, so dpg needs an entry after that of the highest page
    // valid lets through. The cap by field_count keeps callers from reading past the loaded
    // fields.
    const int end = form[f].dpg[page + 1];
    return end < field_count(f) ? end : field_count(f);
}

bool valid(int16_t f, int16_t page) {
    return f >= 0 && f < form_types && page >= 0 && page <= max_page;
}

bool enterable(int16_t f, int i) {
    return slot_fields(f)[i].dcode < dc_skip;
}

bool on_page(int16_t f, int16_t page, int i) {
    return i >= form[f].dpg[page] && i < page_end(f, page);
}

}  // namespace

// The order of the tests sets the priority. Digits, letters and the space are classed before the
// exit keys, so '5' listed in ekey is still a digit, while Enter or '+' listed there ends the
// entry with -1 instead of counting as 5 or 4.
int key_typ(int key) {
    if (is_digit(key)) return 1;
    if (is_letter(key)) return 2;
    if (key == ' ') return 3;
    for (int16_t k : ekey) {
        // A zero in ekey marks an empty slot.
        if (k != 0 && k == key) return -1;
    }
    // ftbl is indexed from 1: F1 looks at ftbl[1] and F3 at ftbl[3]. A function key without a
    // positive entry falls through to class 0.
    if (key >= K_F1 && key <= K_F10 && ftbl[key - K_F1 + 1] > 0) return -1;
    if (key > ' ' && key <= '~') return 4;
    switch (key) {
        case K_TAB:
        case K_ENTER:
        case K_SHIFT_TAB:
        case K_HOME:
        case K_UP:
        case K_END:
        case K_DOWN:
            return 5;
        case K_PGUP:
        case K_PGDN:
            return page_adv == 1 ? 5 : 0;
        default:
            return 0;
    }
}

// Overwrites the shared buffer `field`, so it must not be called while an entry in progress still
// needs it. The text is padded with blanks to the full width, because store_value works on len
// characters. Nothing is repainted.
bool store_typed(const table1a& d, const char* text) {
    const int len = d.len < field_buffer_bytes - 1 ? d.len : field_buffer_bytes - 1;
    const std::size_t n = std::strlen(text);
    if (n > static_cast<std::size_t>(len)) return false;
    std::memcpy(field, text, n);
    std::memset(field + n, ' ', static_cast<std::size_t>(len) - n);
    field[len] = 0;
    return store_value(d, decode_type(d.dcode), len);
}

int data_entry(int16_t fld) {
    const table1a& d = actd[fld];
    const int row = d.drow;
    const int col = d.dcol;
    const int len = d.len < field_buffer_bytes - 1 ? d.len : field_buffer_bytes - 1;
    const char letter = decode_type(d.dcode);
    const bool window = (d.dcode & dc_window) != 0;

    for (int j = 0; j < len; ++j) {
        // The edit starts from the text on the screen, not from the stored value; positions beyond
        // column 80 have no cell and start as blanks.
        field[j] = col + j <= screen_cols ? static_cast<char>(scr_getc(row, col + j)) : ' ';
    }
    field[len] = 0;
    set_cursor(0);
    int p = 0;
    bool changed = false;
    int result = 0;
    // The inner loop handles keys until one ends the entry; the outer loop comes round again only
    // when the value was refused.
    for (;;) {
        for (;;) {
            if (len > 0) {
                paint_buffer(row, col, len, window ? c_windowreverse : c_datareverse);
                set_cursor_pos(row, col + p);
            }
            const int key = read_key();
            const int cls = key_typ(key);
            if (cls == -1) {
                // The minus sign lets the caller tell an exit key of the screen from a movement
                // key, which is returned as it is.
                result = -key;
                break;
            }
            if (cls == 5) {
                result = key;
                break;
            }
            const unsigned char st = actp ? actp[fld] : 0;
            // Marks 1 to 127 lock the field against typing and editing keys, cursor keys included.
            // The ending keys were dealt with above, so the user can still leave. 0x80 and up does
            // not lock.
            if (st >= 1 && st <= 127) {
                message(msg_supported_line);
                continue;
            }
            if (len == 0) continue;
            if (accepts(letter, key)) {
                char ch = static_cast<char>(key);
                if (letter == 'Y' && ch >= 'a') ch = static_cast<char>(ch - 'a' + 'A');
                // A character typed at the first position replaces the whole entry: '5' over
                // "1234.56" leaves just "5". To change part of the text, the cursor must first be
                // moved right.
                if (p == 0) fill(field, ' ', len);
                if (insert_mode) {
                    insert_char(field, ch, p);
                } else {
                    field[p] = ch;
                }
                changed = true;
                // Automatic skip reports Tab, as if the user had pressed it, and the text is
                // stored on the way out like any other.
                if (p == len - 1 && auto_skip == 'Y') {
                    result = K_TAB;
                    break;
                }
                p = right_key(field, p);
                continue;
            }
            // Printable keys that the field's letter refuses end here; class 0 holds the editing
            // keys handled below and keys with no use.
            if (cls != 0) {
                bell();
                continue;
            }
            switch (key) {
                case K_BACKSPACE:
                    p = rubout_key(field, p);
                    break;
                case K_LEFT:
                    p = left_key(p);
                    break;
                case K_RIGHT:
                    p = right_key(field, p);
                    break;
                case K_INS:
                    insert_mode = insert_key(insert_mode);
                    break;
                case K_DEL:
                    delete_char(field, p);
                    break;
                case K_CTRL_END:
                    ctlend_key(field, p);
                    break;
                default:
                    bell();
                    continue;
            }
            // Cursor moves and Ins count as changes too, so after them the text is converted and
            // stored again and `saved` is cleared. An unknown key skips this line.
            changed = true;
        }
        // With nothing changed the value is left as it was, not rebuilt from the text, and `saved`
        // keeps its state.
        if (!changed) break;
        if (store_value(d, letter, len)) {
            saved = 0;
            break;
        }
        // A value too large for the field is refused; the cursor stays in the field, back at its
        // start, so that the next character typed replaces the entry.
        message(msg_invalid_value);
        // `changed` stays set, so pressing an ending key again without typing tries the same text
        // again and is refused again.
        p = 0;
    }
    if (len > 0) paint_buffer(row, col, len, window ? c_windowdata : c_data);
    set_cursor(1);
    return result;
}

// Puts the point in the last column. "   1234.56" has it at 7 of 10, so a shift right by 2 gives "
// 1234." and drops the decimals without rounding. Without a point, one is added after a shift left
// by 1, or the field fills with "*" if there is no room.
void edit_Xfld(char* buf, int len) {
    const int pt = loc_char(buf, 0, '.');
    if (pt < 0) {
        if (shiftl(buf, 1) < 0) {
            fill(buf, '*', len);
            return;
        }
        buf[len - 1] = '.';
    } else if (pt < len - 1) {
        shiftr(buf, len - 1 - pt);
    }
}

void edit_str(char* buf, char letter) {
    const int n = static_cast<int>(std::strlen(buf));
    if (n == 0) return;
    right_jfy(buf);
    if (blanks(buf) == n) {
        // A blank field stays blank for these letters; for 'Z' and '@' it goes on and becomes
        // ".00".
        if (letter == '$' || letter == '%' || letter == 'X') return;
    } else if (letter == 'X') {
        edit_Xfld(buf, n);
        return;
    }
    // Each branch brings the point to index n - 3: "12" moves left by 3 and gains ".00", "12.5"
    // moves by 1 and gains "0", "12." moves by 2 and gains "00". The rounding below relies on that
    // position.
    const int pt = loc_char(buf, 0, '.');
    bool room = true;
    if (pt < 0) {
        room = shiftl(buf, 3) >= 0;
        if (room) std::memcpy(buf + n - 3, ".00", 3);
    } else if (pt == n - 2) {
        room = shiftl(buf, 1) >= 0;
        if (room) buf[n - 1] = '0';
    } else if (pt == n - 1) {
        room = shiftl(buf, 2) >= 0;
        if (room) std::memcpy(buf + n - 2, "00", 2);
    } else if (pt < n - 3) {
        // Decimals past two drop off, cut: docs/fidelity.md, "Screens, menus and the field editor".
        shiftr(buf, n - 3 - pt);
    }
    if (!room) {
        fill(buf, '*', n);
        return;
    }
    // "$" and "Z" fields only: docs/fidelity.md, "Screens, menus and the field editor".
    if (whole_dol != 'Y' || (letter != '$' && letter != 'Z')) return;
    // Whole dollars: 50 cents or more carry into the units, through the nines to the left. A
    // sign in the way moves one place left into a leading blank; with nowhere to go the amount
    // does not fit.
    const int point = n - 3;
    if (buf[point + 1] >= '5' && buf[point + 1] <= '9') {
        bool carried = false;
        // Example: " 99.50" turns both nines into zeros, then the blank into 1, giving "100.50";
        // the decimals are cleared afterwards. In "-9.50" the carry meets the sign at index 0 and
        // the field fills with "*".
        for (int i = point - 1; i >= 0 && !carried; --i) {
            const char c = buf[i];
            if (c >= '0' && c <= '8') {
                ++buf[i];
                carried = true;
            } else if (c == '9') {
                buf[i] = '0';
            } else if (c == ' ') {
                buf[i] = '1';
                carried = true;
            } else if ((c == '-' || c == '$') && i > 0 && buf[i - 1] == ' ') {
                buf[i - 1] = c;
                buf[i] = '1';
                carried = true;
            } else {
                break;
            }
        }
        if (!carried) {
            fill(buf, '*', n);
            return;
        }
    }
    buf[point + 1] = '0';
    buf[point + 2] = '0';
}

// Returns the new mode without storing it; the caller assigns it to insert_mode.
char insert_key(char mode) {
    const char now = mode ? 0 : 1;
    if (now) {
        scr_attr = c_status;
        scr_puts(indicator_row, ins_col, "INS");
    } else {
        scr_attr = c_clear;
        scr_puts(indicator_row, ins_col, "   ");
    }
    return now;
}

void insert_char(char* buf, char c, int p) {
    const int n = static_cast<int>(std::strlen(buf));
    if (p < 0 || p >= n) return;
    // The length stays fixed: the last character drops out and the terminator does not move.
    std::memmove(buf + p + 1, buf + p, static_cast<std::size_t>(n - 1 - p));
    buf[p] = c;
}

void delete_char(char* buf, int p) {
    const int n = static_cast<int>(std::strlen(buf));
    if (p < 0 || p >= n) return;
    std::memmove(buf + p, buf + p + 1, static_cast<std::size_t>(n - 1 - p));
    buf[n - 1] = ' ';
}

// Blanks the character to the left without closing the gap, unlike delete_char. At position 0 it
// blanks that position and stays there.
int rubout_key(char* buf, int p) {
    p = left_key(p);
    if (buf[p] != 0) buf[p] = ' ';
    return p;
}

int right_key(const char* buf, int p) {
    return p < static_cast<int>(std::strlen(buf)) - 1 ? p + 1 : p;
}

int left_key(int p) {
    return p > 0 ? p - 1 : p;
}

void ctlend_key(char* buf, int p) {
    for (int j = p; j >= 0 && buf[j]; ++j) buf[j] = ' ';
}

int first_field(int16_t f, int16_t page) {
    if (!valid(f, page)) return -1;
    for (int i = form[f].dpg[page]; i < page_end(f, page); ++i) {
        if (enterable(f, i)) return i;
    }
    return -1;
}

int last_field(int16_t f, int16_t page) {
    if (!valid(f, page)) return -1;
    for (int i = page_end(f, page) - 1; i >= form[f].dpg[page]; --i) {
        if (enterable(f, i)) return i;
    }
    return -1;
}

int next_field(int16_t f, int16_t page, int16_t fld) {
    if (!valid(f, page)) return -1;
    const int count = field_count(f);
    int i = fld;
    // The step limit ends the search when the form has no enterable field. The search wraps over
    // the whole form, and a hit on another page means this page is finished: from field 5, the
    // last of page 2, it reaches field 0 and returns page 2's first field.
    for (int step = 0; step < count; ++step) {
        i = i + 1 >= count ? 0 : i + 1;
        if (enterable(f, i)) return on_page(f, page, i) ? i : first_field(f, page);
    }
    return first_field(f, page);
}

int prev_field(int16_t f, int16_t page, int16_t fld) {
    if (!valid(f, page)) return -1;
    // This search does not wrap; running out at the start of the form leads to the page's last
    // field. fld may be at most field_count, as the start index is not checked.
    for (int i = fld - 1; i >= 0; --i) {
        if (enterable(f, i)) return on_page(f, page, i) ? i : last_field(f, page);
    }
    return last_field(f, page);
}

int next_line(int16_t f, int16_t page, int16_t fld) {
    if (!valid(f, page)) return -1;
    const table1a* fields = slot_fields(f);
    // -1 matches no real row, so with an fld outside the form the first enterable field found
    // counts as a new line.
    const int row = fld >= 0 && fld < field_count(f) ? fields[fld].drow : -1;
    for (int i = fld + 1; i < field_count(f); ++i) {
        if (enterable(f, i) && fields[i].drow != row) {
            return on_page(f, page, i) ? i : first_field(f, page);
        }
    }
    return first_field(f, page);
}

// Pages run from 1 to lpg and wrap round. A page without enterable fields is not skipped: the
// result is then -1.
int next_page(int16_t f, int16_t page) {
    if (!valid(f, page)) return -1;
    const int p = page + 1 > form[f].lpg ? 1 : page + 1;
    return first_field(f, static_cast<int16_t>(p));
}

int prev_page(int16_t f, int16_t page) {
    if (!valid(f, page)) return -1;
    const int p = page - 1 < 1 ? form[f].lpg : page - 1;
    return first_field(f, static_cast<int16_t>(p));
}

}  // namespace nj
