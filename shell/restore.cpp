// The start-up's look at what ended runs left behind: stale work files and recovery files.
#include "shell/restore.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/fileutil.h"
#include "files/recall.h"
#include "files/recovery.h"
#include "files/save.h"
#include "forms/model.h"
#include "forms/tempstore.h"
#include "platform/dos.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/video.h"
#include "shell/taxmenu.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj {

namespace {

constexpr int path_bytes = plat::kMaxDosPath + 1;
constexpr int max_offered = 50;  // recovery files looked at in one start-up

// The window of the offer.
constexpr int win_top = 7, win_left = 10, win_bottom = 17, win_right = 70;

enum class Answer { restore, keep, discard };

// The names in the work directory that match `name` + `ext` (wildcards allowed).
std::vector<std::string> names_matching(const char* name, const char* ext) {
    std::vector<std::string> out;
    char pattern[path_bytes];
    if (!build_fname(pattern, d_work, name, ext)) return out;
    plat::FindData fd;
    for (int r = plat::dos_findfirst(pattern, 0, &fd); r == 0; r = plat::dos_findnext(&fd)) {
        out.emplace_back(fd.name);
        if (static_cast<int>(out.size()) >= max_offered) break;
    }
    return out;
}

// `file` ("TEMP!.RCV") with its extension replaced by `ext`, in the work directory.
bool in_work_dir(const std::string& file, const char* ext, char (&out)[path_bytes]) {
    const std::string base = file.substr(0, file.find('.'));
    return build_fname(out, d_work, base.c_str(), ext) == 1;
}

// Whether a running copy of the program holds work file `path` (its lock tells).
bool held_by_a_run(const char* path) {
    const int h =
        plat::dos_open(path, plat::kOpenReadWrite | plat::kOpenLock | plat::kOpenNoFollow);
    if (h >= 0) {
        plat::dos_close(h);
        return false;
    }
    return plat::dos_error() == plat::kErrLocked;
}

// The work files of runs that have ended go; a running copy's stays.
void remove_stale_work_files() {
    for (const std::string& file : names_matching("TEMP!*", formext)) {
        char path[path_bytes];
        if (!build_fname(path, d_work, file.substr(0, file.find('.')).c_str(), formext)) continue;
        const int h =
            plat::dos_open(path, plat::kOpenReadWrite | plat::kOpenLock | plat::kOpenNoFollow);
        if (h < 0) continue;
        // Deleted while the lock is held, so that no starting copy can have claimed it meanwhile.
        plat::dos_unlink(path);
        plat::dos_close(h);
    }
}

// A recovery file kept for later moves out of the way of the names this run may use.
void set_aside(const char* path, const std::string& file) {
    if (file.rfind("TEMP!", 0) != 0) return;
    for (int n = 1; n < 1000; ++n) {
        char name[9];
        std::snprintf(name, sizeof name, "KEPT%d", n);
        char to[path_bytes];
        if (!build_fname(to, d_work, name, recovery_ext)) return;
        if (plat::dos_exists(to)) continue;
        plat::dos_rename(path, to);
        return;
    }
}

const char* type_name(int type) {
    return type == FT_1040NR ? "NJ-1040NR" : "NJ-1040";
}

void put_line(int row, const char* text) {
    scr_attr = c_windowtext;
    scr_puts(row, win_left + 3, text);
}

Answer ask(const RecoveryInfo& info) {
    unsigned char under[(win_bottom - win_top + 1) * (win_right - win_left + 1) * 2];
    savescreen(win_top, win_left, win_bottom, win_right, under);
    orvan_draw_window(win_top, win_left, win_bottom, win_right);
    put_line(win_top + 1, "A return was being worked on when the program stopped:");
    char line[80];
    char name[9];
    std::memcpy(name, info.name, sizeof name);
    compress(name);
    std::snprintf(line, sizeof line, "%s, %s, kept %s at %s", name[0] ? name : "a new return",
                  type_name(info.form_type), info.date, info.time);
    scr_attr = c_hightext;
    scr_puts(win_top + 3, win_left + 5, line);
    put_line(win_top + 5, "1  Restore it and go on working on it");
    put_line(win_top + 6, "2  Keep it for later");
    put_line(win_top + 7, "3  Discard it");
    put_line(win_top + 9, "Choose 1, 2 or 3");
    Answer answer = Answer::keep;
    for (;;) {
        const int key = read_key();
        if (key == '1') answer = Answer::restore;
        if (key == '2' || key == K_ESC) answer = Answer::keep;
        if (key == '3') answer = Answer::discard;
        if (key == '1' || key == '2' || key == '3' || key == K_ESC) break;
        bell();
    }
    restorescreen(win_top, win_left, win_bottom, win_right, under);
    return answer;
}

// A yes/no question; the screen under its window comes back afterwards.
bool yes_to(const char* question) {
    static unsigned char under[25 * 80 * 2];
    savescreen(1, 1, 25, 80, under);
    const bool yes = prompt(question) == 1;
    restorescreen(1, 1, 25, 80, under);
    return yes;
}

// A recovery file that cannot be read: message 28, and the offer to delete it. Kept, it moves
// aside like one kept for later.
void damaged(const char* path, const std::string& file) {
    message(msg_load_error);
    if (yes_to("Delete the recovery file that cannot be read?")) {
        plat::dos_unlink(path);
    } else {
        set_aside(path, file);
    }
    clear_status_line();
}

enum class Restored { yes, unreadable, no_room };

// Puts the return of recovery file `path` in memory, unsaved.
Restored restore(const char* path, const RecoveryInfo& info) {
    if (!opentempfl('2')) return Restored::no_room;  // the reason shown; the file stays
    zap_values();
    if (recall_from(path) != 1) {
        actforms[0].aform = 0;
        ctr5 = 0;
        return Restored::unreadable;
    }
    std::memcpy(cfile, info.name, 8);
    cfile[8] = '\0';
    saved = 0;
    recovery_take_up();
    // From now on the work is kept under this run's own name; the file restored goes once that
    // holds it.
    char own[path_bytes];
    if (recovery_write(false) == 1 && recovery_name_of(tempname, own, sizeof own) &&
        std::strcmp(own, path) != 0) {
        plat::dos_unlink(path);
    }
    return Restored::yes;
}

}  // namespace

