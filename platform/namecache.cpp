// The per-directory cache of DOS names.
#include "platform/namecache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <time.h>

#include "platform/ascii.h"

namespace nj::plat {

namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int kSlots = 8;  // directories kept at once; the least recently used one goes

struct Slot {
    std::string dir;
    HostStat seen;         // the directory's status when it was read
    bool settled = false;  // no later change can carry the time stamps in `seen`
    uint64_t used = 0;
    std::vector<DosEntry> entries;
};

struct Cache {
    Slot slots[kSlots];
    uint64_t clock = 0;
    uint64_t reads = 0;
    int64_t settle_ns = 0;  // a fixed window set by a test, or 0: sized to each directory's times
    int64_t tick_ns = 0;    // the step of the clock the kernel stamps files with, once known
    // A listing as the file services give it, kept from one reading to the next with its room.
    std::vector<std::string> names;
    std::vector<EntryKind> kinds;
};

Cache& cache() {
    static Cache* c = new Cache;  // never destroyed: files may be opened during exit
    return *c;
}

// The wall clock, as the file time stamps it is compared with are. (Asked of the kernel directly:
// the C++ clock lives in a part of its library that a session touches for nothing else.)
int64_t now_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t{ts.tv_sec} * kSecond + ts.tv_nsec;
}

bool same_status(const HostStat& a, const HostStat& b) {
    return a.ino == b.ino && a.dev == b.dev && a.mtime_ns == b.mtime_ns &&
           a.ctime_ns == b.ctime_ns && a.mode == b.mode;
}

// The step of the coarse clock that most file systems take their time stamps from (a jiffy).
int64_t clock_tick_ns() {
    Cache& c = cache();
    if (c.tick_ns == 0) {
        timespec res{};
        c.tick_ns = clock_getres(CLOCK_REALTIME_COARSE, &res) == 0
                        ? static_cast<int64_t>(res.tv_sec) * kSecond + res.tv_nsec
                        : 10'000'000;
        if (c.tick_ns <= 0) c.tick_ns = 10'000'000;
    }
    return c.tick_ns;
}

int stat_dir(const std::string& dir, HostStat* hs) {
    int r = fileops().stat(dir, hs);
    if (r < 0) return r;
    if (!hs->exists) return -ENOENT;
    if (!hs->is_dir) return -ENOTDIR;
    return 0;
}

// Reads `dir` into `s`; `dir_stat` is its status just taken by the caller, or nullptr.
int fill(Slot& s, const std::string& dir, const HostStat* dir_stat) {
    Cache& c = cache();
    s.dir.clear();
    s.entries.clear();
    if (dir_stat != nullptr) {
        s.seen = *dir_stat;
    } else {
        int r = stat_dir(dir, &s.seen);
        if (r < 0) return r;
    }
    // The time is taken after the status and before the names are read: a change that the names
    // miss comes after this instant, so its time stamp is later than `started` less the window,
    // and so later than the status of a settled directory.
    const int64_t started = now_ns();
    std::vector<std::string>& names = c.names;
    std::vector<EntryKind>& kinds = c.kinds;
    int r = fileops().list_dir_kinds(dir, &names, &kinds);
    if (r < 0) return r;
    ++c.reads;
    s.entries.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        DosEntry e{};
        if (!host_dos_name(n.data(), n.size(), e.dos)) continue;
        std::memcpy(e.host, n.data(), n.size());
        e.count = 1;
        e.kind = i < kinds.size() ? kinds[i] : EntryKind::Unknown;
        s.entries.push_back(e);
    }
    std::sort(s.entries.begin(), s.entries.end(), [](const DosEntry& a, const DosEntry& b) {
        const int d = std::strcmp(a.dos, b.dos);
        return d != 0 ? d < 0 : std::strcmp(a.host, b.host) < 0;
    });
    // Host names that differ only in case are one DOS name, counted.
    std::size_t out = 0;
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        if (out > 0 && std::strcmp(s.entries[out - 1].dos, s.entries[i].dos) == 0) {
            s.entries[out - 1].count = 2;
            continue;
        }
        s.entries[out++] = s.entries[i];
    }
    s.entries.resize(out);
    const int64_t window = c.settle_ns > 0 ? c.settle_ns : settle_window(s.seen, clock_tick_ns());
    s.settled = s.seen.ctime_ns < started - window;
    s.dir = dir;
    return 0;
}

