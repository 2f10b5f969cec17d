#pragma once
// Whether two DOS paths reach the same host file, however they are spelled: another case, "." or
// "..", a trailing separator, another drive letter mapped to the same host directory, or a
// symbolic link on the way. Copying a file onto itself would empty it, so callers ask before.
namespace nj::plat {

// 1 when both paths name existing files that are one and the same host file, 0 when they are
// different files or either does not exist, -1 when either path cannot be resolved for another
// reason (dos_error() tells; a drive that is not ready has reached the critical-error handler).
int dos_same_file(const char* a, const char* b);

}  // namespace nj::plat
