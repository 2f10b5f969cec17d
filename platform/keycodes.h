#pragma once
// The key codes of the program: an ordinary key is its character code; an extended key is 122 +
// its scan code, as the PC keyboard reports it. The key decoder produces them
// (platform/keydecode.h) and everything above reads them by these names. <linux/keyboard.h> defines
// macros of some of the same names (K_F1, K_HOME, ...): a source that includes it names no key code
// (the terminal backend takes its key capabilities from terminfo_keys() of platform/keydecode.h).

namespace nj {

constexpr int kExtended = 122;  // extended key = kExtended + scan code

enum Key : int {
    K_BACKSPACE = 8,
    K_TAB = 9,
    K_ENTER = 13,
    K_ESC = 27,
    K_SPACE = 32,
    K_PLUS = 43,
    K_F11 = 133,
    K_F12 = 134,
    K_SHIFT_TAB = 137,
    K_ALT_R = 141,
    K_ALT_T = 142,
    K_ALT_S = 153,
    K_ALT_D = 154,
    K_ALT_F = 155,
    K_F1 = 181,  // F1-F10: 181-190
    K_F2 = 182,
    K_F3 = 183,
    K_F4 = 184,
    K_F5 = 185,
    K_F6 = 186,
    K_F7 = 187,
    K_F8 = 188,
    K_F9 = 189,
    K_F10 = 190,
    K_HOME = 193,
    K_UP = 194,
    K_PGUP = 195,
    K_LEFT = 197,
    K_RIGHT = 199,
    K_END = 201,
    K_DOWN = 202,
    K_PGDN = 203,
    K_INS = 204,
    K_DEL = 205,
    K_SHIFT_F1 = 206,  // Shift-F1 ... Shift-F10: 206-215
    K_CTRL_F1 = 216,   // Ctrl-F1 ... Ctrl-F10: 216-225
    K_ALT_F1 = 226,    // Alt-F1 ... Alt-F10: 226-235
    K_CTRL_LEFT = 237,
    K_CTRL_RIGHT = 238,
    K_CTRL_END = 239,
    K_CTRL_PGDN = 240,
    K_CTRL_HOME = 241,
    K_ALT_1 = 242,  // Alt-1 ... Alt-9, Alt-0, Alt-minus, Alt-equals: 242-253
    K_ALT_2 = 243,
    K_ALT_3 = 244,
    K_ALT_4 = 245,
    K_ALT_5 = 246,
    K_ALT_6 = 247,
    K_ALT_7 = 248,
    K_ALT_8 = 249,
    K_ALT_9 = 250,
    K_ALT_0 = 251,
    K_ALT_MINUS = 252,
    K_ALT_EQUALS = 253,
    K_CTRL_PGUP = 254,
};

}  // namespace nj
