#pragma once
// The headless console for tests: keys are queued by the test, the screen is read back from the
// virtual screen (plat::vscreen()), and a run ends cleanly when the program waits for a key that
// is not there (see platform/console.h). Start it with console_start_headless().
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace nj::plat {

// Thrown when the program waits for a key and the queue is empty (unless a hook ends the run).
class HeadlessDry : public std::exception {
  public:
    const char* what() const noexcept override { return "headless console: no more keys"; }
};

// Runs when the queue runs dry; it should not return (exit, or throw). nullptr: throw
// HeadlessDry. The hook is kept across console_start_headless.
using DryHook = void (*)();
void headless_on_dry(DryHook hook);

void headless_push_key(int key);
void headless_push_keys(std::initializer_list<int> keys);
// Queues the keys a terminal would deliver for these bytes, all arriving at once with nothing
// after them (so a trailing ESC is Esc); characters outside ASCII ring the bell instead.
void headless_push_bytes(std::string_view bytes);
// Keys still queued.
int headless_pending();

// Bells sounded since the start.
int headless_bells();
// The clock and the keyboard flags the program sees.
void headless_set_time(const LocalTime& t);
// Moves the monotonic clock (console_clock_ms) on by `ms`, as if that much time had passed.
void headless_advance_clock(int64_t ms);
void headless_set_kbflags(uint8_t flags);
void headless_set_monochrome(bool mono);

// The screen's 25 rows as UTF-8 text (CP437 through its look-alikes), trailing blanks removed,
// each row ended by a newline.
std::string headless_dump();

// ---- For the console -------------------------------------------------------------------------

// Takes the next queued key into *key; false when the queue is empty.
bool headless_pop(int* key);
bool headless_has_key();
// The queue ran dry: runs the hook, then throws HeadlessDry.
[[noreturn]] void headless_dry();
void headless_note_bell();
uint8_t headless_kbflags();
bool headless_monochrome();
LocalTime headless_time();
int64_t headless_clock_ahead();
void headless_reset();

}  // namespace nj::plat
