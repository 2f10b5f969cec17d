// DOS drives, names, handles, directories, searches and disks over the host file services.
#include "platform/dos.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "platform/arena.h"
#include "platform/ascii.h"
#include "platform/dosname.h"
#include "platform/namecache.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace nj::plat {

namespace {

constexpr int kFirstHandle = 5;  // 0-4 are DOS's standard devices
constexpr int kMaxHandles = 64;
// Sizes capped as DOS gave them: docs/fidelity.md, "DOS drives and files".
constexpr int64_t kDiskCap = 65535LL * 32768LL;  // 65535 clusters of 32 KB: below 2^31
constexpr std::size_t kMaxRawPath = 260;         // longer input is refused before parsing

struct OpenFile {
    int fd = -1;
    char drive = 0;
    // A plain file: a host read that answers fewer bytes than asked has reached its end.
    bool plain = false;
    // The last read reached the end of the file, and nothing this program did since could have
    // moved its end (a write or truncation through any handle, a seek of this one): a read from
    // here answers 0 without asking the host again. `end_mark` is the count of writes then.
    bool at_end = false;
    uint64_t end_mark = 0;
};

// A file named by its host path (dos_name_host_file).
struct NamedFile {
    char drive = 0;
    std::string host_dir;
    std::string dos;
    std::string host;
};

struct DosState {
    int cur_drive = 2;  // C:
    NamedFile named;
    std::vector<std::string> cwd[kDriveCount];
    CriticalHandler handler = nullptr;
    int last_error = kErrNone;
    OpenFile files[kMaxHandles];
    uint64_t writes = 0;  // writes and truncations through any handle (OpenFile::end_mark)
};

// Never destroyed: streams with static lifetime elsewhere may still close their files at exit.
DosState& st() {
    static DosState* s = new DosState;
    return *s;
}

int fail(int code) {
    st().last_error = code;
    return -1;
}

int critical(char drive, int16_t code, bool write) {
    DosState& s = st();
    if (s.handler != nullptr) {
        int16_t dev = static_cast<int16_t>((write ? 0x100 : 0) | (drive - 'A'));
        s.handler(dev, code, nullptr);
    }
    s.last_error = kErrFailInt24;
    return -1;
}

// Maps a host failure (-errno) to a DOS failure; answers -1.
int host_fail(int neg, char drive, bool write) {
    switch (-neg) {
        case EACCES:
        case EPERM:
        case EISDIR:
        case ENOSPC:
        case EDQUOT:
            return fail(kErrAccessDenied);
        case EROFS:
            return critical(drive, kCritWriteProtect, true);
        case EIO:
            return critical(drive, write ? kCritWriteFault : kCritReadFault, write);
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
        case ESTALE:
        case ENOTCONN:
        case EHOSTDOWN:
            return critical(drive, kCritNotReady, write);
        case ENOENT:
            return fail(kErrFileNotFound);
        case ENOTDIR:
        case ENAMETOOLONG:
            return fail(kErrPathNotFound);
        case EEXIST:
            return fail(kErrFileExists);
        case ELOOP:
            return fail(kErrSymlink);
        case EMFILE:
        case ENFILE:
            return fail(kErrTooManyOpen);
        case EWOULDBLOCK:
            return fail(kErrLocked);
        case EXDEV:
            return fail(kErrNotSameDevice);
        case ENOMEM:
            return fail(kErrNoMemory);
        case EBADF:
            return fail(kErrInvalidHandle);
        default:
            return fail(kErrHostIO);
    }
}

char upper(char c) {
    return ascii_upper(static_cast<unsigned char>(c));
}

// Checks that a drive letter is mapped and ready. 0, or -1 with the error set. `root`, when
// given, receives the status of the drive's host directory (exists false when it could not be
// taken).
int check_drive(char letter, bool write, const Drive** out, HostStat* root = nullptr) {
    const Drive& d = drives().get(letter);
    if (!d.mapped) return fail(kErrInvalidDrive);
    FileOps& fs = fileops();
    HostStat hs;
    int r = fs.stat(d.host, &hs);
    if (r < 0 && r != -EACCES) return critical(letter, kCritNotReady, write);
    if (r == 0 && (!hs.exists || !hs.is_dir)) return critical(letter, kCritNotReady, write);
    if (d.removable && d.host != "/") {
        // A removable medium is there only when something is mounted at the directory.
        HostStat parent;
        if (fs.stat(d.host + "/..", &parent) < 0 || !parent.exists || parent.dev == hs.dev) {
            return critical(letter, kCritNotReady, write);
        }
    }
    if (root != nullptr) *root = r == 0 ? hs : HostStat{};
    *out = &d;
    return 0;
}

struct Parsed {
    char drive = 0;
    std::vector<std::string> dirs;  // DOS components of the directory
    std::string last;               // last component; empty when the path names a directory
};

int parse_path(const char* path, bool wild, Parsed* p) {
    if (path == nullptr) return fail(kErrPathNotFound);
    // Looked at where it lies: only the components are copied.
    std::string_view raw(path, strnlen(path, kMaxRawPath + 1));
    if (raw.size() > kMaxRawPath) return fail(kErrPathNotFound);
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
    if (raw.empty()) return fail(kErrPathNotFound);
    std::size_t pos = 0;
    DosState& s = st();
    if (raw.size() >= 2 && raw[1] == ':') {
        char c = upper(raw[0]);
        if (c < 'A' || c > 'Z') return fail(kErrInvalidDrive);
        p->drive = c;
        pos = 2;
    } else {
        p->drive = static_cast<char>('A' + s.cur_drive);
    }
    // Built in the caller's lists, which keep their room when they are used again.
    std::vector<std::string>& comps = p->dirs;
    p->last.clear();
    if (pos < raw.size() && (raw[pos] == '\\' || raw[pos] == '/')) {
        comps.clear();
        ++pos;
    } else {
        const std::vector<std::string>& cwd = s.cwd[p->drive - 'A'];
        comps.assign(cwd.begin(), cwd.end());
    }
    comps.reserve(8);  // room for the usual depth, taken once
    bool names_dir = true;
    while (pos < raw.size()) {
        std::size_t end = raw.find_first_of("\\/", pos);
        if (end == std::string_view::npos) end = raw.size();
        const std::string_view c = raw.substr(pos, end - pos);
        bool at_end = end >= raw.size();
        pos = end + 1;
        if (c.empty()) continue;  // repeated separators count as one
        if (c == ".") {
            names_dir = true;
            continue;
        }
        if (c == "..") {
            if (!comps.empty()) comps.pop_back();  // never above the root
            names_dir = true;
            continue;
        }
        std::string norm;
        if (!parse_component(c, false, wild && at_end, &norm)) return fail(kErrPathNotFound);
        comps.push_back(std::move(norm));
        names_dir = !at_end;
    }
    if (!names_dir) {
        p->last = comps.back();
        comps.pop_back();
    }
    std::size_t len = 3;
    for (const std::string& c : p->dirs) len += c.size() + 1;
    len += p->last.size();
    if (len > static_cast<std::size_t>(kMaxDosPath)) return fail(kErrPathNotFound);
    return 0;
}

// Looks up a DOS name in a host directory: the number of matching host entries (0, 1 or 2 for
// "several"), the host spelling of the match, or -errno. `dir_stat` is the directory's status
// when the caller has just taken it (exists false: not known).
int match_entry(const std::string& dir_host, const std::string& dos_name, const HostStat& dir_stat,
                std::string* host_name, EntryKind* kind = nullptr) {
    return dir_match(dir_host, dos_name, dir_stat.exists ? &dir_stat : nullptr, host_name, kind);
}

// A host directory and a name in it, written over `out` (which keeps its room).
void join_host_to(std::string* out, const std::string& dir, const std::string& name) {
    out->clear();
    out->reserve(dir.size() + 1 + name.size());
    if (dir != "/") out->append(dir);
    out->push_back('/');
    out->append(name);
}

std::string join_host(const std::string& dir, const std::string& name) {
    std::string out;
    join_host_to(&out, dir, name);
    return out;
}

// The DOS text of a drive's directory written over `out` (which keeps its room), with room for
// `more` characters after it.
void dos_dir_text_to(std::string* out, char drive, const std::vector<std::string>& dirs,
                     std::size_t more = 0) {
    std::size_t size = 3 + more;
    for (const std::string& d : dirs) size += d.size() + 1;
    out->clear();
    out->reserve(size);
    out->push_back(drive);
    out->append(":\\");
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        if (i > 0) out->push_back('\\');
        out->append(dirs[i]);
    }
}

