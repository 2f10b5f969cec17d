#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/signals.h"

namespace nj::plat {

// ---- The writer -------------------------------------------------------------------------------

namespace {

// BIOS colour number (blue 1, green 2, cyan 3, red 4, magenta 5, brown 6, grey 7) to ANSI
// colour number (red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7).
constexpr int kBiosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_int(std::string& out, int v) {
    char buf[12];
    int n = 0;
    if (v == 0) buf[n++] = '0';
    while (v > 0) {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    while (n > 0) out += buf[--n];
}

// Perceived brightness of a BIOS colour (red 4, green 2, blue 1), for monochrome terminals.
int luminance(int c) {
    return ((c & 4) ? 30 : 0) + ((c & 2) ? 59 : 0) + ((c & 1) ? 11 : 0);
}

bool mono(const TermCaps& caps) {
    return caps.colors < 8;
}

// On a monochrome terminal, text in its own background colour is not seen.
bool mono_invisible(uint8_t attr) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 7;
    return fg < 8 && fg == bg;
}

void move_to(std::string& out, int row, int col, int from_row, int from_col) {
    if (row == from_row && col > from_col && from_col > 0) {
        out += "\033[";
        if (col - from_col > 1) append_int(out, col - from_col);
        out += 'C';
        return;
    }
    out += "\033[";
    append_int(out, row);
    out += ';';
    append_int(out, col);
    out += 'H';
}

void append_glyph(std::string& out, uint8_t ch, uint8_t attr, const TermCaps& caps) {
    if (mono(caps) && mono_invisible(attr)) {
        out += ' ';
        return;
    }
    if (caps.utf8) {
        out += cp437_utf8(ch);
    } else {
        out += cp437_ascii(ch);
    }
}

}  // namespace

void append_sgr(std::string& out, uint8_t attr, const TermCaps& caps) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 7;
    const bool blink = (attr & 0x80) != 0;
    out += "\033[0";
    if (mono(caps)) {
        if (fg & 8) out += ";1";
        if (luminance(bg) > luminance(fg & 7)) out += ";7";
        if (blink && caps.blink) out += ";5";
        out += 'm';
        return;
    }
    if (caps.colors >= 16) {
        out += ';';
        append_int(out, (fg & 8 ? 90 : 30) + kBiosToAnsi[fg & 7]);
        out += ';';
        append_int(out, (blink && !caps.blink ? 100 : 40) + kBiosToAnsi[bg]);
    } else {
        if (fg & 8) out += ";1";
        out += ';';
        append_int(out, 30 + kBiosToAnsi[fg & 7]);
        out += ';';
        append_int(out, 40 + kBiosToAnsi[bg]);
    }
    if (blink && caps.blink) out += ";5";
    out += 'm';
}

void render_frame(const ScreenBuf& now, TermShadow& shown, const TermCaps& caps, std::string& out) {
    std::string body;
    const bool full = !shown.valid;
    int row = shown.cursor_row;
    int col = shown.cursor_col;
    if (full) {
        body += "\033[0m\033[H\033[2J";
        row = 1;
        col = 1;
    }
    int sgr = -1;
    for (int i = 0; i < kScreenCells; ++i) {
        const uint8_t ch = now.mem[2 * i];
        const uint8_t attr = now.mem[2 * i + 1];
        if (!full && shown.mem[2 * i] == ch && shown.mem[2 * i + 1] == attr) continue;
        const int r = i / kScreenCols + 1;
        const int c = i % kScreenCols + 1;
        if (r != row || c != col) move_to(body, r, c, row, col);
        if (attr != sgr) {
            append_sgr(body, attr, caps);
            sgr = attr;
        }
        append_glyph(body, ch, attr, caps);
        shown.mem[2 * i] = ch;
        shown.mem[2 * i + 1] = attr;
        row = r;
        col = c + 1;
        if (col > kScreenCols) row = col = 0;  // autowrap is off: the cursor stays; re-address
    }

    const bool visible = now.cursor_visible();
    std::string tail;
    if (visible) {
        const int tr = std::min(std::max(now.cursor_row, 1), kScreenRows);
        const int tc = std::min(std::max(now.cursor_col, 1), kScreenCols);
        if (tr != row || tc != col) {
            move_to(tail, tr, tc, row, col);
            row = tr;
            col = tc;
        }
    }
    // The cursor is hidden while cells are written, so it is never seen jumping about.
    if (!body.empty() && shown.cursor_shown != 0) {
        out += "\033[?25l";
        shown.cursor_shown = 0;
    }
    out += body;
    out += tail;
    if (visible && shown.cursor_shown != 1) {
        out += "\033[?25h";
        shown.cursor_shown = 1;
    } else if (!visible && shown.cursor_shown != 0) {
        out += "\033[?25l";
        shown.cursor_shown = 0;
    }
    if (!body.empty()) out += "\033[0m";  // leave the terminal in its own colours between frames
    shown.cursor_row = row;
    shown.cursor_col = col;
    shown.valid = true;
}

