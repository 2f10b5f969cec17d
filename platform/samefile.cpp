#include "platform/samefile.h"

#include "platform/dos.h"
#include "platform/fileio.h"

namespace nj::plat {

namespace {

// The host identity of an existing file: 1 and its device and inode, 0 when it does not exist,
// -1 on a failure.
int identity(const char* path, HostStat* st) {
    ResolvedPath r;
    const int e = resolve_path(path, &r);
    if (e == kErrPathNotFound || e == kErrFileNotFound) return 0;
    if (e != 0) return -1;
    if (!r.exists) return 0;
    if (fileops().stat(r.host, st) < 0) return -1;
    return st->exists ? 1 : 0;
}

}  // namespace

int dos_same_file(const char* a, const char* b) {
    HostStat sa, sb;
    const int ra = identity(a, &sa);
    if (ra < 0) return -1;
    const int rb = identity(b, &sb);
    if (rb < 0) return -1;
    if (ra == 0 || rb == 0) return 0;
    return sa.dev == sb.dev && sa.ino == sb.ino ? 1 : 0;
}

}  // namespace nj::plat
