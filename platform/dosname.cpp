// The rule of DOS names: one 8.3 component, as DOS parses and cuts it.
#include "platform/dosname.h"

#include <initializer_list>

#include "platform/ascii.h"
#include "platform/namecache.h"

namespace nj::plat {

// Parses one 8.3 component. `strict` refuses parts that are too long instead of cutting them as
// DOS does; `wild` admits '*' and '?'. The result is upper case, "NAME" or "NAME.EXT".
bool parse_component(std::string_view raw, bool strict, bool wild, std::string* out) {
    // Looked at where it lies, and the result made in a buffer of its longest size: a name costs
    // no string but the one it is given in.
    const std::size_t dot = raw.find('.');
    std::string_view name = raw.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : raw.substr(dot + 1);
    if (name.empty() || ext.find('.') != std::string_view::npos) return false;
    if (dot != std::string_view::npos && ext.empty() && strict) return false;
    for (const std::string_view part : {name, ext}) {
        for (const char ch : part) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (!dos_name_char(c) && !(wild && (c == '*' || c == '?'))) return false;
        }
    }
    if (strict && (name.size() > 8 || ext.size() > 3)) return false;
    // Cut as DOS cuts them: docs/fidelity.md, "DOS drives and files".
    name = name.substr(0, 8);
    ext = ext.substr(0, 3);
    char text[13];
    std::size_t n = 0;
    for (const char ch : name) text[n++] = ascii_upper(static_cast<unsigned char>(ch));
    if (!ext.empty()) {
        text[n++] = '.';
        for (const char ch : ext) text[n++] = ascii_upper(static_cast<unsigned char>(ch));
    }
    out->assign(text, n);
    return true;
}

bool valid_dos_name(const char* name) {
    if (name == nullptr) return false;
    std::string out;
    return parse_component(name, true, false, &out);
}

}  // namespace nj::plat
