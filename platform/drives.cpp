// The drive table and its configuration from the environment and a small file.
#include "platform/drives.h"

#include <cerrno>

#include "platform/ascii.h"
#include "platform/dosname.h"
#include "platform/fileio.h"
#include "platform/process.h"

namespace nj::plat {

namespace {

// Gives 0 to 25 for a letter of either case ('c' gives 2) and -1 for anything else, so a caller
// must test the sign before it indexes the table.
int drive_index(char letter) {
    int c = ascii_upper(static_cast<unsigned char>(letter));
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && ascii_space(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && ascii_space(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// An absolute host directory without trailing slashes; "~/" expands to the home directory and a
// relative path is taken from the working directory.
std::string normalize_host_dir(std::string dir, const char* home) {
    // Only a bare "~" or a leading "~/" is expanded. substr(1) keeps the slash, so "~/dos" becomes
    // the home directory followed by "/dos".
    if ((dir == "~" || dir.rfind("~/", 0) == 0) && home != nullptr && *home != '\0') {
        dir = std::string(home) + dir.substr(1);
    }
    // When getcwd fails the path stays relative, and DriveTable::map then refuses it because it
    // wants a leading '/'.
    if (!dir.empty() && dir[0] != '/') {
        std::string cwd;
        if (process_ops().getcwd(&cwd) == 0) dir = cwd + "/" + dir;
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Digits only, so a sign or a unit suffix is refused. The limit of 12 digits keeps v below 10^12,
// far from overflowing int64_t. `out` is written only on success.
bool parse_bytes(const std::string& text, int64_t* out) {
    if (text.empty() || text.size() > 12) return false;
    int64_t v = 0;
    for (char c : text) {
        if (!ascii_digit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// Empty text counts as true, so a bare "B.removable" with no '=' switches the flag on.
bool parse_bool(const std::string& text, bool* out) {
    std::string t;
    for (char c : text) t += ascii_lower(static_cast<unsigned char>(c));
    if (t.empty() || t == "1" || t == "yes" || t == "true" || t == "on") {
        *out = true;
        return true;
    }
    if (t == "0" || t == "no" || t == "false" || t == "off") {
        *out = false;
        return true;
    }
    return false;
}

// Applies settings from left to right, so a later one overrides an earlier one for the same drive.
// A bad entry doesn't stop the rest: it makes the result false, and only the first is reported in
// `error`.
bool apply_entries(DriveTable& table, const std::string& entries, const char* home,
                   std::string* error) {
    bool ok = true;
    std::size_t start = 0;
    // The last entry sets start to size + 1, which ends the loop. For "C=/a" (size 4), end is 4
    // and start becomes 5.
    while (start <= entries.size()) {
        std::size_t end = entries.find_first_of(";\n", start);
        if (end == std::string::npos) end = entries.size();
        std::string entry = entries.substr(start, end - start);
        start = end + 1;
        // A '#' cuts only its own entry, and ';' ends an entry as a newline does: in "# x;B=/b"
        // the B setting still applies.
        std::size_t hash = entry.find('#');
        if (hash != std::string::npos) entry.erase(hash);
        entry = trim(entry);
        if (entry.empty()) continue;

        std::size_t eq = entry.find('=');
        std::string key = trim(entry.substr(0, eq));
        std::string value = eq == std::string::npos ? "" : trim(entry.substr(eq + 1));
        bool good = false;
        std::string lower;
        for (char c : key) lower += ascii_lower(static_cast<unsigned char>(c));

        if (lower == "program") {
            good = table.set_program_dir(value);
        } else if (key.size() == 1 && drive_index(key[0]) >= 0 && eq != std::string::npos) {
            // "B=" unmaps the drive, which also drops its removable flag and size overrides.
            if (value.empty()) {
                table.unmap(key[0]);
                good = true;
            } else {
                good = table.map(key[0], normalize_host_dir(value, home));
            }
        } else if (key.size() > 2 && key[1] == '.' && drive_index(key[0]) >= 0) {
            std::string opt = lower.substr(2);
            // A reference to the live entry. Each size option passes the other override back
            // unchanged, so "B.total" and "B.free" can come in either order.
            const Drive& d = table.get(key[0]);
            int64_t bytes = 0;
            bool flag = false;
            if (opt == "removable" && parse_bool(value, &flag)) {
                table.set_removable(key[0], flag);
                good = true;
            } else if (opt == "total" && parse_bytes(value, &bytes)) {
                table.set_size_override(key[0], bytes, d.free_override);
                good = true;
            } else if (opt == "free" && parse_bytes(value, &bytes)) {
                table.set_size_override(key[0], d.total_override, bytes);
                good = true;
            }
        }
        if (!good) {
            if (ok && error != nullptr) *error = "bad drive setting \"" + entry + "\"";
            ok = false;
        }
    }
    return ok;
}

}  // namespace

// A failed open leaves `out` untouched, but a read error may leave part of the text in it, so use
// `out` only when the result is true.
bool read_host_file(const std::string& path, std::string* out) {
    FileOps& fs = fileops();
    int fd = fs.open(path, kHostRead, 0);
    if (fd < 0) return false;
    out->clear();
    char buf[4096];
    for (;;) {
        int64_t n = fs.read(fd, buf, sizeof buf);
        if (n < 0) {
            fs.close(fd);
            return false;
        }
        if (n == 0) break;
        out->append(buf, static_cast<std::size_t>(n));
        // Tested after the append, so the text can pass 65536 bytes by up to one buffer.
        if (out->size() > 65536) break;  // a configuration file is small; ignore the rest
    }
    fs.close(fd);
    return true;
}

// Sets only the mapping, so options given before "B=/dir" survive it. The directory is not checked
// for existence here.
bool DriveTable::map(char letter, const std::string& host_dir) {
    int i = drive_index(letter);
    if (i < 0 || host_dir.empty() || host_dir[0] != '/') return false;
    drives_[i].mapped = true;
    drives_[i].host = host_dir;
    return true;
}

void DriveTable::unmap(char letter) {
    int i = drive_index(letter);
    if (i >= 0) drives_[i] = Drive{};
}

void DriveTable::set_removable(char letter, bool removable) {
    int i = drive_index(letter);
    if (i >= 0) drives_[i].removable = removable;
}

void DriveTable::set_size_override(char letter, int64_t total_bytes, int64_t free_bytes) {
    int i = drive_index(letter);
    if (i < 0) return;
    drives_[i].total_override = total_bytes;
    drives_[i].free_override = free_bytes;
}

// An invalid letter yields a shared default entry, so callers can read the result without testing
// the letter first.
const Drive& DriveTable::get(char letter) const {
    static const Drive none{};
    int i = drive_index(letter);
    return i < 0 ? none : drives_[i];
}

void DriveTable::clear() {
    for (Drive& d : drives_) d = Drive{};
    program_dir_ = "C:\\NJ91";
}

// Adds to the current table without clearing it first, unlike configure_drives.
bool DriveTable::apply(const std::string& entries, std::string* error) {
    return apply_entries(*this, entries, process_ops().getenv("HOME"), error);
}

// Builds the canonical form in `out` and stores it only after the last check, so a refused path
// leaves the old directory in place. "c:/nj91/" becomes "C:\NJ91".
bool DriveTable::set_program_dir(const std::string& dos_dir) {
    std::string d = dos_dir;
    while (d.size() > 3 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
    if (d.size() < 3 || drive_index(d[0]) < 0 || d[1] != ':' || (d[2] != '\\' && d[2] != '/')) {
        return false;
    }
    std::string out;
    out += ascii_upper(static_cast<unsigned char>(d[0]));
    out += ":\\";
    std::size_t start = 3;
    while (start < d.size()) {
        std::size_t end = d.find_first_of("\\/", start);
        if (end == std::string::npos) end = d.size();
        std::string comp = d.substr(start, end - start);
        // A doubled separator gives an empty component, which is refused here, as is a part longer
        // than 8.3.
        if (!valid_dos_name(comp.c_str())) return false;
        for (char& c : comp) c = ascii_upper(static_cast<unsigned char>(c));
        if (out.size() > 3) out += '\\';
        out += comp;
        start = end + 1;
    }
    // kMaxCurDir counts the NUL, so 63 characters may follow "C:\", 66 in all.
    if (static_cast<int>(out.size()) > 3 + kMaxCurDir - 1) return false;
    program_dir_ = out;
    return true;
}

DriveTable& drives() {
    static DriveTable* table = new DriveTable;  // never destroyed, like the DOS state
    return *table;
}

// Layers the settings: the default C:, then the file, then NJ91_DRIVES, each overriding the one
// before. `error` keeps the first failure.
bool configure_drives(DriveTable& table, const char* (*getenv_fn)(const char*),
                      std::string* error) {
    table.clear();
    bool ok = true;
    const char* home = getenv_fn("HOME");
    bool have_home = home != nullptr && home[0] == '/';

    std::string data_home;
    const char* xdg_data = getenv_fn("XDG_DATA_HOME");
    if (xdg_data != nullptr && xdg_data[0] == '/') {
        data_home = xdg_data;
    } else if (have_home) {
        data_home = std::string(home) + "/.local/share";
    }
    std::string default_c = data_home.empty() ? "" : normalize_host_dir(data_home + "/nj91", home);
    if (!default_c.empty()) table.map('C', default_c);

    std::string conf_path;
    const char* conf_env = getenv_fn("NJ91_DRIVES_FILE");
    const char* xdg_conf = getenv_fn("XDG_CONFIG_HOME");
    if (conf_env != nullptr && conf_env[0] != '\0') {
        conf_path = conf_env;
    } else if (xdg_conf != nullptr && xdg_conf[0] == '/') {
        conf_path = std::string(xdg_conf) + "/nj91/drives";
    } else if (have_home) {
        conf_path = std::string(home) + "/.config/nj91/drives";
    }
    std::string text;
    // A file that can't be read is treated as absent and is no error.
    if (!conf_path.empty() && read_host_file(conf_path, &text)) {
        std::string err;
        if (!apply_entries(table, text, home, &err)) {
            ok = false;
            if (error != nullptr) *error = conf_path + ": " + err;
        }
    }
    const char* env = getenv_fn("NJ91_DRIVES");
    if (env != nullptr) {
        std::string err;
        if (!apply_entries(table, env, home, &err)) {
            if (ok && error != nullptr) *error = "NJ91_DRIVES: " + err;
            ok = false;
        }
    }

    const Drive& c = table.get('C');
    // Holds only if neither source moved C: elsewhere; a directory the user chose is not created
    // here.
    if (c.mapped && c.host == default_c) {
        // The default drive C: is ours to create (with its parents), privately.
        FileOps& fs = fileops();
        std::size_t pos = 1;
        while (pos != std::string::npos) {
            // Walks the prefixes from the top, since mkdir needs the parent: "/a/b/c" gives "/a",
            // "/a/b", then the whole path when find returns npos, which also ends the loop.
            pos = default_c.find('/', pos + 1);
            std::string part = default_c.substr(0, pos);
            HostStat st;
            if (fs.stat(part, &st) == 0 && st.exists) continue;
            fs.mkdir(part, 0700);
        }
    } else if (!table.is_mapped('C') && !table.is_mapped(table.program_dir()[0])) {
        // Reached only when the program directory's drive is unmapped too, so a setup that runs
        // from D: needs no C:.
        if (ok && error != nullptr)
            *error = "no home directory for drive C: (set HOME or NJ91_DRIVES)";
        ok = false;
    }
    return ok;
}

}  // namespace nj::plat
