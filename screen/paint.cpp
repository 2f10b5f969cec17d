#include "screen/paint.h"

#include <cstring>

#include "formats/dict.h"
#include "screen/ctools.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"

namespace nj {

char field[field_buffer_bytes];

// Whether a zero amount of form `type` is painted as underscores (1) or left blank (0). This
// state hook answers 0 for every form.
int dash_fill(int type) {
    (void)type;
    return 0;
}

namespace {

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;

// The question window and the catalogue of forms, whose choices keep their style's colour.
constexpr int question_page = 6;
constexpr int catalogue_page = 17;
// The return list, whose text fields keep their blanks.
constexpr int return_list_page = 12;

bool valid_page(int page) {
    return page >= 0 && page <= max_page;
}

void put_char(int row, int col, int ch) {
    if (col >= 1 && col <= screen_cols) scr_putc(row, col, ch);
}

// Puts `n` characters from column `col` of a row as put_char puts each: those outside columns
// 1-80 are dropped (a text runs off the row's end, never into the next row). Answers the column
// after them.
int put_chars(int row, int col, const unsigned char* s, int n) {
    const int from = col < 1 ? 1 : col;
    const int to = col + n - 1 > screen_cols ? screen_cols : col + n - 1;
    if (from <= to)
        scr_putn(row, from, reinterpret_cast<const char*>(s) + (from - col), to - from + 1);
    return col + n;
}

// A text byte is put as itself unless it starts a run of one character, a dictionary word (when
// words are expanded) or (`window` set) a window command. The bytes that may end a run of plain
// bytes: a repeat's "<", with `window` a window's "@",
// with `words` every word's code.
struct StopBytes {
    char bytes[2 + (0xAF - 0x7F + 1) + 1];
};
constexpr StopBytes stop_bytes(bool words, bool window) {
    StopBytes s{};
    int n = 0;
    s.bytes[n++] = '<';
    if (window) s.bytes[n++] = '@';
    for (int b = 0x7F; words && b <= 0xAF; ++b) {
        if (is_dict_code(static_cast<unsigned char>(b))) s.bytes[n++] = static_cast<char>(b);
    }
    s.bytes[n] = '\0';
    return s;
}
constexpr StopBytes stop_sets[2][2] = {{stop_bytes(false, false), stop_bytes(false, true)},
                                       {stop_bytes(true, false), stop_bytes(true, true)}};

// The end of the run of plain bytes that starts at `s`: the next byte that may end one found by
// one search of the C library, rather than a test of every byte.
const unsigned char* plain_run(const unsigned char* s, bool words, bool window) {
    const char* stops = stop_sets[words ? 1 : 0][window ? 1 : 0].bytes;
    const char* p = reinterpret_cast<const char*>(s);
    for (;;) {
        p += std::strcspn(p, stops);
        // A "<" without the two bytes of a repeat after it is plain: the text ends within them.
        if (*p == '<' && (p[1] == 0 || p[2] == 0)) {
            ++p;
            continue;
        }
        return reinterpret_cast<const unsigned char*>(p);
    }
}

int two_digits(const unsigned char* p) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return -1;
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// A window command: "@", then four two-digit numbers (top, left, bottom, right), each after a
// separator byte. Answers the bytes it takes (13), or 0 when the text ends before its end.
int window_command(const unsigned char* s) {
    for (int i = 1; i < 13; ++i) {
        if (s[i] == 0) return 0;
    }
    const int top = two_digits(s + 2);
    const int left = two_digits(s + 5);
    const int bottom = two_digits(s + 8);
    const int right = two_digits(s + 11);
    if (top >= 1 && bottom <= screen_rows && top < bottom && left >= 1 && right <= screen_cols &&
        left < right) {
        orvan_draw_window(top, left, bottom, right);
    }
    return 13;
}

}  // namespace

int put_screen_text(int row, int col, const char* text, bool dictionary) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        if (*s == '<' && s[1] != 0 && s[2] != 0) {
            const int n = s[1];
            if (n > 0 && col <= screen_cols) {
                const int shown = col + n - 1 > screen_cols ? screen_cols - col + 1 : n;
                if (col >= 1) scr_putcm(row, col, s[2], shown);
            }
            col += n;
            s += 3;
        } else if (dictionary && is_dict_code(*s)) {
            expand_str(*s);
            col = put_chars(row, col, reinterpret_cast<const unsigned char*>(taxval),
                            static_cast<int>(std::strlen(taxval)));
            ++s;
        } else {
            const unsigned char* end = plain_run(s + 1, dictionary, false);
            col = put_chars(row, col, s, static_cast<int>(end - s));
            s = end;
        }
    }
    return col;
}