std::string dos_dir_text(char drive, const std::vector<std::string>& dirs) {
    std::string out;
    dos_dir_text_to(&out, drive, dirs);
    return out;
}

// Resolves the directory part of a parsed path to its host directory, with the directory's status
// in `hs` (exists false when not known).
int resolve_dirs(const Parsed& p, bool write, std::string* host, HostStat* hs) {
    const Drive* d = nullptr;
    if (check_drive(p.drive, write, &d, hs) < 0) return -1;
    std::string& h = *host;  // built in place, a component at a time
    h = d->host;
    for (const std::string& c : p.dirs) {
        std::string name;
        int n = match_entry(h, c, *hs, &name);
        if (n < 0)
            return n == -ENOENT || n == -ENOTDIR ? fail(kErrPathNotFound)
                                                 : host_fail(n, p.drive, write);
        if (n == 0) return fail(kErrPathNotFound);
        if (n > 1) return fail(kErrAmbiguous);
        if (h == "/") h.clear();
        h.push_back('/');
        h.append(name);
        int r = fileops().stat(h, hs);
        if (r < 0) return host_fail(r, p.drive, write);
        if (!hs->exists || !hs->is_dir) return fail(kErrPathNotFound);
    }
    return 0;
}

// The canonical DOS path of a parsed path.
void dos_text_to(std::string* dos, const Parsed& p) {
    dos_dir_text_to(dos, p.drive, p.dirs, p.last.empty() ? 0 : 1 + p.last.size());
    if (p.last.empty()) return;
    if (dos->size() > 3) dos->push_back('\\');
    dos->append(p.last);
}

