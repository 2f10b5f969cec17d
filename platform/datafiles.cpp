// Installing the built-in data files into the program directory.
#include "platform/datafiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/dosname.h"
#include "platform/fileio.h"
#include "platform/namecache.h"

namespace nj::plat {

namespace {

// Creates every missing directory of a DOS directory path. 0 or -1.
int make_dirs(const std::string& dos_dir) {
    if (dos_exists(dos_dir.c_str())) return 0;
    std::size_t pos = dos_dir.find('\\', 3);
    for (;;) {
        std::string part = dos_dir.substr(0, pos);
        if (!dos_exists(part.c_str()) && dos_mkdir(part.c_str()) < 0) return -1;
        if (pos == std::string::npos) return 0;
        pos = dos_dir.find('\\', pos + 1);
    }
}

std::string describe(const std::string& what) {
    return what + " (" + dos_strerror(dos_error()) + ")";
}

// Writes one file under a temporary name of its own and renames it into place, with the
// directory locked against another copy of the program installing at the same moment. 1
// installed, 0 kept (it appeared meanwhile), -1 failed.
int install_one(const std::string& dir, const EmbeddedFile& f, std::string* error) {
    std::string target = dir + f.name;
    DirLock lock;
    if (lock.take(target.c_str()) != 0) {
        *error = describe("cannot lock " + dir);
        return -1;
    }
    if (dos_exists(target.c_str())) return 0;  // the other copy installed it
    char temp[kMaxDosPath + 1];
    int h = dos_create_temp(target.c_str(), kOpenWrite, temp);
    if (h < 0) {
        *error = describe("cannot create a temporary file for " + target);
        return -1;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < f.size) {
        std::size_t part = f.size - done;
        if (part > 0x8000) part = 0x8000;
        int32_t n = dos_write(h, f.data + done, static_cast<uint32_t>(part));
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    if (ok && dos_commit(h) < 0) ok = false;
    if (dos_close(h) < 0) ok = false;
    if (!ok) {
        *error = "cannot write " + target + " (disk full or error)";
        dos_unlink(temp);
        return -1;
    }
    if (dos_rename(temp, target.c_str()) < 0) {
        int err = dos_error();
        dos_unlink(temp);
        if (dos_exists(target.c_str())) return 0;
        *error =
            "cannot rename " + std::string(temp) + " to " + target + " (" + dos_strerror(err) + ")";
        return -1;
    }
    return 1;
}

}  // namespace

InstallReport install_data_files(const char* dos_dir, std::span<const EmbeddedFile> files) {
    InstallReport rep;
    std::string dir = dos_dir;
    // The directory is found and read once; each file is looked up among the names it had then,
    // and only a file that is there, and that the listing did not say is a plain file or a
    // directory, has its own status taken, as resolve_path would. A directory that is not there
    // is made first.
    std::string where;
    HostStat dir_stat;
    bool found = !dir.empty() && resolve_dir(dir.c_str(), &where, &dir_stat) == 0;
    if (!found && (dir.empty() || make_dirs(dir) < 0)) {
        rep.failed = static_cast<int>(files.size());
        rep.error = describe("cannot create the directory " + dir);
        return rep;
    }
    if (dir.back() != '\\') dir += '\\';
    if (!found) found = resolve_dir(dir.c_str(), &where, &dir_stat) == 0;
    std::span<const DosEntry> names;
    found = found && dir_entries(where, dir_stat.exists ? &dir_stat : nullptr, &names) >= 0;
    std::vector<int> matches(files.size(), -1);  // host names seen, -1 not known
    std::vector<std::string> host_names(files.size());
    std::vector<EntryKind> kinds(files.size(), EntryKind::Unknown);
    for (std::size_t k = 0; found && k < files.size(); ++k) {
        std::string dos_name;
        if (files[k].name == nullptr || !parse_component(files[k].name, false, false, &dos_name)) {
            continue;
        }
        const auto at = std::lower_bound(names.begin(), names.end(), dos_name,
                                         [](const DosEntry& e, const std::string& n) {
                                             return std::strcmp(e.dos, n.c_str()) < 0;
                                         });
        const bool hit = at != names.end() && dos_name == at->dos;
        matches[k] = hit ? at->count : 0;
        if (hit) {
            host_names[k] = at->host;
            kinds[k] = at->kind;
        }
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        const EmbeddedFile& f = files[k];
        if (f.name == nullptr || !valid_dos_name(f.name)) {
            ++rep.failed;
            if (rep.error.empty()) rep.error = "bad built-in file name";
            continue;
        }
        std::string target = dir + f.name;
        ResolvedPath r;
        int e = -1;
        const int n = matches[k];
        if (n == 0) {
            e = 0;
            r.exists = false;
        } else if (n == 1 && kinds[k] != EntryKind::Unknown) {
            e = 0;  // the listing said what it is
            r.exists = true;
        } else if (n == 1) {
            HostStat hs;
            e = fileops().stat(where + "/" + host_names[k], &hs) < 0 ? -1 : 0;
            r.exists = hs.exists;  // false for a dangling symbolic link
        }
        if (e != 0) e = resolve_path(target.c_str(), &r);  // the whole way, for its error
        if (e == 0 && r.exists) {
            ++rep.kept;
            continue;
        }
        std::string err;
        int res = e == 0 ? install_one(dir, f, &err) : -1;
        if (e != 0) err = describe("cannot look up " + target);
        if (res > 0)
            ++rep.installed;
        else if (res == 0)
            ++rep.kept;
        else {
            ++rep.failed;
            if (rep.error.empty()) rep.error = err;
        }
    }
    return rep;
}

}  // namespace nj::plat
