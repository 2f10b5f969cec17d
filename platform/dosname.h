#pragma once
// The rule of DOS names, shared by the drive table and the file services: one 8.3 component,
// and the longest path and current directory.
#include <string>
#include <string_view>

namespace nj::plat {

constexpr int kMaxDosPath = 80;  // longest DOS path (with drive, without NUL) these calls accept
constexpr int kMaxCurDir = 64;   // longest current directory (after "X:\", with NUL) as in DOS

// Parses one 8.3 component. `strict` refuses parts that are too long instead of cutting them as
// DOS does; `wild` admits '*' and '?'. The result is upper case, "NAME" or "NAME.EXT".
bool parse_component(std::string_view raw, bool strict, bool wild, std::string* out);

// True when `name` is a valid single 8.3 component (no wildcards, no path characters), such as
// "SMITH.NJ1" or "temp!.s91".
bool valid_dos_name(const char* name);

}  // namespace nj::plat
