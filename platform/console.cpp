#include "platform/console.h"

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/headless.h"
#include "platform/keydecode.h"
#include "platform/screenbuf.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace nj::plat {

namespace {

// Typed-ahead keys kept at most; beyond that a key is refused with the bell, as a full PC
// keyboard buffer did.
constexpr size_t kMaxQueued = 256;
// Drawing for this long without waiting for a key sends what is drawn so far.
constexpr int64_t kDrawFlushNs = 50'000'000;
constexpr int64_t kKeyPollNs = 1'000'000;  // the least time between two looks for a waiting key
// How often the idle wait looks at the Linux console's keyboard LEDs.
constexpr int kConsoleLedPollMs = 200;

struct QueuedKey {
    int key;
    std::string bytes;
};

// The console's kind, apart from the rest of its state: asked at every cell drawn and every key
// looked for, it is a plain variable, not a member of the state made at its first use.
ConsoleKind g_kind = ConsoleKind::none;
// g_kind is headless: a plain flag, for the key poll made before every byte a print run reads.
bool g_headless = false;

struct Console {
    ConsoleOptions options;
    TermInfo info;
    TermShadow shadow;
    std::deque<QueuedKey> keys;
    uint8_t held[4096];  // bytes received and not yet decoded
    size_t held_len = 0;
    int64_t last_byte_ns = 0;
    int64_t last_flush_ns = 0;
    int64_t last_poll_ns = 0;  // when console_key_waiting last asked the terminal
    bool bell = false;
    bool small = false;  // the terminal is smaller than the screen
    int rows = kScreenRows;
    int cols = kScreenCols;
    bool notice_shown = false;
    bool gone = false;  // the terminal hung up: nothing more is read from it
    std::string key_bytes;
    std::string out;
};

Console& con() {
    static Console c;
    return c;
}

bool g_atexit = false;

constexpr int kCtrlL = 12;

int64_t now_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void restore_at_exit() {
    console_restore();
}

// Re-reads the terminal size after a resize (or when forced) and schedules a full repaint.
void check_size(bool force) {
    Console& c = con();
    if (term_take_resumed()) force = true;
    if (term_take_resize()) force = true;
    if (!force) return;
    int r = 0, k = 0;
    if (term_size(&r, &k)) {
        c.rows = r;
        c.cols = k;
        c.small = r < kScreenRows || k < kScreenCols;
    } else {
        c.small = false;  // a terminal that cannot tell is taken to be large enough
    }
    c.shadow = TermShadow{};
    c.notice_shown = false;
}

// Decodes the bytes held; `final` once the escape delay has passed since the last byte.
void decode_held(bool final) {
    Console& c = con();
    size_t pos = 0;
    while (pos < c.held_len) {
        const Decoded d = decode_key(c.held + pos, c.held_len - pos, final, c.info.keys);
        if (d.key == kKeyIncomplete) break;
        std::string bytes(reinterpret_cast<const char*>(c.held + pos), static_cast<size_t>(d.used));
        pos += static_cast<size_t>(d.used);
        if (d.key == kKeyRefused) {
            c.bell = true;
            continue;
        }
        if (d.key <= 0) continue;
        // A key typed while the too-small notice hides the screen would act unseen: refused.
        if (c.small) {
            c.bell = true;
            continue;
        }
        int key = d.key;
        // Ctrl-L, as in every full-screen program of this system, repaints the whole screen;
        // the program itself has no use for the key and never sees it.
        if (key == kCtrlL && bytes == "\x0c") {
            check_size(true);
            continue;
        }
        if (c.info.linux_console) key = apply_console_modifiers(key, term_console_mods());
        if (c.keys.size() >= kMaxQueued) {
            c.bell = true;
            continue;
        }
        c.keys.push_back({key, std::move(bytes)});
    }
    std::memmove(c.held, c.held + pos, c.held_len - pos);
    c.held_len -= pos;
}

// The terminal hung up without a SIGHUP reaching us (or with SIGHUP ignored). A SIGHUP the
// program holds is taken at its next safe point; until then the idle wait only sleeps.
void terminal_gone() {
    Console& c = con();
    if (!c.gone) {
        c.gone = true;
        ::raise(SIGHUP);
    }
    if (signals_pending_ending() != 0) return;
    console_restore();
    std::exit(1);
}

// Reads what the terminal sent, waiting at most timeout_ms (negative: no limit) but never past
// the moment a held Esc must be decided.
void pump(int timeout_ms) {
    Console& c = con();
    if (c.gone) {
        const timespec pause{0, 1'000'000L * std::clamp(timeout_ms, 0, 1000)};
        ::nanosleep(&pause, nullptr);
        return;
    }
    const int64_t delay_ns = static_cast<int64_t>(c.options.esc_delay_ms) * 1'000'000;
    if (c.held_len > 0) {
        const int64_t left = delay_ns - (now_ns() - c.last_byte_ns);
        if (left <= 0) {
            decode_held(true);
            if (!c.keys.empty()) return;
        } else {
            const int left_ms = static_cast<int>((left + 999'999) / 1'000'000);
            timeout_ms = timeout_ms < 0 ? left_ms : std::min(timeout_ms, left_ms);
        }
    }
    const int room = static_cast<int>(sizeof c.held - c.held_len);
    const int n = term_read(c.held + c.held_len, room, timeout_ms);
    if (n < 0) {
        terminal_gone();
        return;
    }
    check_size(false);  // keys typed into a window just made too small are refused
    if (n > 0) {
        c.held_len += static_cast<size_t>(n);
        c.last_byte_ns = now_ns();
        decode_held(c.held_len == sizeof c.held);
    } else if (c.held_len > 0 && now_ns() - c.last_byte_ns >= delay_ns) {
        decode_held(true);
    }
}

}  // namespace

bool console_start_terminal(const ConsoleOptions& options, std::string* why) {
    Console& c = con();
    if (g_kind == ConsoleKind::terminal) return true;
    if (!term_open(&c.info, why)) return false;
    g_kind = ConsoleKind::terminal;
    g_headless = false;
    c.options = options;
    c.options.esc_delay_ms = std::clamp(options.esc_delay_ms, 1, 5000);
    check_size(true);
    c.last_flush_ns = now_ns();
    if (!g_atexit) {
        g_atexit = true;
        std::atexit(restore_at_exit);
    }
    return true;
}

void console_start_headless() {
    Console& c = con();
    if (g_kind == ConsoleKind::terminal) console_restore();
    g_kind = ConsoleKind::headless;
    g_headless = true;
    c.keys.clear();
    c.held_len = 0;
    c.key_bytes.clear();
    c.bell = false;
    headless_reset();
    vscreen() = ScreenBuf{};
}

ConsoleKind console_kind() {
    return g_kind;
}

void console_flush() {
    Console& c = con();
    if (g_kind != ConsoleKind::terminal || !term_is_open()) return;
    check_size(false);
    c.out.clear();
    if (c.small) {
        if (!c.notice_shown) {
            render_small_notice(c.rows, c.cols, c.out);
            c.notice_shown = true;
            c.shadow = TermShadow{};
        }
    } else {
        render_frame(vscreen(), c.shadow, c.info.caps, c.out);
    }
    if (c.bell) {
        c.out += '\a';
        c.bell = false;
    }
    if (!c.out.empty()) term_write(c.out);
    c.last_flush_ns = now_ns();
}

void console_wrote() {
    if (g_kind != ConsoleKind::terminal) return;
    if (now_ns() - con().last_flush_ns >= kDrawFlushNs) console_flush();
}

bool console_key_waiting() {
    // Asked before every byte a print run interprets: the headless console answers at once.
    if (g_headless) return headless_has_key();
    if (g_kind != ConsoleKind::terminal) return false;
    Console& c = con();
    // The terminal is read at most once a millisecond, which no typist can outrun, instead of a
    // system call per question.
    if (c.keys.empty()) {
        const int64_t now = now_ns();
        if (now - c.last_poll_ns >= kKeyPollNs) {
            c.last_poll_ns = now;
            pump(0);
        }
    }
    check_size(false);
    return !c.keys.empty() && !c.small;
}

int console_read_key() {
    Console& c = con();
    if (g_kind == ConsoleKind::headless) {
        int key = 0;
        if (!headless_pop(&key)) headless_dry();
        c.key_bytes.clear();
        return key;
    }
    if (g_kind != ConsoleKind::terminal) headless_dry();  // no console: as an empty queue
    while (!console_key_waiting()) console_idle(1000);
    QueuedKey k = std::move(c.keys.front());
    c.keys.pop_front();
    c.key_bytes = std::move(k.bytes);
    c.last_flush_ns = now_ns();  // the answer to this key is drawn before anything is sent
    return k.key;
}

const std::string& console_key_bytes() {
    return con().key_bytes;
}

void console_idle(int max_ms) {
    Console& c = con();
    if (g_kind == ConsoleKind::headless) {
        if (!headless_has_key()) headless_dry();
        return;
    }
    if (g_kind != ConsoleKind::terminal) headless_dry();  // no console: as an empty queue
    console_flush();
    if (!c.keys.empty() && !c.small) return;
    // Wake on the next second of the wall clock, so that a clock on screen turns over on time;
    // on the Linux console more often, to follow the lock keys.
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    int wait = 1000 - static_cast<int>(ts.tv_nsec / 1'000'000) + 1;
    if (c.info.linux_console) wait = std::min(wait, kConsoleLedPollMs);
    pump(std::clamp(max_ms, 0, wait));
}

int64_t console_clock_ms() {
    const int64_t ahead = g_kind == ConsoleKind::headless ? headless_clock_ahead() : 0;
    return now_ns() / 1'000'000 + ahead;
}

void console_hold_stop_signals(bool hold) {
    signals_hold_ending(hold);
}

int console_stop_signal() {
    return signals_pending_ending();
}

namespace {
ConsoleEndHook end_hook = nullptr;
}  // namespace

void console_set_end_hook(ConsoleEndHook hook) {
    end_hook = hook;
}

ConsoleEndHook console_end_hook() {
    return end_hook;
}

void console_end_by_signal(int sig) {
    if (ConsoleEndHook hook = end_hook) {
        end_hook = nullptr;  // once, whatever it does
        hook();
    }
    console_restore();
    signals_end_by(sig);
}

void console_bell() {
    Console& c = con();
    if (g_kind == ConsoleKind::headless) headless_note_bell();
    if (g_kind == ConsoleKind::terminal) c.bell = true;
}

void console_restore() {
    if (g_kind != ConsoleKind::terminal || !term_is_open()) return;
    console_flush();
    term_close();
}

bool console_resume() {
    if (g_kind != ConsoleKind::terminal) return false;
    if (!term_is_open() && !term_reopen()) return false;
    check_size(true);
    console_flush();
    return true;
}

uint8_t console_kbflags() {
    switch (g_kind) {
        case ConsoleKind::terminal:
            return term_kbflags();
        case ConsoleKind::headless:
            return headless_kbflags();
        case ConsoleKind::none:
            break;
    }
    return 0;
}

void console_set_kbflags(uint8_t flags) {
    switch (g_kind) {
        case ConsoleKind::terminal:
            term_set_kbflags(flags);
            break;
        case ConsoleKind::headless:
            headless_set_kbflags(flags);
            break;
        case ConsoleKind::none:
            break;
    }
}

bool console_monochrome() {
    switch (g_kind) {
        case ConsoleKind::terminal:
            return con().info.caps.colors < 8;
        case ConsoleKind::headless:
            return headless_monochrome();
        case ConsoleKind::none:
            break;
    }
    return false;
}

LocalTime local_time() {
    if (g_kind == ConsoleKind::headless) return headless_time();
    return host_local_time();
}

LocalTime host_local_time() {
    const time_t t = ::time(nullptr);
    struct tm tm {};
    ::localtime_r(&t, &tm);
    LocalTime lt;
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.day = tm.tm_mday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    return lt;
}

}  // namespace nj::plat
