// Arbitrary bytes as the return files of a directory, listed with their descriptions as the pick
// lists of "Load a saved tax return", the federal returns and file maintenance read them: the
// directory is read and sorted, and the header of each file read for its description. The first
// byte is the number of files, then each file is a length byte and its bytes. Whatever the
// headers hold, every row's texts end within it and nothing is written beyond a table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/change.h"
#include "fuzz/fuzz_program.h"

namespace {

using namespace nj;

void check_rows() {
    for (int r = 0; r < list_rows; ++r) {
        const char* row = dirlist::taxdir[r];
        if (std::memchr(row, '\0', taxdir_bytes) == nullptr) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing::MemDrives& drives = fuzz::start_program();
    static const bool listed = [&drives] {
        drives.fs().make_dirs("/mem/C/LIST");
        return true;
    }();
    (void)listed;
    // The files last input left are held from one input to the next: each input writes over
    // those it names and removes the rest, so that the directory changes only where two inputs
    // differ and no input allocates what the last one freed (the fuzzer runs an input again when
    // it ends with more allocations than frees, to look for a leak).
    static int held = 0;
    if (size == 0) return 0;
    std::memcpy(d_returns, "C:\\LIST                  ", 26);
    std::memcpy(d_federal, "C:\\LIST                  ", 26);
    const int files = 1 + data[0] % 40;
    std::size_t at = 1;
    int written = 0;
    char name[24];
    auto name_of = [&name](int k) {
        std::snprintf(name, sizeof name, "/mem/C/LIST/R%02d.%s", k, k % 3 == 2 ? "R91" : "NJ1");
        return std::string(name);
    };
    for (int k = 0; k < files && at < size; ++k) {
        const std::size_t len = data[at++] % 64;
        const std::size_t n = len < size - at ? len : size - at;
        drives.fs().put(name_of(k), std::string(reinterpret_cast<const char*>(data + at), n));
        at += n;
        ++written;
    }
    for (int k = written; k < held; ++k) drives.fs().unlink(name_of(k));
    held = written;
    // The list read as the pick lists read it, the returns of "Load a saved tax return" and
    // file maintenance (C), or the federal returns (M), each entry's header read for its row.
    const char mode = data[0] % 2 ? 'M' : 'C';
    sort_yn = static_cast<char>('1' + data[0] / 64);
    sort_dir = 1;
    const int n = get_dir(d_returns, mode == 'M' ? fedext : cext);
    if (n < 0 || n > max_dir) std::abort();
    for (int e = 0; e < n; ++e) {
        const int row = e % list_rows;
        get_taxdesc(e, row, mode);
        date_str(dirlist::dir[e].udate, dirlist::taxdir[row] + 26);
        time_str(dirlist::dir[e].utime, dirlist::taxdir[row] + 35);
    }
    check_rows();
    return 0;
}