void render_small_notice(int rows, int cols, std::string& out) {
    out += "\033[0m\033[?25l\033[H\033[2J";
    std::string size = "This window has ";
    append_int(size, cols < 0 ? 0 : cols);
    size += " columns and ";
    append_int(size, rows < 0 ? 0 : rows);
    size += " lines.";
    const std::string paragraphs[] = {
        "nj91 needs a window of at least 80 columns and 25 lines.",
        size,
        "Please make it larger; the screen comes back by itself.",
    };
    const int width = cols > 0 ? cols : kScreenCols;
    int line = 0;
    for (const std::string& p : paragraphs) {
        // Word-wrapped to the width; a word longer than the width is cut.
        size_t pos = 0;
        while (pos < p.size()) {
            if (rows > 0 && line >= rows) return;
            size_t end = pos + static_cast<size_t>(width);
            if (end >= p.size()) {
                end = p.size();
            } else {
                const size_t space = p.rfind(' ', end);
                if (space != std::string::npos && space > pos) end = space;
            }
            if (line > 0) out += "\r\n";
            out.append(p, pos, end - pos);
            ++line;
            pos = end;
            while (pos < p.size() && p[pos] == ' ') ++pos;
        }
    }
}

// ---- The real terminal ----------------------------------------------------------------------

namespace {

struct Term {
    bool open = false;
    int in = -1;
    int out = -1;
    bool own_fd = false;
    struct termios saved {};
    struct termios raw {};
    bool linux_console = false;
    int saved_meta = -1;
    std::string setup;    // sent at start and after a stop
    std::string restore;  // sent at exit
};

Term g_term;

}  // namespace

bool locale_is_utf8() {
    // Asked of a locale object of the program's own, given back at once: the program's locale
    // does not change, and the locale's data is unmapped again (the global locale would keep it
    // mapped, with the character set converters' cache, for the rest of the session).
    bool utf8 = false;
    if (locale_t loc = ::newlocale(LC_CTYPE_MASK, "", locale_t{})) {
        const char* cs = ::nl_langinfo_l(CODESET, loc);
        utf8 = cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
        ::freelocale(loc);
    } else {
        // The locale named in the environment is not installed: go by its name.
        for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* v = std::getenv(var);
            if (!v || !*v) continue;
            utf8 = std::strstr(v, "UTF-8") || std::strstr(v, "utf-8") || std::strstr(v, "utf8") ||
                   std::strstr(v, "UTF8");
            break;
        }
    }
    return utf8;
}

namespace {

void write_fd(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd pf{fd, POLLOUT, 0};
                ::poll(&pf, 1, 100);
                continue;
            }
            return;  // the terminal is gone; the next read notices
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void copy_bytes(char* dst, size_t cap, size_t* len, const std::string& src) {
    *len = std::min(cap, src.size());
    std::memcpy(dst, src.data(), *len);
}

bool take_terminal() {
    Term& t = g_term;
    if (::tcsetattr(t.in, TCSANOW, &t.raw) != 0) return false;
    if (t.linux_console && t.saved_meta >= 0) ::ioctl(t.in, KDSKBMETA, K_ESCPREFIX);
    SignalTerminal st;
    st.fd = t.in;
    st.saved = t.saved;
    st.raw = t.raw;
    copy_bytes(st.restore, sizeof st.restore, &st.restore_len, t.restore);
    copy_bytes(st.resume, sizeof st.resume, &st.resume_len, t.setup);
    st.console_meta = t.linux_console ? t.saved_meta : -1;
    signals_install(st);
    write_fd(t.out, t.setup.data(), t.setup.size());
    t.open = true;
    return true;
}

}  // namespace

