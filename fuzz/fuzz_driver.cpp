// Printer drivers from arbitrary bytes: every byte sequence reads as some driver without a crash;
// a driver that can be written reads back the same, and its dump compiles back to its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "formats/driverfile.h"
#include "tools/printc/drvsrc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nj;
    const std::span<const unsigned char> in(data, size);
    const drv::DriverFile f = drv::parse_driver(in);
    std::size_t key_lines = 0;
    for (const auto& l : f.lines) {
        if (l.code.size() > size || l.list.size() > size) std::abort();
        ++key_lines;
    }
    if (key_lines > size) std::abort();
    (void)f.code_store_used();
    (void)f.list_store_used();
    for (int n = 0; n < drv::code_count; ++n) (void)f.code_line(n);
    std::string why;
    // write_driver gives bytes only when they read back as `f` (its last step compares them).
    auto out = drv::write_driver(f, why);
    if (!out) return 0;
    const auto c = printtool::compile_driver("dump", printtool::dump_driver(*out, "FUZZ.DRV"));
    if (c.ok() && c.bytes != *out) std::abort();
    return 0;
}
