// The recovery file of the work in hand: snapshots at the key wait, the stopping signals taken at
// a safe point, and the removal once the work is saved or let go.
#include "files/recovery.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/save.h"
#include "forms/callbacks.h"
#include "forms/tempstore.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "screen/ctools.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/settings.h"

namespace nj {

namespace {

constexpr int ok = 255;
constexpr int path_bytes = plat::kMaxDosPath + 1;
constexpr int time_first = 3, time_end = 16;  // the header's date and time

struct RecoveryState {
    bool let_go = false;
    int interval_ms = snapshot_seconds * 1000;
    int idle_ms = snapshot_idle_ms;
    int64_t last_try_ms = 0;
    bool tried_this_wait = false;
    int64_t writes = 0;
    int64_t unchanged = 0;
};

RecoveryState& state() {
    static RecoveryState s;
    return s;
}

// The whole of a file, or false when it cannot be read.
bool read_all(const char* path, std::string* out) {
    plat::Stream in;
    if (!in.open(path, "rb")) return false;
    out->clear();
    char chunk[4096];
    for (;;) {
        const std::size_t n = in.read(chunk, sizeof chunk);
        out->append(chunk, n);
        if (n < sizeof chunk) break;
    }
    return !in.error();
}

// Two recovery files hold the same return: equal apart from the header's date and time.
bool same_return(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.size() < static_cast<std::size_t>(time_end)) return false;
    return a.compare(0, time_first, b, 0, time_first) == 0 &&
           a.compare(time_end, std::string::npos, b, time_end, std::string::npos) == 0;
}

// Whatever the writers change on the screen and in the shared state that the user must not see:
// a message a failing writer shows, the clock texts the header borrows, the error code.
class QuietScreen {
  public:
    QuietScreen() : errflag_(errflag), attr_(scr_attr), err_code_(err_code) {
        savescreen(1, 1, 25, 80, cells_);
        std::memcpy(date_, date, sizeof date_);
        std::memcpy(time_, timebuf, sizeof time_);
    }
    ~QuietScreen() {
        restorescreen(1, 1, 25, 80, cells_);
        errflag = errflag_;
        scr_attr = attr_;
        err_code = err_code_;
        std::memcpy(date, date_, sizeof date_);
        std::memcpy(timebuf, time_, sizeof time_);
    }
    QuietScreen(const QuietScreen&) = delete;
    QuietScreen& operator=(const QuietScreen&) = delete;

  private:
    unsigned char cells_[25 * 80 * 2];
    char errflag_;
    unsigned char attr_;
    int16_t err_code_;
    char date_[sizeof date];
    char time_[sizeof timebuf];
};

// The header's date and time are those of the snapshot: the clock's texts made afresh (what the
// clock paints on the screen goes with the rest of the quiet screen).
void stamp_now() {
    timebuf[0] = '\0';
    get_time();
}

// This run's recovery file and its temporary name. The work file is claimed first when it is not
// yet (a small work disk opens it only for transfers), so that the name is this run's own.
bool own_names(char (&final_name)[path_bytes], char (&temporary)[path_bytes]) {
    if (!temp_exists()) {
        const int h = temp_open();
        if (h < 0) return false;
        plat::dos_close(h);
    }
    return recovery_name_of(tempname, final_name, sizeof final_name) &&
           recovery_name_of(tempname, temporary, sizeof temporary, true);
}

// Writes the return into `temporary` through `file`, which stays open with everything handed to
// the operating system (not yet flushed to the disk).
bool write_temporary(const char* temporary, plat::Stream& file) {
    plat::dos_unlink(temporary);
    const int h = plat::dos_open(temporary, plat::kOpenWrite | plat::kOpenCreate |
                                                plat::kOpenExclusive | plat::kOpenTruncate |
                                                plat::kOpenNoFollow | plat::kOpenPrivate);
    if (h < 0) return false;
    if (!file.attach(h, "wb")) {
        plat::dos_close(h);
        return false;
    }
    bool shown = false;
    bool good = false;
    {
        const KeepCurrentCopy keep;
        good = write_records(file, cfile, &shown) == ok;
    }
    return good && file.flush();
}

[[noreturn]] void end_by(int sig) {
    bool kept = true;
    char name[path_bytes] = "";
    if (recovery_needed()) {
        kept = recovery_write(true) == 1;
        if (!kept) recovery_name_of(tempname, name, sizeof name);
    }
    save_settings();
    temp_discard();
    plat::console_restore();
    if (!kept) {
        std::fprintf(stderr, "nj91: the return being worked on could not be kept in %s\n", name);
    }
    plat::console_end_by_signal(sig);
}

void on_safe_point(int idle_ms) {
    recovery_safe_point(idle_ms);
}

}  // namespace

