/*
 * Holds a scripted console in memory for tests: pushed keys wait in one queue, and the bell count,
 * clock and keyboard flags sit beside it in a single object reached through state(). Tests fill
 * the queue with key codes or raw terminal bytes, and headless_pop() takes keys from the front.
 * When none are left, headless_dry() ends the run by an exception.
 */
#include "platform/headless.h"

#include <deque>

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/screenbuf.h"

namespace nj::plat {

namespace {

struct Headless {
    std::deque<int> keys;
    int bells = 0;
    uint8_t kbflags = 0;
    bool mono = false;
    LocalTime time;
    int64_t clock_ahead_ms = 0;  // how far the monotonic clock was moved on
};

Headless& state() {
    static Headless h;
    return h;
}

// Kept outside Headless so that headless_reset(), which replaces the whole object, leaves the hook
// in place.
DryHook g_hook = nullptr;

}  // namespace

void headless_reset() {
    state() = Headless{};
}

void headless_on_dry(DryHook hook) {
    g_hook = hook;
}

void headless_push_key(int key) {
    state().keys.push_back(key);
}

void headless_push_keys(std::initializer_list<int> keys) {
    for (int k : keys) headless_push_key(k);
}

void headless_push_bytes(std::string_view bytes) {
    static const KeyTable table = builtin_key_table();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t n = bytes.size();
    while (n > 0) {
        // With final set, decode_key() settles on the bytes it has instead of asking for more, so
        // it uses at least one and the loop ends.
        const Decoded d = decode_key(p, n, true, table);
        if (d.key > 0) headless_push_key(d.key);
        if (d.key == kKeyRefused) ++state().bells;
        p += d.used;
        n -= static_cast<size_t>(d.used);
    }
}

int headless_pending() {
    return static_cast<int>(state().keys.size());
}

int headless_bells() {
    return state().bells;
}

void headless_set_time(const LocalTime& t) {
    state().time = t;
}

void headless_advance_clock(int64_t ms) {
    state().clock_ahead_ms += ms;
}

int64_t headless_clock_ahead() {
    return state().clock_ahead_ms;
}

void headless_set_kbflags(uint8_t flags) {
    state().kbflags = flags;
}

void headless_set_monochrome(bool mono) {
    state().mono = mono;
}

std::string headless_dump() {
    const ScreenBuf& s = vscreen();
    std::string out;
    out.reserve(static_cast<std::size_t>(kScreenRows) * (kScreenCols + 1));
    for (int r = 1; r <= kScreenRows; ++r) {
        // Code 0 counts as blank like a space, and attributes are ignored, so a coloured blank
        // tail is cut too. An empty row gets down to 0 and yields just its newline.
        int last = kScreenCols;
        while (last > 0 && (s.ch(r, last) == ' ' || s.ch(r, last) == 0)) --last;
        for (int c = 1; c <= last; ++c) {
            const uint8_t code = s.ch(r, c);
            // The printable ASCII characters are their own UTF-8.
            if (code >= 0x20 && code < 0x7F) {
                out.push_back(static_cast<char>(code));
            } else {
                out += cp437_utf8(code);
            }
        }
        out += '\n';
    }
    return out;
}

bool headless_pop(int* key) {
    Headless& h = state();
    if (h.keys.empty()) return false;
    *key = h.keys.front();
    h.keys.pop_front();
    return true;
}

bool headless_has_key() {
    return !state().keys.empty();
}

void headless_dry() {
    if (g_hook) g_hook();
    // Reached without a hook or when the hook returns, which keeps the [[noreturn]] promise.
    throw HeadlessDry();
}

void headless_note_bell() {
    ++state().bells;
}

uint8_t headless_kbflags() {
    return state().kbflags;
}

bool headless_monochrome() {
    return state().mono;
}

LocalTime headless_time() {
    return state().time;
}

}  // namespace nj::plat
