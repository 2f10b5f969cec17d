// The printer families by name, and the warning of what a printer skipped: all the program itself
// needs of the emulated printers, which run in the render helper.
#include <string>

#include "printer/pagemodel.h"

namespace nj::emu {

namespace {

constexpr const char* kFamilyNames[] = {"epson9", "epson24", "ibm9", "ibm24", "hp"};

}  // namespace

const char* family_name(Family f) {
    return kFamilyNames[static_cast<int>(f)];
}

bool family_from_name(std::string_view name, Family* out) {
    for (int k = 0; k < 5; ++k) {
        if (name == kFamilyNames[k]) {
            *out = static_cast<Family>(k);
            return true;
        }
    }
    return false;
}

std::string emulation_warning(const EmulationReport& r) {
    std::string w;
    if (r.unknown_codes > 0) {
        w = std::to_string(r.unknown_codes) + " printer code" + (r.unknown_codes == 1 ? "" : "s") +
            " not understood";
    }
    const auto add = [&w](const char* s) {
        if (!w.empty()) w += "; ";
        w += s;
    };
    if (r.page_limit) add("too many pages, the rest left out");
    if (r.glyph_limit) add("a page too full, characters left out");
    if (r.image_limit) add("too many image sizes on a page, dots left out");
    return w;
}

}  // namespace nj::emu