void recovery_start() {
    RecoveryState& s = state();
    if (const char* env = std::getenv("NJ91_SNAPSHOT_SECONDS")) {
        char* end = nullptr;
        const long v = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && v >= 1 && v <= 3600) {
            s.interval_ms = static_cast<int>(v) * 1000;
        }
    }
    s.idle_ms = s.interval_ms < snapshot_idle_ms ? s.interval_ms : snapshot_idle_ms;
    s.last_try_ms = plat::console_clock_ms();
    set_safe_point_hook(on_safe_point);
    plat::console_hold_stop_signals(true);
}

bool recovery_name_of(const char* workname, char* out, std::size_t cap, bool temporary) {
    const std::size_t len = std::strlen(workname);
    std::size_t dot = len;
    for (std::size_t k = 0; k < len; ++k) {
        if (workname[k] == '\\' || workname[k] == ':') dot = len;
        if (workname[k] == '.') dot = k;
    }
    const char* ext = temporary ? ".RC$" : recovery_ext;
    if (len == 0 || dot + std::strlen(ext) + 1 > cap) {
        if (cap > 0) out[0] = '\0';
        return false;
    }
    std::memcpy(out, workname, dot);
    std::strcpy(out + dot, ext);
    return true;
}

bool recovery_needed() {
    const int t = actforms[0].aform;
    return (t == FT_1040 || t == FT_1040NR) && saved == 0 && !state().let_go;
}

int recovery_write(bool when_changed) {
    char final_name[path_bytes];
    char temporary[path_bytes];
    const QuietScreen quiet;
    if (!own_names(final_name, temporary)) return 0;
    stamp_now();
    plat::Stream file;
    const auto fail = [&] {
        file.close();
        plat::dos_unlink(temporary);
        return 0;
    };
    if (!write_temporary(temporary, file)) return fail();
    if (when_changed) {
        std::string now, before;
        if (read_all(temporary, &now) && read_all(final_name, &before) &&
            same_return(now, before)) {
            file.close();
            plat::dos_unlink(temporary);
            ++state().unchanged;
            return 1;
        }
    }
    // Complete and on stable storage before it takes the place of the previous one.
    if (plat::dos_commit(file.handle()) != 0 || !file.close()) return fail();
    if (plat::dos_replace(temporary, final_name) != 0) return fail();
    ++state().writes;
    return 1;
}

void recovery_remove() {
    if (!temp_exists()) return;  // no work file: this run never wrote a recovery file
    char name[path_bytes];
    if (recovery_name_of(tempname, name, sizeof name)) plat::dos_unlink(name);
}

void recovery_let_go() {
    recovery_remove();
    state().let_go = true;
}

void recovery_take_up() {
    state().let_go = false;
}

void recovery_safe_point(int idle_ms) {
    if (const int sig = plat::console_stop_signal()) end_by(sig);
    if (idle_ms < 0) return;
    RecoveryState& s = state();
    const int64_t now = plat::console_clock_ms();
    bool due = false;
    if (idle_ms == 0) {
        // A new key wait: after a stretch of work a snapshot is due whether or not the user pauses.
        s.tried_this_wait = false;
        due = now - s.last_try_ms >= s.interval_ms;
    } else {
        due = !s.tried_this_wait && idle_ms >= s.idle_ms;
    }
    if (!due || !recovery_needed()) return;
    // A key already typed goes first: the snapshot waits for a wait with nothing queued.
    if (idle_ms == 0 && plat::console_key_waiting()) return;
    s.tried_this_wait = true;
    s.last_try_ms = now;
    recovery_write(true);
}

int64_t recovery_writes() {
    return state().writes;
}

int64_t recovery_unchanged() {
    return state().unchanged;
}

}  // namespace nj
