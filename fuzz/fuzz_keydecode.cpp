// Bytes from the terminal, decoded key by key as the keyboard reads them, over the built-in key
// strings and some of the terminal's own taken from the input. Every step consumes what it says
// within the bytes it was given, answers a key code or one of the outcomes, and the bytes always
// run out: with the escape delay over (final) a step consumes at least one byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/keydecode.h"

namespace {

using nj::plat::Decoded;

void check_step(const Decoded& d, std::size_t n, bool final) {
    if (d.used < 0 || static_cast<std::size_t>(d.used) > n) std::abort();
    if (d.key == nj::plat::kKeyIncomplete) {
        if (final || d.used != 0) std::abort();
        return;
    }
    if (d.key < nj::plat::kKeyRefused) std::abort();
    if (d.used == 0) std::abort();  // a key, a refusal or nothing: bytes were consumed
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte: how many of the following bytes are the terminal's own key strings (each
    // its length, its bytes and the key it stands for); the rest is what the terminal sends.
    nj::plat::KeyTable table = nj::plat::builtin_key_table();
    std::size_t at = 1;
    for (int strings = data[0] % 4; strings > 0 && at < size; --strings) {
        const std::size_t len = data[at++] % 20;
        if (at + len + 1 > size) break;
        nj::plat::add_key_string(table,
                                 std::string_view(reinterpret_cast<const char*>(data + at), len),
                                 1 + data[at + len]);
        at += len + 1;
    }
    const uint8_t* p = data + at;
    std::size_t n = size - at;
    while (n > 0) {
        Decoded d = nj::plat::decode_key(p, n, false, table);
        check_step(d, n, false);
        if (d.key == nj::plat::kKeyIncomplete) {
            d = nj::plat::decode_key(p, n, true, table);  // the escape delay ran out
            check_step(d, n, true);
        }
        p += d.used;
        n -= static_cast<std::size_t>(d.used);
    }
    const Decoded none = nj::plat::decode_key(p, 0, true, table);
    if (none.key != nj::plat::kKeyIncomplete || none.used != 0) std::abort();
    return 0;
}
