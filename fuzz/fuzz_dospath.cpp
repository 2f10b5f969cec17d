// DOS paths and search patterns from arbitrary text, over a small temporary drive C:. A resolved
// path must stay inside its drive and within DOS's length limits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "testing/drives.h"

namespace {
nj::testing::TempDrives* setup() {
    static nj::testing::TempDrives drives;  // removed at exit
    drives.write("C/Returns/smith.nj1", "S");
    drives.write("C/Returns/SMITH.BKJ", "B");
    drives.write("C/amb/a.txt", "a");
    drives.write("C/amb/A.TXT", "A");
    drives.map('D', false);
    return &drives;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nj::plat;
    static nj::testing::TempDrives* g_drives = setup();
    std::string path(reinterpret_cast<const char*>(data), size);
    std::string root = g_drives->host("C").string();

    ResolvedPath r;
    if (resolve_path(path.c_str(), &r) == 0) {
        if (r.dos.size() < 3 || r.dos.size() > kMaxDosPath || r.dos[1] != ':') __builtin_trap();
        if (r.drive == 'C' && r.host.compare(0, root.size(), root) != 0) __builtin_trap();
    }
    dos_exists(path.c_str());
    FindData fd;
    for (int n = dos_findfirst(path.c_str(), kAttrDirectory, &fd), k = 0; n == 0 && k < 50;
         n = dos_findnext(&fd), ++k) {
        if (std::strlen(fd.name) > 12) __builtin_trap();
    }
    if (dos_chdir(path.c_str()) == 0) {
        char buf[kMaxCurDir];
        if (dos_getcwd(0, buf) != 0 || std::strlen(buf) >= kMaxCurDir) __builtin_trap();
        dos_chdir("C:\\");
        dos_chdir("D:\\");
    }
    return 0;
}