bool read_recovery_info(const char* path, RecoveryInfo* info) {
    plat::Stream in;
    if (!in.open(path, "rb")) return false;
    unsigned char head[header_bytes + name_bytes];
    if (in.read(head, 2) != 2) return false;
    const unsigned len = get16(head);
    if (len < static_cast<unsigned>(header_bytes) || len > sizeof head) return false;
    if (in.read(head + 2, len - 2) != len - 2 || head[2] != rec_header) return false;
    std::memset(info->name, ' ', 8);
    info->name[8] = '\0';
    if (len == sizeof head) std::memcpy(info->name, head + header_bytes, 8);
    for (char& c : info->name) {
        if (c != '\0' && (c < ' ' || c > '~')) c = '?';
    }
    std::memcpy(info->date, head + 3, 8);
    info->date[8] = '\0';
    std::memcpy(info->time, head + 11, 5);
    info->time[5] = '\0';
    for (char* t : {info->date, info->time}) {
        for (char* c = t; *c; ++c) {
            if (*c < ' ' || *c > '~') *c = '?';
        }
    }
    unsigned char form_rec[form_rec_bytes];
    if (in.read(form_rec, form_rec_bytes) != static_cast<std::size_t>(form_rec_bytes)) {
        return false;
    }
    if (get16(form_rec) != static_cast<unsigned>(form_rec_bytes) || form_rec[2] != rec_form) {
        return false;
    }
    info->form_type = form_rec[3];
    return info->form_type == FT_1040 || info->form_type == FT_1040NR;
}

bool offer_recovery() {
    remove_stale_work_files();
    for (const std::string& file : names_matching("*", recovery_ext)) {
        char path[path_bytes], work[path_bytes];
        if (!build_fname(path, d_work, file.substr(0, file.find('.')).c_str(), recovery_ext) ||
            !in_work_dir(file, formext, work)) {
            continue;
        }
        if (plat::dos_exists(work) && held_by_a_run(work)) continue;  // that run is still going
        RecoveryInfo info;
        if (!read_recovery_info(path, &info)) {
            damaged(path, file);
            continue;
        }
        switch (ask(info)) {
            case Answer::restore:
                switch (restore(path, info)) {
                    case Restored::yes:
                        return true;
                    case Restored::unreadable:
                        damaged(path, file);
                        break;
                    case Restored::no_room:
                        set_aside(path, file);
                        break;
                }
                break;
            case Answer::keep:
                set_aside(path, file);
                break;
            case Answer::discard:
                if (yes_to("Discard the kept return for good?")) {
                    plat::dos_unlink(path);
                } else {
                    set_aside(path, file);
                }
                break;
        }
    }
    return false;
}

}  // namespace nj
