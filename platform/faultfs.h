#pragma once
// Fault-injecting file services for tests: forwards every call to an underlying FileOps (the
// POSIX one by default) and makes chosen calls fail, so that tests can show that a failing disk
// never loses or corrupts a user's file.
//
//   plat::FaultFs faults;                      // wraps the POSIX services
//   plat::set_fileops(&faults);
//   faults.fail_nth(plat::FsOp::Write, 2, ENOSPC);   // the 2nd write from now fails
//   faults.short_write(1, 10);                 // the next write writes at most 10 bytes
//   faults.on_nth(plat::FsOp::Rename, 1, fn);  // fn runs just before the next rename
//   faults.kill_nth(plat::FsOp::Any, 7);       // the process dies (SIGKILL) at the 7th call
//   ... exercise the code ...
//   plat::set_fileops(nullptr);
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fileio.h"

namespace nj::plat {

class FaultFs : public FileOps {
  public:
    explicit FaultFs(FileOps& inner = posix_fileops());

    // The n-th call (1 = the next one) of `op` counted from now fails with -err, without reaching
    // the underlying services. FsOp::Any counts calls of every kind. Several rules may be armed at
    // once; each fires once.
    void fail_nth(FsOp op, int n, int err);
    // Every call of `op` from the n-th on fails with -err (a disk that stays broken).
    void fail_from(FsOp op, int n, int err);
    // The n-th write from now writes at most `max_bytes` bytes (possibly 0) and reports that count,
    // like a disk that just filled up.
    void short_write(int n, std::size_t max_bytes);
    // Runs `action` when the n-th call of `op` from now begins, before that call reaches the
    // underlying services (which it then does as usual): a test holds one operation at that step
    // while another runs.
    void on_nth(FsOp op, int n, std::function<void()> action);
    // The process is killed (SIGKILL, which nothing can catch or hold off) when the n-th call of
    // `op` from now begins, before it reaches the disk: what is on disk then is what a user finds
    // after a kill, a crash or a power cut at that step.
    void kill_nth(FsOp op, int n);
    // The terminal hangs up (SIGHUP, which a program may hold off) when the n-th call of `op`
    // from now begins.
    void hangup_nth(FsOp op, int n);
    // The signals of kill_nth and hangup_nth (SIGKILL, SIGHUP), for ::testing::KilledBySignal.
    static constexpr int kKillSignal = 9;
    static constexpr int kHangupSignal = 1;
    // Removes every armed rule (the counters keep running).
    void clear();

    // Calls seen so far (including the failed ones), by kind; FsOp::Any gives the total.
    int calls(FsOp op) const;
    // How many armed rules have fired.
    int fired() const { return fired_; }
    // The kinds of every call seen, in order (handy to see what an operation did).
    const std::vector<FsOp>& log() const { return log_; }

    int open(const std::string& path, unsigned flags, unsigned mode) override;
    int close(int fd) override;
    int64_t read(int fd, void* buf, std::size_t n) override;
    int64_t write(int fd, const void* buf, std::size_t n) override;
    int64_t seek(int fd, int64_t offset, int whence) override;
    int sync(int fd) override;
    int fstat(int fd, HostStat* st) override;
    int lock(int fd) override;
    int fchmod(int fd, unsigned mode) override;
    int chmod(const std::string& path, unsigned mode) override;
    int stat(const std::string& path, HostStat* st) override;
    int lstat(const std::string& path, HostStat* st) override;
    int unlink(const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
    int mkdir(const std::string& path, unsigned mode) override;
    int list_dir(const std::string& path, std::vector<std::string>* names) override;
    // Passes on what the listing says of each entry, as the services underneath say it.
    int list_dir_kinds(const std::string& path, std::vector<std::string>* names,
                       std::vector<EntryKind>* kinds) override;
    int statfs(const std::string& path, HostSpace* space) override;
    int realpath(const std::string& path, std::string* out) override;
    int sync_dir(const std::string& path) override;
    int link(const std::string& from, const std::string& to) override;
    // Passed on, neither counted nor failed: it changes what a call costs, not what it does.
    int keep_in_memory(int fd) override;
    int truncate(int fd, int64_t size) override;

  private:
    struct Rule {
        FsOp op;
        int64_t at;         // absolute call number (of op) at which the rule starts
        bool sticky;        // keeps failing from `at` on
        int err;            // errno to report, or 0 for a short write
        std::size_t limit;  // bytes for a short write
        bool done;
        std::function<void()> action;  // runs instead of failing the call
    };
    // Counts the call and answers the rule that applies to it, or nullptr.
    Rule* enter(FsOp op);

    FileOps& inner_;
    std::vector<Rule> rules_;
    int64_t counts_[static_cast<int>(FsOp::Truncate) + 1] = {};
    std::vector<FsOp> log_;
    int fired_ = 0;
};

}  // namespace nj::plat
