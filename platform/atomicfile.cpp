// Host files written whole: a temporary file in the same directory, then a rename.
#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nj::plat {

namespace {

// The result can always be passed to stat: "out.pdf" gives ".", "/out.pdf" gives "/" and
// "/a/out.pdf" gives "/a".
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool host_file_creatable(const std::string& path) {
    if (path.empty() || path.back() == '/') return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    const std::string dir = directory_of(path);
    // The temporary file and the rename both change entries in the directory, so its permissions
    // count, not those of an existing file.
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(dir.c_str(), W_OK | X_OK) == 0;
}

AtomicFile::~AtomicFile() {
    abort();
}

bool AtomicFile::open(const std::string& path, std::string* error) {
    // Drops a file still open from an earlier call, whose descriptor and temporary name would
    // otherwise be lost.
    abort();
    failed_ = false;
    path_ = path;
    if (!host_file_creatable(path)) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".partXXXXXX";
    // sizeof counts the terminating null, which mkostemp needs; it replaces the six X's in this
    // buffer.
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd_, 0644);
    temp_ = name.data();
    return true;
}

bool AtomicFile::write(const void* data, std::size_t n) {
    if (fd_ < 0 || failed_) return false;
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped.
        const ssize_t k = ::write(fd_, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            // Stays set until the next open, so commit cannot rename a file with a gap.
            failed_ = true;
            return false;
        }
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

bool AtomicFile::commit(std::string* error) {
    if (fd_ < 0) {
        if (error) *error = "cannot write " + path_;
        return false;
    }
    bool ok = !failed_ && ::fsync(fd_) == 0;
    // close stands first so that it runs even after a failure.
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok && ::rename(temp_.c_str(), path_.c_str()) == 0) {
        // With the name cleared, the destructor's abort finds nothing to remove.
        temp_.clear();
        return true;
    }
    if (error) *error = "cannot write " + path_ + ": " + std::strerror(errno ? errno : EIO);
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
}

void AtomicFile::abort() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace nj::plat
