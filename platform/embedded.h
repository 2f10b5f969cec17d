#pragma once
// The program's data files (screen, print and printer-driver files) are built into the
// executable. The build generates the table (data/); the platform layer installs the files into
// the program directory on first run.
#include <cstddef>
#include <span>

namespace nj::plat {

struct EmbeddedFile {
    const char* name;  // DOS file name, upper case, e.g. "NJSCRN1.S91"
    const unsigned char* data;
    std::size_t size;
};

// The files built into this executable (defined by the generated source of data/).
std::span<const EmbeddedFile> embedded_files();

}  // namespace nj::plat
