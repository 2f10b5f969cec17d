// The print menu and the printer set-up screens.
#include "print/prtsetup.h"

#include <cstring>
#include <initializer_list>

#include "print/printer.h"
#include "screen/ctools.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj {

namespace {

// These pages belong to the screen set in slot 0, so print_sel must have loaded printscr before a
// function here binds or paints one of them.
constexpr int16_t menu_page = 2;
constexpr int16_t define_page = 3;
constexpr int16_t types_page = 4;
constexpr int16_t codes_page = 5;
constexpr int16_t setup_page = 7;
constexpr int16_t options_page = 8;
constexpr int16_t ports_page = 9;

constexpr int label_help = 1;
constexpr int label_go = 2;
constexpr int label_return = 4;

// The screen area of the print menu's window, saved while another screen is over it.
constexpr int area_top = 3, area_left = 13, area_bottom = 22, area_right = 78;
// Both bounds are inclusive and a text cell takes two bytes, so the area is 20 rows by 66 columns
// by 2, or 2640 bytes. savescreen and restorescreen must be given the same four bounds, or the
// picture would no longer fit the buffer.
unsigned char menu_area[(area_bottom - area_top + 1) * (area_right - area_left + 1) * 2];

// The texts the display fields show, blank-padded to their widths.
char shown_printer[13];
// The longest pair of modes, "Data Only; Substitute", has exactly 21 characters, which leaves one
// byte for the terminator. A longer mode name would be cut by show_text.
char shown_modes[22];
char shown_codes[14];
char shown_port[5];
char shown_setup[21];

// The define printer screen reopens on the choice used last.
int16_t define_choice = 0;

// The codes are stored by byte position, not by code: code_table[b][r] is byte b of code r, so
// reading one whole code means stepping through the tables with r fixed.
int16_t* const code_table[code_table_bytes] = {printer_codea, printer_codeb, printer_codec,
                                               printer_coded, printer_codee};

// `text` cut or blank-padded to `width`.
void show_text(char* dest, int width, const char* text) {
    // `dest` needs width + 1 bytes. The padding overwrites what a longer earlier text left in the
    // field: "N/A" after "Default Codes" gets ten blanks behind it.
    int k = 0;
    for (; k < width && text[k]; ++k) dest[k] = text[k];
    for (; k < width; ++k) dest[k] = ' ';
    dest[width] = '\0';
}

// F1 Help and F10 Return offered (and F2 Go where `go`), Esc an exit key.
void screen_keys(bool go = false) {
    // eop_key goes back to 0 here, so a screen that wants another end key must set it after this
    // call, as set_printer_string does.
    clear_key();
    ftbl[1] = label_help;
    if (go) ftbl[2] = label_go;
    ftbl[10] = label_return;
    ekey[0] = K_ESC;
    page_adv = 0;
    eop_key = 0;
}

// Leaves the rows without a page, so callers must paint again. define_printer does so by answering
// '1', which makes print_sel call it once more.
void clear_rows() {
    scr_attr = c_clear;
    scr_scrup(0, 3, 1, 22, 80);
}

// scr_attr is shared, and clear_rows leaves its own colour there, so it has to be set again before
// the page is drawn.
void paint(int16_t page) {
    fk_dsply();
    set_addr(0);
    scr_attr = c_windowtext;
    scr_dsply(0, page, 1);
}

// Meant for menus, where a letter can be a command. The screens with entry fields test their keys
// themselves, since a Q may be text there.
bool leaves(int key) {
    return key == K_ESC || key == 'Q' || key == 'q' || key == K_F10;
}

// A menu of choices '1' .. `last` over page `page`; answers the choice, or 0 when it was left.
char choose(int16_t page, char last) {
    // The outer loop sets up the keys and paints again after help; the inner one asks again after
    // an invalid key with the page left standing. The choice is answered as a character, '5' and
    // not 5, so the number 0 can't be mistaken for one.
    for (;;) {
        screen_keys();
        paint(page);
        menufld = 0;
        for (;;) {
            const int c = menu_hdlr(page);
            if (c >= '1' && c <= last) return static_cast<char>(c);
            if (leaves(c)) return 0;
            if (c == K_F1) {
                help();
                clear_rows();
                break;
            }
            message(msg_invalid_value);
        }
    }
}

}  // namespace

const char* printer_type_name(char type) {
    switch (type) {
        case '1':
            return "Epson 9-pin";
        case '2':
            return "Epson 24-pin";
        case '3':
            return "IBM 9-pin";
        case '4':
            return "IBM 24-pin";
        case '5':
            return "HP Laserjet";
        case '6':
            return "HP Deskjet";
        default:
            return "";
    }
}

