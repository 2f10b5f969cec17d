// The settings file from arbitrary bytes: reading never crashes or writes out of bounds, and what
// is written back reads back to the same file (writing is a fixed point after one round).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "screen/video.h"
#include "shell/settings.h"
#include "state/globals.h"

namespace {

// A temporary folder for drive C:, made once and removed at exit (kept on the heap so that it
// outlives the static destructors that run before the exit handler).
const std::filesystem::path& drive_dir() {
    static const std::filesystem::path* dir = [] {
        std::random_device rd;
        auto* p = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("nj91-fuzz-settings-" + std::to_string(rd())));
        std::filesystem::create_directories(*p);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(drive_dir(), ec);
        });
        return p;
    }();
    return *dir;
}

std::string read_host(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads RO91.OPT and writes it again; answers the file written.
std::string load_and_save() {
    if (!nj::parmfl.open("C:\\RO91.OPT", "r")) std::abort();
    nj::load_parms();
    if (!nj::save_parms()) std::abort();
    return read_host(drive_dir() / "RO91.OPT");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& dir = drive_dir();
    nj::plat::drives().clear();
    nj::plat::drives().map('C', dir.string());
    nj::plat::dos_reset();
    {
        std::ofstream out(dir / "RO91.OPT", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    nj::curdrive = 2;
    std::snprintf(nj::curpath, sizeof nj::curpath, "C:\\");
    nj::monitor = 'C';
    nj::parm_defaults();
    const std::string first = load_and_save();
    const std::string second = load_and_save();
    if (first != second) __builtin_trap();
    return 0;
}
