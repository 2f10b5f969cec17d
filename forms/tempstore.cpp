// Temporary storage of the form copies: the working record u, the data slots of the supporting
// types in the memory block, and the temporary work file that holds the copies of multi-copy
// types that are not current.
//
// A record of the temporary work file is a copy's values (fldsize bytes, as in u) followed by its
// field status bytes (dsize + 1). The file has no header; a copy's record is appended the first
// time the copy leaves memory and rewritten in place afterwards. A deleted copy's record stays in
// the file, abandoned: docs/fidelity.md, "The return model, temporary storage and validation".
#include "forms/tempstore.h"

#include <cstring>

#include "forms/model.h"
#include "platform/arena.h"
#include "platform/dos.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/messages.h"
#include "screen/screens.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj {

namespace {

constexpr int32_t min_free_for_write = 20000;  // bytes the work drive needs before a write
constexpr int max_alternates = 99;             // TEMP!1 ... TEMP!99 when the name is taken

// ---- Claims on temporary work file names ------------------------------------------------------

// A name this run holds: the handle that carries the lock, the name as opened and its canonical
// form. A move to another work directory briefly holds two.
struct Claim {
    int lock = -1;
    char name[path_size] = {};
    std::string canonical;
};
Claim claims[2];

// The name's canonical form, from its text: looking at the disk is the opening's business.
std::string canonical_of(const char* name) {
    std::string dos;
    return plat::dos_canonical(name, &dos) == 0 ? dos : std::string();
}

Claim* claim_named(const std::string& canonical) {
    if (canonical.empty()) return nullptr;
    for (Claim& c : claims) {
        if (c.lock >= 0 && c.canonical == canonical) return &c;
    }
    return nullptr;
}

// `base` with `n` put before its extension (TEMP!.S91 -> TEMP!7.S91); false when it would not fit.
bool alternate_name(const char* base, int n, char (&out)[path_size]) {
    const std::size_t len = std::strlen(base);
    std::size_t name_start = 0;
    for (std::size_t k = 0; k < len; ++k) {
        if (base[k] == '\\' || base[k] == '/' || base[k] == ':') name_start = k + 1;
    }
    std::size_t dot = len;
    for (std::size_t k = name_start; k < len; ++k) {
        if (base[k] == '.') dot = k;
    }
    char digits[4];
    int nd = 0;
    for (int v = n; v > 0 && nd < 3; v /= 10) digits[nd++] = static_cast<char>('0' + v % 10);
    if (dot - name_start + static_cast<std::size_t>(nd) > 8) return false;
    if (len + static_cast<std::size_t>(nd) >= sizeof out) return false;
    std::memcpy(out, base, dot);
    for (int k = 0; k < nd; ++k) out[dot + static_cast<std::size_t>(k)] = digits[nd - 1 - k];
    std::memcpy(out + dot + nd, base + dot, len - dot + 1);
    return true;
}

// Claims tempname, or the first alternate no other running program holds; tempname then names
// the claimed file. `canonical` is tempname's canonical form. The claim, or nullptr with
// dos_error() set.
Claim* claim_tempname(const std::string& canonical) {
    Claim* slot = nullptr;
    for (Claim& c : claims) {
        if (c.lock < 0) slot = &c;
    }
    if (slot == nullptr) return nullptr;
    char candidate[path_size];
    for (int n = 0; n <= max_alternates; ++n) {
        if (n == 0) {
            std::memcpy(candidate, tempname, sizeof candidate);
            candidate[path_size - 1] = '\0';
        } else if (!alternate_name(tempname, n, candidate)) {
            return nullptr;
        }
        const int h = plat::dos_open(candidate, plat::kOpenReadWrite | plat::kOpenCreate |
                                                    plat::kOpenNoFollow | plat::kOpenLock |
                                                    plat::kOpenPrivate);
        if (h < 0) {
            if (plat::dos_error() == plat::kErrLocked) continue;  // another program's file
            return nullptr;
        }
        slot->lock = h;
        std::memcpy(slot->name, candidate, sizeof slot->name);
        slot->canonical = n == 0 ? canonical : canonical_of(candidate);
        if (n != 0) std::memcpy(tempname, candidate, sizeof tempname);
        return slot;
    }
    return nullptr;
}

void drop(Claim& c, bool remove) {
    if (c.lock < 0) return;
    // Deleted while the lock is still held, so no other program can have taken the name over.
    if (remove) plat::dos_unlink(c.name);
    plat::dos_close(c.lock);
    c = Claim{};
}

// ---- Transfers --------------------------------------------------------------------------------

// The handle of the temporary work file for one transfer: with tempmethod 2 the run's open tempfl,
// otherwise a handle opened now (and closed by end_transfer).
int begin_transfer() {
    if (tempmethod == 2) return tempfl > 0 ? tempfl : -1;
    return temp_open();
}

// Closes a handle opened for the transfer; false when that close failed (data may be lost).
bool end_transfer(int handle) {
    if (tempmethod == 2 || handle < 0) return true;
    return plat::dos_close(handle) == 0;
}

bool valid_index(int index) {
    return index >= 0 && index < max_actforms;
}

// Makes the copy's form type current for a transfer: its screens loaded, and dataptr, databytes,
// actp and u describing the type.
bool make_type_current(int type) {
    if (load_forms(static_cast<int16_t>(type)) != 1) return false;
    set_addr(type);
    return dataptr != nullptr && actp != nullptr && databytes >= 0;
}

int status_length(int type) {
    return form[type].dsize + 1;
}

int failed() {
    message(msg_temp_storage);
    return 0;
}

// Records appended while a return is loaded (temp_batch_begin ... temp_batch_end, with the file
// kept open) wait here and go to the end of the file a block at a time; any other transfer
// writes them first, so the file is whole whenever a record is read or rewritten.
constexpr std::size_t pending_bytes = 32768;
// Its members have no initializers of their own, so that the block starts zero as static data does
// and no constructor touches it in every process: `at` is read only while records wait, and
// opening a batch sets it first.
struct Pending {
    bool open;
    int32_t at;  // where the first waiting record goes: the end of the file
    std::size_t used;
    unsigned char bytes[pending_bytes];
};
Pending pending;

// No batch open and nothing waiting; the bytes are left as they are.
void forget_pending() {
    pending.open = false;
    pending.at = -1;
    pending.used = 0;
}

// Writes the waiting records; false when they could not be stored whole.
bool write_pending() {
    if (pending.used == 0) return true;
    const auto n = static_cast<uint32_t>(pending.used);
    const bool ok = tempfl > 0 && plat::dos_lseek(tempfl, pending.at, 0) == pending.at &&
                    plat::dos_write(tempfl, pending.bytes, n) == static_cast<int32_t>(n);
    pending.at += static_cast<int32_t>(n);
    pending.used = 0;
    return ok;
}

// Adds copy `index`'s new record to the waiting ones (its type is current). 1, or 0 after
// message 19.
int put_pending(int index, uint32_t values, uint32_t status) {
    const std::size_t length = std::size_t{values} + status;
    if (pending.used + length > pending_bytes && !write_pending()) return failed();
    if (pending.at < 0) {
        pending.at = plat::dos_lseek(tempfl, 0, 2);
        if (pending.at < 0) return failed();
    }
    std::memcpy(pending.bytes + pending.used, dataptr, values);
    std::memcpy(pending.bytes + pending.used + values, actp, status);
    actforms[index].diskadr = pending.at + static_cast<int32_t>(pending.used);
    pending.used += length;
    return 1;
}

}  // namespace

