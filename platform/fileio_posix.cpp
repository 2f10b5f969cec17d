// The real host file services: thin POSIX calls, EINTR retried, errors as -errno.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/fileio.h"
#include "platform/namecache.h"

namespace nj::plat {

namespace {

// Carries out the file operations with system calls, and can keep a few files mapped in memory so
// that reading and rewriting them needs none. Read, write, seek, truncate and close first ask
// mapped() whether the descriptor has a mapping, and otherwise go to the kernel. For a mapped file
// the position and size live in its slot, so a file that loses its mapping while open needs its
// kernel offset set again. Failures pass through neg_errno, which turns an errno of 0 into -EIO so
// that a failure cannot look like success. The installed services are chosen by one pointer, with
// the POSIX set as fallback.
int neg_errno() {
    return errno > 0 ? -errno : -EIO;
}

void fill_stat(const struct stat& sb, HostStat* st) {
    st->exists = true;
    st->is_dir = S_ISDIR(sb.st_mode);
    st->is_symlink = S_ISLNK(sb.st_mode);
    st->writable = (sb.st_mode & S_IWUSR) != 0;
    st->size = static_cast<int64_t>(sb.st_size);
    st->mtime = static_cast<int64_t>(sb.st_mtime);
    // Seconds and the nanosecond remainder join into one number: 2 s and 5 ns give 2000000005. The
    // cast to 64 bits comes before the multiplication so that the product has room.
    st->mtime_ns = static_cast<int64_t>(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
    st->ctime_ns = static_cast<int64_t>(sb.st_ctim.tv_sec) * 1000000000 + sb.st_ctim.tv_nsec;
    st->mode = static_cast<unsigned>(sb.st_mode & 07777);
    st->dev = static_cast<uint64_t>(sb.st_dev);
    st->ino = static_cast<uint64_t>(sb.st_ino);
}

// A file kept in memory (keep_in_memory): a shared mapping of the whole file and more, the file's
// size and the position of the descriptor, which the kernel's offset no longer follows. The
// mapping is the host's own cache of the file, so every byte copied into it is in the file at
// once; bytes beyond the end are only ever written with pwrite, which makes the file longer.
struct Mapped {
    // A value of -1 marks a free slot; keep_in_memory looks for it and unmap puts it back.
    int fd = -1;
    unsigned char* base = nullptr;
    std::size_t capacity = 0;  // bytes mapped; the file's end may lie anywhere below
    int64_t size = 0;
    int64_t pos = 0;
};

constexpr std::size_t kMapStep = 1u << 20;
constexpr int kMappedFiles = 4;

// Rounds up to whole steps of 1 MiB and stays strictly above `need`: 0 gives 1 MiB, and exactly 1
// MiB gives 2 MiB. An empty file thus still gets a mapping of non-zero length, which mmap
// requires, and there is room to grow before the next remap.
std::size_t map_length(int64_t need) {
    const auto n = static_cast<std::size_t>(need);
    return (n / kMapStep + 1) * kMapStep;
}

class PosixFileOps final : public FileOps {
  public:
    int open(const std::string& path, unsigned flags, unsigned mode) override {
        int oflags = O_CLOEXEC;
        bool rd = (flags & kHostRead) != 0;
        bool wr = (flags & kHostWrite) != 0;
        // Without either access flag the file is opened read-only.
        oflags |= rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
        if (flags & kHostCreate) oflags |= O_CREAT;
        if (flags & kHostTruncate) oflags |= O_TRUNC;
        if (flags & kHostExclusive) oflags |= O_EXCL;
        if (flags & kHostNoFollow) oflags |= O_NOFOLLOW;
        if (flags & kHostAppend) oflags |= O_APPEND;
        for (;;) {
            int fd = ::open(path.c_str(), oflags, static_cast<mode_t>(mode));
            if (fd >= 0) return fd;
            if (errno != EINTR) return neg_errno();
        }
    }

    int close(int fd) override {
        // The slot has to be freed with the descriptor: the kernel reuses numbers, and a later
        // file with the same one would be taken for the mapped file.
        if (Mapped* m = mapped(fd)) unmap(*m);
        // Linux frees the descriptor even when close reports an error: never retry.
        return ::close(fd) == 0 ? 0 : (errno == EINTR ? 0 : neg_errno());
    }

    int64_t read(int fd, void* buf, std::size_t n) override {
        if (Mapped* m = mapped(fd)) {
            // A seek may have put the position at or beyond the end; that reads as end of file, 0
            // bytes. It also keeps the copy inside the file, since touching mapped pages wholly
            // beyond the end raises SIGBUS.
            const int64_t left = m->size - m->pos;
            if (left <= 0) return 0;
            const std::size_t k = std::min(n, static_cast<std::size_t>(left));
            std::memcpy(buf, m->base + m->pos, k);
            m->pos += static_cast<int64_t>(k);
            return static_cast<int64_t>(k);
        }
        for (;;) {
            ssize_t r = ::read(fd, buf, n);
            if (r >= 0) return r;
            if (errno != EINTR) return neg_errno();
        }
    }

    int64_t write(int fd, const void* buf, std::size_t n) override {
        if (Mapped* m = mapped(fd)) return mapped_write(*m, buf, n);
        for (;;) {
            ssize_t r = ::write(fd, buf, n);
            if (r >= 0) return r;
            if (errno != EINTR) return neg_errno();
        }
    }

    int64_t seek(int fd, int64_t offset, int whence) override {
        if (Mapped* m = mapped(fd)) {
            // Any whence other than 0 or 1 counts from the end, here and in the lseek branch
            // below.
            const int64_t from = whence == 0 ? 0 : whence == 1 ? m->pos : m->size;
            // The result may not be negative: from position 10, an offset of -11 is refused and
            // the position stays at 10. A position beyond the end is allowed, as with lseek.
            if (offset < -from) return -EINVAL;
            m->pos = from + offset;
            return m->pos;
        }
        int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
        off_t r = ::lseek(fd, static_cast<off_t>(offset), w);
        return r < 0 ? neg_errno() : static_cast<int64_t>(r);
    }

    int sync(int fd) override {
        for (;;) {
            if (::fsync(fd) == 0) return 0;
            if (errno != EINTR) return neg_errno();
        }
    }

    int truncate(int fd, int64_t size) override {
        if (size < 0) return -EINVAL;
        Mapped* m = mapped(fd);
        // Keeps the rule that the size stays below the capacity. With 1 MiB mapped, a new size of
        // exactly 1 MiB already ends the mapping.
        if (m != nullptr && static_cast<std::size_t>(size) >= m->capacity) {
            // Longer than the mapping reaches: the file goes on as an ordinary one.
            const int64_t pos = m->pos;
            unmap(*m);
            m = nullptr;
            // Reads from the mapping and pwrite do not move the kernel's offset, so the position
            // kept in the slot is handed back before ordinary calls take over.
            if (::lseek(fd, static_cast<off_t>(pos), SEEK_SET) < 0) return neg_errno();
        }
        for (;;) {
            if (::ftruncate(fd, static_cast<off_t>(size)) == 0) break;
            if (errno != EINTR) return neg_errno();
        }
        // Bytes beyond the new end are never copied into the mapping again: a write there goes
        // to the host.
        if (m != nullptr) m->size = size;
        return 0;
    }

    int fstat(int fd, HostStat* st) override {
        struct stat sb {};
        if (::fstat(fd, &sb) != 0) return neg_errno();
        fill_stat(sb, st);
        return 0;
    }

    int lock(int fd) override {
        for (;;) {
            // LOCK_NB makes a lock held elsewhere come back at once as -EWOULDBLOCK instead of
            // waiting.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
            if (errno != EINTR) return neg_errno();
        }
    }

    int fchmod(int fd, unsigned mode) override {
        return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : neg_errno();
    }

    int chmod(const std::string& path, unsigned mode) override {
        return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : neg_errno();
    }

    int stat(const std::string& path, HostStat* st) override { return do_stat(path, st, true); }
    int lstat(const std::string& path, HostStat* st) override { return do_stat(path, st, false); }

    int unlink(const std::string& path) override {
        return ::unlink(path.c_str()) == 0 ? 0 : neg_errno();
    }

    int rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : neg_errno();
    }

    int mkdir(const std::string& path, unsigned mode) override {
        return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : neg_errno();
    }

    int list_dir(const std::string& path, std::vector<std::string>* names) override {
        std::vector<EntryKind> kinds;
        return list_dir_kinds(path, names, &kinds);
    }

    int list_dir_kinds(const std::string& path, std::vector<std::string>* names,
                       std::vector<EntryKind>* kinds) override {
        names->clear();
        kinds->clear();
        DIR* d = ::opendir(path.c_str());
        if (d == nullptr) return neg_errno();
        for (;;) {
            // readdir returns null both at the end and on an error; only errno tells them apart,
            // so it is cleared before each call.
            errno = 0;
            struct dirent* e = ::readdir(d);
            if (e == nullptr) break;
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            names->push_back(std::move(name));
            // Pushed together with the name so that both lists keep the same index. File systems
            // that do not fill in d_type give Unknown.
            kinds->push_back(e->d_type == DT_REG   ? EntryKind::File
                             : e->d_type == DT_DIR ? EntryKind::Dir
                                                   : EntryKind::Unknown);
        }
        // Saved before closedir, which may change errno. Names read before an error stay in the
        // lists.
        int err = errno;
        ::closedir(d);
        return err != 0 ? -err : 0;
    }

    int statfs(const std::string& path, HostSpace* space) override {
        struct statvfs sv {};
        if (::statvfs(path.c_str(), &sv) != 0) return neg_errno();
        // Block counts are in units of f_frsize: 1000 blocks of 4096 bytes give 4096000. The cast
        // makes the product 64 bits wide.
        space->total_bytes = static_cast<uint64_t>(sv.f_blocks) * sv.f_frsize;
        space->free_bytes = static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
        return 0;
    }

    int realpath(const std::string& path, std::string* out) override {
        char* r = ::realpath(path.c_str(), nullptr);
        if (r == nullptr) return neg_errno();
        *out = r;
        // Given a null buffer, realpath allocates the result itself and the caller must free it.
        std::free(r);
        return 0;
    }

    int keep_in_memory(int fd) override {
        // Asking twice for the same descriptor succeeds and keeps the existing slot with its
        // position.
        if (mapped(fd) != nullptr) return 0;
        Mapped* m = nullptr;
        for (Mapped& slot : maps_) {
            if (slot.fd < 0) {
                m = &slot;
                break;
            }
        }
        if (m == nullptr) return -EMFILE;
        struct stat sb {};
        if (::fstat(fd, &sb) != 0) return neg_errno();
        if (!S_ISREG(sb.st_mode)) return -EINVAL;
        // The mapping takes over from wherever the descriptor stands now, so the caller notices no
        // jump in position.
        const off_t pos = ::lseek(fd, 0, SEEK_CUR);
        if (pos < 0) return neg_errno();
        const std::size_t length = map_length(sb.st_size);
        // MAP_SHARED is what makes copied bytes part of the file. The descriptor must be open for
        // reading and writing, or mmap refuses. The slot is filled only after success, so a
        // failure leaves the file in ordinary use.
        void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (base == MAP_FAILED) return neg_errno();
        *m = Mapped{fd, static_cast<unsigned char*>(base), length, sb.st_size, pos};
        ++mapped_count_;
        return 0;
    }

    int sync_dir(const std::string& path) override {
        // A directory can be opened for reading only, and fsync accepts such a descriptor.
        int fd = open(path, kHostRead, 0);
        if (fd < 0) return fd;
        int r = sync(fd);
        // Some file systems cannot fsync a directory; that is not a failure of the save.
        if (r == -EINVAL || r == -EROFS) r = 0;
        ::close(fd);
        return r;
    }

    int link(const std::string& from, const std::string& to) override {
        return ::link(from.c_str(), to.c_str()) == 0 ? 0 : neg_errno();
    }

  private:
    Mapped* mapped(int fd) {
        // The test for a negative descriptor matters because free slots hold -1 and would match
        // it. The count spares the search while nothing is mapped.
        if (fd < 0 || mapped_count_ == 0) return nullptr;
        for (Mapped& m : maps_) {
            if (m.fd == fd) return &m;
        }
        return nullptr;
    }

    void unmap(Mapped& m) {
        ::munmap(m.base, m.capacity);
        // Wipes the descriptor and position too, so callers that still need them copy them out
        // first.
        m = Mapped{};
        --mapped_count_;
    }

    // Bytes the file already has are copied into the mapping; a write that reaches past the end
    // goes to the host whole, so that a full disk fails it as it would fail any write.
    int64_t mapped_write(Mapped& m, const void* buf, std::size_t n) {
        // With size 100 and position 40, 60 bytes end at 100 and are copied in memory; 61 bytes
        // would end at 101 and go to the host.
        const int64_t end = m.pos + static_cast<int64_t>(n);
        if (end <= m.size) {
            std::memcpy(m.base + m.pos, buf, n);
            m.pos = end;
            return static_cast<int64_t>(n);
        }
        ssize_t r;
        do {
            r = ::pwrite(m.fd, buf, n, static_cast<off_t>(m.pos));
        } while (r < 0 && errno == EINTR);
        if (r < 0) return neg_errno();
        // Advances by what was really written, which may be less than n.
        m.pos += r;
        // A short write can stop before the old end: with size 10 and position 8, writing 1 of 5
        // bytes leaves the position at 9 and the size at 10.
        m.size = std::max(m.size, m.pos);
        if (static_cast<std::size_t>(m.size) >= m.capacity) {
            const std::size_t length = map_length(m.size);
            // The mapping may move to another address, so the old base is not used after success.
            // On failure the old mapping is still there, and unmap releases it.
            void* base = ::mremap(m.base, m.capacity, length, MREMAP_MAYMOVE);
            if (base == MAP_FAILED) {
                // No room for a longer mapping: the file goes on as an ordinary one.
                const int fd = m.fd;
                const int64_t pos = m.pos;
                unmap(m);
                ::lseek(fd, static_cast<off_t>(pos), SEEK_SET);
            } else {
                m.base = static_cast<unsigned char*>(base);
                m.capacity = length;
            }
        }
        return r;
    }

    Mapped maps_[kMappedFiles];
    int mapped_count_ = 0;

    static int do_stat(const std::string& path, HostStat* st, bool follow) {
        *st = HostStat{};
        struct stat sb {};
        int r = follow ? ::stat(path.c_str(), &sb) : ::lstat(path.c_str(), &sb);
        if (r != 0) {
            // Both errors mean that nothing is at the path: a missing name, or a parent that is
            // not a directory. The reset result already says exists = false.
            if (errno == ENOENT || errno == ENOTDIR) return 0;
            return neg_errno();
        }
        fill_stat(sb, st);
        return 0;
    }
};

// Not owned: whoever installs services keeps them alive until they are replaced. Null selects the
// POSIX ones.
FileOps* g_ops = nullptr;

}  // namespace

FileOps& posix_fileops() {
    // Created on first use and shared by all callers, so the mapped files belong to this one
    // object, even when a wrapper forwards to it.
    static PosixFileOps ops;
    return ops;
}

FileOps& fileops() {
    return g_ops != nullptr ? *g_ops : posix_fileops();
}

void set_fileops(FileOps* ops) {
    g_ops = ops;
    dir_cache_clear();  // names seen through other services are not to be trusted
}

}  // namespace nj::plat
