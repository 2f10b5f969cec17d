/*
 * Reads and writes whole files as raw bytes, reporting failure through return values; the
 * filesystem calls take an error_code, so their errors do not throw.
 */
#include "tools/printc/printio.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace nj::printtool {

// An empty file gives an empty vector; nullopt means failure.
std::optional<std::vector<unsigned char>> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool write_file(const std::string& path, const std::vector<unsigned char>& bytes,
                std::string& why) {
    const std::string tmp = path + ".tmp";
    {
        // The inner scope closes the stream before the rename, since Windows may refuse to rename
        // an open file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            why = "cannot create " + tmp;
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out now, so the test below sees a write error that the destructor
        // would swallow.
        out.flush();
        if (!out) {
            why = "cannot write " + tmp;
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        // The message is built first, because the remove below overwrites ec.
        why = "cannot rename " + tmp + " to " + path + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

void remove_file(const std::string& path) {
    // The result is dropped, so a failed removal goes unreported.
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace nj::printtool
