// The pop-up calculator and the transfer of its result into a form field.
#include "calculator/calc.h"

#include <cmath>
#include <cstring>

#include "platform/console.h"
#include "platform/keypad.h"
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

constexpr int16_t calc_page = 7;  // memory, total, entry and pending operator, in this order
constexpr int calc_fields = 4;
constexpr int win_top = 8, win_left = 27, win_bottom = 20, win_right = 51;

// The keyboard flags of the shift keys held down, which are never written back, and Num Lock.
constexpr uint8_t kb_shift_keys = 0x03;
constexpr uint8_t kb_num_lock = 0x20;

// Label numbers of F1-F10 in the calculator: Help, C Ent., C Mem, C All, Mem +, Mem -, R Mem,
// none, Save R, NoSave.
constexpr int16_t calc_labels[11] = {0, 1, 13, 14, 15, 16, 17, 18, 0, 19, 20};
constexpr int16_t calc_end_keys[] = {K_ESC, '+', '-', '*', '=', '/', K_ENTER};

bool within_limits(double r) {
    return r <= calc_max && r >= calc_min;
}

// The entry read as a decimal number: leading blanks, a sign, digits with one point, as far as
// the text is such a number; 0 when it has no digits. The digits (at most 10) are exact in a
// double, so the one division gives the nearest double to the decimal value.
double entry_value(const char* entry) {
    const char* p = entry;
    while (*p == ' ') ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    double digits = 0;
    double scale = 1;
    bool point = false;
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + (*p - '0');
            if (point) scale *= 10;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    const double v = digits / scale;
    return negative ? -v : v;
}

void blank_entry(char* entry) {
    fill(entry, ' ', calc_entry_chars);
    entry[calc_entry_chars] = '\0';
}

// Memory plus or minus the accumulator; refused with message 42 beyond the limits.
void to_memory(int32_t* memory, int32_t* accumulator, int sign) {
    const int64_t sum = int64_t{*memory} + sign * int64_t{*accumulator};
    if (sum > calc_max || sum < calc_min) {
        message(msg_calc_limits);
        return;
    }
    *memory = static_cast<int32_t>(sum);
    *accumulator = 0;
}

void calc_keys() {
    clear_key();
    for (int n = 1; n <= 10; ++n) ftbl[n] = calc_labels[n];
    int j = 0;
    for (int16_t key : calc_end_keys) ekey[j++] = key;
    eop_key = 0;
    page_adv = 0;
    fk_dsply();
}

// The window drawn from scratch: its area cleared in the window colour, texts and values.
void draw_window() {
    scr_attr = c_windowtext;
    scr_scrup(0, win_top, win_left, win_bottom, win_right);
    scr_dsply(0, calc_page, 1);
}

}  // namespace

void math(char op, char* entry, int32_t* accumulator) {
    const double v = entry_value(entry);
    const double cents = v * 100.0;
    const double a = *accumulator;
    double r = a;
    switch (op) {
        case '+':
            r = a + cents;
            break;
        case '-':
            r = a - cents;
            break;
        case '*':
            r = a * v;
            break;
        case '/':
            if (v != 0) r = a / v;
            break;
        default:
            break;
    }
    if (within_limits(r)) {
        *accumulator = static_cast<int32_t>(std::round(r));  // half a cent goes away from zero
    } else {
        message(msg_calc_limits);
    }
    blank_entry(entry);
}

void calc_entry_text(int32_t amount, char* entry) {
    char text[32];
    ftoa(amount, text, calc_entry_chars, 2);
    if (std::strlen(text) > static_cast<std::size_t>(calc_entry_chars)) {
        fill(entry, '*', calc_entry_chars);  // no room, as a field too narrow for its figure
    } else {
        std::memcpy(entry, text, calc_entry_chars);
    }
    entry[calc_entry_chars] = '\0';
}

