// Saving a return: the save dialog, the existing-file menu, the record writers and the safe
// replacement of the file on disk.
#include "files/save.h"

#include <array>
#include <cstring>

#include "files/fileutil.h"
#include "files/recovery.h"
#include "forms/callbacks.h"
#include "forms/tempstore.h"
#include "platform/dos.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"
#include "tax/njrecalc.h"

namespace nj {

char save_dir[26];
unsigned char buffer[max_record_bytes + 2];

namespace {

constexpr int ok = 255;

constexpr int16_t save_page = 4;
constexpr int16_t exists_page = 5;
constexpr int status_row = 24;
constexpr int msg_col = 3;
constexpr int path_bytes = plat::kMaxDosPath + 1;

// The message of a write that did not reach the disk in full.
int write_failure() {
    return err_code != 255 ? msg_disk_error : msg_disk_full;
}

int put(plat::Stream& file, int n) {
    return file.write(buffer, static_cast<std::size_t>(n)) == static_cast<std::size_t>(n)
               ? ok
               : write_failure();
}

// The dialog's key tables: Help, Go and Return on the bar; Esc and Enter past the last field end
// the entry.
void save_keys() {
    clear_key();
    ftbl[1] = 1;
    ftbl[2] = 2;
    ftbl[10] = 4;
    ekey[0] = K_ESC;
    eop_key = K_ENTER;
    page_adv = 0;
    fk_dsply();
}

void paint_dialog() {
    scr_attr = c_windowtext;
    scr_dsply(0, save_page, 1);
}

// Binds the dialog's three fields to the directory, the file name and the description.
bool bind_dialog() {
    return bind_page(save_page, {value_of(save_dir), value_of(cfile), value_of(cdesc)});
}

// Whether a DOS file is a symbolic link on the host (which must stay one when it is saved).
bool is_link(const char* path) {
    const int h = plat::dos_open(path, plat::kOpenRead | plat::kOpenNoFollow);
    if (h >= 0) {
        plat::dos_close(h);
        return false;
    }
    return plat::dos_error() == plat::kErrSymlink;
}

// Gives the file `path` a second, temporary name `temp` beside it: the same file (a hard link),
// or, for a symbolic link or where the disk has no hard links, a copy on stable storage of the
// bytes it holds. 0 or -1.
int second_name(const char* path, char* temp) {
    if (!is_link(path) && plat::dos_link_temp(path, temp) == 0) return 0;
    plat::Stream in;
    if (!in.open(path, "rb")) return -1;
    const int h = plat::dos_create_temp(path, plat::kOpenWrite, temp);
    if (h < 0) return -1;
    if (copy_into(in, h) == 0) return 0;
    plat::dos_unlink(temp);
    return -1;
}

// Puts the complete new file `work` in the place of `path`. With `backup`, the return that is
// there becomes `bak`: it gets a second name first, which then replaces the backup in one step,
// and only then does the new file replace the return. So `path` is at every moment the old or the
// new return and `bak` the previous backup or the old return, whenever the program stops; the
// previous backup also keeps a second name until the new return is in place, so that a failure
// puts it back. 1, or 0 after showing message 11 with the return and its backup as they were.
int put_in_place(const char* work, const char* path, const char* bak, bool backup) {
    char keep[path_bytes] = "";  // the old return, under its second name
    char prev[path_bytes] = "";  // the previous backup, likewise
    bool backed_up = false;
    const auto fail = [&] {
        if (backed_up) {
            if (prev[0] != 0) {
                plat::dos_rename_over(prev, bak);
                prev[0] = 0;
            } else {
                plat::dos_unlink(bak);  // there was none
            }
        }
        if (keep[0] != 0) plat::dos_unlink(keep);
        if (prev[0] != 0) plat::dos_unlink(prev);
        message(msg_cant_write);
        return 0;
    };
    if (backup) {
        if (second_name(path, keep) != 0) return fail();
        if (plat::dos_exists(bak) && second_name(bak, prev) != 0) return fail();
        if (plat::dos_rename_over(keep, bak) != 0) return fail();
        keep[0] = 0;
        backed_up = true;
    }
    if (plat::dos_replace(work, path) != 0) return fail();
    if (prev[0] != 0) plat::dos_unlink(prev);
    return 1;
}

// Writes the complete return into the new file open as `h` (which it closes), flushed to stable
// storage. 1 on success; 0 after showing the failure's message.
int write_return(int h) {
    plat::Stream file;
    if (!file.attach(h, "wb", plat::Stream::kWholeFileBuffer)) {
        plat::dos_close(h);
        message(msg_bad_name);
        return 0;
    }
    scr_attr = c_message;
    scr_puts(status_row, msg_col, "Saving tax return...");

    bool shown = false;
    int r = write_records(file, nullptr, &shown);
    // The file counts as written only once it is on stable storage.
    if (r == ok && (!file.flush() || plat::dos_commit(file.handle()) != 0)) r = write_failure();
    if (!file.close() && r == ok) r = write_failure();
    if (r != ok) {
        if (!shown) message(static_cast<int16_t>(r));
        return 0;
    }
    return 1;
}

// Writes the return under a temporary name of its own beside `path` and puts it in place, with
// the directory locked against the other copies of the program and the signals that end the
// program held off throughout. 1, or 0 after showing the reason.
int save_file(const char* path, const char* bak, bool backup) {
    err_code = 255;
    plat::DirLock lock;
    if (lock.take(path) != 0) {
        // Message 11 while another copy of the program holds the directory.
        message(plat::dos_error() == plat::kErrLocked ? msg_cant_write
                : err_code != 255                     ? msg_disk_error
                                                      : msg_bad_name);
        return 0;
    }
    char work[path_bytes];
    err_code = 255;
    const int h = plat::dos_create_temp(path, plat::kOpenWrite, work);
    if (h < 0) {
        message(err_code != 255 ? msg_disk_error : msg_bad_name);
        return 0;
    }
    const int result = write_return(h) ? put_in_place(work, path, bak, backup) : 0;
    if (result != 1) plat::dos_unlink(work);
    return result;
}

}  // namespace

int init_save(int fld) {
    buffer[2] = rec_data;
    put16(buffer + 3, static_cast<unsigned>(fld));
    buffer[5] = actd[fld].dcode;
    buffer[6] = actp[fld];
    return data_head_bytes;
}

int write_hdr(plat::Stream& file, const char* name) {
    const int n = name != nullptr ? header_bytes + name_bytes : header_bytes;
    put16(buffer, static_cast<unsigned>(n));
    buffer[2] = rec_header;
    std::memcpy(buffer + 3, date, 8);
    std::memcpy(buffer + 11, timebuf, 5);
    std::memcpy(buffer + 16, cdesc, desc_bytes);
    if (name != nullptr) std::memcpy(buffer + header_bytes, name, name_bytes);
    return put(file, n);
}

int write_records(plat::Stream& file, const char* name, bool* shown) {
    *shown = false;
    int r = write_hdr(file, name);
    for (int i = 0; r == ok && i <= ctr5; ++i) {
        r = write_formid(file, i);
        if (r != ok) {
            *shown = r != msg_disk_full && r != msg_disk_error;
            break;
        }
        const int fields = field_count(actforms[i].aform);
        for (int j = 0; r == ok && j < fields; ++j) r = write_dtl(file, j);
    }
    if (r == ok) r = write_save(file);
    return r;
}

KeepCurrentCopy::KeepCurrentCopy()
    : form_(frminmem),
      copy_(frminmem != 0 ? form[frminmem].copyinmem : 0),
      actd_(actd),
      actt_(actt),
      actp_(actp),
      dataptr_(dataptr),
      databytes_(databytes) {}

KeepCurrentCopy::~KeepCurrentCopy() {
    if (form_ != 0) {
        set_addr(form_);
        load_forms(form_);
        if (copy_ != 0) load_data(form_, copy_);
    }
    actd = static_cast<table1a*>(actd_);
    actt = static_cast<textitem*>(actt_);
    actp = actp_;
    dataptr = dataptr_;
    databytes = databytes_;
}

int write_formid(plat::Stream& file, int index) {
    put16(buffer, form_rec_bytes);
    buffer[2] = rec_form;
    // The entry byte for byte, diskadr and all: docs/fidelity.md, "Return files: saving, ...".
    std::memcpy(buffer + 3, &actforms[index], sizeof(table5));
    const int r = put(file, form_rec_bytes);
    if (r != ok) return r;
    const int t = actforms[index].aform;
    if (t < FT_1040 || t >= form_types) {
        message(msg_cant_write);
        return msg_cant_write;
    }
    set_addr(t);
    if (load_forms(static_cast<int16_t>(t)) != 1) {
        message(msg_cant_write);
        return msg_cant_write;
    }
    if (load_data(t, index) != 1) {
        message(msg_load_error);
        return msg_load_error;
    }
    return ok;
}

bool empty_value(const table1a& d) {
    switch (decode_type(d.dcode)) {
        case 'A': {
            // Blanks up to the width or the text's end, in one comparison with a row of blanks.
            static constexpr auto blanks = [] {
                std::array<char, 256> b{};
                b.fill(' ');
                return b;
            }();
            const char* text = fld_text(d);
            return text == nullptr || std::memcmp(text, blanks.data(), strnlen(text, d.len)) == 0;
        }
        case 'B':
        case 'Y': {
            const char* c = fld_text(d);
            const char v = c ? *c : ' ';
            return v == (decode_type(d.dcode) == 'B' ? ' ' : '_');
        }
        case 'I':
            return fld_int(d) == 0;
        default:
            return fld_long(d) == 0;
    }
}

int write_dtl(plat::Stream& file, int fld) {
    const table1a& d = actd[fld];
    int n = init_save(fld);
    const bool status = buffer[6] != 0;
    const bool empty = empty_value(d);
    if (empty && !status) return ok;
    switch (decode_type(d.dcode)) {
        case 'A':
            // A text kept only for its status byte goes without its value.
            if (!empty) {
                std::memcpy(buffer + n, fld_text(d), static_cast<std::size_t>(d.len));
                buffer[n + d.len] = 0;
                n += d.len + 1;
            }
            break;
        case 'B':
        case 'Y': {
            const char* c = fld_text(d);
            buffer[n++] = static_cast<unsigned char>(c ? *c : ' ');
            break;
        }
        case 'I':
            put16(buffer + n, static_cast<uint16_t>(fld_int(d)));
            n += 2;
            break;
        default:
            put32(buffer + n, fld_long(d));
            n += 4;
            break;
    }
    put16(buffer, static_cast<unsigned>(n));
    return put(file, n);
}

int write_save(plat::Stream& file) {
    // The length word leaves out the 20 result bytes: docs/fidelity.md, "Return files: ...".
    put16(buffer, trailer_bytes);
    buffer[2] = rec_trailer;
    for (int k = 0; k < 5; ++k) put32(buffer + trailer_bytes + 4 * k, fSAVE[k]);
    return put(file, trailer_bytes + trailer_extra_bytes);
}

int todisk(const char* path) {
    err_code = 255;
    const int h = plat::dos_open(path, plat::kOpenWrite | plat::kOpenCreate | plat::kOpenExclusive);
    if (h < 0) {
        message(err_code != 255 ? msg_disk_error : msg_bad_name);
        return 0;
    }
    return write_return(h);
}

int what_next() {
    clear_key();
    ekey[0] = K_ENTER;
    ekey[1] = K_ESC;
    page_adv = 0;
    fk_dsply();
    scr_attr = c_windowtext;
    scr_dsply(0, exists_page, 1);
    menufld = 0;
    for (;;) {
        const int c = menu_hdlr(exists_page);
        if (c == '1' || c == '2' || c == '3') return c;
        bell();
        if (c == K_ESC) return K_ESC;
    }
}

namespace {

// The names of the return save_dir + cfile: the return and its backup. False after message 6
// when cfile is not one DOS file name.
struct SaveNames {
    char path[path_bytes], bak[path_bytes];
};
bool save_names(SaveNames* n) {
    char name[sizeof cfile];
    new_str(name, cfile, static_cast<int>(sizeof cfile) - 1);
    compress(name);
    char component[16];
    std::memcpy(component, name, std::strlen(name) + 1);
    std::strcat(component, cext);
    // The name must be one DOS file name: no path, no wildcard, no character DOS forbids.
    if (!plat::valid_dos_name(component) || !build_fname(n->path, save_dir, name, cext) ||
        !build_fname(n->bak, save_dir, name, bakext)) {
        message(msg_bad_name);
        return false;
    }
    return true;
}

// Whether the return `path` may be written, and whether it exists. Whether it exists is asked
// apart from whether it can be written: a file that cannot be replaced is never taken for a new
// one. False after message 11 (read-only, or a directory) or 10 (a disk error).
bool may_write(const char* path, bool* exists) {
    err_code = 255;
    plat::DosFileInfo info;
    *exists = plat::dos_stat(path, &info) == 0;
    if (*exists && (info.attrib & (plat::kAttrReadOnly | plat::kAttrDirectory))) {
        message(msg_cant_write);
        return false;
    }
    if (!*exists && err_code != 255) {
        message(msg_disk_error);
        return false;
    }
    return true;
}

}  // namespace

int save_quiet(bool backup) {
    SaveNames n;
    bool exists = false;
    if (!save_names(&n) || !may_write(n.path, &exists)) return 0;
    return save_file(n.path, n.bak, backup && exists);
}

int save_cont() {
    SaveNames names;
    if (!save_names(&names)) return 0;

    // Writing makes every copy current in turn; the one that was comes back afterwards, and only
    // it: docs/fidelity.md, "Return files: saving, the return directory, ...".
    const KeepCurrentCopy keep;

    int choice = 0;
    bool exists = false;
    bool go = may_write(names.path, &exists);
    if (go && exists) {
        choice = what_next();
        go = choice == '1' || choice == '2';
    }

    const int result = go ? save_file(names.path, names.bak, choice == '1') : 0;
    if (result == 1) clear_status_line();
    return result;
}

int save_return() {
    char before[sizeof cfile];
    std::memcpy(before, cfile, sizeof cfile);
    const int16_t eop_before = eop_key;
    pad_copy(save_dir, d_returns, 25);
    if (use_menu_screens() != 1 || !bind_dialog()) {
        message(msg_cant_write);
        return 0;
    }
    int result = 0;
    for (;;) {
        save_keys();
        paint_dialog();
        int key = 0;
        for (;;) {
            key = scr_hdlr(0, save_page);
            if (key == K_ESC || key == K_F10 || key == K_F2 || key == K_ENTER) break;
            if (key == K_F1) {
                help();
                paint_dialog();
            } else {
                bell();
            }
        }
        if (key == K_ESC || key == K_F10) break;
        shrink(save_dir);
        const std::size_t n = std::strlen(save_dir);
        if (n == 1) std::strcat(save_dir, ":\\");
        if (n == 2) std::strcat(save_dir, "\\");
        if (save_cont() == 1) {
            result = 1;
            break;
        }
    }
    // The form handler's keys and heading again.
    eop_key = eop_before;
    restore_handler();
    if (result == 1 && std::memcmp(before, cfile, sizeof cfile) != 0) sort_dir = 1;
    if (result == 1) recovery_remove();  // the saved file holds the work now
    return result;
}

}  // namespace nj
