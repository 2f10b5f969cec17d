// The rule of DOS names: one 8.3 component, as DOS parses and cuts it.
#include "platform/dosname.h"

#include <initializer_list>

#include "platform/ascii.h"
#include "platform/namecache.h"

namespace nj::plat {

// Parses one 8.3 component. `strict` refuses parts that are too long instead of cutting them as
// DOS does; `wild` admits '*' and '?'. The result is upper case, "NAME" or "NAME.EXT".
bool parse_component(const std::string& raw, bool strict, bool wild, std::string* out) {
    std::size_t dot = raw.find('.');
    std::string name = raw.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : raw.substr(dot + 1);
    if (name.empty() || ext.find('.') != std::string::npos) return false;
    if (dot != std::string::npos && ext.empty() && strict) return false;
    for (std::string* part : {&name, &ext}) {
        for (char& ch : *part) {
            unsigned char c = static_cast<unsigned char>(ch);
            if (!dos_name_char(c) && !(wild && (c == '*' || c == '?'))) return false;
            ch = ascii_upper(c);
        }
    }
    if (strict && (name.size() > 8 || ext.size() > 3)) return false;
    // Cut as DOS cuts them: docs/fidelity.md, "DOS drives and files".
    if (name.size() > 8) name.resize(8);
    if (ext.size() > 3) ext.resize(3);
    *out = ext.empty() ? name : name + "." + ext;
    return true;
}

bool valid_dos_name(const char* name) {
    if (name == nullptr) return false;
    std::string out;
    return parse_component(name, true, false, &out);
}

}  // namespace nj::plat