int resolve_parsed(const Parsed& p, bool write, ResolvedPath* out) {
    std::string dir;
    HostStat dir_stat;
    if (resolve_dirs(p, write, &dir, &dir_stat) < 0) return -1;
    out->drive = p.drive;
    dos_text_to(&out->dos, p);
    if (p.last.empty()) {
        out->host = dir;
        out->exists = true;
        out->is_dir = true;
        out->is_file = false;
        return 0;
    }
    const NamedFile& named = st().named;
    if (p.dirs.empty() && named.drive == p.drive && named.dos == p.last && named.host_dir == dir) {
        join_host_to(&out->host, dir, named.host);
        HostStat hs;
        int r = fileops().stat(out->host, &hs);
        if (r < 0) return host_fail(r, p.drive, write);
        out->exists = hs.exists;  // false for a dangling symbolic link, as below
        out->is_dir = hs.is_dir;
        out->is_file = false;
        return 0;
    }
    std::string name;
    EntryKind kind = EntryKind::Unknown;
    int n = match_entry(dir, p.last, dir_stat, &name, &kind);
    if (n < 0) return host_fail(n, p.drive, write);
    if (n > 1) return fail(kErrAmbiguous);
    out->exists = false;
    out->is_dir = false;
    out->is_file = false;
    if (n == 0) {
        join_host_to(&out->host, dir, p.last);
        return 0;
    }
    join_host_to(&out->host, dir, name);
    if (kind != EntryKind::Unknown) {  // the listing said what it is: no status call
        out->exists = true;
        out->is_dir = kind == EntryKind::Dir;
        out->is_file = kind == EntryKind::File;
        return 0;
    }
    HostStat hs;
    int r = fileops().stat(out->host, &hs);
    if (r < 0) return host_fail(r, p.drive, write);
    out->exists = hs.exists;  // false for a dangling symbolic link
    out->is_dir = hs.is_dir;
    return 0;
}

int resolve(const char* path, bool write, ResolvedPath* out) {
    // One parse kept for every resolution, so that a path costs no list of its own: nothing
    // called while it is in use resolves another path, and a critical error's handler, which may,
    // is called only on the way out.
    static Parsed& p = *new Parsed;
    if (parse_path(path, false, &p) < 0) return -1;
    return resolve_parsed(p, write, out);
}

std::string host_parent(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

OpenFile* get_file(int handle) {
    int i = handle - kFirstHandle;
    if (i < 0 || i >= kMaxHandles || st().files[i].fd < 0) {
        fail(kErrInvalidHandle);
        return nullptr;
    }
    return &st().files[i];
}

// The first unused entry of the handle table, or -1.
int free_slot() {
    for (int i = 0; i < kMaxHandles; ++i) {
        if (st().files[i].fd < 0) return i;
    }
    return -1;
}

// The temporary names of a path (dos.h): the path without its extension, then ".$$$" for k = 0
// and ".$01" to ".$99" for k = 1 ... 99.
constexpr int kTempNames = 100;

std::string temp_base(const char* path) {
    std::string base(path);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    const std::size_t name = base.find_last_of("\\/:");
    const std::size_t dot = base.find('.', name == std::string::npos ? 0 : name + 1);
    if (dot != std::string::npos) base.resize(dot);
    return base;
}

std::string temp_name(const std::string& base, int k) {
    if (k == 0) return base + ".$$$";
    const char ext[] = {'.', '$', static_cast<char>('0' + k / 10), static_cast<char>('0' + k % 10),
                        '\0'};
    return base + ext;
}

bool is_temp_ext(const char* ext) {
    if (std::strcmp(ext, "$$$") == 0) return true;
    return ext[0] == '$' && ascii_digit(static_cast<unsigned char>(ext[1])) &&
           ascii_digit(static_cast<unsigned char>(ext[2])) && ext[3] == '\0' &&
           std::strcmp(ext, "$00") != 0;
}

// Tries `make` on each temporary name of `path` until one is not taken; copies the name taken into
// `temp`. What `make` answers for it, or -1.
template <typename Make>
int first_free_temp(const char* path, char* temp, Make make) {
    const std::string base = temp_base(path);
    for (int k = 0; k < kTempNames; ++k) {
        const std::string name = temp_name(base, k);
        if (name.size() > static_cast<std::size_t>(kMaxDosPath)) return fail(kErrPathNotFound);
        const int r = make(name.c_str());
        if (r >= 0) {
            std::memcpy(temp, name.c_str(), name.size() + 1);
            return r;
        }
        if (st().last_error != kErrFileExists) return -1;
    }
    return fail(kErrFileExists);
}

void fill_info(const HostStat& hs, DosFileInfo* info) {
    info->size = static_cast<int32_t>(std::min<int64_t>(hs.size, INT32_MAX));
    dos_datetime(hs.mtime, &info->date, &info->time);
    info->attrib = static_cast<uint8_t>(hs.is_dir ? kAttrDirectory : kAttrArchive);
    if (!hs.writable) info->attrib = static_cast<uint8_t>(info->attrib | kAttrReadOnly);
    info->mode = hs.mode;
}

// The pattern's 11 FCB positions: name padded to 8, extension to 3, '*' filling its part with '?'.
// So "*" alone finds names without an extension: docs/fidelity.md, "DOS drives and files".
void to_fcb(std::string_view comp, char out[11]) {
    std::memset(out, ' ', 11);
    std::size_t dot = comp.find('.');
    std::string_view parts[2] = {comp.substr(0, dot),
                                 dot == std::string_view::npos ? "" : comp.substr(dot + 1)};
    int widths[2] = {8, 3};
    char* dst[2] = {out, out + 8};
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < widths[k] && i < static_cast<int>(parts[k].size()); ++i) {
            if (parts[k][static_cast<std::size_t>(i)] == '*') {
                for (int j = i; j < widths[k]; ++j) dst[k][j] = '?';
                break;
            }
            dst[k][i] = parts[k][static_cast<std::size_t>(i)];
        }
    }
}

