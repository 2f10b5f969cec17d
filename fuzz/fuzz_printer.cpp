// The emulated printer of one family (NJ91_FUZZ_FAMILY) over arbitrary bytes: no crash, and the
// pages, characters and dots a stream can make stay within the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printer/pagemodel.h"

namespace {

struct Check : nj::emu::PageSink {
    void page(const nj::emu::Page& p) override {
        if (p.glyphs.size() > 40000 || p.images.size() > 8) std::abort();
        for (const auto& b : p.images) {
            if (b.bits.size() > 64u * 1024 * 1024) std::abort();
        }
        if (++pages > 10000) std::abort();
    }
    int pages = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Check sink;
    nj::emu::emulate(nj::emu::Family::NJ91_FUZZ_FAMILY,
                     std::string_view(reinterpret_cast<const char*>(data), size), sink);
    return 0;
}
