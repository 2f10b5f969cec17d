#pragma once
// Turns the bytes a terminal sends into the program's key codes: an ordinary key is its character
// (1-126), an extended key is 122 + its PC scan code (F1 = 181, Home = 193, Alt-R = 141, Ctrl-End
// = 239...), except F11 and F12, which come through as their raw scan codes 133 and 134.
//
// The decoder is a pure function of the bytes received so far. It knows every common spelling of
// each key (xterm and its relatives, tmux and screen, PuTTY, rxvt, the Linux console), from a
// table of exact strings (to which the terminal's own terminfo strings are added) and from the
// tables of the parametrised CSI and SS3 forms with their xterm modifier numbers.
//
// Alt arrives as an Esc prefix: ESC + letter is Alt-letter, ESC + digit is Alt-digit (never a
// function key), ESC - and ESC = are Alt-minus and Alt-equals. A lone ESC is Esc once no more
// bytes follow within the escape delay (the caller decides that and passes `final`); ESC ESC is
// an immediate Esc, the second ESC starting the next key. Sequences the program has no key for
// are consumed whole and dropped. The 8-bit CSI (0x9B) is read as ESC [. Characters outside ASCII
// are refused (their CP437 codes would collide with the extended key codes): the caller rings the
// bell.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keycodes.h"

namespace nj::plat {

// A terminfo key capability and the key code its string stands for.
struct CapKey {
    const char* cap;
    int key;
};
// The terminfo key strings the decoder takes over: F1-F12, the cursor and editing keys, Shift-Tab
// and the Ctrl forms of the cursor keys.
std::span<const CapKey> terminfo_keys();

// The code of Alt + an ASCII letter or digit (either case), '-' or '='; 0 for any other byte.
int alt_key(uint8_t ch);

// Outcome of one decoding step.
enum : int {
    kKeyIncomplete = -1,  // the bytes begin a sequence: wait for more (or pass final)
    kKeyNone = 0,         // bytes consumed, no key (an unknown sequence, a NUL)
    kKeyRefused = -2,     // a character outside ASCII was consumed: ring the bell
};

struct Decoded {
    int key;   // a key code (> 0) or one of the outcomes above
    int used;  // bytes consumed (0 with kKeyIncomplete)
};

// One exact byte string and its key.
struct KeyString {
    std::string bytes;
    int key;
};

// The exact strings the decoder tries first, longest match wins.
struct KeyTable {
    std::vector<KeyString> strings;
};

// The built-in table (the strings that the CSI and SS3 rules below do not cover by themselves,
// such as the Linux console's ESC [ [ A for F1).
KeyTable builtin_key_table();

// Adds a terminal's own string for a key, replacing an entry with the same bytes. Strings that do
// not begin with ESC, are shorter than three bytes (so ESC + digit stays Alt-digit) or longer
// than 16 are ignored; answers whether it was added.
bool add_key_string(KeyTable& table, std::string_view bytes, int key);

// Decodes the first key of bytes[0..n). `final` says that no further bytes will arrive for now
// (the escape delay ran out): an incomplete sequence is then resolved (a lone ESC is Esc, ESC O
// is Alt-O) or dropped, and kKeyIncomplete is never answered. With n == 0 the answer is
// {kKeyIncomplete, 0} whatever `final` says.
Decoded decode_key(const uint8_t* bytes, size_t n, bool final, const KeyTable& table);

// Modifier bits of the Linux console's shift state (TIOCLINUX 6).
constexpr int kModShift = 1, kModCtrl = 4, kModAlt = 8;
// On the Linux console, End and Ctrl-End send the same bytes; the modifier state held while the
// key was read tells them apart. Answers the key as it is with those modifiers held (Ctrl turns
// Home, End, the arrows, PgUp, PgDn and F1-F10 into their Ctrl codes; Shift turns Tab into
// Shift-Tab, and F11 and F12 into Shift-F1 and Shift-F2, which send the same bytes); other keys
// are unchanged.
int apply_console_modifiers(int key, int mods);

}  // namespace nj::plat