// `out` must hold at least 22 bytes, as nothing here checks its size. Values outside those tested
// fall to the last name: Graphic for pr_opt2, Laser for pr_opt5.
void print_modes_text(char* out) {
    const char* main = pr_opt2 == '1'   ? "Draft; "
                       : pr_opt2 == '2' ? "Data Only; "
                       : pr_opt2 == '3' ? "Laser; "
                                        : "Graphic; ";
    const char* supporting = pr_opt5 == '1' ? "Substitute" : pr_opt5 == '2' ? "Data Only" : "Laser";
    std::strcpy(out, main);
    std::strcat(out, supporting);
}

int16_t adjustment_value(const char* typed) {
    const char* p = typed;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    // Either sign is stepped over, but only '-' sets the flag. For "-2 " the digits then give 2,
    // the blank ends the loop and the answer is -2.
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0');
    return static_cast<int16_t>(negative ? -v : v);
}

// The outer loop rebuilds the shown texts, binds and paints; the inner one reads keys until a
// choice needs a repaint or ends the menu. Changes made on the other screens therefore show up as
// soon as the user is back.
int print_sel() {
    if (!command_screens(printscr)) return K_F10;
    clear_rows();
    int16_t position = 0;
    int result = K_F10;
    for (bool done = false; !done;) {
        screen_keys();
        char modes[32];
        print_modes_text(modes);
        show_text(shown_printer, 12, printer_type_name(pr_type1));
        show_text(shown_modes, 21, modes);
        if (!bind_page(menu_page, {value_of(shown_printer), value_of(shown_modes)})) {
            screens_refused();
            return K_F10;
        }
        paint(menu_page);
        // The picture must be taken here, after the paint and before another screen opens, because
        // every restore below brings back this copy.
        savescreen(area_top, area_left, area_bottom, area_right, menu_area);
        for (bool redraw = false; !redraw && !done;) {
            menufld = position;
            const int c = menu_hdlr(menu_page);
            position = menufld;
            switch (c) {
                case '1':
                    // The next position has to be worked out before define_printer runs, since
                    // that screen puts its own choice into menufld.
                    position = static_cast<int16_t>(next_choice(menu_page, menufld));
                    // Shown again at once while it answers '1'; what a question or another
                    // screen left around it goes first: the print menu's picture comes back.
                    while (define_printer() == '1') {
                        restorescreen(area_top, area_left, area_bottom, area_right, menu_area);
                    }
                    restorescreen(area_top, area_left, area_bottom, area_right, menu_area);
                    redraw = true;
                    break;
                case '2':
                    position = static_cast<int16_t>(next_choice(menu_page, menufld));
                    print_format();
                    restorescreen(area_top, area_left, area_bottom, area_right, menu_area);
                    redraw = true;
                    break;
                case '3':
                case '4':
                    // The menu key is turned into the option's value: '3' stores '1' for all
                    // forms, '4' stores '2' for selected ones.
                    pr_opt1 = c == '3' ? '1' : '2';
                    result = K_F2;
                    done = true;
                    break;
                case K_F1:
                    help();
                    clear_rows();
                    redraw = true;
                    break;
                default:
                    if (leaves(c)) {
                        result = K_F10;
                        done = true;
                    } else {
                        message(msg_invalid_value);
                    }
                    break;
            }
            // menufld may come back negative, and the next pass would hand that to menu_hdlr as
            // the starting choice.
            if (position < 0) position = 0;
        }
    }
    use_screens(menuscr);
    return result;
}

// Handles one valid choice per call. After a sub-screen it answers '1' instead of looping, so that
// the caller can put the menu's picture back and the next call builds the texts from the changed
// settings.
char define_printer() {
    screen_keys();
    show_text(shown_printer, 12, printer_type_name(pr_type1));
    show_text(shown_codes, 13,
              hp_printer()                   ? "N/A"
              : printer_code_override == 'D' ? "Default Codes"
                                             : "Manually Set");
    // pr_connect1 holds the port's digit as a character, so '2' makes "LPT2".
    const char port[5] = {'L', 'P', 'T', pr_connect1, '\0'};
    show_text(shown_port, 4, port);
    show_text(shown_setup, 20, pr_setup1);
    if (!bind_page(define_page, {value_of(shown_printer), value_of(shown_codes),
                                 value_of(shown_port), value_of(shown_setup)})) {
        message(msg_not_installed);
        return ' ';
    }
    paint(define_page);
    for (;;) {
        menufld = define_choice;
        const int c = menu_hdlr(define_page);
        // Kept even when the key is invalid or leaves the screen, so the next call starts from the
        // same place.
        define_choice = menufld;
        switch (c) {
            case '1':
                select_printer();
                return '1';
            case '2':
                if (hp_printer()) {
                    message(msg_hp_codes);
                } else {
                    set_control_codes();
                }
                return '1';
            case '3':
                set_printer_connection();
                return '1';
            case '4':
                set_printer_string();
                return '1';
            case K_F1:
                help();
                clear_rows();
                return '1';
            default:
                if (leaves(c)) return ' ';
                message(msg_invalid_value);
                break;
        }
    }
}

