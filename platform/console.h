#pragma once
// The console: where the virtual screen (platform/screenbuf.h) is shown and where keys come from.
// There are two backends:
//
// - the terminal (platform/terminal.h): the screen is sent to the user's terminal when the
//   program is about to wait for a key (console_idle), when it has been drawing for a while
//   without waiting (console_wrote, so a notice flashed during long work appears), and at exit;
//   each time only the changed cells go out, in one write. Keys are decoded from the bytes the
//   terminal sends (platform/keydecode.h). Typed Ctrl-C, Ctrl-Z and Ctrl-S arrive as the
//   characters 3, 26 and 19, as they did from the PC keyboard: they neither kill nor stop the
//   program, so no keystroke can end it in the middle of writing a file.
// - headless (platform/headless.h), for tests: keys come from a queue and the screen is read
//   back directly. When the program waits for a key and the queue is empty, the run ends: the
//   hook given to headless_on_dry runs (the binary's hook prints the screen and exits with status
//   0), or, without a hook, a HeadlessDry exception is thrown, which a unit test catches.
//
// Before either is started the console behaves as an empty headless one: waiting for a key ends
// the run the same way, so a test that forgot to start it fails instead of hanging.
//
// Key codes are those of the screen layer: an ordinary key is its character, an extended key
// 122 + its scan code (platform/keydecode.h lists them).
#include <cstdint>
#include <string>

namespace nj::plat {

enum class ConsoleKind { none, terminal, headless };

constexpr int kDefaultEscDelayMs = 50;

struct ConsoleOptions {
    int esc_delay_ms = kDefaultEscDelayMs;  // a lone Esc is taken as Esc after this long
};

// Starts the terminal backend. False, with the reason in *why, when there is no usable terminal.
// The terminal is restored at exit (normal end, abend, fatal signal) whatever happens.
bool console_start_terminal(const ConsoleOptions& options, std::string* why);
// Starts (or restarts, from scratch) the headless backend: blank screen in 0x07, cursor at row 1
// column 1 with the normal shape, empty key queue, keyboard flags 0, a fixed clock.
void console_start_headless();
ConsoleKind console_kind();

// Sends the screen's changes to the terminal (headless: nothing).
void console_flush();
// Tells the console that the program drew on the screen; when it has not flushed for a while
// (50 ms) it flushes now.
void console_wrote();
// True when a key is waiting to be read; never waits. Keys typed while the terminal is smaller than
// 80 x 25 (the notice hides the screen) are refused with the bell; keys typed before it became
// small wait until it is large enough again.
bool console_key_waiting();
// The next key; waits for one if none is waiting (headless: the run ends when none is queued).
int console_read_key();
// The bytes the terminal sent for the key last read (empty for a queued headless key code).
const std::string& console_key_bytes();
// Flushes, then sleeps until input arrives or max_ms pass (and no longer than it takes to decide
// a pending Esc). Headless: ends the run when the key queue is empty.
void console_idle(int max_ms);
// A monotonic clock in milliseconds, for measuring idle time.
int64_t console_clock_ms();
// Holds the signals that ask the program to stop (hangup, SIGTERM, SIGINT, SIGQUIT) for the
// program to take at a safe point, instead of ending it at once (see platform/signals.h).
void console_hold_stop_signals(bool hold);
// The stopping signal held, 0 when none arrived.
int console_stop_signal();
// Restores the terminal and ends the program by signal `sig`, after the end hook, when one is set.
[[noreturn]] void console_end_by_signal(int sig);
// The end hook: run as the program ends by a signal it held, for output that still waits in
// memory (the pages of a print run). One at a time; nullptr removes it.
using ConsoleEndHook = void (*)();
void console_set_end_hook(ConsoleEndHook hook);
ConsoleEndHook console_end_hook();
// Sounds the bell: a BEL goes out with the next flush.
void console_bell();

// Puts the terminal back as it was: shows the last screen, resets colours, shows the cursor
// below the screen, restores the modes and drains pending input. Idempotent; every exit path
// calls it (it is registered with atexit as well).
void console_restore();
// Takes the terminal again after console_restore (for instance after a failed program switch)
// and repaints everything. False when it cannot.
bool console_resume();

// The keyboard state in the BIOS shift-state layout: 0x40 Caps Lock, 0x20 Num Lock, 0x10 Scroll
// Lock, 0x08 Alt, 0x04 Ctrl, 0x02 Shift. Terminals cannot report it: 0 there, except on the
// Linux console, which reads the keyboard LEDs and modifiers.
uint8_t console_kbflags();
// Sets the lock states from the same layout (Linux console and headless only).
void console_set_kbflags(uint8_t flags);

// True when the terminal shows no colours (headless: as set by the test).
bool console_monochrome();

// The local date and time (headless: the clock set by the test).
struct LocalTime {
    int year = 1992;  // full year
    int month = 4;    // 1-12
    int day = 15;     // 1-31
    int hour = 10;
    int minute = 30;
    int second = 0;
};
LocalTime local_time();
// The host's own clock, whatever the console (the commands run headless on the real time).
LocalTime host_local_time();

}  // namespace nj::plat
