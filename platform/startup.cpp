#include "platform/startup.h"

#include <csignal>

#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/process.h"

namespace nj::plat {

namespace {
std::span<const EmbeddedFile> g_builtin;
}  // namespace

std::span<const EmbeddedFile> builtin_files() {
    return g_builtin;
}

void set_builtin_files(std::span<const EmbeddedFile> files) {
    g_builtin = files;
}

bool dos_startup(std::span<const EmbeddedFile> files, std::string* message) {
    set_builtin_files(files);
    std::string err;
    bool ok = configure_drives(drives(), process_getenv, &err);
    if (!arena_configure_from_env(process_getenv)) {
        if (ok) err = "bad NJ91_MEMORY (a number of paragraphs, 1-40959)";
        ok = false;
    }
    dos_reset();
    // A file-size limit (ulimit -f) makes a write fall short, as a full disk does, instead of
    // ending the program in the middle of a save.
    ::signal(SIGXFSZ, SIG_IGN);

    // The host working directory becomes the current drive and directory when it lies inside
    // a drive and every part of it is a DOS name.
    std::string here;
    if (process_ops().getcwd(&here) == 0) {
        std::size_t best = 0;
        int best_drive = -1;
        for (int i = 0; i < kDriveCount; ++i) {
            const Drive& d = drives().get(static_cast<char>('A' + i));
            if (!d.mapped) continue;
            const std::string& h = d.host;
            bool inside = here == h || (here.rfind(h == "/" ? h : h + "/", 0) == 0);
            if (inside && h.size() >= best) {
                best = h.size();
                best_drive = i;
            }
        }
        if (best_drive >= 0) {
            std::string rest = here.substr(best);
            std::string dos = std::string(1, static_cast<char>('A' + best_drive)) + ":\\";
            for (char c : rest) dos += c == '/' ? '\\' : c;
            const int saved = dos_getdrive();
            dos_setdrive(best_drive);  // a drive of the table: it is mapped
            if (dos_chdir(dos.c_str()) < 0) dos_setdrive(saved);
        }
    }

    InstallReport rep = install_data_files(drives().program_dir().c_str(), files);
    if (rep.failed > 0) {
        if (!err.empty()) err += "; ";
        err += "data files not installed: " + rep.error;
    }
    if (message != nullptr) *message = err;
    return ok;
}

}  // namespace nj::plat
