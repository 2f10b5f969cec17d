#pragma once
// Temporary drives for tests: a fresh host directory per fixture, drive C: mapped to a folder in
// it (never the user's real drive), the DOS state reset, everything removed afterwards.
//
//   nj::plat::TempDrives td;                 // C: -> <tmp>/C, program directory C:\NJ91 made
//   td.write("C/NJ91/SMITH.NJ1", "H...");    // host files, relative to the fixture's root
//   char d = td.map('B');                    // B: -> <tmp>/B (created)
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/dos.h"

namespace nj::plat {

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
        drives().clear();
        map('C');
        std::filesystem::create_directories(root_ / "C" / "NJ91");
        dos_reset();
    }
    ~TempDrives() {
        set_fileops(nullptr);
        dos_reset();
        drives().clear();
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
        drives().map(letter, p.string());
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

}  // namespace nj::plat
