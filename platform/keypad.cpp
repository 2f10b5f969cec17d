// The terminal's application keypad mode while figures are typed on the keypad.
#include "platform/keypad.h"

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/terminal.h"

namespace nj::plat {

namespace {

const std::string kApplicationKeypad = "\033=";  // DECKPAM
const std::string kNormalKeypad = "\033>";       // DECKPNM

bool g_digits = false;
bool g_exit_hook = false;

// A program that ends while the keypad is turned leaves the terminal's keypad as it found it.
// Runs before the terminal is restored (that handler was registered earlier).
void normal_keypad_at_exit() {
    if (g_digits) keypad_digits(false);
}

}  // namespace

void keypad_digits(bool on) {
    if (on == g_digits) return;
    g_digits = on;
    if (console_kind() != ConsoleKind::terminal || !term_is_open()) return;
    term_write(on ? kApplicationKeypad : kNormalKeypad);
    if (on && !g_exit_hook) {
        g_exit_hook = true;
        std::atexit(normal_keypad_at_exit);
    }
}

bool keypad_digits_on() {
    return g_digits;
}

}  // namespace nj::plat