bool screen_is(const char* name) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(screen, name, n) != 0) return false;
    for (std::size_t i = n; i < sizeof screen && screen[i]; ++i) {
        if (screen[i] != ' ') return false;
    }
    return true;
}

void display_text(int16_t form_index, int16_t page) {
    if (!valid_page(page) || form_index < 0 || form_index >= form_types) return;
    const table4& f = form[form_index];
    const textitem* texts = slot_texts(form_index);
    const int first = f.tpg[page];
    const int end =
        f.tpg[page + 1] < text_count(form_index) ? f.tpg[page + 1] : text_count(form_index);
    for (int i = first; i < end; ++i) {
        const textitem& t = texts[i];
        const int row = text_row(t);
        if (row < 1 || row > screen_rows || t.tptr == nullptr) continue;
        if (row == 1) {
            scr_attr = c_clear;
            scr_scrup(0, 1, 1, 1, 60);
        }
        static constexpr const unsigned char* style_attr[] = {&c_normtext, &c_hightext,
                                                              &c_windowtext, &c_windowdata};
        const unsigned char attr = *style_attr[text_style(t)];
        const bool hot = is_choice(t) && page != catalogue_page;
        int col = t.tcol;
        const auto* s = reinterpret_cast<const unsigned char*>(t.tptr);
        bool first_byte = true;
        while (*s) {
            // The hot letter of a menu choice stands out in the window data colour.
            scr_attr = hot ? (first_byte ? c_windowdata : c_windowtext) : attr;
            if (*s == '@' && i == first) {
                const int taken = window_command(s);
                if (taken > 0) {
                    s += taken;
                    continue;
                }
            }
            if (*s == '<' && s[1] != 0 && s[2] != 0) {
                const char run[4] = {'<', static_cast<char>(s[1]), static_cast<char>(s[2]), 0};
                col = put_screen_text(row, col, run, false);
                s += 3;
            } else if (is_dict_code(*s)) {
                const char word[2] = {static_cast<char>(*s), 0};
                col = put_screen_text(row, col, word, true);
                ++s;
            } else {
                // The characters up to the next run, word or window go on in one colour (the
                // hot letter alone in its own).
                const unsigned char* stop =
                    hot && first_byte ? s + 1 : plain_run(s + 1, true, i == first);
                col = put_chars(row, col, s, static_cast<int>(stop - s));
                s = stop;
            }
            first_byte = false;
        }
    }
}

