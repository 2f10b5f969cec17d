#pragma once
// Puts the terminal back when the program is ended by a signal or crashes: the handlers write a
// restore sequence prepared in advance, reset the terminal modes, drain pending input and then
// let the signal take its previous course (re-raised with the handler that was there before, so
// the process still ends by the signal, and a sanitizer's report still appears).
//
// The ending signals that ask the program to stop (SIGHUP, SIGTERM, SIGINT, SIGQUIT) can be held
// instead: the handler then only records the signal, and the program takes it at its next safe
// point, where it saves what must be saved and ends by the signal itself (signals_end_by). A
// second ending signal while one is held ends the program at once, as does any crash signal.
//
// Stopping (SIGTSTP) restores the terminal before the stop and takes it again on SIGCONT; a
// resize (SIGWINCH) or a continue is reported by flags the console reads.
#include <termios.h>

#include <cstddef>

namespace nj::plat {

struct SignalTerminal {
    int fd = -1;
    struct termios saved {};  // the modes to put back
    struct termios raw {};    // the program's own modes, taken again after a stop
    char restore[160] = {};   // bytes that undo what the program set up
    size_t restore_len = 0;
    char resume[160] = {};  // bytes that set it up again after a stop
    size_t resume_len = 0;
    int console_meta = -1;  // the Linux console's meta-key mode to put back; -1 none
};

// Installs the handlers (once) and copies the terminal's description for them.
void signals_install(const SignalTerminal& term);
// While inactive (after the terminal was restored) the handlers leave the terminal alone.
void signals_set_active(bool active);
// Holds (true) or passes on at once (false, the default) the ending signals that ask to stop.
void signals_hold_ending(bool hold);
// The held ending signal, 0 when none arrived.
int signals_pending_ending();
// Ends the program by signal `sig` as if it had not been held: the terminal put back (when still
// active), the previous disposition restored and the signal raised; a signal that does not end
// the process under that disposition ends it with status 128 + sig.
[[noreturn]] void signals_end_by(int sig);
// True once after each SIGWINCH / SIGCONT since the last call.
bool signals_take_resize();
bool signals_take_resumed();

// The steps of a save that must not be parted (the lock taken, the new file written, renamed and
// the lock given back) hold off the signals that ask the program to end: SIGHUP, SIGINT, SIGQUIT
// and SIGTERM. One that arrives meanwhile waits and takes effect as the outermost hold ends, with
// every step done. Holds nest. (SIGKILL cannot be held off: the steps are ordered so that a kill
// between any two of them loses nothing.)
void signals_hold();
void signals_release();

class SignalHold {
  public:
    SignalHold() { signals_hold(); }
    ~SignalHold() { signals_release(); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

}  // namespace nj::plat
