#pragma once
// Installing the built-in data files (screen, print and printer-driver files) into the program
// directory. A file already there wins, whatever the case of its host name, so a user may edit or
// replace any of them; only missing files are written, each through a temporary file that is
// renamed into place, so an interrupted first run never leaves a truncated data file.
#include <span>
#include <string>

#include "platform/embedded.h"

namespace nj::plat {

struct InstallReport {
    int installed = 0;  // files written
    int kept = 0;       // files already present and left alone
    int failed = 0;     // files that could not be written
    std::string error;  // the first failure, for a diagnostic
};

// Installs `files` into the DOS directory `dos_dir` (e.g. "C:\NJ91"), creating the directory when
// it does not exist.
InstallReport install_data_files(const char* dos_dir, std::span<const EmbeddedFile> files);

}  // namespace nj::plat
