#pragma once
// Host file services: the one narrow interface through which every file operation of the program
// reaches the machine. The DOS layer (dos.h) turns DOS names into host paths and calls these;
// nothing else calls them directly. Three implementations exist: the real POSIX one; for tests,
// a fault-injecting wrapper (faultfs.h) that can make the n-th call fail or a write fall short, so
// that callers can prove that no failure loses a user's file; and, for the fuzzers, a tree of
// files held in memory (memfs.h).
//
// Convention: every function returns a non-negative result on success and -errno on failure
// (e.g. -ENOENT). Paths are host paths (absolute in practice).
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nj::plat {

// What a host file is, as far as the DOS layer cares.
struct HostStat {
    bool exists = false;
    bool is_dir = false;
    bool is_symlink = false;  // only from lstat()
    bool writable = true;     // owner write permission bit
    int64_t size = 0;
    int64_t mtime = 0;     // seconds since the epoch
    int64_t mtime_ns = 0;  // the same instant in nanoseconds, as finely as the file system keeps it
    int64_t ctime_ns = 0;  // last change of the entry itself (contents, names, permissions)
    unsigned mode = 0;     // permission bits (07777)
    uint64_t dev = 0;      // device number (mount point detection)
    uint64_t ino = 0;
};

// What a directory listing says an entry is, when it says so without a status call of its own.
enum class EntryKind : uint8_t { Unknown, File, Dir };

struct HostSpace {
    uint64_t total_bytes = 0;
    uint64_t free_bytes = 0;  // available to an unprivileged user
};

// Flags of FileOps::open (host-level; dos.h has the DOS-level flags).
enum HostOpen : unsigned {
    kHostRead = 1u << 0,
    kHostWrite = 1u << 1,
    kHostCreate = 1u << 2,
    kHostTruncate = 1u << 3,
    kHostExclusive = 1u << 4,  // with kHostCreate: fail with -EEXIST if anything is at the path
    kHostNoFollow = 1u << 5,   // fail with -ELOOP when the last component is a symbolic link
    kHostAppend = 1u << 6,
};

// The operations, named for fault injection (FaultFs::fail_nth).
enum class FsOp {
    Any,
    Open,
    Close,
    Read,
    Write,
    Seek,
    Sync,
    Stat,
    Unlink,
    Rename,
    Mkdir,
    ListDir,
    StatFs,
    Lock,
    Chmod,
    RealPath,
    SyncDir,
    Link,
    Truncate,
};

class FileOps {
  public:
    virtual ~FileOps() = default;

    // Opens a file; `mode` is the permission of a newly created file (before umask). Returns a
    // host descriptor. Always close-on-exec.
    virtual int open(const std::string& path, unsigned flags, unsigned mode) = 0;
    virtual int close(int fd) = 0;
    // Byte counts; a short count is not an error by itself (a full disk gives a short write).
    virtual int64_t read(int fd, void* buf, std::size_t n) = 0;
    virtual int64_t write(int fd, const void* buf, std::size_t n) = 0;
    // whence: 0 from start, 1 from current, 2 from end. Returns the new position.
    virtual int64_t seek(int fd, int64_t offset, int whence) = 0;
    virtual int sync(int fd) = 0;  // flush to stable storage (fsync)
    // Cuts an open, writable file to `size` bytes (or makes it longer with zero bytes); the
    // position stays where it was. 0 or -errno.
    virtual int truncate(int fd, int64_t size) = 0;
    virtual int fstat(int fd, HostStat* st) = 0;
    // Exclusive advisory lock without waiting; -EWOULDBLOCK when another process holds it.
    virtual int lock(int fd) = 0;
    virtual int fchmod(int fd, unsigned mode) = 0;
    virtual int chmod(const std::string& path, unsigned mode) = 0;

    // stat follows symbolic links, lstat does not. A missing path is not an error: the result is
    // 0 with st->exists false. Other failures (EACCES, EIO, ...) are -errno.
    virtual int stat(const std::string& path, HostStat* st) = 0;
    virtual int lstat(const std::string& path, HostStat* st) = 0;
    virtual int unlink(const std::string& path) = 0;
    // POSIX rename: atomically replaces a file at `to`.
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual int mkdir(const std::string& path, unsigned mode) = 0;
    // The names in a directory, without "." and "..", in the order the host gives them.
    virtual int list_dir(const std::string& path, std::vector<std::string>* names) = 0;
    // The same, with the kind of each name (kinds[i] for names[i]) where the host's listing
    // gives it: a regular file or a directory; Unknown for anything else (a symbolic link is
    // Unknown, whatever it points to). File services that do not know answer Unknown for all.
    virtual int list_dir_kinds(const std::string& path, std::vector<std::string>* names,
                               std::vector<EntryKind>* kinds) {
        const int r = list_dir(path, names);
        kinds->assign(names->size(), EntryKind::Unknown);
        return r;
    }
    virtual int statfs(const std::string& path, HostSpace* space) = 0;
    // Canonical absolute path with every symbolic link resolved (the path must exist).
    virtual int realpath(const std::string& path, std::string* out) = 0;
    // fsync of a directory, so that a rename or create in it is on stable storage.
    virtual int sync_dir(const std::string& path) = 0;
    // A second name `to` for the existing file `from` (a hard link; a symbolic link at `from` is
    // linked as it is, not followed); -EEXIST when `to` exists. File services without hard links
    // answer -EOPNOTSUPP, and callers then copy instead.
    virtual int link(const std::string& from, const std::string& to) {
        (void)from;
        (void)to;
        return -EOPNOTSUPP;
    }

    // Asks that reads, writes and positioning of an open read-write file cost no system call
    // where they can avoid one, from now until it is closed: the file is mapped into memory, so
    // that reading it and rewriting bytes it already has are copies in memory, while a write
    // that makes the file longer still goes to the host as a write (and fails as one when the
    // disk is full). The file on the host stays current after every call: another reader sees
    // every byte written, and its size. Nothing else changes for the caller; when the host
    // cannot map the file, it is used as before. For a file that is rewritten often and that
    // only this program changes (the temporary work file). 0, or -errno (the file as before).
    virtual int keep_in_memory(int fd) = 0;
};

// The real file services of this host.
FileOps& posix_fileops();

// The file services in use (the POSIX ones unless a test installed others).
FileOps& fileops();
// Installs `ops` (not owned; nullptr restores the POSIX services). Tests use this with FaultFs.
void set_fileops(FileOps* ops);

}  // namespace nj::plat
