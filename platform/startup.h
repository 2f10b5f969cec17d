#pragma once
// Bringing the DOS layer up at program start, from the process's environment and working
// directory: the one place where the drive table, the memory arena, the file services and the
// data-file installer meet.
#include <span>
#include <string>

#include "platform/embedded.h"

namespace nj::plat {

// Brings the DOS layer up at program start: the drive table from the environment and the
// configuration file (configure_drives), the memory arena (NJ91_MEMORY), the current drive and
// directory from the host working directory when it lies inside a drive (else the root of C:),
// and the built-in data files installed into the program directory. Answers false with a message
// for a malformed configuration. Data files that could not be installed are named in the message
// but do not make it false: the program reports its missing files itself.
bool dos_startup(std::span<const EmbeddedFile> files, std::string* message);

// The built-in data files dos_startup was given (none before it, or what set_builtin_files set),
// for a reader that meets one of them again: the build checked them whole.
std::span<const EmbeddedFile> builtin_files();
void set_builtin_files(std::span<const EmbeddedFile> files);

}  // namespace nj::plat
