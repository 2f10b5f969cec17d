// The drive configuration (NJ91_DRIVES and the drives file) from arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/drives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    nj::plat::DriveTable table;
    std::string error;
    bool ok = table.apply(text, &error);
    if (!ok && error.empty()) __builtin_trap();  // a refusal always says why
    for (char c = 'A'; c <= 'Z'; ++c) {
        const nj::plat::Drive& d = table.get(c);
        if (d.mapped && (d.host.empty() || d.host[0] != '/')) __builtin_trap();
    }
    const std::string& p = table.program_dir();
    if (p.size() < 3 || p[1] != ':' || p[2] != '\\' || p.size() > 66) __builtin_trap();
    return 0;
}