// ---- The temporary work file ------------------------------------------------------------------

int temp_open() {
    // The name is resolved once: to find this run's claim on it, or to claim it.
    const std::string canonical = canonical_of(tempname);
    Claim* c = claim_named(canonical);
    if (c == nullptr) c = claim_tempname(canonical);
    if (c == nullptr || c->canonical.empty()) return -1;
    // The claim created the file; a handle for the caller never creates one again, so that a
    // file put in place of the claimed one is not taken for it.
    const int h = plat::dos_open(c->name, plat::kOpenReadWrite | plat::kOpenNoFollow);
    // A handle kept open for the whole return (tempmethod 2) serves every switch between copies:
    // kept in memory, a transfer is a copy rather than system calls.
    if (h >= 0 && tempmethod == 2) plat::dos_keep_in_memory(h);
    return h;
}

bool temp_exists() {
    for (const Claim& c : claims) {
        if (c.lock >= 0) return true;
    }
    return false;
}

void temp_discard() {
    forget_pending();
    if (tempfl > 0) plat::dos_close(tempfl);
    tempfl = -1;
    for (Claim& c : claims) drop(c, true);
}

void temp_unlink(const char* name) {
    if (Claim* c = claim_named(canonical_of(name))) drop(*c, true);
}

void temp_reset() {
    for (Claim& c : claims) c = Claim{};
}