bool term_open(TermInfo* info, std::string* why) {
    Term& t = g_term;
    if (t.open) return true;
    if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        t.in = STDIN_FILENO;
        t.out = STDOUT_FILENO;
    } else {
        const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (why) *why = "nj91 needs a terminal: standard input and output are not one";
            return false;
        }
        t.in = t.out = fd;
        t.own_fd = true;
    }
    if (::tcgetattr(t.in, &t.saved) != 0) {
        if (why) *why = "nj91 cannot set up the terminal";
        return false;
    }

    TermInfo ti;
    ti.keys = builtin_key_table();
    bool addressable = true;
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) {
        addressable = false;
    } else if (!read_terminfo(term, &ti.caps, &ti.keys, &addressable)) {
        ti.caps.colors = 8;  // an unknown terminal: assume a plain ANSI one
        ti.caps.blink = true;
    }
    if (!addressable) {
        if (why) {
            *why = "nj91 needs a terminal that can position the cursor (TERM=";
            *why += term ? term : "";
            *why += ")";
        }
        return false;
    }
    ti.caps.utf8 = locale_is_utf8();

    int kbtype = 0;
    ti.linux_console = ::ioctl(t.in, KDGKBTYPE, &kbtype) == 0;
    t.linux_console = ti.linux_console;
    t.saved_meta = -1;
    if (t.linux_console) {
        long meta = 0;
        if (::ioctl(t.in, KDGKBMETA, &meta) == 0) t.saved_meta = static_cast<int>(meta);
    }

    t.raw = t.saved;
    t.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
    t.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Ctrl-C, Ctrl-S and Ctrl-Z are keys, as on the PC: docs/fidelity.md, "The screen, the ...".
    t.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.raw.c_cflag |= CS8;
    t.raw.c_cc[VMIN] = 1;
    t.raw.c_cc[VTIME] = 0;

    // xterm: Alt sends an Esc prefix (the old setting is saved and put back); no autowrap, so
    // the last cell of the screen can be written without scrolling.
    t.setup.clear();
    // The keypad goes back to normal mode too: the calculator switches it to application mode
    // while it is open, and a crash there must not leave the shell's keypad changed.
    t.restore = "\033[0m\033[?7h\033>";
    if (!t.linux_console) {
        t.setup += "\033[?1036s\033[?1036h";
        t.restore += "\033[?1036r";
    }
    t.setup += "\033[?7l";
    // The cursor goes to the screen's last row; a line end there would scroll the closing
    // screen up on a terminal of 25 lines, so it is added only on a taller one (term_close).
    t.restore += "\033[?25h\033[25;1H";

    if (!take_terminal()) {
        if (why) *why = "nj91 cannot set up the terminal";
        return false;
    }
    *info = std::move(ti);
    return true;
}

void term_close() {
    Term& t = g_term;
    if (!t.open) return;
    signals_set_active(false);
    write_fd(t.out, t.restore.data(), t.restore.size());
    int rows = 0, cols = 0;
    if (term_size(&rows, &cols) && rows > kScreenRows) write_fd(t.out, "\r\n", 2);
    ::tcsetattr(t.in, TCSADRAIN, &t.saved);
    ::tcflush(t.in, TCIFLUSH);
    if (t.linux_console && t.saved_meta >= 0) ::ioctl(t.in, KDSKBMETA, t.saved_meta);
    t.open = false;
}

bool term_reopen() {
    Term& t = g_term;
    if (t.open) return true;
    if (t.in < 0) return false;
    return take_terminal();
}

bool term_is_open() {
    return g_term.open;
}

void term_write(const std::string& bytes) {
    if (!g_term.open) return;
    write_fd(g_term.out, bytes.data(), bytes.size());
}