bool fcb_match(const char pat[11], const char name[11]) {
    for (int i = 0; i < 11; ++i) {
        if (pat[i] != '?' && pat[i] != name[i]) return false;
    }
    return true;
}

}  // namespace

// ---- Errors and handler -----------------------------------------------------------------------

int dos_error() {
    return st().last_error;
}

const char* dos_strerror(int code) {
    switch (code) {
        case kErrNone:
            return "no error";
        case kErrInvalidFunction:
            return "invalid function";
        case kErrFileNotFound:
            return "file not found";
        case kErrPathNotFound:
            return "path not found or invalid name";
        case kErrTooManyOpen:
            return "too many open files";
        case kErrAccessDenied:
            return "access denied";
        case kErrInvalidHandle:
            return "invalid handle";
        case kErrNoMemory:
            return "not enough memory";
        case kErrBadFormat:
            return "not an executable program";
        case kErrInvalidDrive:
            return "invalid drive";
        case kErrNotSameDevice:
            return "not the same device";
        case kErrNoMoreFiles:
            return "no more files";
        case kErrSharing:
            return "sharing violation";
        case kErrLocked:
            return "file in use by another program";
        case kErrFileExists:
            return "file exists";
        case kErrFailInt24:
            return "drive not ready or disk error";
        case kErrAmbiguous:
            return "several host files match the name in different cases";
        case kErrSymlink:
            return "refused to follow a symbolic link";
        default:
            return "host file error";
    }
}

void set_critical_handler(CriticalHandler handler) {
    st().handler = handler;
}

// ---- Paths ------------------------------------------------------------------------------------

int resolve_path(const char* dos_path, ResolvedPath* out) {
    if (resolve(dos_path, false, out) < 0) return st().last_error;
    return 0;
}

int resolve_dir(const char* dos_path, std::string* host, HostStat* dir_stat) {
    Parsed p;
    if (parse_path(dos_path, false, &p) < 0) return st().last_error;
    if (!p.last.empty()) {
        p.dirs.push_back(p.last);
        p.last.clear();
    }
    if (resolve_dirs(p, false, host, dir_stat) < 0) return st().last_error;
    return 0;
}

int dos_canonical(const char* dos_path, std::string* out) {
    Parsed p;
    if (parse_path(dos_path, false, &p) < 0) return st().last_error;
    dos_text_to(out, p);
    return 0;
}

// ---- Current drive and directory ----------------------------------------------------------------

int dos_getdrive() {
    return st().cur_drive;
}

int dos_setdrive(int drive) {
    if (drive >= 0 && drive < kDriveCount && drives().is_mapped(static_cast<char>('A' + drive))) {
        st().cur_drive = drive;
    }
    return kDriveCount;
}

int dos_getcwd(int drive, char* buf) {
    int d = drive == 0 ? st().cur_drive : drive - 1;
    if (d < 0 || d >= kDriveCount || !drives().is_mapped(static_cast<char>('A' + d))) {
        return fail(kErrInvalidDrive);
    }
    std::string text = dos_dir_text(static_cast<char>('A' + d), st().cwd[d]).substr(3);
    std::memcpy(buf, text.c_str(), text.size() + 1);  // at most kMaxCurDir bytes (dos_chdir)
    return 0;
}

int dos_chdir(const char* path) {
    Parsed p;
    if (parse_path(path, false, &p) < 0) return -1;
    if (!p.last.empty()) {
        p.dirs.push_back(p.last);
        p.last.clear();
    }
    if (dos_dir_text(p.drive, p.dirs).size() - 3 > static_cast<std::size_t>(kMaxCurDir - 1)) {
        return fail(kErrPathNotFound);
    }
    ResolvedPath r;
    if (resolve_parsed(p, false, &r) < 0) return -1;
    st().cwd[p.drive - 'A'] = p.dirs;
    dir_view_changed();
    return 0;
}

