// The printer ports: their destinations, their status, and the jobs that carry a run there.
#include "platform/printport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/process.h"

namespace nj::plat {

namespace {

const PrinterPort kNothing{};

std::vector<uint8_t> g_jobs[kPrinterPorts];
std::string g_spool_dir;

bool valid_port(int port) {
    return port >= 0 && port < kPrinterPorts;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s) {
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Whether a word is `lower_word` in any case of its letters A-Z.
bool word_is(std::string_view s, std::string_view lower_word) {
    if (s.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != lower_word[i]) return false;
    }
    return true;
}

// The words of a command line: split at blanks, '...' and "..." group, a backslash takes the next
// character as it is. False for an unbalanced quote.
bool split_words(std::string_view line, std::vector<std::string>* words) {
    words->clear();
    std::string cur;
    bool in_word = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else if (c == '\\' && quote == '"' && i + 1 < line.size()) {
                cur.push_back(line[++i]);
            } else {
                cur.push_back(c);
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            cur.push_back(line[++i]);
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) words->push_back(cur);
            cur.clear();
            in_word = false;
        } else {
            cur.push_back(c);
            in_word = true;
        }
    }
    if (quote) return false;
    if (in_word) words->push_back(cur);
    return true;
}

// Whether the program of a command can be started: a path, or a name found on PATH.
bool command_found(const std::string& name, const char* path_var) {
    if (name.empty()) return false;
    if (name.find('/') != std::string::npos) return is_program(name);
    std::string path = path_var ? path_var : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = path.find(':', start);
        std::string dir =
            path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (dir.empty()) dir = ".";
        if (is_program(dir + "/" + name)) return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

bool command_ready(const std::string& line) {
    std::vector<std::string> words;
    return split_words(line, &words) && !words.empty() &&
           command_found(words[0], process_getenv("PATH"));
}

// The directory of a host path.
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A directory in which files can be made.
bool dir_writable(const std::string& dir) {
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// A file that can be written, or created in a directory that can be written.
bool file_writable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return !S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
    }
    return dir_writable(directory_of(path));
}

// The spool file of a port as a DOS path: the spool directory and LPTn.PRN.
std::string spool_path(int port) {
    std::string dir(trim(g_spool_dir));
    if (dir.size() > 3 && dir.back() != '\\') dir.push_back('\\');
    return dir + "LPT" + std::to_string(port + 1) + ".PRN";
}

bool spool_ready() {
    const std::string dir(trim(g_spool_dir));
    return !dir.empty() && dos_exists(dir.c_str()) == 1;
}

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool append_to_host_file(const std::string& path, const std::string& data, bool create) {
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT | O_APPEND : 0);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return false;
    const bool ok = write_all(fd, data);
    return ::close(fd) == 0 && ok;
}

bool append_to_spool(int port, const std::string& data) {
    if (!spool_ready()) return false;
    const std::string path = spool_path(port);
    const int h = dos_open(path.c_str(), kOpenWrite | kOpenCreate | kOpenAppend);
    if (h < 0) return false;
    const bool ok = dos_write(h, data.data(), static_cast<uint32_t>(data.size())) ==
                    static_cast<int32_t>(data.size());
    return dos_close(h) == 0 && ok;
}

// Runs a print command with `data` on its standard input (its output and errors go nowhere, so
// they never reach the screen). True when every byte was taken and it ended with status 0.
bool run_command(const std::string& line, const std::string& data) {
    std::vector<std::string> words;
    if (!split_words(line, &words) || words.empty()) return false;
    return process_ops().run_child(words, data, nullptr).ok();
}

// Whether a PDF can be made at a path template: a file that can be written, or made in its
// directory. A path with the template's fields is known only when the name is made: then its
// directory is asked, unless that is made of fields too.
bool pdf_ready(const std::string& target) {
    if (target.find('%') == std::string::npos) return file_writable(target);
    const std::string dir = directory_of(target);
    return dir.find('%') != std::string::npos || dir_writable(dir);
}

std::string expand_home(const std::string& path, const char* home) {
    if (home && path.size() >= 2 && path[0] == '~' && path[1] == '/') {
        return std::string(home) + path.substr(1);
    }
    return path;
}

