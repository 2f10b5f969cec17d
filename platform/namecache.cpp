// The per-directory cache of DOS names.
#include "platform/namecache.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace nj::plat {

namespace {

constexpr int64_t kSettleNs = 2'000'000'000;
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
    int64_t settle_ns = kSettleNs;
};

Cache& cache() {
    static Cache* c = new Cache;  // never destroyed: files may be opened during exit
    return *c;
}

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool same_status(const HostStat& a, const HostStat& b) {
    return a.ino == b.ino && a.dev == b.dev && a.mtime_ns == b.mtime_ns &&
           a.ctime_ns == b.ctime_ns && a.mode == b.mode;
}

int stat_dir(const std::string& dir, HostStat* hs) {
    int r = fileops().stat(dir, hs);
    if (r < 0) return r;
    if (!hs->exists) return -ENOENT;
    if (!hs->is_dir) return -ENOTDIR;
    return 0;
}

// Reads `dir` into `s`.
int fill(Slot& s, const std::string& dir) {
    Cache& c = cache();
    s.dir.clear();
    s.entries.clear();
    // The time is taken before the status, so that any change after the status carries a time
    // stamp later than the settling window allows for `seen`.
    const int64_t started = now_ns();
    int r = stat_dir(dir, &s.seen);
    if (r < 0) return r;
    std::vector<std::string> names;
    r = fileops().list_dir(dir, &names);
    if (r < 0) return r;
    ++c.reads;
    s.entries.reserve(names.size());
    for (const std::string& n : names) {
        DosEntry e{};
        if (!host_dos_name(n.data(), n.size(), e.dos)) continue;
        std::memcpy(e.host, n.data(), n.size());
        e.count = 1;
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
    s.settled = s.seen.ctime_ns < started - c.settle_ns;
    s.dir = dir;
    return 0;
}

// The slot holding `dir`, read afresh when needed.
int lookup(const std::string& dir, const HostStat* dir_stat, Slot** out) {
    Cache& c = cache();
    Slot* hit = nullptr;
    Slot* victim = &c.slots[0];
    for (Slot& s : c.slots) {
        if (!s.dir.empty() && s.dir == dir) {
            hit = &s;
            break;
        }
        if (s.dir.empty() || s.used < victim->used) victim = &s;
    }
    if (hit != nullptr && hit->settled) {
        HostStat now;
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
    int r = fill(s, dir);
    if (r < 0) return r;
    s.used = ++c.clock;
    *out = &s;
    return 0;
}

}  // namespace

bool dos_name_char(unsigned char c) {
    if (c >= 0x80) return true;
    if (std::isalnum(c)) return true;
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
        out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(host[i])));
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
              std::string* host_name) {
    Slot* s = nullptr;
    int r = lookup(dir, dir_stat, &s);
    if (r < 0) return r;
    auto it = std::lower_bound(
        s->entries.begin(), s->entries.end(), dos_name,
        [](const DosEntry& e, const std::string& n) { return std::strcmp(e.dos, n.c_str()) < 0; });
    if (it == s->entries.end() || dos_name != it->dos) return 0;
    *host_name = it->host;
    return it->count;
}

void dir_changed(const std::string& dir) {
    for (Slot& s : cache().slots) {
        if (s.dir == dir) s.dir.clear();
    }
}

void dir_cache_clear() {
    for (Slot& s : cache().slots) {
        s.dir.clear();
        s.entries = {};
    }
}

uint64_t dir_cache_reads() {
    return cache().reads;
}

void dir_cache_set_settle(int64_t ns) {
    cache().settle_ns = ns > 0 ? ns : kSettleNs;
}

}  // namespace nj::plat