int dos_mkdir(const char* path) {
    ResolvedPath r;
    if (resolve(path, true, &r) < 0) return -1;
    if (r.exists || r.is_dir) return fail(kErrAccessDenied);
    int e = fileops().mkdir(r.host, 0777);
    dir_changed(host_parent(r.host));
    return e < 0 ? host_fail(e, r.drive, true) : 0;
}

// ---- Handles ----------------------------------------------------------------------------------

int dos_open(const char* path, unsigned flags) {
    unsigned access = flags & kOpenAccessMask;
    if (access > kOpenReadWrite) return fail(kErrInvalidFunction);
    bool write = access != kOpenRead;
    // Kept from one opening to the next, so that its texts keep their room: nothing called while
    // it is in use opens another file, and a critical error's handler, which may, is called only
    // on the way out.
    static ResolvedPath& r = *new ResolvedPath;
    if (resolve(path, write, &r) < 0) return -1;
    if (r.is_dir) return fail(kErrAccessDenied);
    bool create = (flags & kOpenCreate) != 0;
    if (r.exists && create && (flags & kOpenExclusive)) return fail(kErrFileExists);
    if (!r.exists && !create) {
        HostStat ls;
        // A dangling symbolic link is a name that exists but leads nowhere; it is looked for only
        // by an opening that refuses links, so that any other missing file costs no status call.
        if ((flags & kOpenNoFollow) && fileops().lstat(r.host, &ls) == 0 && ls.is_symlink) {
            return fail(kErrSymlink);
        }
        return fail(kErrFileNotFound);
    }
    const int slot = free_slot();
    if (slot < 0) return fail(kErrTooManyOpen);

    unsigned hf = 0;
    if (access == kOpenRead || access == kOpenReadWrite) hf |= kHostRead;
    if (write) hf |= kHostWrite;
    if (create) hf |= kHostCreate;
    if (flags & kOpenTruncate) hf |= kHostTruncate;
    if (create && (flags & kOpenExclusive)) hf |= kHostExclusive;
    if (flags & kOpenNoFollow) hf |= kHostNoFollow;
    if (flags & kOpenAppend) hf |= kHostAppend;
    unsigned mode = (flags & kOpenPrivate) ? 0600u : 0666u;

    FileOps& fs = fileops();
    int fd = fs.open(r.host, hf, mode);
    if (create && !r.exists) dir_changed(host_parent(r.host));
    if (fd < 0) return host_fail(fd, r.drive, write);
    if (flags & kOpenLock) {
        int e = fs.lock(fd);
        if (e < 0) {
            fs.close(fd);
            return e == -EWOULDBLOCK ? fail(kErrLocked) : host_fail(e, r.drive, write);
        }
    }
    OpenFile& of = st().files[slot];
    of = OpenFile{fd, r.drive};
    of.plain = r.exists && r.is_file;
    return kFirstHandle + slot;
}

int dos_creat(const char* path) {
    return dos_open(path, kOpenReadWrite | kOpenCreate | kOpenTruncate);
}

int32_t dos_read(int handle, void* buf, uint32_t n) {
    OpenFile* f = get_file(handle);
    if (f == nullptr) return -1;
    if (f->at_end && f->end_mark == st().writes) return 0;
    f->at_end = false;
    uint32_t total = 0;
    auto* p = static_cast<unsigned char*>(buf);
    while (total < n) {
        int64_t r = fileops().read(f->fd, p + total, n - total);
        if (r < 0) return host_fail(static_cast<int>(r), f->drive, false);
        if (r == 0 || (f->plain && static_cast<uint64_t>(r) < n - total)) {
            // At the end: a device or pipe says so with 0, a plain file already with a short
            // count, which spares the host the read that would answer 0.
            f->at_end = true;
            f->end_mark = st().writes;
            if (r > 0) total += static_cast<uint32_t>(r);
            break;
        }
        total += static_cast<uint32_t>(r);
    }
    return static_cast<int32_t>(total);
}

int32_t dos_write(int handle, const void* buf, uint32_t n) {
    OpenFile* f = get_file(handle);
    if (f == nullptr) return -1;
    if (n == 0) return 0;
    ++st().writes;
    // One host write: a short count on a regular file means the disk is full, as in DOS:
    // docs/fidelity.md, "DOS drives and files".
    int64_t r = fileops().write(f->fd, buf, n);
    if (r == -ENOSPC || r == -EDQUOT || r == -EFBIG) return 0;
    if (r < 0) return host_fail(static_cast<int>(r), f->drive, true);
    return static_cast<int32_t>(r);
}

int32_t dos_lseek(int handle, int32_t offset, int whence) {
    OpenFile* f = get_file(handle);
    if (f == nullptr) return -1;
    if (whence < 0 || whence > 2) return fail(kErrInvalidFunction);
    f->at_end = false;
    FileOps& fs = fileops();
    // From the start the new position is the offset itself, never beyond what DOS can answer;
    // from elsewhere it may be, and the old position is kept to go back to.
    int64_t cur = 0;
    if (whence != 0) {
        cur = fs.seek(f->fd, 0, 1);
        if (cur < 0) return host_fail(static_cast<int>(cur), f->drive, false);
    }
    int64_t r = fs.seek(f->fd, offset, whence);
    if (r < 0) return host_fail(static_cast<int>(r), f->drive, false);
    if (r > INT32_MAX) {
        fs.seek(f->fd, cur, 0);
        return fail(kErrInvalidFunction);
    }
    return static_cast<int32_t>(r);
}

