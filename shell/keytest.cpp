/*
 * Turns key codes into readable names and runs a screen that lists each key as it is read. For
 * every key, keytest() fetches the code and the raw bytes behind it, has key_name() put the code
 * into words, and scrolls the finished line in at the bottom of the list. The console must be
 * started before keytest() is called.
 */
#include "shell/keytest.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/keydecode.h"
#include "screen/keystat.h"
#include "screen/video.h"

namespace nj {

namespace {

// Rows 7 to 21 scroll, which keeps the latest 15 keys in view and leaves the headings on row 6 in
// place.
constexpr int kListTop = 7;
constexpr int kListBottom = 21;

// The index counts from zero: 0 gives F1 and 9 gives F10.
std::string fkey_name(const char* prefix, int i) {
    return std::string(prefix) + "F" + std::to_string(i + 1);
}

}  // namespace

std::string key_name(int code) {
    switch (code) {
        case K_BACKSPACE:
            return "Backspace";
        case K_TAB:
            return "Tab";
        case K_ENTER:
            return "Enter";
        case K_ESC:
            return "Esc";
        case K_SPACE:
            return "Space";
        case K_SHIFT_TAB:
            return "Shift-Tab";
        case K_F11:
            return "F11";
        case K_F12:
            return "F12";
        case K_HOME:
            return "Home";
        case K_UP:
            return "Up";
        case K_PGUP:
            return "PgUp";
        case K_LEFT:
            return "Left";
        case K_RIGHT:
            return "Right";
        case K_END:
            return "End";
        case K_DOWN:
            return "Down";
        case K_PGDN:
            return "PgDn";
        case K_INS:
            return "Ins";
        case K_DEL:
            return "Del";
        case K_CTRL_LEFT:
            return "Ctrl-Left";
        case K_CTRL_RIGHT:
            return "Ctrl-Right";
        case K_CTRL_END:
            return "Ctrl-End";
        case K_CTRL_PGDN:
            return "Ctrl-PgDn";
        case K_CTRL_HOME:
            return "Ctrl-Home";
        case K_CTRL_PGUP:
            return "Ctrl-PgUp";
        case K_ALT_MINUS:
            return "Alt-minus";
        case K_ALT_EQUALS:
            return "Alt-equals";
        default:
            break;
    }
    // Each run of ten codes is consecutive: F1 is 181, so 190 gives index 9, "F10". F11 and F12
    // lie outside the run and are named in the switch.
    if (code >= K_F1 && code < K_F1 + 10) return fkey_name("", code - K_F1);
    if (code >= K_SHIFT_F1 && code < K_SHIFT_F1 + 10) return fkey_name("Shift-", code - K_SHIFT_F1);
    if (code >= K_CTRL_F1 && code < K_CTRL_F1 + 10) return fkey_name("Ctrl-", code - K_CTRL_F1);
    if (code >= K_ALT_F1 && code < K_ALT_F1 + 10) return fkey_name("Alt-", code - K_ALT_F1);
    // Alt codes are looked up in reverse, by trying each character until alt_key() gives the code
    // sought.
    for (int c = 'A'; c <= 'Z'; ++c)
        if (plat::alt_key(static_cast<uint8_t>(c)) == code)
            return std::string("Alt-") + static_cast<char>(c);
    for (int c = '0'; c <= '9'; ++c)
        if (plat::alt_key(static_cast<uint8_t>(c)) == code)
            return std::string("Alt-") + static_cast<char>(c);
    // Codes 8, 9 and 13 never get here, as the switch has named them Backspace, Tab and Enter.
    if (code >= 1 && code <= 26) return std::string("Ctrl-") + static_cast<char>('A' + code - 1);
    if (code > 32 && code < 127) return std::string("'") + static_cast<char>(code) + "'";
    return "code " + std::to_string(code);
}

void keytest() {
    settext80();
    monitor = bios_monitor();
    default_colours();
    get_cursor_size();
    set_cursor(1);
    scr_attr = c_normtext;
    scr_scrup(0, 1, 1, 25, 80);
    scr_attr = c_hightext;
    scr_puts(1, 2, "nj91 key test");
    scr_attr = c_normtext;
    scr_puts(3, 2, "Press any key: the code the program receives for it is listed below.");
    scr_puts(4, 2, "Press Esc twice in a row to leave.");
    scr_attr = c_hightext;
    scr_puts(6, 2, "Key    Code  Name           Bytes from the terminal");
    timebuf[0] = '\0';
    dos_keystat(1);

    int count = 0;
    int previous = 0;
    for (;;) {
        const int key = read_key();
        ++count;
        std::string bytes;
        for (unsigned char b : plat::console_key_bytes()) {
            // Two digits, a blank and the NUL fill the four characters exactly.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", b);
            bytes += hex;
        }
        char line[96];
        // The byte column is cut at 40 characters, enough for 13 whole bytes at three characters
        // each.
        std::snprintf(line, sizeof line, "#%-5d %4d  %-14s %-40.40s", count, key,
                      key_name(key).c_str(), bytes.c_str());
        scr_attr = c_normtext;
        scr_scrup(1, kListTop, 1, kListBottom, 80);
        scr_attr = c_windowdata;
        scr_puts(kListBottom, 2, line);
        // Tested after drawing, so the second Esc is listed too. A key in between resets the pair
        // through previous.
        if (key == K_ESC && previous == K_ESC) break;
        previous = key;
    }
}

}  // namespace nj
