#pragma once
// File services held in memory: a tree of directories and files that lives as long as the object,
// behind the same FileOps interface as the host's. The fuzz targets run the program over it, so
// that an input costs no system call and leaves nothing on the disk; tests may use it where no
// real file matters.
//
//   plat::MemFs mem;
//   plat::set_fileops(&mem);
//   mem.make_dirs("/mem/C/NJ91");
//   plat::drives().map('C', "/mem/C");
//   mem.put("/mem/C/NJ91/SMITH.NJ1", bytes);
//   ... run the program ...
//   plat::set_fileops(nullptr);
//
// Paths are absolute, with '/' between the parts. Every change of a directory's entries moves its
// modification and change times on, so caches that watch them see the change. Locks always
// succeed; the disk is large and never full.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fileio.h"

namespace nj::plat {

class MemFs : public FileOps {
  public:
    MemFs();
    ~MemFs() override;

    // Creates a directory and every missing one above it.
    void make_dirs(const std::string& path);
    // Creates or replaces a file with these bytes (its directory must exist).
    void put(const std::string& path, const std::string& bytes);
    // The bytes of a file; false when there is no file at the path.
    bool get(const std::string& path, std::string* bytes) const;
    // Removes every file and directory below `path` (not `path` itself) and closes nothing: an
    // open file stays readable through its descriptor.
    void clear_below(const std::string& path);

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
    // Says which entries are folders, so that a path found in a listing needs no status call.
    int list_dir_kinds(const std::string& path, std::vector<std::string>* names,
                       std::vector<EntryKind>* kinds) override;
    int statfs(const std::string& path, HostSpace* space) override;
    int realpath(const std::string& path, std::string* out) override;
    int sync_dir(const std::string& path) override;
    // A second name for the file: both names then reach the same bytes.
    int link(const std::string& from, const std::string& to) override;
    // The file is in memory already.
    int keep_in_memory(int fd) override;
    int truncate(int fd, int64_t size) override;

  private:
    struct Node {
        bool dir = false;
        std::string data;
        unsigned mode = 0644;
        uint64_t ino = 0;
        int64_t mtime_ns = 0;
        int64_t ctime_ns = 0;
    };
    struct Open {
        std::shared_ptr<Node> node;
        int64_t pos = 0;
        unsigned flags = 0;
    };
    static std::string parent_of(const std::string& path);
    std::shared_ptr<Node> find(const std::string& path) const;
    // The node at `path` without taking a share of it, or nullptr.
    const Node* peek(std::string_view path) const;
    void touch(Node& n);
    void touch_parent(const std::string& path);
    void fill(const Node& n, HostStat* st) const;
    // The names of a folder's own entries, in order, and their kinds when asked.
    int list_entries(const std::string& path, std::vector<std::string>* names,
                     std::vector<EntryKind>* kinds);
    Open* file(int fd);

    using Nodes = std::map<std::string, std::shared_ptr<Node>, std::less<>>;
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view p) const {
            return std::hash<std::string_view>{}(p);
        }
    };
    // Adds or replaces the node at a normal path; removes one, answering the next.
    void put_node(const std::string& path, std::shared_ptr<Node> n);
    Nodes::iterator drop_node(Nodes::iterator it);

    // By path, in order for the listings and removals of a folder; "/" is always there. The
    // index finds a path at once, by a view of it too; it holds the same nodes.
    Nodes nodes_;
    std::unordered_map<std::string, std::shared_ptr<Node>, PathHash, std::equal_to<>> index_;
    std::map<int, Open> open_;
    int next_fd_ = 3;
    uint64_t next_ino_ = 1;
    int64_t clock_ = 1;
};

// One directory held in memory over other file services: `dir` and every path below it are
// files of a MemFs of their own, every other path goes to `below`, and so does every descriptor
// the memory did not give out. A file kept in memory this way costs no system call and no
// change of any host directory: the program's temporary work file, for a command that needs no
// file to outlive it. A rename or a link between the memory and the host fails with -EXDEV, as
// between two file systems.
class MemDirFs : public FileOps {
  public:
    MemDirFs(FileOps& below, const std::string& dir);
    ~MemDirFs() override;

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
    int list_dir_kinds(const std::string& path, std::vector<std::string>* names,
                       std::vector<EntryKind>* kinds) override;
    int statfs(const std::string& path, HostSpace* space) override;
    int realpath(const std::string& path, std::string* out) override;
    int sync_dir(const std::string& path) override;
    int link(const std::string& from, const std::string& to) override;
    int keep_in_memory(int fd) override;
    int truncate(int fd, int64_t size) override;

  private:
    // Descriptors of the memory are numbered from here on, far above the host's.
    static constexpr int kFirstFd = 1 << 28;
    bool mine(const std::string& path) const;
    // The services that own descriptor *fd (made theirs) or `path`.
    FileOps& for_fd(int* fd);
    FileOps& for_path(const std::string& path);
    FileOps& below_;
    std::string dir_;
    MemFs mem_;
};

}  // namespace nj::plat
