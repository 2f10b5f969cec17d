// Building file names.
#include "screen/fname.h"

#include <cstring>

namespace nj {

namespace {

// Appends the non-blank characters of `text` at out[*len], a run between blanks at a time;
// false when they do not fit (what fits of the run that does not is written, as character by
// character). `*end`, when given, is set just past the text's last non-blank character.
bool append_compressed(char* out, std::size_t cap, std::size_t* len, const char* text,
                       const char** end = nullptr) {
    const char* last = text;
    for (text += std::strspn(text, " "); *text; text += std::strspn(text, " ")) {
        const std::size_t run = std::strcspn(text, " ");
        const std::size_t room = cap - 1 - *len;  // *len < cap always
        if (run > room) {
            std::memcpy(out + *len, text, room);
            *len += room;
            return false;
        }
        std::memcpy(out + *len, text, run);
        *len += run;
        text += run;
        last = text;
    }
    if (end) *end = last;
    return true;
}

}  // namespace

int build_fname(char* out, std::size_t cap, const char* dir, const char* name, const char* ext) {
    if (cap == 0) return 0;
    std::size_t len = 0;
    const char* dir_end = dir;
    bool ok = append_compressed(out, cap, &len, dir, &dir_end);
    // The directory as given, trailing blanks left off, inner ones kept.
    const auto dir_len = static_cast<std::size_t>(dir_end - dir);
    if (ok && dir_len > 3 && !(len > 0 && out[len - 1] == '\\')) {
        ok = len + 1 < cap;
        if (ok) out[len++] = '\\';
    }
    ok = ok && append_compressed(out, cap, &len, name) && append_compressed(out, cap, &len, ext);
    out[ok ? len : 0] = '\0';
    return ok ? 1 : 0;
}

}  // namespace nj
