#pragma once
// The numeric keypad as digits, for screens where the user types figures on it. A PC turns Num
// Lock on for that; a terminal is switched to its application keypad mode, in which the keypad
// keys send their own sequences (ESC O p ... ESC O y, ESC O n, ESC O M), read by the key decoder
// as the digits, the point and Enter whatever the terminal's own Num Lock says. The normal
// keypad mode comes back when the screen is left, and at the latest when the program ends.
namespace nj::plat {

// Turns the keypad to digits (true) or back to the terminal's normal keypad mode (false). Only
// the terminal backend is told; the state is kept whichever backend runs.
void keypad_digits(bool on);
// Whether the keypad is turned to digits.
bool keypad_digits_on();

}  // namespace nj::plat
