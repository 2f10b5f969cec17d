#pragma once
// File reading and writing for the print tools. An output is written to a temporary file beside
// it and renamed into place, so a failed or interrupted run never leaves a partial file.
#include <optional>
#include <string>
#include <vector>

namespace nj::printtool {

std::optional<std::vector<unsigned char>> read_file(const std::string& path);
// False with a message in `why` when the file cannot be written.
bool write_file(const std::string& path, const std::vector<unsigned char>& bytes, std::string& why);
// Removes a file if it exists (a stale output after a failed run).
void remove_file(const std::string& path);

}  // namespace nj::printtool
