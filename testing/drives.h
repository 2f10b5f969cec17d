#pragma once
// Temporary drives for the tests, the benchmarks and the fuzz targets, never the user's: drive C:
// mapped to a folder of its own with C:\NJ91 made and the DOS state reset, either on disk (a
// fresh host directory per fixture, removed afterwards) or held in memory (platform/memfs.h) for
// the life of a fuzzing process.
//
//   nj::testing::TempDrives td;              // C: -> <tmp>/C, program directory C:\NJ91 made
//   td.write("C/NJ91/SMITH.NJ1", "H...");    // host files, relative to the fixture's root
//   char d = td.map('B');                    // B: -> <tmp>/B (created)
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/memfs.h"

namespace nj::testing {

class TempDrives {
  public:
    TempDrives() {
        std::random_device rd;
        std::mt19937_64 gen(rd());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::ostringstream name;
            name << "nj91-test-" << std::hex << gen();
            root_ = std::filesystem::temp_directory_path() / name.str();
            std::error_code ec;
            if (std::filesystem::create_directory(root_, ec)) break;
        }
        plat::drives().clear();
        map('C');
        std::filesystem::create_directories(root_ / "C" / "NJ91");
        plat::dos_reset();
    }
    ~TempDrives() {
        plat::set_fileops(nullptr);
        plat::dos_reset();
        plat::drives().clear();
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    TempDrives(const TempDrives&) = delete;
    TempDrives& operator=(const TempDrives&) = delete;

    // Maps a drive letter to <root>/<letter>, creating the folder unless `create` is false.
    char map(char letter, bool create = true) {
        std::filesystem::path p = root_ / std::string(1, letter);
        if (create) std::filesystem::create_directories(p);
        plat::drives().map(letter, p.string());
        return letter;
    }

    const std::filesystem::path& root() const { return root_; }
    // A host path below the root ("C/NJ91/X" -> <root>/C/NJ91/X).
    std::filesystem::path host(const std::string& rel) const { return root_ / rel; }

    void write(const std::string& rel, const std::string& contents) const {
        std::filesystem::path p = host(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& rel) const {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(host(rel), ec));
    }

  private:
    std::filesystem::path root_;
};

// Drive C: held in memory: the program's files cost no system call, so an input runs at the speed
// of the code it feeds. The names are those of the drives on disk ("C/NJ91/X" is C:\NJ91\X).
class MemDrives {
  public:
    MemDrives() {
        plat::set_fileops(&fs_);
        fs_.make_dirs(root + "C/NJ91");
        plat::drives().clear();
        plat::drives().map('C', root + "C");
        plat::dos_reset();
    }
    MemDrives(const MemDrives&) = delete;
    MemDrives& operator=(const MemDrives&) = delete;

    void write(const std::string& rel, std::string_view bytes) {
        fs_.put(root + rel, std::string(bytes));
    }
    void write(const std::string& rel, const void* data, std::size_t size) {
        write(rel, std::string_view(static_cast<const char*>(data), size));
    }
    std::string read(const std::string& rel) const {
        std::string bytes;
        fs_.get(root + rel, &bytes);
        return bytes;
    }
    plat::MemFs& fs() { return fs_; }

    static inline const std::string root = "/mem/";

  private:
    plat::MemFs fs_;
};

// The drives of this process, made on first use and kept to its end.
inline MemDrives& mem_drives() {
    static MemDrives* d = new MemDrives();
    return *d;
}

}  // namespace nj::testing