// ---- Moving values ----------------------------------------------------------------------------

int load_data(int type, int index) {
    if (type < 0 || type >= form_types || !valid_index(index)) return 0;
    table4& f = form[type];
    if (f.maxcopy >= 2) {
        const int m = f.copyinmem;
        // With copyinmem 0 nothing is fetched: docs/fidelity.md, "The return model, ...".
        if (m != 0 && m != index) {
            if (!temp_put(m)) return 0;  // the outgoing copy stays current
            if (actforms[index].diskadr != -1) {
                if (!temp_get(index)) return 0;
            } else {
                init_input(static_cast<int16_t>(type));
            }
        }
    }
    f.copyinmem = static_cast<unsigned char>(index);
    return 1;
}

namespace {

// temp_put's work; `whole` writes the values and the status bytes with one call.
int put_record(int index, bool whole) {
    if (!valid_index(index)) return failed();
    const bool batched =
        whole && pending.open && tempmethod == 2 && tempfl > 0 && actforms[index].diskadr == -1;
    if (!batched && !write_pending()) return failed();
    const int h = begin_transfer();
    bool ok = h >= 0;
    if (ok && tempmethod != 2) ok = diskspc(d_work[0]) >= min_free_for_write;
    const int type = actforms[index].aform;
    if (ok) ok = type > 0 && type < form_types && make_type_current(type);
    table5& e = actforms[index];
    if (ok && batched) {
        const auto values = static_cast<uint32_t>(databytes);
        const auto status = static_cast<uint32_t>(status_length(type));
        if (std::size_t{values} + status <= pending_bytes)
            return put_pending(index, values, status);
        if (!write_pending()) return failed();
    }
    int32_t at = -1;
    if (ok) {
        at = e.diskadr == -1 ? plat::dos_lseek(h, 0, 2) : plat::dos_lseek(h, e.diskadr, 0);
        ok = at >= 0 && (e.diskadr == -1 || at == e.diskadr);
        const auto values = static_cast<uint32_t>(databytes);
        const auto status = static_cast<uint32_t>(status_length(type));
        if (whole) {
            static unsigned char record[sizeof(taxvalues) + status_bytes];
            ok = ok && values <= sizeof(taxvalues) && status <= status_bytes;
            if (ok) {
                std::memcpy(record, dataptr, values);
                std::memcpy(record + values, actp, status);
            }
            ok = ok && plat::dos_write(h, record, values + status) ==
                           static_cast<int32_t>(values + status);
        } else {
            ok = ok && plat::dos_write(h, dataptr, values) == static_cast<int32_t>(values);
            ok = ok && plat::dos_write(h, actp, status) == static_cast<int32_t>(status);
        }
    }
    if (!end_transfer(h)) ok = false;
    if (!ok) return failed();
    // The position is kept only once the whole record is stored: a record that failed on its
    // first write is written afresh at the end next time, never over whatever was appended at
    // the same place meanwhile.
    e.diskadr = at;
    return 1;
}

}  // namespace

int temp_put(int index) {
    return put_record(index, false);
}

int temp_put_whole(int index) {
    return put_record(index, true);
}

void temp_batch_begin() {
    pending.open = true;
    pending.at = -1;
    pending.used = 0;
}

int temp_batch_end() {
    const bool ok = write_pending();
    pending.open = false;
    pending.at = -1;
    return ok ? 1 : failed();
}