// The slot holding `dir`, read afresh when needed.
int lookup(const std::string& dir, const HostStat* dir_stat, Slot** out) {
    Cache& c = cache();
    Slot* hit = nullptr;
    Slot* victim = &c.slots[0];
    // A free place first, else the directory used least recently (a place freed by a change
    // keeps its time of use, which must not make a directory in use look older than it).
    const auto age = [](const Slot& s) { return s.dir.empty() ? 0 : s.used; };
    for (Slot& s : c.slots) {
        if (!s.dir.empty() && s.dir == dir) {
            hit = &s;
            break;
        }
        if (age(s) < age(*victim)) victim = &s;
    }
    HostStat now;
    if (hit != nullptr && hit->settled) {
        if (dir_stat == nullptr) {
            int r = stat_dir(dir, &now);
            if (r < 0) {
                hit->dir.clear();
                return r;
            }
            dir_stat = &now;
        }
        if (same_status(*dir_stat, hit->seen)) {
            hit->used = ++c.clock;
            *out = hit;
            return 0;
        }
    }
    Slot& s = hit != nullptr ? *hit : *victim;
    int r = fill(s, dir, dir_stat);
    if (r < 0) return r;
    s.used = ++c.clock;
    *out = &s;
    return 0;
}

}  // namespace

bool dos_name_char(unsigned char c) {
    if (c >= 0x80) return true;
    if (ascii_alnum(c)) return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool host_dos_name(const char* host, std::size_t len, char out[13]) {
    std::size_t name = 0;
    std::size_t ext = 0;
    bool dot = false;
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(host[i]);
        if (c == '.') {
            if (dot || name == 0) return false;
            dot = true;
            continue;
        }
        if (!dos_name_char(c)) return false;
        if (dot ? ++ext > 3 : ++name > 8) return false;
    }
    if (name == 0 || (dot && ext == 0)) return false;
    for (std::size_t i = 0; i < len; ++i) {
        out[i] = ascii_upper(static_cast<unsigned char>(host[i]));
    }
    out[len] = '\0';
    return true;
}

int dir_entries(const std::string& dir, const HostStat* dir_stat, std::span<const DosEntry>* out) {
    Slot* s = nullptr;
    int r = lookup(dir, dir_stat, &s);
    if (r < 0) return r;
    *out = s->entries;
    return 0;
}

int dir_match(const std::string& dir, const std::string& dos_name, const HostStat* dir_stat,
              std::string* host_name, EntryKind* kind) {
    Slot* s = nullptr;
    int r = lookup(dir, dir_stat, &s);
    if (r < 0) return r;
    auto it = std::lower_bound(
        s->entries.begin(), s->entries.end(), dos_name,
        [](const DosEntry& e, const std::string& n) { return std::strcmp(e.dos, n.c_str()) < 0; });
    if (it == s->entries.end() || dos_name != it->dos) return 0;
    *host_name = it->host;
    if (kind != nullptr) *kind = it->kind;
    return it->count;
}

namespace {
// Changes of names by this program, and forgettings of every directory, since the start.
uint64_t g_name_changes = 0;
}  // namespace

void dir_changed(const std::string& dir) {
    ++g_name_changes;
    for (Slot& s : cache().slots) {
        if (s.dir == dir) s.dir.clear();
    }
}

void dir_cache_clear() {
    ++g_name_changes;
    for (Slot& s : cache().slots) {
        s.dir.clear();
        s.entries = {};
    }
}

void dir_view_changed() {
    ++g_name_changes;
}

uint64_t dir_name_changes() {
    return g_name_changes;
}

uint64_t dir_cache_reads() {
    return cache().reads;
}

void dir_cache_set_settle(int64_t ns) {
    cache().settle_ns = ns > 0 ? ns : 0;
}

int64_t settle_window(const HostStat& hs, int64_t tick_ns) {
    // The step a time stamp shows: the largest power of ten below a second that divides its
    // fraction of a second, or two seconds when it has none (FAT keeps modification times to
    // two seconds, older file systems to the second). Zeros that happen to end a fine stamp
    // only make the window longer than it need be.
    auto step = [](int64_t ns) -> int64_t {
        int64_t frac = ns % kSecond;
        if (frac < 0) frac += kSecond;
        if (frac == 0) return 2 * kSecond;
        int64_t g = 1;
        while (g < kSecond / 10 && frac % (g * 10) == 0) g *= 10;
        return g;
    };
    const int64_t g = std::max(step(hs.mtime_ns), step(hs.ctime_ns));
    // The kernel stamps a change with a clock that may lag the real time by up to a tick, and the
    // file system then cuts it to its step: a few ticks beyond the step cover both.
    return g + 3 * std::max<int64_t>(tick_ns, 1'000'000);
}

}  // namespace nj::plat
