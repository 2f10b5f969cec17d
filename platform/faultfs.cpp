// Fault-injecting file services: count every call, fail the armed ones.
#include "platform/faultfs.h"

#include <signal.h>

#include <algorithm>
#include <utility>

namespace nj::plat {

// Counts each file operation before passing it to the wrapped services, and lets armed rules fail
// it, shorten it or run an action first. The arming methods turn "n-th from now" into an absolute
// call number and append a rule; the overridden operations ask enter() whether a rule applies to
// this call. A null answer means the call goes through, otherwise the rule says what to report.
// The counters are shared by all rules and keep rising, so a rule armed late still counts from its
// own moment.
static_assert(FaultFs::kKillSignal == SIGKILL && FaultFs::kHangupSignal == SIGHUP);

FaultFs::FaultFs(FileOps& inner) : inner_(inner) {}

// With 3 writes already counted, n = 2 gives call number 5, so the second write from now fails.
void FaultFs::fail_nth(FsOp op, int n, int err) {
    rules_.push_back(Rule{op, counts_[static_cast<int>(op)] + n, false, err, 0, false, {}});
}

void FaultFs::fail_from(FsOp op, int n, int err) {
    rules_.push_back(Rule{op, counts_[static_cast<int>(op)] + n, true, err, 0, false, {}});
}

// An err of 0 marks the rule as a short write; write() then uses the byte limit instead of
// reporting an error.
void FaultFs::short_write(int n, std::size_t max_bytes) {
    rules_.push_back(Rule{
        FsOp::Write, counts_[static_cast<int>(FsOp::Write)] + n, false, 0, max_bytes, false, {}});
}

void FaultFs::on_nth(FsOp op, int n, std::function<void()> action) {
    rules_.push_back(
        Rule{op, counts_[static_cast<int>(op)] + n, false, 0, 0, false, std::move(action)});
}

void FaultFs::kill_nth(FsOp op, int n) {
    on_nth(op, n, [] { ::raise(SIGKILL); });
}

// If the program handles or ignores SIGHUP, raise returns and the call goes on to the wrapped
// services.
void FaultFs::hangup_nth(FsOp op, int n) {
    on_nth(op, n, [] { ::raise(SIGHUP); });
}

// The log and the fired count stay as well; rules armed afterwards still start from the current
// counters.
void FaultFs::clear() {
    rules_.clear();
}

int FaultFs::calls(FsOp op) const {
    return static_cast<int>(counts_[static_cast<int>(op)]);
}

// Rules are tried in the order they were armed, and the first that matches decides the call. The
// pointer returned points into rules_, so the caller must use it before another rule is armed.
FaultFs::Rule* FaultFs::enter(FsOp op) {
    ++counts_[static_cast<int>(op)];
    ++counts_[static_cast<int>(FsOp::Any)];
    log_.push_back(op);
    std::function<void()> action;
    for (Rule& r : rules_) {
        if (r.done || (r.op != op && r.op != FsOp::Any)) continue;
        // A rule for Any is compared with the total and other rules with the count of their own
        // kind. After one open and two writes, the next write is number 3 for a Write rule but
        // number 4 for an Any rule.
        int64_t now = counts_[static_cast<int>(r.op)];
        if (now == r.at || (r.sticky && now > r.at)) {
            if (!r.sticky) r.done = true;
            ++fired_;
            if (!r.action) return &r;
            // Copied out of the rule, because an action that arms a rule can make rules_
            // reallocate and destroy the function while it runs.
            action = r.action;
            break;
        }
    }
    // Run outside the loop: the action may arm further rules.
    if (action) action();
    return nullptr;
}

int FaultFs::open(const std::string& path, unsigned flags, unsigned mode) {
    if (Rule* r = enter(FsOp::Open)) return -r->err;
    return inner_.open(path, flags, mode);
}

int FaultFs::close(int fd) {
    // A failing close still releases the descriptor, as on Linux.
    Rule* r = enter(FsOp::Close);
    int res = inner_.close(fd);
    return r != nullptr ? -r->err : res;
}

int64_t FaultFs::read(int fd, void* buf, std::size_t n) {
    if (Rule* r = enter(FsOp::Read)) return -r->err;
    return inner_.read(fd, buf, n);
}

int64_t FaultFs::write(int fd, const void* buf, std::size_t n) {
    if (Rule* r = enter(FsOp::Write)) {
        if (r->err != 0) return -r->err;
        // The limit is an upper bound: with a limit of 10, a 4-byte write goes through whole. A
        // limit of 0 reports 0 bytes without calling the wrapped services.
        std::size_t part = std::min(n, r->limit);
        return part == 0 ? 0 : inner_.write(fd, buf, part);
    }
    return inner_.write(fd, buf, n);
}

int64_t FaultFs::seek(int fd, int64_t offset, int whence) {
    if (Rule* r = enter(FsOp::Seek)) return -r->err;
    return inner_.seek(fd, offset, whence);
}

int FaultFs::sync(int fd) {
    if (Rule* r = enter(FsOp::Sync)) return -r->err;
    return inner_.sync(fd);
}

// Shares the Stat counter with stat() and lstat(), so a rule for the n-th Stat counts all three. A
// failed call leaves *st untouched.
int FaultFs::fstat(int fd, HostStat* st) {
    if (Rule* r = enter(FsOp::Stat)) return -r->err;
    return inner_.fstat(fd, st);
}

int FaultFs::lock(int fd) {
    if (Rule* r = enter(FsOp::Lock)) return -r->err;
    return inner_.lock(fd);
}

int FaultFs::fchmod(int fd, unsigned mode) {
    if (Rule* r = enter(FsOp::Chmod)) return -r->err;
    return inner_.fchmod(fd, mode);
}

int FaultFs::chmod(const std::string& path, unsigned mode) {
    if (Rule* r = enter(FsOp::Chmod)) return -r->err;
    return inner_.chmod(path, mode);
}

int FaultFs::stat(const std::string& path, HostStat* st) {
    if (Rule* r = enter(FsOp::Stat)) return -r->err;
    return inner_.stat(path, st);
}

int FaultFs::lstat(const std::string& path, HostStat* st) {
    if (Rule* r = enter(FsOp::Stat)) return -r->err;
    return inner_.lstat(path, st);
}

int FaultFs::unlink(const std::string& path) {
    if (Rule* r = enter(FsOp::Unlink)) return -r->err;
    return inner_.unlink(path);
}

int FaultFs::rename(const std::string& from, const std::string& to) {
    if (Rule* r = enter(FsOp::Rename)) return -r->err;
    return inner_.rename(from, to);
}

int FaultFs::mkdir(const std::string& path, unsigned mode) {
    if (Rule* r = enter(FsOp::Mkdir)) return -r->err;
    return inner_.mkdir(path, mode);
}

int FaultFs::list_dir(const std::string& path, std::vector<std::string>* names) {
    if (Rule* r = enter(FsOp::ListDir)) return -r->err;
    return inner_.list_dir(path, names);
}

// Forwarded to the same method of the wrapped services; the inherited default would go through
// list_dir and lose the kinds.
int FaultFs::list_dir_kinds(const std::string& path, std::vector<std::string>* names,
                            std::vector<EntryKind>* kinds) {
    if (Rule* r = enter(FsOp::ListDir)) return -r->err;
    return inner_.list_dir_kinds(path, names, kinds);
}

int FaultFs::statfs(const std::string& path, HostSpace* space) {
    if (Rule* r = enter(FsOp::StatFs)) return -r->err;
    return inner_.statfs(path, space);
}

int FaultFs::realpath(const std::string& path, std::string* out) {
    if (Rule* r = enter(FsOp::RealPath)) return -r->err;
    return inner_.realpath(path, out);
}

int FaultFs::sync_dir(const std::string& path) {
    if (Rule* r = enter(FsOp::SyncDir)) return -r->err;
    return inner_.sync_dir(path);
}

int FaultFs::link(const std::string& from, const std::string& to) {
    if (Rule* r = enter(FsOp::Link)) return -r->err;
    return inner_.link(from, to);
}

int FaultFs::truncate(int fd, int64_t size) {
    if (Rule* r = enter(FsOp::Truncate)) return -r->err;
    return inner_.truncate(fd, size);
}

int FaultFs::keep_in_memory(int fd) {
    return inner_.keep_in_memory(fd);
}

}  // namespace nj::plat
