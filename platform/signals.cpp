#include "platform/signals.h"

#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace nj::plat {

namespace {

SignalTerminal g_term;
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;
volatile sig_atomic_t g_holding = 0;
volatile sig_atomic_t g_pending = 0;
bool g_installed = false;

// Signals that end the program, and those that mean a crash; both restore the terminal. SIGXFSZ
// is not among them: the DOS layer ignores it, so that a file-size limit is a full disk.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV, SIGBUS,
                           SIGFPE, SIGILL,  SIGABRT, SIGTRAP, SIGSYS,  SIGXCPU};
// The signals a save holds off.
constexpr int kHeld[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
int g_hold_depth = 0;
sigset_t g_hold_saved;
constexpr int kMaxSignal = 65;
struct sigaction g_previous[kMaxSignal];

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void restore_terminal() {
    if (!g_active || g_term.fd < 0) return;
    write_all(g_term.fd, g_term.restore, g_term.restore_len);
    ::tcsetattr(g_term.fd, TCSANOW, &g_term.saved);
    ::tcflush(g_term.fd, TCIFLUSH);
    if (g_term.console_meta >= 0) ::ioctl(g_term.fd, KDSKBMETA, g_term.console_meta);
}

bool asks_to_stop(int sig) {
    return sig == SIGHUP || sig == SIGTERM || sig == SIGINT || sig == SIGQUIT;
}

void on_ending_signal(int sig) {
    if (g_holding && g_pending == 0 && asks_to_stop(sig)) {
        g_pending = sig;  // the program ends by it at its next safe point
        return;
    }
    const int saved_errno = errno;
    restore_terminal();
    g_active = 0;
    // Let the signal do what it did before we were installed.
    if (sig > 0 && sig < kMaxSignal) ::sigaction(sig, &g_previous[sig], nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    errno = saved_errno;  // a crash signal re-executes the faulting instruction on return
}

void take_terminal_again() {
    if (!g_active || g_term.fd < 0) return;
    ::tcsetattr(g_term.fd, TCSANOW, &g_term.raw);
    if (g_term.console_meta >= 0) ::ioctl(g_term.fd, KDSKBMETA, K_ESCPREFIX);
    write_all(g_term.fd, g_term.resume, g_term.resume_len);
    g_resumed = 1;
}

void on_continue(int) {
    const int saved_errno = errno;
    take_terminal_again();
    errno = saved_errno;
}

void on_stop(int) {
    const int saved_errno = errno;
    const bool was_active = g_active != 0;
    restore_terminal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction mine {};
    ::sigaction(SIGTSTP, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    ::sigaction(SIGTSTP, &mine, nullptr);
    g_active = was_active ? 1 : 0;
    // In an orphaned process group the kernel discards the stop and no SIGCONT follows: take
    // the terminal again here either way (after a real stop SIGCONT has done so already).
    take_terminal_again();
    errno = saved_errno;
}

void on_resize(int) {
    g_resized = 1;
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    struct sigaction old {};
    ::sigaction(sig, &sa, &old);
    if (sig > 0 && sig < kMaxSignal) g_previous[sig] = old;
}

}  // namespace

void signals_install(const SignalTerminal& term) {
    g_active = 0;
    g_term = term;
    if (!g_installed) {
        g_installed = true;
        for (int sig : kEnding) {
            install(sig, on_ending_signal, SA_NODEFER);
            // A signal the parent told us to ignore (nohup, a background job) stays ignored.
            if (g_previous[sig].sa_handler == SIG_IGN) ::sigaction(sig, &g_previous[sig], nullptr);
        }
        install(SIGTSTP, on_stop, SA_RESTART);
        install(SIGCONT, on_continue, SA_RESTART);
        install(SIGWINCH, on_resize, 0);  // no SA_RESTART: a resize wakes the idle wait
    }
    g_active = 1;
}

void signals_set_active(bool active) {
    g_active = active ? 1 : 0;
}

void signals_hold_ending(bool hold) {
    g_holding = hold ? 1 : 0;
}

int signals_pending_ending() {
    return g_pending;
}

void signals_end_by(int sig) {
    g_holding = 0;
    if (sig <= 0 || sig >= kMaxSignal) ::_exit(1);
    on_ending_signal(sig);
    ::_exit(128 + sig);  // the previous disposition did not end the process
}

bool signals_take_resize() {
    if (!g_resized) return false;
    g_resized = 0;
    return true;
}

bool signals_take_resumed() {
    if (!g_resumed) return false;
    g_resumed = 0;
    return true;
}

void signals_hold() {
    if (g_hold_depth++ > 0) return;
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kHeld) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &g_hold_saved);
}

void signals_release() {
    if (g_hold_depth == 0 || --g_hold_depth > 0) return;
    ::sigprocmask(SIG_SETMASK, &g_hold_saved, nullptr);
}

}  // namespace nj::plat
