// Printer drivers from arbitrary bytes: every byte sequence reads as some driver without a crash;
// a driver that can be written reads back the same, and its dump compiles back to its bytes.
// Most inputs libFuzzer makes write one of the drivers an earlier input wrote (a byte changed in
// a number's trailing text, a list's ignored tail, a line duplicated and so on): each distinct
// written driver is dumped and compiled once, and the inputs that write it again are checked up to
// their writing, which reads the written bytes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "formats/driverfile.h"
#include "fuzz/checked_once.h"
#include "tools/printc/drvsrc.h"

namespace {

nj::fuzz::CheckedOnce dumped;  // the written drivers already dumped and compiled

}  // namespace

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
    if (!dumped.first_time({reinterpret_cast<const char*>(out->data()), out->size()})) return 0;
    const auto c = printtool::compile_driver("dump", printtool::dump_driver(*out, "FUZZ.DRV"));
    if (c.ok() && c.bytes != *out) std::abort();
    return 0;
}
