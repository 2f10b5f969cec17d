#pragma once
// Full file names from a directory, a name and an extension.
#include <cstddef>

namespace nj {

// out = directory [+ "\"] + name + extension, every blank removed. The backslash is put in when
// the directory, its trailing blanks cut, is longer than three characters and does not already
// end with one: "C:\ORVAN91" gives C:\ORVAN91\TEMP!.S91, while a drive alone ("B:" or "B:\") is
// used as it is. Answers 1, or 0 with out empty when the name would not fit in `cap` bytes.
int build_fname(char* out, std::size_t cap, const char* dir, const char* name, const char* ext);

template <std::size_t N>
int build_fname(char (&out)[N], const char* dir, const char* name, const char* ext) {
    return build_fname(out, N, dir, name, ext);
}

}  // namespace nj
