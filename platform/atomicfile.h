#pragma once
// A host file written whole or not at all: the bytes go to a temporary file beside it, which
// takes the final name by a rename only when every byte was written and flushed. Until then, and
// whenever anything fails, the final name keeps what it had (nothing, or the previous file).
#include <cstddef>
#include <string>

namespace nj::plat {

class AtomicFile {
  public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // a file not committed is removed

    // Starts the file `path` (a host path). False with a message when its directory does not
    // exist or cannot be written.
    bool open(const std::string& path, std::string* error);
    // Appends bytes; false once any write has failed.
    bool write(const void* data, std::size_t n);
    // Flushes and renames into place. False with a message when a write failed or the rename did.
    bool commit(std::string* error);
    // Removes the temporary file; the final name is untouched.
    void abort();

  private:
    int fd_ = -1;
    bool failed_ = false;
    std::string path_;
    std::string temp_;
};

// True when a file could be made at `path`: its directory exists and can be written, and the path
// is not a directory.
bool host_file_creatable(const std::string& path);

}  // namespace nj::plat
