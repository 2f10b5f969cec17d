/*
 * Keeps a small file system in memory and can lay one directory of it over another FileOps. MemFs
 * stores each file or directory as a node under its full path, in two maps that must hold the same
 * paths: index_ answers single lookups, and nodes_, which is sorted, gives the contents of a
 * directory as a run of paths with a common prefix. An open descriptor shares ownership of its
 * node, so it outlives the name it was opened by. Failures come back as negative errno values.
 * MemDirFs sends each call to its own MemFs or to the services below, choosing by path or by
 * descriptor number.
 */
#include "platform/memfs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nj::plat {

namespace {

// "/a/b/" and "/a/b" are one path; "/" stays "/". A view of `path`, which must outlive it.
std::string_view normal_view(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// Keys of both maps have this form, so a path must pass through here before it becomes a key or
// goes to nodes_.find; find and peek strip the slashes themselves.
std::string normal(const std::string& path) {
    return std::string(normal_view(path));
}

}  // namespace

// The root is put in directly because mkdir and open refuse a path whose parent does not exist
// yet.
MemFs::MemFs() {
    auto root = std::make_shared<Node>();
    root->dir = true;
    root->mode = 0755;
    root->ino = next_ino_++;
    put_node("/", root);
}

MemFs::~MemFs() = default;

// Expects a path without trailing slashes: "/a/b" gives "/a", while "/a/b/" would give "/a/b". The
// parent of "/a" and of "/" itself is "/".
std::string MemFs::parent_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::shared_ptr<MemFs::Node> MemFs::find(const std::string& path) const {
    const auto it = index_.find(normal_view(path));
    return it == index_.end() ? nullptr : it->second;
}

// Like find but without sharing ownership: the pointer holds only while the node is still in the
// maps or otherwise owned, so callers that drop or replace nodes use find.
const MemFs::Node* MemFs::peek(std::string_view path) const {
    const auto it = index_.find(normal_view(path));
    return it == index_.end() ? nullptr : it->second.get();
}

// The only place that adds paths. An existing entry is replaced in both maps, and the old node
// lives on only through descriptors or other links.
void MemFs::put_node(const std::string& path, std::shared_ptr<Node> n) {
    index_[path] = n;
    nodes_[path] = std::move(n);
}

// The only place that removes paths. The key belongs to the nodes_ entry, so that entry is erased
// last; the iterator returned lets loops go on after the erased one.
MemFs::Nodes::iterator MemFs::drop_node(Nodes::iterator it) {
    index_.erase(it->first);
    return nodes_.erase(it);
}

// Time is a counter, not the wall clock: each change takes the next tick, so a later change has a
// greater time however quickly it follows.
void MemFs::touch(Node& n) {
    n.mtime_ns = n.ctime_ns = ++clock_;
}

void MemFs::touch_parent(const std::string& path) {
    const auto it = index_.find(parent_of(path));
    if (it != index_.end()) touch(*it->second);
}

// Changes close together differ in mtime_ns but usually not in mtime, which counts whole seconds
// of the same counter. Only the owner's write bit decides writable.
void MemFs::fill(const Node& n, HostStat* st) const {
    *st = HostStat{};
    st->exists = true;
    st->is_dir = n.dir;
    st->writable = (n.mode & 0200) != 0;
    st->size = static_cast<int64_t>(n.data.size());
    st->mtime_ns = n.mtime_ns;
    st->mtime = n.mtime_ns / 1000000000;
    st->ctime_ns = n.ctime_ns;
    st->mode = n.mode;
    st->dev = 1;
    st->ino = n.ino;
}

MemFs::Open* MemFs::file(int fd) {
    const auto it = open_.find(fd);
    return it == open_.end() ? nullptr : &it->second;
}

// Makes each leading part in turn: "/a/b" calls mkdir for "/a" and then "/a/b". Results are
// ignored, since -EEXIST is normal for the parts already there. A relative or empty path does
// nothing.
void MemFs::make_dirs(const std::string& path) {
    const std::string p = normal(path);
    if (p.empty() || p[0] != '/') return;
    std::size_t at = 1;
    while (at <= p.size()) {
        std::size_t slash = p.find('/', at);
        if (slash == std::string::npos) slash = p.size();
        mkdir(p.substr(0, slash), 0755);
        at = slash + 1;
    }
}

// The parent must exist, and an existing file must be writable; otherwise nothing is stored and
// the caller is not told.
void MemFs::put(const std::string& path, const std::string& bytes) {
    const int fd = open(path, kHostWrite | kHostCreate | kHostTruncate, 0644);
    if (fd < 0) return;
    write(fd, bytes.data(), bytes.size());
    close(fd);
}

// On false, for a missing path or a directory, *bytes is left as it was.
bool MemFs::get(const std::string& path, std::string* bytes) const {
    const Node* n = peek(path);
    if (!n || n->dir) return false;
    *bytes = n->data;
    return true;
}

// The slash at the end of the prefix sets the limit: for "/a" it is "/a/", so "/a" itself and a
// neighbour such as "/ab" stay.
void MemFs::clear_below(const std::string& path) {
    const std::string prefix = normal(path) == "/" ? "/" : normal(path) + "/";
    for (auto it = nodes_.lower_bound(prefix);
         it != nodes_.end() && it->first.rfind(prefix, 0) == 0;)
        it = drop_node(it);
    if (auto d = find(path)) touch(*d);
}

// The mode is checked only when an existing file is opened. Creating a file with mode 0444 for
// writing therefore succeeds, but opening it again for writing gives -EACCES.
int MemFs::open(const std::string& path, unsigned flags, unsigned mode) {
    auto n = find(path);  // found where the path lies: only a file made copies it
    if (n && (flags & kHostCreate) && (flags & kHostExclusive)) return -EEXIST;
    if (!n) {
        if (!(flags & kHostCreate)) return -ENOENT;
        const std::string p = normal(path);
        const auto parent = find(parent_of(p));
        if (!parent) return -ENOENT;
        if (!parent->dir) return -ENOTDIR;
        n = std::make_shared<Node>();
        n->mode = mode & 07777;
        n->ino = next_ino_++;
        touch(*n);
        put_node(p, n);
        touch(*parent);
    } else if (n->dir && (flags & kHostWrite)) {
        return -EISDIR;
    } else if ((flags & kHostWrite) && !(n->mode & 0200)) {
        return -EACCES;
    }
    if ((flags & kHostTruncate) && (flags & kHostWrite) && !n->data.empty()) {
        n->data.clear();
        touch(*n);
    }
    const int fd = next_fd_++;
    // The descriptor keeps the node and its own position and flags; unlink, rename or chmod
    // afterwards do not disturb it.
    open_[fd] = Open{n, 0, flags};
    return fd;
}

int MemFs::close(int fd) {
    return open_.erase(fd) ? 0 : -EBADF;
}

int64_t MemFs::read(int fd, void* buf, std::size_t n) {
    Open* f = file(fd);
    if (!f) return -EBADF;
    if (f->node->dir) return -EISDIR;
    // Only a descriptor opened for writing alone is refused; one opened with neither flag may
    // read.
    if (!(f->flags & kHostRead) && (f->flags & kHostWrite)) return -EBADF;
    const auto size = static_cast<int64_t>(f->node->data.size());
    // seek and truncate can leave the position beyond the end, which reads as end of file.
    // Otherwise the count is cut to what is left: size 10, position 7 and n 8 give 3 bytes.
    if (f->pos >= size) return 0;
    const auto k =
        static_cast<std::size_t>(std::min<int64_t>(size - f->pos, static_cast<int64_t>(n)));
    std::memcpy(buf, f->node->data.data() + f->pos, k);
    f->pos += static_cast<int64_t>(k);
    return static_cast<int64_t>(k);
}

int64_t MemFs::write(int fd, const void* buf, std::size_t n) {
    Open* f = file(fd);
    if (!f) return -EBADF;
    if (!(f->flags & kHostWrite)) return -EBADF;
    std::string& d = f->node->data;
    // Append moves to the end at every write, so data added meanwhile through another descriptor
    // is not overwritten.
    if (f->flags & kHostAppend) f->pos = static_cast<int64_t>(d.size());
    const auto end = static_cast<std::size_t>(f->pos) + n;
    // A gap left by seek is filled with zeros: size 4, position 10 and n 3 make 13 bytes, with 4
    // to 9 zero. The data pointer is taken after this, as growing may move the buffer.
    if (d.size() < end) d.resize(end, '\0');
    std::memcpy(d.data() + f->pos, buf, n);
    f->pos = static_cast<int64_t>(end);
    touch(*f->node);
    return static_cast<int64_t>(n);
}

// whence counts from the start (0), the position (1) or the end (2). A place past the end is
// allowed and changes no data until a write; on an error the position stays.
int64_t MemFs::seek(int fd, int64_t offset, int whence) {
    Open* f = file(fd);
    if (!f) return -EBADF;
    int64_t base = 0;
    if (whence == 1) base = f->pos;
    if (whence == 2) base = static_cast<int64_t>(f->node->data.size());
    if (whence < 0 || whence > 2 || base + offset < 0) return -EINVAL;
    f->pos = base + offset;
    return f->pos;
}

int MemFs::sync(int fd) {
    return file(fd) ? 0 : -EBADF;
}

int MemFs::fstat(int fd, HostStat* st) {
    Open* f = file(fd);
    if (!f) return -EBADF;
    fill(*f->node, st);
    return 0;
}

// Checks the descriptor only; no lock is recorded, so two descriptors never conflict.
int MemFs::lock(int fd) {
    return file(fd) ? 0 : -EBADF;
}

// Changes ctime but not mtime, as the contents are the same. Descriptors already open keep their
// rights, because write looks at their flags and not at the mode.
int MemFs::fchmod(int fd, unsigned mode) {
    Open* f = file(fd);
    if (!f) return -EBADF;
    f->node->mode = mode & 07777;
    f->node->ctime_ns = ++clock_;
    return 0;
}

int MemFs::chmod(const std::string& path, unsigned mode) {
    const auto n = find(path);
    if (!n) return -ENOENT;
    n->mode = mode & 07777;
    n->ctime_ns = ++clock_;
    return 0;
}

// A missing path is not an error here: the answer is 0 with a default HostStat, and only fill sets
// exists.
int MemFs::stat(const std::string& path, HostStat* st) {
    const Node* n = peek(path);
    if (!n) {
        *st = HostStat{};
        return 0;
    }
    fill(*n, st);
    return 0;
}

int MemFs::lstat(const std::string& path, HostStat* st) {
    return stat(path, st);
}

// Removes the name only. The data stays reachable through open descriptors and other links to the
// node.
int MemFs::unlink(const std::string& path) {
    const std::string p = normal(path);
    const auto n = find(p);
    if (!n) return -ENOENT;
    if (n->dir) return -EISDIR;
    drop_node(nodes_.find(p));
    touch_parent(p);
    return 0;
}

// All checks come before the first change, so a refused rename leaves both maps untouched. An
// existing target is replaced if it is of the same kind and, for a directory, empty.
int MemFs::rename(const std::string& from, const std::string& to) {
    const std::string a = normal(from), b = normal(to);
    const auto n = find(a);
    if (!n) return -ENOENT;
    if (a == b) return 0;
    const auto parent = find(parent_of(b));
    if (!parent || !parent->dir) return -ENOENT;
    if (const auto there = find(b)) {
        if (there->dir != n->dir) return there->dir ? -EISDIR : -ENOTDIR;
        if (there->dir) {
            const auto below = nodes_.lower_bound(b + "/");
            if (below != nodes_.end() && below->first.rfind(b + "/", 0) == 0) return -ENOTEMPTY;
        }
    }
    // A directory cannot move into itself: "/a" to "/a/b" would leave its paths under a parent
    // that is gone.
    if (n->dir && b.rfind(a + "/", 0) == 0) return -EINVAL;
    // Paths are stored in full, so everything below a directory must be given a new key: with "/a"
    // renamed to "/c", "/a/x/y" becomes "/c/x/y". The shared pointers keep the nodes alive between
    // the drop and the new entry.
    std::vector<std::pair<std::string, std::shared_ptr<Node>>> moved;
    if (n->dir) {
        const std::string prefix = a + "/";
        for (auto it = nodes_.lower_bound(prefix);
             it != nodes_.end() && it->first.rfind(prefix, 0) == 0;) {
            moved.emplace_back(b + "/" + it->first.substr(prefix.size()), it->second);
            it = drop_node(it);
        }
    }
    drop_node(nodes_.find(a));
    put_node(b, n);
    for (auto& m : moved) put_node(m.first, m.second);
    n->ctime_ns = ++clock_;
    touch_parent(a);
    touch_parent(b);
    return 0;
}

int MemFs::mkdir(const std::string& path, unsigned mode) {
    const std::string p = normal(path);
    if (find(p)) return -EEXIST;
    const auto parent = find(parent_of(p));
    if (!parent) return -ENOENT;
    if (!parent->dir) return -ENOTDIR;
    auto n = std::make_shared<Node>();
    n->dir = true;
    n->mode = mode & 07777;
    n->ino = next_ino_++;
    touch(*n);
    put_node(p, n);
    touch(*parent);
    return 0;
}

int MemFs::list_dir(const std::string& path, std::vector<std::string>* names) {
    return list_entries(path, names, nullptr);
}

int MemFs::list_dir_kinds(const std::string& path, std::vector<std::string>* names,
                          std::vector<EntryKind>* kinds) {
    return list_entries(path, names, kinds);
}

// Gives the direct entries only, in byte order of their names; kinds, if wanted, runs parallel to
// names. Both are cleared only once the path is known to be a directory.
int MemFs::list_entries(const std::string& path, std::vector<std::string>* names,
                        std::vector<EntryKind>* kinds) {
    const std::string p = normal(path);
    const Node* n = peek(p);
    if (!n) return -ENOENT;
    if (!n->dir) return -ENOTDIR;
    names->clear();
    if (kinds != nullptr) kinds->clear();
    const std::string prefix = p == "/" ? "/" : p + "/";
    auto it = nodes_.lower_bound(prefix);
    while (it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0) {
        const std::string_view rest = std::string_view(it->first).substr(prefix.size());
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            // When the root is listed, its own key "/" matches the prefix with nothing after it
            // and is not an entry.
            if (!rest.empty()) {
                names->emplace_back(rest);
                if (kinds != nullptr)
                    kinds->push_back(it->second->dir ? EntryKind::Dir : EntryKind::File);
            }
            ++it;
            continue;
        }
        // A path within a folder of this one: the paths below that folder sort together, before
        // the first that follows the folder's name and '/' + 1, and are passed over at once.
        std::string past(it->first, 0, prefix.size() + slash);
        // Listing "/a" and meeting "/a/b/c", the walk jumps to the first key not below "/a/b0",
        // since '0' follows '/' in ASCII. The entry "/a/b" sorts earlier and has already been
        // listed.
        past.push_back('/' + 1);
        it = nodes_.lower_bound(past);
    }
    return 0;
}