bool parse_entry(std::string_view raw, int* port, PrinterPort* out) {
    const std::string_view e = trim(raw);
    const std::size_t eq = e.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view key = trim(e.substr(0, eq));
    if (key.size() != 4 || !word_is(key.substr(0, 3), "lpt") || key[3] < '1' || key[3] > '4') {
        return false;
    }
    *port = key[3] - '1';
    const std::string_view value = trim(e.substr(eq + 1));
    PrinterPort p;
    if (value.empty() || word_is(value, "none")) {
        *out = p;
        return true;
    }
    const std::size_t sp = value.find_first_of(" \t");
    const std::string_view kind = value.substr(0, sp);
    const std::string_view target =
        sp == std::string_view::npos ? std::string_view() : trim(value.substr(sp + 1));
    if (target.empty()) return false;
    if (word_is(kind, "command")) {
        p.kind = PrinterPort::Kind::command;
    } else if (word_is(kind, "text")) {
        p.kind = PrinterPort::Kind::text;
    } else if (word_is(kind, "device")) {
        p.kind = PrinterPort::Kind::device;
    } else if (word_is(kind, "file")) {
        p.kind = PrinterPort::Kind::file;
    } else if (word_is(kind, "pdf")) {
        p.kind = PrinterPort::Kind::pdf;
    } else {
        return false;
    }
    if (p.kind == PrinterPort::Kind::command || p.kind == PrinterPort::Kind::text) {
        std::vector<std::string> words;
        if (!split_words(target, &words) || words.empty()) return false;
    }
    p.target = std::string(target);
    *out = p;
    return true;
}

}  // namespace

const PrinterPort& PortTable::get(int port) const {
    return valid_port(port) ? ports_[port] : kNothing;
}

void PortTable::set(int port, PrinterPort p) {
    if (valid_port(port)) ports_[port] = std::move(p);
}

void PortTable::clear() {
    for (auto& p : ports_) p = PrinterPort{};
}

bool PortTable::apply(const std::string& entries, std::string* error) {
    bool ok = true;
    // Entries are separated by new lines and by semicolons; a '#' starts a comment to the end of
    // its entry.
    const std::string_view all = entries;
    std::size_t from = 0;
    // The next new line and the next semicolon, each found again only once passed.
    std::size_t nl = all.find('\n');
    std::size_t semi = all.find(';');
    while (from <= all.size()) {
        if (nl < from) nl = all.find('\n', from);
        if (semi < from) semi = all.find(';', from);
        const std::size_t end = std::min(std::min(nl, semi), all.size());
        std::string_view part = all.substr(from, end - from);
        from = end + 1;
        part = part.substr(0, part.find('#'));
        if (trim(part).empty()) continue;
        int port = 0;
        PrinterPort p;
        if (parse_entry(part, &port, &p)) {
            set(port, std::move(p));
        } else if (ok) {
            ok = false;
            if (error) *error = "bad printer entry \"" + std::string(trim(part)) + "\"";
        }
    }
    return ok;
}

bool configure_printer_ports(PortTable& table, const char* (*getenv_fn)(const char*),
                             std::string* error) {
    table.clear();
    PrinterPort lpt1;
    if (command_found("lp", getenv_fn("PATH"))) {
        lpt1.kind = PrinterPort::Kind::command;
        lpt1.target = "lp -o raw";
    } else {
        lpt1.kind = PrinterPort::Kind::pdf;  // NAME.PDF in the returns directory
    }
    table.set(0, lpt1);

    const char* home = getenv_fn("HOME");
    std::string file;
    if (const char* f = getenv_fn("NJ91_PRINTERS_FILE"); f && *f) {
        file = f;
    } else if (const char* x = getenv_fn("XDG_CONFIG_HOME"); x && *x) {
        file = std::string(x) + "/nj91/printers";
    } else if (home && *home) {
        file = std::string(home) + "/.config/nj91/printers";
    }
    bool ok = true;
    if (!file.empty()) {
        if (std::string text; read_host_file(file, &text)) ok = table.apply(text, error) && ok;
    }
    if (const char* v = getenv_fn("NJ91_PRINTERS"); v && *v) {
        std::string e;
        if (!table.apply(v, &e) && ok) {
            ok = false;
            if (error) *error = e;
        }
    }
    for (int k = 0; k < kPrinterPorts; ++k) {
        const PrinterPort& p = table.get(k);
        if (p.kind == PrinterPort::Kind::device || p.kind == PrinterPort::Kind::file ||
            p.kind == PrinterPort::Kind::pdf) {
            table.set(k, PrinterPort{p.kind, expand_home(p.target, home)});
        }
    }
    return ok;
}