int term_read(uint8_t* buf, int cap, int timeout_ms) {
    Term& t = g_term;
    if (!t.open || cap <= 0) return 0;
    pollfd pf{t.in, POLLIN, 0};
    const int r = ::poll(&pf, 1, timeout_ms);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    if (pf.revents & POLLIN) {
        const ssize_t n = ::read(t.in, buf, static_cast<size_t>(cap));
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
        return -1;
    }
    return (pf.revents & (POLLHUP | POLLERR | POLLNVAL)) ? -1 : 0;
}

bool term_size(int* rows, int* cols) {
    winsize ws{};
    if (!g_term.open && g_term.out < 0) return false;
    if (::ioctl(g_term.out, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    *rows = ws.ws_row;
    *cols = ws.ws_col;
    return true;
}

int term_console_mods() {
    if (!g_term.linux_console) return 0;
    char arg = 6;  // TIOCLINUX 6: the shift state
    if (::ioctl(g_term.in, TIOCLINUX, &arg) != 0) return 0;
    const int s = static_cast<unsigned char>(arg);
    int mods = 0;
    if (s & ((1 << KG_SHIFT) | (1 << KG_SHIFTL) | (1 << KG_SHIFTR))) mods |= kModShift;
    if (s & ((1 << KG_CTRL) | (1 << KG_CTRLL) | (1 << KG_CTRLR))) mods |= kModCtrl;
    if (s & (1 << KG_ALT)) mods |= kModAlt;
    return mods;
}

uint8_t term_kbflags() {
    if (!g_term.linux_console) return 0;
    char leds = 0;
    if (::ioctl(g_term.in, KDGKBLED, &leds) != 0) return 0;
    int flags = 0;
    if (leds & K_CAPSLOCK) flags |= 0x40;
    if (leds & K_NUMLOCK) flags |= 0x20;
    if (leds & K_SCROLLLOCK) flags |= 0x10;
    const int mods = term_console_mods();
    if (mods & kModAlt) flags |= 0x08;
    if (mods & kModCtrl) flags |= 0x04;
    if (mods & kModShift) flags |= 0x02;
    return static_cast<uint8_t>(flags);
}

void term_set_kbflags(uint8_t flags) {
    if (!g_term.linux_console) return;
    char leds = 0;
    if (::ioctl(g_term.in, KDGKBLED, &leds) != 0) return;
    long v = leds & 0x70;  // the default-state bits stay
    if (flags & 0x40) v |= K_CAPSLOCK;
    if (flags & 0x20) v |= K_NUMLOCK;
    if (flags & 0x10) v |= K_SCROLLLOCK;
    ::ioctl(g_term.in, KDSKBLED, v);
}

bool term_take_resize() {
    return signals_take_resize();
}
bool term_take_resumed() {
    return signals_take_resumed();
}

}  // namespace nj::plat

// ---- terminfo -------------------------------------------------------------------------------
// term.h defines many lower-case macros (lines, columns, bell...), so it comes last.
#include <term.h>

namespace nj::plat {

namespace {

bool is_string(const char* s) {
    return s != nullptr && s != reinterpret_cast<const char*>(-1);
}

const char* cap_string(const char* name) {
    const char* s = ::tigetstr(const_cast<char*>(name));
    return is_string(s) ? s : nullptr;
}

}  // namespace

bool read_terminfo(const char* term, TermCaps* caps, KeyTable* keys, bool* can_address) {
    int err = 0;
    if (::setupterm(const_cast<char*>(term), STDOUT_FILENO, &err) != 0) return false;  // not OK
    const int n = ::tigetnum(const_cast<char*>("colors"));
    caps->colors = n > 0 ? n : 0;
    caps->blink = cap_string("blink") != nullptr;
    if (can_address) *can_address = cap_string("cup") != nullptr;
    for (const CapKey& k : terminfo_keys()) {
        if (const char* s = cap_string(k.cap)) add_key_string(*keys, s, k.key);
    }
    TERMINAL* done = ::set_curterm(nullptr);
    if (done) ::del_curterm(done);
    return true;
}

}  // namespace nj::plat