// Fixed figures, 16 GiB in total and 8 GiB free, whatever is stored.
int MemFs::statfs(const std::string& path, HostSpace* space) {
    if (!peek(path)) return -ENOENT;
    space->total_bytes = uint64_t{1} << 34;
    space->free_bytes = uint64_t{1} << 33;
    return 0;
}

// Only trailing slashes are removed; "." and ".." are not resolved anywhere in MemFs, which
// compares paths as text.
int MemFs::realpath(const std::string& path, std::string* out) {
    if (!peek(path)) return -ENOENT;
    *out = normal(path);
    return 0;
}

int MemFs::sync_dir(const std::string& path) {
    const Node* n = peek(path);
    if (!n) return -ENOENT;
    return n->dir ? 0 : -ENOTDIR;
}

// Both names share one node, so contents, mode, times and inode number are the same through
// either.
int MemFs::link(const std::string& from, const std::string& to) {
    const auto n = find(from);
    if (!n) return -ENOENT;
    if (n->dir) return -EPERM;
    if (find(to)) return -EEXIST;
    const auto parent = find(parent_of(normal(to)));
    if (!parent || !parent->dir) return -ENOENT;
    put_node(normal(to), n);
    n->ctime_ns = ++clock_;
    touch(*parent);
    return 0;
}

