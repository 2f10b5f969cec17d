// Print files from arbitrary bytes: reading is bounded and never crashes; a file that reads
// writes back to the same bytes, and its dump compiles back to them too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "formats/printfile.h"
#include "fuzz/checked_once.h"
#include "tools/printc/printsrc.h"

namespace {

nj::fuzz::CheckedOnce dumped;  // the files already dumped and compiled back

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nj;
    const std::span<const unsigned char> in(data, size);
    prt::ParseError err;
    auto file = prt::parse_print_file(in, err);
    for (unsigned char wanted : {'1', '2', '4'}) {
        const auto r = prt::read_as(in, wanted, '1');
        if (file && r.truncated) std::abort();  // a file that reads is whole in every mode
    }
    if (!file) return 0;
    if (err.offset > size) std::abort();
    std::string why;
    auto out = prt::write_print_file(*file, why);
    if (!out || !std::ranges::equal(*out, in)) std::abort();
    // A file that reads is its bytes: one met before was dumped and compiled back then.
    if (!dumped.first_time(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    // The dump of the file read above: dumping the bytes would read them again the same way.
    const auto d = printtool::dump(*file, size, printtool::DumpOptions{"FUZZ.P91", 0});
    if (!d.ok()) std::abort();
    const auto c = printtool::compile(printtool::CompileInput{"dump", d.text, std::nullopt});
    if (!c.ok() || c.files.empty() || c.files[0].bytes != *out) std::abort();
    return 0;
}
