#pragma once
// Small helpers shared by saving, loading and file maintenance.
#include <cstdint>
#include <cstring>

namespace nj {

namespace plat {
class Stream;
}

// Little-endian words of the return file.
inline void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
inline unsigned get16(const unsigned char* p) {
    return static_cast<unsigned>(p[0] | (p[1] << 8));
}
inline void put32(unsigned char* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}
inline int32_t get32(const unsigned char* p) {
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | p[i];
    return static_cast<int32_t>(u);
}

// dest = the first `width` characters of src (up to its NUL), blank-padded to `width`, then NUL.
inline void pad_copy(char* dest, const char* src, int width) {
    int i = 0;
    for (; i < width && src[i]; ++i) dest[i] = src[i];
    for (; i < width; ++i) dest[i] = ' ';
    dest[width] = '\0';
}

// Makes the main menu screens the screens of slot 0 (loading them when another menu-screen file
// is there). 1 when they are in place.
int use_menu_screens();

// Copies the file `src` to a new file `dst`, written under a temporary name of its own first and
// put in place only once complete and on stable storage, so that an older `dst` survives a
// failure; the target directory is locked against the other copies of the program meanwhile, as
// for a save. 0 on success, else the message that reports the failure: 37 the source cannot be
// opened, 39 the work file cannot be created (also while another copy of the program holds the
// directory), 5 a write fell short or the file could not be put in place, 10 a disk error (also a
// source that cannot be read to its end); no temporary file is left after a failure.
int copy_file(const char* src, const char* dst);
// Copies what is left to read of `in` into the new file open as `h` (which it closes), flushed to
// stable storage. 0, or the message of the failure as for copy_file.
int copy_into(plat::Stream& in, int h);

}  // namespace nj