// Growing adds zeros. Positions of open descriptors are not moved, even when they now lie past the
// end.
int MemFs::truncate(int fd, int64_t size) {
    Open* f = file(fd);
    if (!f) return -EBADF;
    if (!(f->flags & kHostWrite) || size < 0) return -EINVAL;
    f->node->data.resize(static_cast<std::size_t>(size), '\0');
    touch(*f->node);
    return 0;
}

int MemFs::keep_in_memory(int fd) {
    return file(fd) ? 0 : -EBADF;
}

// ---- One directory in memory over other file services ------------------------------------------

MemDirFs::MemDirFs(FileOps& below, const std::string& dir) : below_(below), dir_(normal(dir)) {
    // The directory is made under its full path, parents included, so paths go to either side
    // unchanged.
    mem_.make_dirs(dir_);
}

MemDirFs::~MemDirFs() = default;

// The character after the prefix must be a slash or the end: with dir_ "/tmp/a", "/tmp/a/x"
// belongs here and "/tmp/ab" does not.
bool MemDirFs::mine(const std::string& path) const {
    const std::string_view p = normal_view(path);
    return p.compare(0, dir_.size(), dir_) == 0 &&
           (p.size() == dir_.size() || p[dir_.size()] == '/');
}

// Descriptors from kFirstFd up belong to mem_; *fd is changed to mem_'s own number. This relies on
// the services below handing out only smaller numbers.
FileOps& MemDirFs::for_fd(int* fd) {
    if (*fd < kFirstFd) return below_;
    *fd -= kFirstFd;
    return mem_;
}

