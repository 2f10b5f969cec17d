// Building file names.
#include "screen/fname.h"

#include <cstring>

namespace nj {

namespace {

// Appends the non-blank characters of `text` at out[*len]; false when they do not fit.
bool append_compressed(char* out, std::size_t cap, std::size_t* len, const char* text) {
    for (; *text; ++text) {
        if (*text == ' ') continue;
        if (*len + 1 >= cap) return false;
        out[(*len)++] = *text;
    }
    return true;
}

}  // namespace

int build_fname(char* out, std::size_t cap, const char* dir, const char* name, const char* ext) {
    if (cap == 0) return 0;
    std::size_t dir_len = std::strlen(dir);
    while (dir_len > 0 && dir[dir_len - 1] == ' ') --dir_len;
    std::size_t len = 0;
    bool ok = append_compressed(out, cap, &len, dir);
    if (ok && dir_len > 3 && !(len > 0 && out[len - 1] == '\\')) {
        ok = len + 1 < cap;
        if (ok) out[len++] = '\\';
    }
    ok = ok && append_compressed(out, cap, &len, name) && append_compressed(out, cap, &len, ext);
    out[ok ? len : 0] = '\0';
    return ok ? 1 : 0;
}

}  // namespace nj
