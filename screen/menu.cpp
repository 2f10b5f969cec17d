/*
 * Runs menus, pick lists and entry screens on pages that are already painted, reading keys and
 * moving between choices or fields until one of them ends the loop. The two choice loops share the
 * navigation functions, which work on text indices and answer -1 when nothing fits; the painting
 * helpers ignore that value, so a page without choices still runs. The loops remember their place
 * in menufld, storing 0 in place of -1. The field loop hands editing to data_entry, passes the
 * result through check_input, and repaints when the next field lies on another page.
 */
#include "screen/menu.h"

#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "screen/ctools.h"
#include "screen/editor.h"
#include "screen/loader.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/msgtext.h"

namespace nj {

int16_t menufld = 0;

namespace {

int page_first_text(int16_t page) {
    return form[0].tpg[page];
}
// The end is exclusive and capped at the text count of slot 0, so a scan of the page cannot run
// past the loaded texts.
int page_end_text(int16_t page) {
    const int end = form[0].tpg[page + 1];
    return end < text_count(0) ? end : text_count(0);
}
// Must hold before tpg is indexed. The page end is read from tpg[page + 1], so max_page itself
// needs one more entry after it.
bool valid_page(int16_t page) {
    return page >= 0 && page <= max_page;
}
bool on_page(int16_t page, int idx) {
    return idx >= page_first_text(page) && idx < page_end_text(page);
}
bool choice_on_page(int16_t page, int idx) {
    return on_page(page, idx) && is_choice(tuser[idx]);
}

// Menus and lists reopen on menufld when it is a choice of the page, else on the first choice.
int start_choice(int16_t page) {
    // With choices 1-4 on the page, a menufld of 3 is kept, while 6, left by another page, gives
    // 1.
    return menufld != 0 && choice_on_page(page, menufld) ? menufld : first_choice(page);
}

void show_choice(int idx, unsigned char attr) {
    if (idx < 0) return;
    const textitem& t = tuser[idx];
    display_choice(idx, attr, text_row(t), t.tcol);
}

unsigned char hot_letter(int idx) {
    return idx >= 0 && tuser[idx].tptr ? static_cast<unsigned char>(tuser[idx].tptr[0]) : 0;
}

// Unhighlighted choice of a menu: its text in the window colour, the hot letter standing out.
void plain_choice(int idx) {
    if (idx < 0) return;
    show_choice(idx, c_windowtext);
    const textitem& t = tuser[idx];
    // An empty text has no letter to recolour, and one starting with '<' keeps the window colour
    // throughout.
    if (t.tptr && t.tptr[0] && t.tptr[0] != '<') {
        scr_attr = c_windowdata;
        scr_putc(text_row(t), t.tcol, hot_letter(idx));
    }
}

// Shortcut keys of a menu, for screens that offer them as exit keys.
int translate_shortcut(int key) {
    // The digits are hot letters: menu_hdlr looks them up among the choices. A key that comes back
    // unchanged tells it that no shortcut applied.
    switch (key) {
        case K_F8:
            return '1';
        case K_ALT_D:
            return '2';
        case K_F2:
            return '3';
        case K_F7:
            return '4';
        case K_PLUS:
        case 133:
            return '5';
        case K_ALT_T:
            return '6';
        case K_ALT_S:
            return '7';
        case K_ALT_F:
            return '8';
        case K_F3:
            return '9';
        default:
            return key;
    }
}

}  // namespace

int first_choice(int16_t page) {
    if (!valid_page(page)) return -1;
    for (int i = page_first_text(page); i < page_end_text(page); ++i) {
        if (is_choice(tuser[i])) return i;
    }
    return -1;
}

int last_choice(int16_t page) {
    if (!valid_page(page)) return -1;
    for (int i = page_end_text(page) - 1; i >= page_first_text(page); --i) {
        if (is_choice(tuser[i])) return i;
    }
    return -1;
}

// Scans the whole slot from idx, wrapping at its end, and lets the first choice met decide: if it
// lies on another page, the answer is this page's first. With choices 1-4 on this page and 5 on
// the next, 4 leads to 5, hence to 1. An idx of -1 starts at text 0.
int next_choice(int16_t page, int idx) {
    if (!valid_page(page)) return -1;
    const int count = text_count(0);
    int i = idx;
    for (int step = 0; step < count; ++step) {
        i = i + 1 >= count ? 0 : i + 1;
        if (is_choice(tuser[i])) return on_page(page, i) ? i : first_choice(page);
    }
    return first_choice(page);
}

// Mirrors next_choice without wrapping round the slot: running out below text 0, or meeting
// another page's choice, gives this page's last one.
int prev_choice(int16_t page, int idx) {
    if (!valid_page(page)) return -1;
    for (int i = idx - 1; i >= 0; --i) {
        if (is_choice(tuser[i])) return on_page(page, i) ? i : last_choice(page);
    }
    return last_choice(page);
}

namespace {

// Walks the page's texts in direction dir (1 or -1), wrapping at its ends, until a choice on the
// same screen row turns up. With 1 and 2 on one row of a page holding texts 0-5, stepping right
// from 2 passes 3, 4, 5 and 0 and stops at 1. A choice alone on its row comes back to itself.
int step_column(int16_t page, int idx, int dir) {
    if (!valid_page(page)) return -1;
    const int first = page_first_text(page);
    const int end = page_end_text(page);
    // The loop below ends on coming back to idx, which an index outside the page would never
    // allow; -1 would also read before tuser.
    if (!on_page(page, idx)) return first_choice(page);
    const int row = text_row(tuser[idx]);
    int i = idx;
    do {
        i += dir;
        if (i >= end) i = first;
        if (i < first) i = end - 1;
        if (is_choice(tuser[i]) && text_row(tuser[i]) == row) return i;
    } while (i != idx);
    return idx;
}

}  // namespace

int next_column(int16_t page, int idx) {
    return step_column(page, idx, 1);
}
int prev_column(int16_t page, int idx) {
    return step_column(page, idx, -1);
}

void display_choice(int idx, unsigned char attr, int row, int col) {
    if (idx < 0 || row < 1 || row > 25) return;
    scr_attr = attr;
    if (col > 1) scr_putc(row, col - 1, ' ');
    const int after = put_screen_text(row, col, tuser[idx].tptr ? tuser[idx].tptr : "", false);
    // The closing blank is dropped when the text leaves no column for it within the 80, as the
    // leading one is at column 1.
    if (after >= 1 && after <= 80) {
        scr_attr = attr;
        scr_putc(row, after, ' ');
    }
}

int menu_hdlr(int16_t page) {
    int cur = start_choice(page);
    for (;;) {
        show_choice(cur, c_windowreverse);
        const int raw = read_key();
        const bool exit_key = key_typ(raw) == -1;
        // Translation is limited to keys that end input on this screen, so F8 stands for '1' only
        // where F8 is an exit key.
        const int key = exit_key ? translate_shortcut(raw) : raw;
        // The bar comes off before cur changes; the top of the loop paints it again wherever cur
        // ends up. Enter leaves it on the choice taken.
        if (key != K_ENTER) plain_choice(cur);
        switch (key) {
            case K_ENTER:
                menufld = static_cast<int16_t>(cur < 0 ? 0 : cur);
                // Without a choice there is no letter to answer, so the caller gets K_ENTER
                // itself.
                return cur < 0 ? key : hot_letter(cur);
            case K_ESC:
            case K_F10:
                menufld = static_cast<int16_t>(cur < 0 ? 0 : cur);
                return key;
            case K_TAB:
            case K_RIGHT:
            case K_DOWN:
                cur = next_choice(page, cur);
                continue;
            case K_SHIFT_TAB:
            case K_LEFT:
            case K_UP:
                cur = prev_choice(page, cur);
                continue;
            case K_HOME:
                cur = first_choice(page);
                continue;
            case K_END:
                cur = last_choice(page);
                continue;
            default:
                break;
        }
        // Reached after the switch, so Enter and the movement keys keep their meaning even when
        // they are exit keys. A translated shortcut differs from raw and goes on to the letter
        // search.
        if (exit_key && key == raw) {
            menufld = static_cast<int16_t>(cur < 0 ? 0 : cur);
            return key;
        }
        const int want = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
        for (int i = first_choice(page); i >= 0 && i < page_end_text(page); ++i) {
            if (is_choice(tuser[i]) && hot_letter(i) == want) {
                // The old choice is painted first, so the bar survives when the letter names the
                // current choice.
                show_choice(cur, c_windowtext);
                show_choice(i, c_windowreverse);
                menufld = static_cast<int16_t>(i);
                return want;
            }
        }
    }
}

int list_hdlr(int16_t page) {
    unsigned char style2_attr;
    unsigned char other_attr;
    // Subtracting the window background leaves the text colour on black: 0x1E on 0x10 gives 0x0E.
    // A result of 0 would be black on black and is replaced. On a black window the bar is grey
    // (0x70) instead, and data colour 7 becomes 0x7F because 0x77 would be grey on grey.
    if (c_windowbkgd == 0) {
        style2_attr = 0x70;
        const auto data = static_cast<unsigned char>(c_windowdata - c_windowbkgd);
        other_attr = monitor == 'M' ? 0x78
                     : data == 7    ? 0x7F
                                    : static_cast<unsigned char>(data | 0x70);
    } else {
        style2_attr = static_cast<unsigned char>(c_windowtext - c_windowbkgd);
        if (style2_attr == 0) style2_attr = 0x07;
        other_attr = static_cast<unsigned char>(c_windowdata - c_windowbkgd);
        if (other_attr == 0) other_attr = 0x0F;
    }
    int cur = start_choice(page);
    for (;;) {
        const bool style2 = cur >= 0 && text_style(tuser[cur]) == 2;
        show_choice(cur, style2 ? style2_attr : other_attr);
        const int key = read_key();
        // Restores the choice's normal colour before the key is handled, while cur and style2
        // still describe the same choice.
        show_choice(cur, style2 ? c_windowtext : c_windowdata);
        switch (key) {
            case K_ENTER:
                // Leaves the switch, not the loop: on a page without choices Enter is ignored and
                // Esc or F10 is needed.
                if (cur < 0) break;
                menufld = static_cast<int16_t>(cur);
                return cur;
            case K_ESC:
            case K_F10:
                menufld = static_cast<int16_t>(cur < 0 ? 0 : cur);
                return -1;
            case K_TAB:
            case K_RIGHT:
                cur = next_column(page, cur);
                break;
            case K_SHIFT_TAB:
            case K_LEFT:
                cur = prev_column(page, cur);
                break;
            case K_DOWN:
                cur = next_choice(page, cur);
                break;
            case K_UP:
                cur = prev_choice(page, cur);
                break;
            case K_HOME:
                cur = first_choice(page);
                break;
            case K_END:
                cur = last_choice(page);
                break;
            default:
                break;
        }
    }
}

namespace {

// A field labelled "DIR": a drive letter, optionally with a path that must exist. Only a text
// field holds one: a character field so labelled has a one-byte value, with no room for the
// completed drive or its NUL, and is left as typed.
int check_directory(const table1a& d) {
    char* value = fld_text(d);
    if (value == nullptr || decode_type(d.dcode) != 'A') return 1;
    // The longest copy already fits in field_buffer_bytes; a bare drive grows to three characters
    // and a NUL.
    char dir[field_buffer_bytes + 3];
    new_str(dir, value, d.len < field_buffer_bytes ? d.len : field_buffer_bytes - 1);
    shrink(dir);
    const std::size_t n = std::strlen(dir);
    if (n == 0) return 1;
    // Raised to upper case for the range test alone; the stored path keeps the case typed.
    const char drive =
        dir[0] >= 'a' && dir[0] <= 'z' ? static_cast<char>(dir[0] - 'a' + 'A') : dir[0];
    if (drive < 'A' || drive > 'Z') {
        message(msg_bad_path);
        return 0;
    }
    // Both "c" and "c:" become "c:\". An entry of three characters is stored without a lookup, and
    // a longer one must exist.
    if (n == 1) {
        std::strcat(dir, ":\\");
    } else if (n == 2) {
        std::strcat(dir, "\\");
    } else if (n > 3 && plat::dos_exists(dir) != 1) {
        message(msg_bad_path);
        return 0;
    }
    new_str(value, dir, d.len);
    return 1;
}

bool first_char_in(const table1a& d, char lo, char hi) {
    const char* v = fld_text(d);
    return v && v[0] >= lo && v[0] <= hi;
}

// A colour number: two characters, each a digit, "_" or a blank, reading as 0-15.
bool colour_number(const table1a& d) {
    const char* v = fld_text(d);
    if (v == nullptr) return false;
    // A NUL fails this test, so a value shorter than two characters is refused before anything
    // past its end is read.
    for (int j = 0; j < 2; ++j) {
        const char c = v[j];
        if (!((c >= '0' && c <= '9') || c == '_' || c == ' ')) return false;
    }
    int j = 0;
    while (j < 2 && v[j] == ' ') ++j;
    // Reading stops at the first non-digit: " 7" is 7, "1_" is 1, "__" is 0, and "16" is refused.
    int n = 0;
    for (; j < 2 && v[j] >= '0' && v[j] <= '9'; ++j) n = n * 10 + (v[j] - '0');
    return n <= 15;
}

}  // namespace

int check_input(int16_t fld, int16_t page) {
    // A field or page out of range has no check to fail and counts as accepted.
    if (fld < 0 || fld >= field_count(0) || !valid_page(page)) return 1;
    const table1a& d = duser[fld];
    if (d.label && std::strcmp(d.label, "DIR") == 0) return check_directory(d);
    // Position of the field within its page: if page 4 starts at field 7, field 8 has rel 1. It is
    // negative for a field of an earlier page.
    const int rel = fld - form[0].dpg[page];
    bool ok = true;
    // Slot 0's fields, chosen by file name and page: docs/fidelity.md, "Screens, menus ...".
    if (screen_is("NJSCRN3.S91") && page == 3 && rel == 6) {
        ok = first_char_in(d, '1', '4');
    } else if (screen_is("NJSCRN3.S91") && page == 4 && rel >= 0 && rel <= 9) {
        ok = colour_number(d);
    } else if (screen_is("NJSCRN2.S91") && page == 8 && (rel == 0 || rel == 1)) {
        ok = first_char_in(d, '1', '3');
    }
    if (!ok) {
        message(msg_invalid_value);
        return 0;
    }
    return 1;
}

int scr_hdlr(int16_t f, int16_t page) {
    set_addr(f);
    int fld = first_field(f, page);
    int16_t p = page;
    if (fld < 0) {
        // A page without an enterable field only waits for a key that ends the screen.
        for (;;) {
            const int key = read_key();
            if (key_typ(key) == -1) return key;
        }
    }
    for (;;) {
        // Page changes happen here alone: the key handling below just picks a field, and one
        // outside page p causes the switch and the repaint.
        if (!(fld >= form[f].dpg[p] && fld < form[f].dpg[p + 1])) {
            p = setpage(f, static_cast<int16_t>(fld));
            scr_attr = c_clear;
            scr_scrup(0, 3, 1, 22, 80);
            scr_dsply(f, p, 1);
        }
        const int r = data_entry(static_cast<int16_t>(fld));
        // These three negative codes skip the check and leave through the default case, even with
        // a bad entry. After other keys, exit keys included, a refused entry is edited again and
        // the key is dropped.
        if (r != -K_F1 && r != -K_ALT_F1 && r != -K_ALT_1 &&
            !check_input(static_cast<int16_t>(fld), p)) {
            continue;
        }
        int to = fld;
        switch (r) {
            case K_TAB:
            case K_ENTER:
                to = next_field(f, p, static_cast<int16_t>(fld));
                // Landing on the first field without having moved forward means the walk wrapped;
                // equality covers a page with a single field. With eop_key 0 the walk carries on
                // from the first field.
                if (to <= fld && to == first_field(f, p) && eop_key != 0) return eop_key;
                break;
            case K_SHIFT_TAB:
            case K_UP:
                to = prev_field(f, p, static_cast<int16_t>(fld));
                break;
            case K_HOME:
                to = first_field(f, p);
                break;
            case K_END:
                to = last_field(f, p);
                break;
            case K_DOWN:
                to = next_line(f, p, static_cast<int16_t>(fld));
                break;
            case K_PGDN:
                // The answer is used as a field index, not a page number.
                to = next_page(f, p);
                break;
            case K_PGUP:
                to = prev_page(f, p);
                break;
            default:
                return r < 0 ? -r : r;
        }
        // A negative answer means there is nowhere to go, and the same field is edited again.
        if (to >= 0) fld = to;
    }
}

}  // namespace nj