PortTable& printer_ports() {
    static PortTable table;
    static bool configured = false;
    if (!configured) {
        configured = true;
        configure_printer_ports(table, process_getenv, nullptr);
    }
    return table;
}

uint8_t printer_status(int port) {
    const PrinterPort& p = printer_ports().get(port);
    bool ready = false;
    switch (p.kind) {
        case PrinterPort::Kind::none:
            return kPrnTimeout;
        case PrinterPort::Kind::command:
        case PrinterPort::Kind::text:
            ready = command_ready(p.target);
            break;
        case PrinterPort::Kind::device:
            ready = ::access(p.target.c_str(), W_OK) == 0;
            break;
        case PrinterPort::Kind::file:
            ready = file_writable(p.target);
            break;
        case PrinterPort::Kind::spool:
            ready = spool_ready();
            break;
        case PrinterPort::Kind::pdf:
            ready = p.target.empty() ? spool_ready() : pdf_ready(p.target);
            break;
    }
    return ready ? kPrnReady : static_cast<uint8_t>(kPrnIoError);
}

bool printer_is_text(int port) {
    return printer_ports().get(port).kind == PrinterPort::Kind::text;
}

bool printer_is_pdf(int port) {
    return printer_ports().get(port).kind == PrinterPort::Kind::pdf;
}

std::string printer_take(int port) {
    if (!valid_port(port)) return "";
    std::string data(g_jobs[port].begin(), g_jobs[port].end());
    g_jobs[port].clear();
    g_jobs[port].shrink_to_fit();
    return data;
}

void printer_set_spool_dir(const char* dos_dir) {
    g_spool_dir = dos_dir ? dos_dir : "";
}

void printer_write(int port, uint8_t byte) {
    if (valid_port(port)) g_jobs[port].push_back(byte);
}

void printer_write(int port, const uint8_t* bytes, std::size_t n) {
    if (valid_port(port)) g_jobs[port].insert(g_jobs[port].end(), bytes, bytes + n);
}

std::size_t printer_pending(int port) {
    return valid_port(port) ? g_jobs[port].size() : 0;
}

bool printer_end(int port) {
    if (!valid_port(port)) return false;
    std::vector<uint8_t> job;
    job.swap(g_jobs[port]);  // the run is forgotten whatever becomes of it
    // Its room serves the next run, which need not grow it again from nothing.
    struct GiveBack {
        std::vector<uint8_t>& job;
        std::vector<uint8_t>& to;
        ~GiveBack() {
            job.clear();
            if (to.empty()) to.swap(job);
        }
    } give_back{job, g_jobs[port]};
    if (job.empty()) return true;
    const PrinterPort& p = printer_ports().get(port);
    if (p.kind == PrinterPort::Kind::none) return false;
    const std::string data(job.begin(), job.end());
    switch (p.kind) {
        case PrinterPort::Kind::none:
            return false;
        case PrinterPort::Kind::command:
            return run_command(p.target, data);
        case PrinterPort::Kind::text:
            return run_command(p.target, printer_plain_text(data));
        case PrinterPort::Kind::device:
            return append_to_host_file(p.target, data, false);
        case PrinterPort::Kind::file:
            return append_to_host_file(p.target, data, true);
        case PrinterPort::Kind::spool:
            return append_to_spool(port, data);
        case PrinterPort::Kind::pdf:
            return false;  // rendered by the printing layer, which takes the run itself
    }
    return false;
}

std::string printer_plain_text(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto b = static_cast<uint8_t>(raw[i]);
        if (b == 0x1B) {
            ++i;  // the byte after ESC belongs to the code
            continue;
        }
        if (b == '\n' || b == '\f') {
            out.push_back(static_cast<char>(b));
        } else if (b >= 0x20 && b < 0x7F) {
            out.push_back(static_cast<char>(b));
        } else if (b >= 0x80) {
            out += cp437_utf8(b);
        }
    }
    return out;
}

}  // namespace nj::plat