int temp_get(int index) {
    if (!valid_index(index) || !write_pending()) return failed();
    const int h = begin_transfer();
    bool ok = h >= 0;
    const table5& e = actforms[index];
    ok = ok && e.diskadr >= 0 && plat::dos_lseek(h, e.diskadr, 0) == e.diskadr;
    const int type = e.aform;
    ok = ok && type > 0 && type < form_types && make_type_current(type);
    if (ok) {
        // Read into a staging record: only a whole record reaches u and the status bytes.
        static unsigned char values[sizeof(taxvalues)];
        static unsigned char status[status_bytes];
        const auto nv = static_cast<uint32_t>(databytes);
        const auto ns = static_cast<uint32_t>(status_length(type));
        ok = nv <= sizeof values && ns <= sizeof status &&
             plat::dos_read(h, values, nv) == static_cast<int32_t>(nv) &&
             plat::dos_read(h, status, ns) == static_cast<int32_t>(ns);
        if (ok) {
            std::memcpy(dataptr, values, nv);
            std::memcpy(actp, status, ns);
        }
    }
    if (!end_transfer(h)) ok = false;
    return ok ? 1 : failed();
}

// ---- A return's temporary storage and the memory block ------------------------------------

namespace {

// Whether the work file open as tempfl can serve the next return, emptied: it is kept open for the
// whole return (tempmethod 2), it is the only name this run holds, and it is the file the work
// directory now names (`next`). Emptying it keeps its name, its lock and its place, and spares
// the disk a file deleted and made again for every return.
bool reusable(const char* next) {
    if (tempmethod != 2 || tempfl <= 0) return false;
    const Claim* held = claim_named(canonical_of(tempname));
    if (held == nullptr) return false;
    for (const Claim& c : claims) {
        if (&c != held && c.lock >= 0) return false;
    }
    return canonical_of(next) == held->canonical;
}

}  // namespace

int16_t opentempfl(char kind) {
    err_code = 255;
    char next[path_size];
    build_fname(next, d_work, "TEMP!", formext);
    if (reusable(next) && plat::dos_truncate(tempfl, 0) == 0) {
        // The previous return's temporary data is gone with the file's bytes, and with it that
        // return.
        forget_pending();
        drop_return();
    } else if (tempfl > 0 || temp_exists()) {
        // The previous return's temporary data is discarded, and with it that return. The new
        // file goes where the work directory now says.
        temp_discard();
        drop_return();
        std::memcpy(tempname, next, sizeof tempname);
    }
    // With tempmethod 1 the file is made by the first write: docs/fidelity.md, "Start-up, ...".
    if (tempmethod == 1) return 1;
    if (tempfl <= 0) {
        const int handle = temp_open();
        if (handle < 0) {
            message(err_code != 255 ? msg_drive_not_ready : msg_invalid_drive);
            return 0;
        }
        tempfl = static_cast<int16_t>(handle);
    }
    const int32_t need = kind == '1' ? new_return_space : load_return_space;
    // The file stays open after the message: docs/fidelity.md, "Start-up, the menus ...".
    if (diskspc(d_work[0]) >= need) return 1;
    message(msg_no_temp_space);
    return 0;
}

void alloc_space() {
    uint32_t sum = 0;
    for (int k = 2; k < form_types; ++k) sum += form[k].fldsize;

    uint16_t largest = 0;
    plat::dos_alloc(0xFFFF, &largest);

    const uint32_t needed = sum / 16 + 1;
    const uint32_t request =
        needed + parking_paragraphs < largest ? needed + parking_paragraphs : needed;
    const uint16_t seg =
        request <= 0xFFFF ? plat::dos_alloc(static_cast<uint16_t>(request), nullptr) : uint16_t{0};
    if (seg == 0) abend(msg_no_memory);

    mem_start = seg;
    mem_avail = static_cast<int16_t>(request);

    uint16_t off = 0;
    for (int k = 2; k < form_types; ++k) {
        form[k].fldseg = seg;
        form[k].fldoff = off;
        off = static_cast<uint16_t>(off + form[k].fldsize);
    }

    mem_start = static_cast<uint16_t>(mem_start + needed);
    mem_avail = static_cast<int16_t>(mem_avail - static_cast<int16_t>(needed));
}

}  // namespace nj
