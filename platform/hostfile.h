#pragma once
// Host files named on the command line. The program itself sees only DOS drives; the commands
// that work without the screen take host paths, which these services split into a directory (to
// be mapped as a drive) and a name, and they write the outputs that are not return files (print
// runs) straight to a host path, whole or not at all.
#include <string>

namespace nj::plat {

// A host path split for the drive table: the directory, absolute with every symbolic link
// resolved, and the last component as given.
struct HostName {
    std::string dir;
    std::string name;
};
// Splits `path` ("~/" is the home directory, a relative path starts in the working directory).
// False with a reason when the directory does not exist or the path names no file in it.
bool split_host_path(const std::string& path, HostName* out, std::string* why);

// Writes `bytes` to the host file `path` through a new file beside it, flushed to stable storage
// and renamed over `path` in one step: `path` is the old file or the whole new one at every
// moment. False with a reason (and nothing left behind) when it cannot.
bool write_host_file(const std::string& path, const std::string& bytes, std::string* why);

// A new directory of this process's own (readable by its owner only) under $TMPDIR or /tmp, and
// its removal with everything in it.
bool make_scratch_dir(std::string* dir, std::string* why);
void remove_scratch_dir(const std::string& dir);

}  // namespace nj::plat
