#pragma once
// Drive C: of a fuzz target, held in memory (platform/memfs.h) for the life of the process: the
// program's files cost no system call, so an input runs at the speed of the code it feeds. Made
// once, on the first input; the names are those of the temporary drives of the tests
// ("C/NJ91/X" is C:\NJ91\X).
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/memfs.h"

namespace nj::fuzz {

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

}  // namespace nj::fuzz
