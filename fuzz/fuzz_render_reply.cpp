// The answer of the PDF renderer as the program reads it back: arbitrary bytes never crash the
// reader, and whatever it accepts is written again to the same figures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printer/render_pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    nj::emu::RenderResult r;
    if (!nj::emu::parse_render_reply(reply, &r)) return 0;
    nj::emu::RenderResult again;
    if (!nj::emu::parse_render_reply(nj::emu::render_reply(r), &again)) std::abort();
    if (again.report.pages != r.report.pages ||
        again.report.unknown_codes != r.report.unknown_codes || again.bytes != r.bytes ||
        again.error != r.error || again.warning() != r.warning()) {
        std::abort();
    }
    return 0;
}