FileOps& MemDirFs::for_path(const std::string& path) {
    return mine(path) ? static_cast<FileOps&>(mem_) : below_;
}

int MemDirFs::open(const std::string& path, unsigned flags, unsigned mode) {
    if (!mine(path)) return below_.open(path, flags, mode);
    const int fd = mem_.open(path, flags, mode);
    // Errors are passed on as they are; adding kFirstFd to them would spoil the errno value.
    return fd < 0 ? fd : fd + kFirstFd;
}

int MemDirFs::close(int fd) {
    // for_fd runs before the argument fd is read, an order C++ guarantees since C++17, so the
    // callee gets the number already adjusted. The other descriptor calls below depend on this
    // too.
    return for_fd(&fd).close(fd);
}

int64_t MemDirFs::read(int fd, void* buf, std::size_t n) {
    return for_fd(&fd).read(fd, buf, n);
}

int64_t MemDirFs::write(int fd, const void* buf, std::size_t n) {
    return for_fd(&fd).write(fd, buf, n);
}

int64_t MemDirFs::seek(int fd, int64_t offset, int whence) {
    return for_fd(&fd).seek(fd, offset, whence);
}

int MemDirFs::sync(int fd) {
    return for_fd(&fd).sync(fd);
}

int MemDirFs::fstat(int fd, HostStat* st) {
    return for_fd(&fd).fstat(fd, st);
}

