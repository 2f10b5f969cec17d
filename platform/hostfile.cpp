// Host paths of the command line, outputs written whole, and scratch directories.
#include "platform/hostfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "platform/fileio.h"

namespace nj::plat {

namespace {

// Takes an errno value in either sign, since the file operations answer with negative codes and
// errno itself is positive.
std::string reason(int err) {
    return std::strerror(err < 0 ? -err : err);
}

// With HOME=/home/u, "~/a" becomes "/home/u/a". Forms such as "~name/a" stay as they are, as does
// any path when HOME is unset or empty.
std::string expand_home(const std::string& path) {
    if (path == "~" || path.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        if (home != nullptr && *home != '\0') return std::string(home) + path.substr(1);
    }
    return path;
}

}  // namespace

bool split_host_path(const std::string& path, HostName* out, std::string* why) {
    const std::string p = expand_home(path);
    // "a" splits into "." and "a", "/a" into "/" and "a". "d/" leaves an empty name and is
    // refused.
    const std::size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "." : p.substr(0, slash);
    if (dir.empty()) dir = "/";
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        *why = "not a file name";
        return false;
    }
    // Only the directory is resolved; the name is not looked up, so an output file need not exist
    // yet.
    std::string real;
    if (const int r = fileops().realpath(dir, &real); r < 0) {
        *why = dir + ": " + reason(r);
        return false;
    }
    HostStat st;
    if (const int r = fileops().stat(real, &st); r < 0 || !st.exists || !st.is_dir) {
        *why = dir + ": " + (r < 0 ? reason(r) : std::string("not a directory"));
        return false;
    }
    out->dir = real;
    out->name = name;
    return true;
}

bool write_host_file(const std::string& path, const std::string& bytes, std::string* why) {
    FileOps& fs = fileops();
    const std::string work = path + ".nj91-new";
    // A failed open returns before the cleanup below, so a work file that this call did not create
    // is not unlinked.
    const int fd = fs.open(work, kHostWrite | kHostCreate | kHostExclusive, 0666);
    if (fd < 0) {
        *why = reason(fd);
        return false;
    }
    std::size_t done = 0;
    int err = 0;
    // A write may take only part of the data, so each round continues at done. A result of 0 is
    // treated as a full disk, or the loop would never end.
    while (done < bytes.size()) {
        const int64_t n = fs.write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            err = n < 0 ? static_cast<int>(n) : -ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (err == 0) err = fs.sync(fd) < 0 ? -EIO : 0;
    // Closes even after an error, but keeps the first error as the one reported.
    if (fs.close(fd) < 0 && err == 0) err = -EIO;
    if (err == 0) err = fs.rename(work, path);
    if (err < 0) {
        fs.unlink(work);
        *why = reason(err);
        return false;
    }
    const std::size_t slash = path.rfind('/');
    // The rename is a change to the directory, so that is flushed too: "." for "out", "/" for
    // "/out", "a" for "a/out".
    fs.sync_dir(slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash)));
    return true;
}

bool make_scratch_dir(std::string* dir, std::string* why) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/nj91-XXXXXX";
    // mkdtemp() writes the chosen name over the X characters, so it needs a writable buffer ending
    // in a null byte.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
        *why = reason(errno);
        return false;
    }
    *dir = buf.data();
    return true;
}

void remove_scratch_dir(const std::string& dir) {
    FileOps& fs = fileops();
    std::vector<std::string> names;
    // The entries go first because rmdir() removes only an empty directory.
    if (fs.list_dir(dir, &names) >= 0) {
        for (const std::string& n : names) fs.unlink(dir + "/" + n);
    }
    ::rmdir(dir.c_str());
}

}  // namespace nj::plat