void field_display_text(int16_t form_index, int16_t page, int16_t fld) {
    const table1a& d = slot_fields(form_index)[fld];
    const int len = d.len;
    const char letter = decode_type(d.dcode);
    field[0] = 0;
    switch (letter) {
        case 'A': {
            const char* v = fld_text(d);
            if (v == nullptr) break;
            new_str(field, v, field_buffer_bytes - 1);
            // Trailing blanks show as "_" but on page 12: docs/fidelity.md, "Return files: ...".
            const bool keep_blanks =
                form_index == 0 && page == return_list_page && screen_is("NJSCRN1.S91");
            if (!keep_blanks) {
                for (int j = static_cast<int>(std::strlen(field)) - 1; j >= 0 && field[j] == ' ';
                     --j) {
                    field[j] = '_';
                }
            }
            break;
        }
        case 'B':
        case 'Y': {
            const char* v = fld_text(d);
            field[0] = v ? *v : ' ';
            field[1] = 0;
            break;
        }
        case 'I': {
            const int16_t v = fld_int(d);
            if (v == 0) {
                fill(field, '_', len);
            } else {
                inttoa(v, field, len);
            }
            break;
        }
        case 'N':
            ftoa(fld_long(d), field, len, 0);
            break;
        case '$':
        case '%': {
            const int32_t v = fld_long(d);
            if (v == 0 && dash_fill(form_index) == 1) {
                fill(field, '_', len);
            } else {
                ftoa(v, field, len, 2);
            }
            break;
        }
        case 'Z':
        case '@': {
            const int32_t v = fld_long(d);
            if (v == 0) {
                fill(field, ' ', len);
                const int start = len >= 4 ? len - 4 : 0;
                std::memcpy(field + start, "0.00", 5);
            } else {
                ftoa(v, field, len, 2);
            }
            break;
        }
        default:
            xftoa(fld_long(d), field, len);
            break;
    }
}

void scr_dsply(int16_t form_index, int16_t page, int16_t text_flag) {
    if (!valid_page(page) || form_index < 0 || form_index >= form_types) return;
    if (text_flag == 1) display_text(form_index, page);
    const table4& f = form[form_index];
    const table1a* fields = slot_fields(form_index);
    const unsigned char* status = status_array(form_index);
    const int end =
        f.dpg[page + 1] < field_count(form_index) ? f.dpg[page + 1] : field_count(form_index);
    for (int i = f.dpg[page]; i < end; ++i) {
        const table1a& d = fields[i];
        if (d.drow < 1 || d.drow > screen_rows) continue;
        const unsigned char st = status ? status[i] : 0;
        if (st != 0) {
            scr_attr = c_hightext;
            put_char(d.drow, d.dcol - 3, st < 128 ? '*' : 'O');
        }
        scr_attr = (d.dcode & dc_window) ? c_windowdata : c_data;
        field_display_text(form_index, page, static_cast<int16_t>(i));
        put_chars(d.drow, d.dcol, reinterpret_cast<const unsigned char*>(field),
                  static_cast<int>(std::strlen(field)));
    }
}

int16_t setpage(int16_t form_index, int16_t fld) {
    if (form_index < 0 || form_index >= form_types) return 0;
    const table4& f = form[form_index];
    const int last = f.lpg < max_page ? f.lpg : max_page;
    for (int p = 1; p <= last; ++p) {
        if (fld >= f.dpg[p] && fld < f.dpg[p + 1]) return static_cast<int16_t>(p);
    }
    return f.lpg;
}

int16_t prompt(const char* question) {
    const table4& f = form[0];
    const int text = f.tpg[question_page] + 1;
    // The window keeps its own copy, so that the text item never points at a caller's buffer
    // that is gone.
    static char shown[field_buffer_bytes];
    new_str(shown, question, field_buffer_bytes - 1);
    if (text < f.tpg[question_page + 1] && text < text_count(0)) {
        tuser[text].tptr = shown;
        const int col = 40 - static_cast<int>(std::strlen(shown)) / 2;
        tuser[text].tcol = static_cast<unsigned char>(col < 1 ? 1 : col);
    }
    clear_key();
    ftbl[9] = 11;
    ftbl[10] = 12;
    page_adv = 0;
    fk_dsply();
    scr_attr = c_windowtext;
    scr_dsply(0, question_page, 1);
    menufld = 0;
    const int key = menu_hdlr(question_page);
    switch (key) {
        case 'Y':
        case 'y':
        case K_F9:
            return 1;
        case 'N':
        case 'n':
        case K_ESC:
        case K_F10:
            return 0;
        default:
            bell();
            return 0;
    }
}

}  // namespace nj