void select_printer() {
    const char c = choose(types_page, '6');
    if (c == 0) return;
    pr_type1 = c;
    // The question comes up only for hand-set codes, and any answer but yes keeps 'M'. It must be
    // settled before printer_defaults runs: with 'M' the hand-set codes survive the change of
    // type, with 'D' the new driver's codes replace them.
    if (printer_code_override == 'M' &&
        prompt("Shall I reset printer codes to default values?") == 1) {
        printer_code_override = 'D';
    }
    printer_defaults();
}

void set_printer_connection() {
    const char c = choose(ports_page, '4');
    if (c != 0) pr_connect1 = c;
}

void set_printer_string() {
    // The page works on pr_setup1 itself and no copy is taken, so leaving with Esc does not bring
    // the earlier string back.
    if (!bind_page(setup_page, {value_of(pr_setup1)})) {
        message(msg_not_installed);
        return;
    }
    for (;;) {
        screen_keys();
        eop_key = K_ENTER;
        paint(setup_page);
        const int k = scr_hdlr(0, setup_page);
        if (k != K_F1) return;
        help();
        clear_rows();
    }
}

// Edits go straight into the live code tables. The copy made first is what allows a "no" at the
// end to undo them; it covers the first editable_printer_codes entries, the ones bound to the
// page.
void set_control_codes() {
    int16_t before[code_table_bytes][editable_printer_codes];
    for (int b = 0; b < code_table_bytes; ++b) {
        std::memcpy(before[b], code_table[b], sizeof before[b]);
    }
    const int first = form[0].dpg[codes_page];
    // The first field of the following page marks the end of this one, which keeps the binding
    // below from reaching into that page's fields.
    const int end = form[0].dpg[codes_page + 1];
    for (int r = 0; r < editable_printer_codes; ++r) {
        for (int b = 0; b < code_table_bytes; ++b) {
            // The fields run code by code, with the bytes of a code side by side. With five bytes
            // to a code, the third byte of the second code (r = 1, b = 2) is field first + 7.
            const int k = first + r * code_table_bytes + b;
            if (k < end && k < field_count(0) &&
                !bind_value(duser[k], value_of(code_table[b][r]))) {
                message(msg_not_installed);
                return;
            }
        }
    }
    for (;;) {
        screen_keys(true);
        paint(codes_page);
        const int k = scr_hdlr(0, codes_page);
        if (k == K_ESC || k == K_F10) break;
        if (k == K_F1) {
            help();
            clear_rows();
        }
    }
    // The tables already hold the new values at this point. Yes marks them as hand-set and has the
    // printer commands rebuilt from them; otherwise the saved values return and
    // printer_code_override stays as it was.
    if (prompt("Are you sure you want to change control codes?") == 1) {
        printer_code_override = 'M';
        override_printer_codes();
    } else {
        for (int b = 0; b < code_table_bytes; ++b) {
            std::memcpy(code_table[b], before[b], sizeof before[b]);
        }
    }
}

void print_format() {
    if (!bind_page(options_page,
                   {value_of(pr_opt2), value_of(pr_opt5), value_of(pr_opt7), value_of(pr_opt12),
                    value_of(pr_opt13), value_of(pr_opt10), value_of(pr_opt3), value_of(horiz_in),
                    value_of(vert_in), value_of(pr_opt11)})) {
        message(msg_not_installed);
        return;
    }
    for (;;) {
        screen_keys(true);
        paint(options_page);
        const int k = scr_hdlr(0, options_page);
        // Any key but F1 that ends the page keeps the options as typed, Esc included.
        if (k != K_F1) break;
        help();
        clear_rows();
    }
    // The page edits the adjustments as text, so the numbers must be taken again after each visit.
    // A text without a number, such as "x", sets its adjustment to 0.
    horiz_adj = adjustment_value(horiz_in);
    vert_adj = adjustment_value(vert_in);
}

}  // namespace nj