int dos_close(int handle) {
    OpenFile* f = get_file(handle);
    if (f == nullptr) return -1;
    OpenFile of = *f;
    *f = OpenFile{};
    int r = fileops().close(of.fd);
    return r < 0 ? host_fail(r, of.drive, true) : 0;
}

int dos_commit(int handle) {
    OpenFile* f = get_file(handle);
    if (f == nullptr) return -1;
    int r = fileops().sync(f->fd);
    return r < 0 ? host_fail(r, f->drive, true) : 0;
}

int dos_truncate(int handle, int32_t size) {
    OpenFile* f = get_file(handle);
    if (f == nullptr) return -1;
    if (size < 0) return fail(kErrInvalidFunction);
    ++st().writes;
    int r = fileops().truncate(f->fd, size);
    return r < 0 ? host_fail(r, f->drive, true) : 0;
}

void dos_keep_in_memory(int handle) {
    if (OpenFile* f = get_file(handle)) fileops().keep_in_memory(f->fd);
}

int dos_fstat(int handle, DosFileInfo* info) {
    OpenFile* f = get_file(handle);
    if (f == nullptr) return -1;
    HostStat hs;
    int r = fileops().fstat(f->fd, &hs);
    if (r < 0) return host_fail(r, f->drive, false);
    fill_info(hs, info);
    return 0;
}

// ---- Whole files ------------------------------------------------------------------------------

int dos_unlink(const char* path) {
    ResolvedPath r;
    if (resolve(path, true, &r) < 0) return -1;
    HostStat ls;
    bool link = fileops().lstat(r.host, &ls) == 0 && ls.is_symlink;
    if (!r.exists && !link) return fail(kErrFileNotFound);
    if (r.is_dir) return fail(kErrAccessDenied);
    // DOS does not delete a read-only file: docs/fidelity.md, "DOS drives and files".
    HostStat hs;
    if (r.exists && fileops().stat(r.host, &hs) == 0 && !hs.writable) {
        return fail(kErrAccessDenied);
    }
    int e = fileops().unlink(r.host);
    dir_changed(host_parent(r.host));
    return e < 0 ? host_fail(e, r.drive, true) : 0;
}

int dos_rename(const char* from, const char* to) {
    ResolvedPath a, b;
    if (resolve(from, true, &a) < 0) return -1;
    if (!a.exists) return fail(kErrFileNotFound);
    if (resolve(to, true, &b) < 0) return -1;
    if (a.drive != b.drive) return fail(kErrNotSameDevice);
    if (b.host == a.host) return 0;  // the same file: a change of case only
    if (b.exists) return fail(kErrAccessDenied);
    HostStat ls;
    if (fileops().lstat(b.host, &ls) == 0 && ls.exists) return fail(kErrAccessDenied);
    int e = fileops().rename(a.host, b.host);
    dir_changed(host_parent(a.host));
    dir_changed(host_parent(b.host));
    return e < 0 ? host_fail(e, a.drive, true) : 0;
}

namespace {

// dos_replace (`plain` false) and dos_rename_over (`plain` true).
int replace(const char* from, const char* to, bool plain) {
    ResolvedPath a, b;
    if (resolve(from, true, &a) < 0) return -1;
    if (!a.exists) return fail(kErrFileNotFound);
    if (a.is_dir) return fail(kErrAccessDenied);
    if (resolve(to, true, &b) < 0) return -1;
    if (a.drive != b.drive) return fail(kErrNotSameDevice);
    if (b.is_dir) return fail(kErrAccessDenied);
    if (b.host == a.host) return 0;
    FileOps& fs = fileops();
    if (b.exists && plain) {
        // Two names of one file: a rename would leave both (POSIX), so the old name goes.
        HostStat as, bs;
        if (fs.lstat(a.host, &as) == 0 && fs.lstat(b.host, &bs) == 0 && as.dev == bs.dev &&
            as.ino == bs.ino) {
            const int e = fs.unlink(a.host);
            dir_changed(host_parent(a.host));
            return e < 0 ? host_fail(e, a.drive, true) : 0;
        }
    }
    std::string target = b.host;
    if (b.exists && !plain) {
        HostStat ls;
        int e = fs.lstat(b.host, &ls);
        if (e < 0) return host_fail(e, b.drive, true);
        // The status of the file itself: of a plain name, the one just taken.
        HostStat ts = ls;
        if (ls.is_symlink) {
            e = fs.realpath(b.host, &target);  // save through the link to the file it names
            if (e < 0) return host_fail(e, b.drive, true);
            e = fs.stat(target, &ts);
            if (e < 0) return host_fail(e, b.drive, true);
        }
        e = fs.chmod(a.host, ts.mode);
        if (e < 0) return host_fail(e, a.drive, true);
    }
    // The new contents are on stable storage already (the caller's commit).
    int e = fs.rename(a.host, target);
    dir_changed(host_parent(a.host));
    dir_changed(host_parent(target));
    if (e < 0) return host_fail(e, a.drive, true);
    // The rename is done; a directory that cannot be flushed does not undo it.
    if (!plain) fs.sync_dir(host_parent(target));
    return 0;
}

}  // namespace