namespace {

// Num Lock on (so the keypad types digits) and no whole-dollar rounding while the window is open;
// both put back, and the window's fields given their values back, however it closes.
class OpenWindow {
  public:
    OpenWindow()
        : flags_(static_cast<uint8_t>(plat::console_kbflags() & ~kb_shift_keys)),
          keypad_(plat::keypad_digits_on()),
          whole_(whole_dol) {
        if (!(flags_ & kb_num_lock)) plat::console_set_kbflags(flags_ | kb_num_lock);
        plat::keypad_digits(true);
        whole_dol = 'N';
    }
    ~OpenWindow() {
        for (int k = 0; k < bound_; ++k) duser[first_ + k].uval = uval_[k];
        plat::console_set_kbflags(flags_);
        plat::keypad_digits(keypad_);
        whole_dol = whole_;
    }
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;

    // Points the window's fields from `first` on at the calculator's values; false when one of
    // them does not fit its value.
    bool bind(int first, const Value (&values)[calc_fields]) {
        first_ = first;
        bool ok = true;
        for (int k = 0; k < calc_fields; ++k) {
            uval_[k] = duser[first + k].uval;
            bound_ = k + 1;
            if (!bind_value(duser[first + k], values[k])) ok = false;
        }
        return ok;
    }

  private:
    uint8_t flags_;
    bool keypad_;
    char whole_;
    int first_ = 0;
    int bound_ = 0;
    void* uval_[calc_fields] = {};
};

// The calculator's cycles until it is left: true for F9 (transfer), false for Esc or F10.
bool run_window(int32_t* result) {
    int32_t memory = 0;
    int32_t accumulator = 0;
    char entry[calc_entry_chars + 1];
    blank_entry(entry);
    char op = '+';

    OpenWindow window;
    set_addr(0);
    const bool loaded = use_screens(menuscr) == 1;
    const int first = form[0].dpg[calc_page];
    const Value values[calc_fields] = {value_of(memory), value_of(accumulator), value_of(entry),
                                       value_of(op)};
    if (!loaded || form[0].dpg[calc_page + 1] - first < calc_fields ||
        first + calc_fields > field_count(0) || !window.bind(first, values)) {
        message(msg_not_installed);
        wait_for_keyboardhit();
        return false;
    }

    calc_keys();
    draw_window();
    for (;;) {
        const int key = scr_hdlr(0, calc_page);
        bool full = false;
        switch (key) {
            case '+':
            case '-':
            case '*':
            case '/':
                // In typing order, not by precedence: docs/fidelity.md, "The form handler, ...".
                math(op, entry, &accumulator);
                *result = accumulator;
                op = static_cast<char>(key);
                break;
            case '=':
            case K_ENTER:
                math(op, entry, &accumulator);
                *result = accumulator;
                op = '+';
                break;
            case K_F1:
                help();
                full = true;
                break;
            case K_F2:
                blank_entry(entry);
                break;
            case K_F3:
                memory = 0;
                break;
            case K_F4:
                accumulator = 0;
                blank_entry(entry);
                break;
            case K_F5:
                to_memory(&memory, &accumulator, 1);
                break;
            case K_F6:
                to_memory(&memory, &accumulator, -1);
                break;
            case K_F7:
                calc_entry_text(memory, entry);
                break;
            case K_ESC:
            case K_F10:
                return false;
            case K_F9:
                return true;
            default:
                break;
        }
        if (full) {
            calc_keys();
            draw_window();
        } else {
            scr_dsply(0, calc_page, 0);
        }
    }
}

}  // namespace

int calculator(int32_t* result) {
    *result = 0;
    if (!run_window(result)) return 0;
    // With whole_dol as it was again: a return kept in whole dollars gets the result rounded.
    *result = nj::round(*result);
    return 1;
}

void choice_calculator(int16_t type, int16_t fld) {
    int32_t result = 0;
    const int transfer = calculator(&result);
    set_addr(type);
    // The field's descriptor must be the form's own: its screens are the ones loaded.
    if (!transfer || type < FT_1040 || type >= form_types || frminmem != type) return;
    if (fld < 0 || fld >= field_count(type)) return;
    const table1a& d = dsupp[fld];
    // Stored with the return left as saved: docs/fidelity.md, "The form handler, ...".
    switch (decode_type(d.dcode)) {
        case '$':
        case 'Z':
        case 'X':
            set_fld_long(d, result);
            break;
        case 'N':
            set_fld_long(d, result / 100);
            break;
        default:
            break;
    }
}

}  // namespace nj
