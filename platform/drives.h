#pragma once
// The drive table: which host directory stands for each DOS drive letter, in the manner of DOS
// emulators. Drive C: is by default a per-user directory ($XDG_DATA_HOME/nj91, normally
// ~/.local/share/nj91) and the program lives in C:\NJ91. Further drives and any remapping come from
// a small configuration file and the environment variable NJ91_DRIVES (see README.md, "Drives and
// files"):
//
//   C=/srv/tax            map drive C: to /srv/tax
//   B=/media/floppy       map drive B:
//   B.removable           B: is a diskette/stick: not ready while nothing is mounted there
//   A.total=1457664       report this total size for A: instead of the host's
//   A.free=15000          report this many free bytes for A:
//   program=C:\NJ91       the program directory (a DOS path)
//
// Entries are separated by ';' in the variable and by lines in the file ('#' starts a comment).
// The file is $XDG_CONFIG_HOME/nj91/drives (normally ~/.config/nj91/drives), or the file named by
// NJ91_DRIVES_FILE; the variable's entries are applied after the file's and win.
#include <cstdint>
#include <string>

namespace nj::plat {

struct Drive {
    bool mapped = false;
    std::string host;             // absolute host directory, no trailing '/' (except "/")
    bool removable = false;       // not ready while nothing is mounted at `host`
    int64_t total_override = -1;  // bytes reported as total size, -1 = ask the host
    int64_t free_override = -1;   // bytes reported as free, -1 = ask the host
};

constexpr int kDriveCount = 26;

// The table itself; index 0 is A:.
class DriveTable {
  public:
    // Letter in either case; a letter outside A-Z is ignored (returns false).
    bool map(char letter, const std::string& host_dir);
    void unmap(char letter);
    void set_removable(char letter, bool removable);
    void set_size_override(char letter, int64_t total_bytes, int64_t free_bytes);
    // The drive of a letter (either case); an unmapped drive for anything else.
    const Drive& get(char letter) const;
    bool is_mapped(char letter) const { return get(letter).mapped; }
    void clear();

    // Applies configuration entries (the syntax above, separated by ';' or newlines). Answers false
    // and a message naming the first bad entry when one is malformed; the good ones still apply.
    bool apply(const std::string& entries, std::string* error);

    // The program directory, a DOS path such as "C:\NJ91".
    const std::string& program_dir() const { return program_dir_; }
    bool set_program_dir(const std::string& dos_dir);

  private:
    Drive drives_[kDriveCount];
    std::string program_dir_ = "C:\\NJ91";
};

// The table the DOS services use.
DriveTable& drives();

// Builds the table from the defaults, the configuration file and NJ91_DRIVES, reading the
// environment through `getenv` (tests pass their own). Creates the host directory of C: when it
// is the default one and does not exist yet. Answers false with a message when the configuration
// is malformed (the table then holds what could be applied) or no home directory can be found.
bool configure_drives(DriveTable& table, const char* (*getenv_fn)(const char*), std::string* error);

// Reads a configuration file (the drives file, the printers file) whole through the file services
// (fileio.h), at most its first 64 KiB or so; false when it does not exist or cannot be read.
bool read_host_file(const std::string& path, std::string* out);

}  // namespace nj::plat