int MemDirFs::lock(int fd) {
    return for_fd(&fd).lock(fd);
}

int MemDirFs::fchmod(int fd, unsigned mode) {
    return for_fd(&fd).fchmod(fd, mode);
}

int MemDirFs::keep_in_memory(int fd) {
    return for_fd(&fd).keep_in_memory(fd);
}

int MemDirFs::truncate(int fd, int64_t size) {
    return for_fd(&fd).truncate(fd, size);
}

int MemDirFs::chmod(const std::string& path, unsigned mode) {
    return for_path(path).chmod(path, mode);
}

int MemDirFs::stat(const std::string& path, HostStat* st) {
    return for_path(path).stat(path, st);
}

int MemDirFs::lstat(const std::string& path, HostStat* st) {
    return for_path(path).lstat(path, st);
}

int MemDirFs::unlink(const std::string& path) {
    return for_path(path).unlink(path);
}

int MemDirFs::mkdir(const std::string& path, unsigned mode) {
    return for_path(path).mkdir(path, mode);
}

// Listing a parent of dir_ asks the services below, so dir_ appears there only if they have such
// an entry themselves.
int MemDirFs::list_dir(const std::string& path, std::vector<std::string>* names) {
    return for_path(path).list_dir(path, names);
}

int MemDirFs::list_dir_kinds(const std::string& path, std::vector<std::string>* names,
                             std::vector<EntryKind>* kinds) {
    return for_path(path).list_dir_kinds(path, names, kinds);
}

int MemDirFs::statfs(const std::string& path, HostSpace* space) {
    return for_path(path).statfs(path, space);
}

int MemDirFs::realpath(const std::string& path, std::string* out) {
    return for_path(path).realpath(path, out);
}

int MemDirFs::sync_dir(const std::string& path) {
    return for_path(path).sync_dir(path);
}

int MemDirFs::rename(const std::string& from, const std::string& to) {
    // The two sides behave like separate file systems: nothing is moved between them, and the
    // caller has to copy instead.
    if (mine(from) != mine(to)) return -EXDEV;
    return for_path(from).rename(from, to);
}

int MemDirFs::link(const std::string& from, const std::string& to) {
    if (mine(from) != mine(to)) return -EXDEV;
    return for_path(from).link(from, to);
}

}  // namespace nj::plat
