// The commands' common ground: the program without a terminal, host files through drive letters.
#include "cli/session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/change.h"
#include "files/recall.h"
#include "files/save.h"
#include "forms/model.h"
#include "forms/tempstore.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "platform/hostfile.h"
#include "platform/memfs.h"
#include "platform/startup.h"
#include "screen/fname.h"
#include "screen/messages.h"
#include "screen/video.h"
#include "shell/begin1.h"
#include "shell/settings.h"
#include "shell/taxmenu.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj::cli {

namespace {

char slot_letter[3] = {0, 0, 0};
bool starting = false;

// Where a command that keeps no file of its own after it ends holds its temporary work file: a
// directory in memory, on a drive letter of its own.
constexpr const char* work_in_memory = "/nj91-work-in-memory";

// A fatal stop during start-up (abend) leaves its message on the screen in memory: it goes to
// standard error instead.
void report_abend() {
    if (!starting) return;
    const std::string screen = plat::headless_dump();
    std::size_t row_start = 0;
    for (int row = 1; row < 24 && row_start != std::string::npos; ++row) {
        row_start = screen.find('\n', row_start);
        if (row_start != std::string::npos) ++row_start;
    }
    std::string line = row_start == std::string::npos ? "" : screen.substr(row_start, 80);
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    while (!line.empty() && line.front() == ' ') line.erase(0, 1);
    std::fprintf(stderr, "nj91: %s\n", line.empty() ? "cannot start" : line.c_str());
}

// Takes three letters that the drive table leaves free, from Z: down.
bool choose_letters() {
    int k = 0;
    for (char c = 'Z'; c >= 'D' && k < 3; --c) {
        if (!plat::drives().is_mapped(c)) slot_letter[k++] = c;
    }
    return k == 3;
}

void set_padded(char* dest, const std::string& text, int width) {
    std::size_t n = text.size() < static_cast<std::size_t>(width) ? text.size()
                                                                  : static_cast<std::size_t>(width);
    std::memcpy(dest, text.data(), n);
    std::memset(dest + n, ' ', static_cast<std::size_t>(width) - n);
    dest[width] = '\0';
}

// The file services with the directory in memory, installed before the program's first look at
// a file (installing file services forgets the names seen through the others).
void install_work_in_memory() {
    // Never destroyed: streams of static lifetime may still close their files during exit.
    static plat::MemDirFs* fs = new plat::MemDirFs(plat::fileops(), work_in_memory);
    plat::set_fileops(fs);
}

// The temporary work file moved into memory, on the next free letter below the command's three;
// where none is left it stays in the program directory, as the screen has it.
void work_file_in_memory() {
    for (char c = static_cast<char>(slot_letter[2] - 1); c >= 'D'; --c) {
        if (plat::drives().is_mapped(c)) continue;
        plat::drives().map(c, work_in_memory);
        const char dir[] = {c, ':', '\\', '\0'};
        set_padded(d_work, dir, 25);
        build_fname(tempname, d_work, "TEMP!", formext);
        set_tempmethod();
        return;
    }
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool start_program(const char* argv0, Start start_for) {
    if (start_for == Start::command) install_work_in_memory();
    std::string message;
    if (!plat::dos_startup(plat::embedded_files(), &message)) {
        std::fprintf(stderr, "nj91: %s\n", message.c_str());
        return false;
    }
    if (!message.empty()) std::fprintf(stderr, "nj91: %s\n", message.c_str());
    if (!choose_letters()) {
        std::fputs("nj91: the drive table leaves no drive letter free for the command\n", stderr);
        return false;
    }
    plat::console_start_headless();
    // A command that saves nothing needs no clock: the time is taken when a return is saved.
    if (start_for == Start::program) plat::headless_set_time(plat::host_local_time());
    starting = true;
    std::atexit(report_abend);
    if (start_for == Start::command) {
        begin_command(plat::program_dos_path(argv0).c_str());
        work_file_in_memory();
    } else {
        begin_pgm1(plat::program_dos_path(argv0).c_str());
    }
    starting = false;
    return true;
}

void end_program() {
    temp_discard();
}

bool map_host_dir(const std::string& dir, Slot slot, std::string* dos) {
    plat::HostName hn;
    std::string why;
    // Any name inside the directory resolves the directory itself.
    if (!plat::split_host_path(dir + "/-", &hn, &why)) {
        report(dir, why);
        return false;
    }
    const char letter = slot_letter[static_cast<int>(slot)];
    plat::drives().map(letter, hn.dir);
    *dos = std::string(1, letter) + ":\\";
    return true;
}

bool map_host_file(const std::string& path, Slot slot, const char* ext, DosFile* out) {
    plat::HostName hn;
    std::string why;
    if (!plat::split_host_path(path, &hn, &why)) {
        report(path, why);
        return false;
    }
    const std::size_t dot = hn.name.rfind('.');
    std::string want_ext = ext;
    std::string have_ext = dot == std::string::npos ? "" : hn.name.substr(dot);
    for (char& c : have_ext) c = upper(c);
    if (!plat::valid_dos_name(hn.name.c_str()) || have_ext != want_ext || dot == 0) {
        report(path,
               "a return file has a DOS name NAME" + want_ext + " (eight characters at most)");
        return false;
    }
    const char letter = slot_letter[static_cast<int>(slot)];
    plat::drives().map(letter, hn.dir);
    out->host = path;
    out->dir = std::string(1, letter) + ":\\";
    std::string stem = hn.name.substr(0, dot);
    for (char& c : stem) c = upper(c);
    set_padded(out->name, stem, 8);
    // The file is opened by the name it was given, without reading its directory.
    plat::dos_name_host_file(letter, plat::drives().get(letter).host, stem + want_ext, hn.name);
    return true;
}

bool load_return(const DosFile& f) {
    clear_message();
    set_padded(d_returns, f.dir, 25);
    if (!opentempfl('2')) {
        report(f.host, message_text());
        return false;
    }
    zap_values();
    std::memcpy(cfile, f.name, sizeof cfile);
    if (recall() != 1) {
        report(f.host, message_text());
        return false;
    }
    return true;
}

bool save_return_as(const DosFile& f, bool backup) {
    clear_message();
    set_padded(save_dir, f.dir, 25);
    std::memcpy(cfile, f.name, sizeof cfile);
    plat::headless_set_time(plat::host_local_time());
    get_time();  // the header's date and time are the clock's
    if (save_quiet(backup) != 1) {
        report(f.host, message_text());
        return false;
    }
    return true;
}

void report(const std::string& what, const std::string& text) {
    std::fprintf(stderr, "nj91: %s: %s\n", what.c_str(), text.c_str());
}

std::string message_text() {
    if (last_message < 0) return "";
    return msg_body(last_message);
}

void clear_message() {
    last_message = -1;
}

std::string trimmed(const char* text, int width) {
    std::string s(text, strnlen(text, static_cast<std::size_t>(width)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string csv_cell(const std::string& s) {
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q.push_back('"');
        q.push_back(c);
    }
    return q + "\"";
}

std::string amount_text(int32_t cents) {
    const int64_t v = cents;
    const int64_t a = v < 0 ? -v : v;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", v < 0 ? "-" : "",
                  static_cast<long long>(a / 100), static_cast<long long>(a % 100));
    return buf;
}

}  // namespace nj::cli