int dos_replace(const char* from, const char* to) {
    return replace(from, to, false);
}

int dos_rename_over(const char* from, const char* to) {
    return replace(from, to, true);
}

int dos_link(const char* from, const char* to) {
    ResolvedPath a, b;
    if (resolve(from, true, &a) < 0) return -1;
    if (!a.exists) return fail(kErrFileNotFound);
    if (a.is_dir) return fail(kErrAccessDenied);
    if (resolve(to, true, &b) < 0) return -1;
    if (a.drive != b.drive) return fail(kErrNotSameDevice);
    if (b.exists) return fail(kErrFileExists);
    int e = fileops().link(a.host, b.host);
    dir_changed(host_parent(b.host));
    return e < 0 ? host_fail(e, a.drive, true) : 0;
}

int dos_lock_dir(const char* path, int wait_ms) {
    ResolvedPath r;
    if (resolve(path, true, &r) < 0) return -1;
    const int slot = free_slot();
    if (slot < 0) return fail(kErrTooManyOpen);
    FileOps& fs = fileops();
    const int fd = fs.open(r.is_dir ? r.host : host_parent(r.host), kHostRead, 0);
    if (fd < 0) return 0;  // a directory that cannot be opened cannot be locked either
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        const int e = fs.lock(fd);
        if (e == 0) break;
        if (e != -EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            fs.close(fd);
            // Only another copy's lock refuses; a file system without locks lets the writer go
            // on, its temporary names still its own.
            return e == -EWOULDBLOCK ? fail(kErrLocked) : 0;
        }
        const struct timespec pause = {0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    st().files[slot] = OpenFile{fd, r.drive};
    return kFirstHandle + slot;
}

int dos_create_temp(const char* path, unsigned flags, char* temp) {
    const unsigned create =
        (flags & (kOpenAccessMask | kOpenPrivate)) | kOpenCreate | kOpenExclusive | kOpenNoFollow;
    return first_free_temp(path, temp, [&](const char* name) { return dos_open(name, create); });
}

int dos_link_temp(const char* path, char* temp) {
    return first_free_temp(path, temp, [&](const char* name) { return dos_link(path, name); });
}

int dos_clear_temps(const char* path) {
    const std::string base = temp_base(path);
    const std::size_t name = base.find_last_of("\\/:");
    const std::string dir = name == std::string::npos ? "" : base.substr(0, name + 1);
    FindData fd;
    std::vector<std::string> found;
    for (int r = dos_findfirst((base + ".$??").c_str(), 0, &fd); r == 0; r = dos_findnext(&fd)) {
        const char* dot = std::strchr(fd.name, '.');
        if (dot != nullptr && is_temp_ext(dot + 1)) found.push_back(dir + fd.name);
    }
    int removed = 0;
    for (const std::string& f : found) {
        if (dos_unlink(f.c_str()) == 0) ++removed;
    }
    return removed;
}

int dos_lock_wait_ms = 3000;

int DirLock::take(const char* path) {
    release();
    const int h = dos_lock_dir(path, dos_lock_wait_ms);
    if (h < 0) return -1;
    handle_ = h;
    signals_hold();
    if (handle_ > 0) dos_clear_temps(path);
    return 0;
}

void DirLock::release() {
    if (handle_ < 0) return;
    if (handle_ > 0) dos_close(handle_);
    handle_ = -1;
    signals_release();
}

int dos_exists(const char* path) {
    ResolvedPath r;
    return resolve(path, false, &r) == 0 && r.exists ? 1 : 0;
}

int dos_stat(const char* path, DosFileInfo* info) {
    ResolvedPath r;
    if (resolve(path, false, &r) < 0) return -1;
    if (!r.exists) return fail(kErrFileNotFound);
    HostStat hs;
    int e = fileops().stat(r.host, &hs);
    if (e < 0) return host_fail(e, r.drive, false);
    fill_info(hs, info);
    return 0;
}

void dos_datetime(int64_t mtime, uint16_t* date, uint16_t* time) {
    std::time_t t = static_cast<std::time_t>(mtime);
    struct tm tm {};
    if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
        *date = static_cast<uint16_t>((1 << 5) | 1);
        *time = 0;
        return;
    }
    if (tm.tm_year > 207) {
        *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        *time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    *time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// ---- Find first / find next -------------------------------------------------------------------

int dos_findfirst(const char* pattern, uint8_t attrib, FindData* fd) {
    fd->pending.clear();
    Parsed p;
    if (parse_path(pattern, true, &p) < 0) return -1;
    if (p.last.empty()) return fail(kErrNoMoreFiles);
    std::string dir;
    HostStat dir_stat;
    if (resolve_dirs(p, false, &dir, &dir_stat) < 0) return -1;
    // Sorted by DOS name; host names that differ only in case are one DOS name, listed once.
    std::span<const DosEntry> entries;
    int e = dir_entries(dir, dir_stat.exists ? &dir_stat : nullptr, &entries);
    if (e < 0) return host_fail(e, p.drive, false);
    char pat[11];
    to_fcb(p.last, pat);
    fd->dir_host = dir;
    fd->want = attrib;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        char fcb[11];
        to_fcb(it->dos, fcb);
        if (fcb_match(pat, fcb)) fd->pending.emplace_back(it->host);
    }
    return dos_findnext(fd);
}

int dos_findnext(FindData* fd) {
    while (!fd->pending.empty()) {
        std::string n = fd->pending.back();
        fd->pending.pop_back();
        HostStat hs;
        if (fileops().stat(join_host(fd->dir_host, n), &hs) < 0 || !hs.exists) continue;
        if (hs.is_dir && !(fd->want & kAttrDirectory)) continue;
        std::memset(fd->name, 0, sizeof fd->name);
        host_dos_name(n.data(), n.size(), fd->name);
        DosFileInfo info;
        fill_info(hs, &info);
        fd->attrib = info.attrib;
        fd->date = info.date;
        fd->time = info.time;
        fd->size = hs.is_dir ? 0 : info.size;
        return 0;
    }
    return fail(kErrNoMoreFiles);
}

// ---- Disks ------------------------------------------------------------------------------------

int dos_diskspace(int drive, int32_t* total_bytes, int32_t* free_bytes) {
    int d = drive == 0 ? st().cur_drive : drive - 1;
    if (d < 0 || d >= kDriveCount) return fail(kErrInvalidDrive);
    char letter = static_cast<char>('A' + d);
    const Drive* dr = nullptr;
    if (check_drive(letter, false, &dr) < 0) return -1;
    int64_t total = dr->total_override;
    int64_t avail = dr->free_override;
    if (total < 0 || avail < 0) {
        HostSpace hs;
        int e = fileops().statfs(dr->host, &hs);
        if (e < 0) return host_fail(e, letter, false);
        if (total < 0) total = static_cast<int64_t>(std::min<uint64_t>(hs.total_bytes, kDiskCap));
        if (avail < 0) avail = static_cast<int64_t>(std::min<uint64_t>(hs.free_bytes, kDiskCap));
    }
    *total_bytes = static_cast<int32_t>(std::min(total, kDiskCap));
    *free_bytes = static_cast<int32_t>(std::min(avail, kDiskCap));
    return 0;
}

// ---- Program entry and exec -------------------------------------------------------------------

std::string program_dos_path(const char* argv0) {
    std::string base = argv0 == nullptr ? "" : argv0;
    std::size_t slash = base.rfind('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    std::string name;
    if (!parse_component(base, true, false, &name)) name = "NJ91.EXE";
    if (name.find('.') == std::string::npos) name += ".EXE";
    std::string dir = drives().program_dir();
    if (dir.back() != '\\') dir += '\\';
    return dir + name;
}

int dos_exec(const char* path) {
    ResolvedPath r;
    if (resolve(path, false, &r) < 0 || !r.exists) {
        fail(kErrFileNotFound);
        return 2;
    }
    if (r.is_dir) {
        fail(kErrBadFormat);
        return 8;
    }
    const std::string arg0 = r.dos.substr(r.dos.rfind('\\') + 1);
    // The new program starts in the current directory of the current drive; when that cannot be
    // found on the host, in the program's own directory.
    ResolvedPath cwd;
    const bool have_cwd = resolve(".", false, &cwd) == 0 && cwd.is_dir;
    // No arguments besides its name: docs/fidelity.md, "Priming and the federal program".
    const int started = process_ops().exec(r.host, {arg0}, have_cwd ? cwd.host : std::string());
    const int exec_errno = started < 0 ? -started : EIO;
    errno = exec_errno;
    switch (errno) {
        case ENOENT:
        case ENOTDIR:
            fail(kErrFileNotFound);
            return 2;
        case ENOMEM:
        case E2BIG:
            fail(kErrNoMemory);
            return 12;
        default:
            fail(kErrBadFormat);
            return 8;
    }
}

// ---- Set-up -----------------------------------------------------------------------------------

void dos_name_host_file(char letter, const std::string& host_dir, const std::string& dos_name,
                        const std::string& host_name) {
    st().named = NamedFile{upper(letter), host_dir, dos_name, host_name};
}

void dos_reset() {
    DosState& s = st();
    s.named = NamedFile{};
    for (OpenFile& f : s.files) {
        if (f.fd >= 0) fileops().close(f.fd);
        f = OpenFile{};
    }
    for (auto& c : s.cwd) c.clear();
    dir_cache_clear();
    s.handler = nullptr;
    s.last_error = kErrNone;
    s.cur_drive = 2;
    if (!drives().is_mapped('C')) {
        for (int i = 0; i < kDriveCount; ++i) {
            if (drives().is_mapped(static_cast<char>('A' + i))) {
                s.cur_drive = i;
                break;
            }
        }
    }
}

}  // namespace nj::plat
