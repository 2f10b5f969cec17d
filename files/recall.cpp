// Loading a saved return: the records of the file rebuild the active-form table, the copies in the
// temporary storage and the values. A damaged file stops the load with a message; nothing is ever
// written beyond a table, and a failed load leaves no return in memory that could be saved over
// the original.
#include "files/recall.h"

#include <cstring>

#include "files/change.h"
#include "files/fileutil.h"
#include "files/save.h"
#include "forms/model.h"
#include "forms/recalc.h"
#include "forms/tempstore.h"
#include "platform/dos.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"
#include "tax/njrecalc.h"

namespace nj {

namespace {

constexpr int skipped_block_bytes = 3960;  // what follows an "I" or "B" record
constexpr int form_entry_bytes = static_cast<int>(sizeof(table5));

// After a failed load: no return in memory.
void forget_return() {
    zap_table4();
    std::memset(actforms, 0, sizeof actforms);
    ctr5 = 0;
    std::memset(fSAVE, 0, sizeof(int32_t) * 5);
    pad_copy(cfile, "", 8);
    pad_copy(cdesc, "", desc_bytes);
}

// Bytes a value of data type `letter` needs in a data record (a text may come without its value).
int value_needs(char letter) {
    switch (letter) {
        case 'A':
            return 0;
        case 'B':
        case 'Y':
            return 1;
        case 'I':
            return 2;
        default:
            return 4;
    }
}

// The kinds that could overrun their field; an amount into a text goes in unchecked, as it always
// did: docs/fidelity.md, "Return files: saving, the return directory, loading, file maintenance".
bool checked_type(char letter) {
    return letter == 'A' || letter == 'I' || letter == 'B' || letter == 'Y';
}

class Loader {
  public:
    explicit Loader(plat::Stream& in) : in_(in) {}

    // 0 when the whole file was read, else the message of the error.
    int run();
    bool recalc() const { return recalc_; }

  private:
    int read_exact(void* p, int n) {
        if (in_.read(p, static_cast<std::size_t>(n)) == static_cast<std::size_t>(n)) return 0;
        return failure();
    }
    // A read that fell short: a damaged file, or a disk error.
    int failure() const { return in_.error() && err_code != 255 ? msg_disk_error : msg_load_error; }
    int header(int len);
    int trailer();
    int form_record(int len);
    int data_record(int len);
    int skip_block();
    int check_table() const;

    plat::Stream& in_;
    // The record being read from its type byte on: rec_[k] is byte k + 2 of the record.
    const unsigned char* rec_ = nullptr;
    bool recalc_ = false;
    int current_ = 0;                        // form type of the copy being read; 0 before the first
    unsigned char copies_[form_types] = {};  // copies of each type read so far
    int highest_ref_ = 0;                    // highest entry a status byte names
};

int Loader::run() {
    for (;;) {
        unsigned char word[2];
        const std::size_t got = in_.read(word, 2);
        if (got == 0 && !in_.error()) break;
        if (got < 2) return failure();
        const int len = static_cast<int>(get16(word)) - 2;
        if (len < 1 || len > max_record_bytes - 2) return msg_load_error;
        // Read where it lies when it can be, else into the record buffer.
        rec_ = in_.take(static_cast<std::size_t>(len));
        if (rec_ == nullptr) {
            put16(buffer, static_cast<unsigned>(len + 2));
            if (const int e = read_exact(buffer + 2, len)) return e;
            rec_ = buffer + 2;
        }
        int e = 0;
        switch (rec_[0]) {
            case rec_header:
                e = header(len);
                break;
            case rec_trailer:
                e = trailer();
                break;
            case rec_form:
                e = form_record(len);
                break;
            case 'I':
            case 'B':
                e = skip_block();
                break;
            default:
                e = data_record(len);
                break;
        }
        if (e) return e;
    }
    if (ctr5 == 0) return msg_load_error;  // no form at all
    return check_table();
}

int Loader::header(int len) {
    if (len + 2 < header_bytes) return msg_load_error;
    const auto up = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    if (up(rec_[1]) == 'T' && up(rec_[2]) == 'A' && up(rec_[3]) == 'X') recalc_ = true;
    std::memcpy(cdesc, rec_ + 14, desc_bytes);
    cdesc[desc_bytes] = '\0';
    return 0;
}

int Loader::trailer() {
    unsigned char results[trailer_extra_bytes];
    if (const int e = read_exact(results, trailer_extra_bytes)) return e;
    for (int k = 0; k < 5; ++k) fSAVE[k] = get32(results + 4 * k);
    return 0;
}

int Loader::skip_block() {
    unsigned char scratch[512];
    for (int left = skipped_block_bytes; left > 0;) {
        const int n =
            left < static_cast<int>(sizeof scratch) ? left : static_cast<int>(sizeof scratch);
        if (const int e = read_exact(scratch, n)) return e;
        left -= n;
    }
    return 0;
}

int Loader::form_record(int len) {
    if (len + 2 < form_rec_bytes) return msg_load_error;
    if (ctr5 >= max_actforms) return msg_load_error;
    table5 entry;
    std::memcpy(&entry, rec_ + 1, form_entry_bytes);
    const int t = entry.aform;
    if (t < FT_1040 || t >= form_types) return msg_load_error;
    const bool main = t == FT_1040 || t == FT_1040NR;
    // The main form comes first, and only once.
    if (main != (ctr5 == 0)) return msg_load_error;
    // Copies of a type come in their order, and a supporting copy names a form type as parent.
    if (entry.copy != copies_[t] + 1) return msg_load_error;
    if (!main && (entry.supf < FT_1040 || entry.supf >= form_types)) return msg_load_error;

    const int index = ctr5;
    entry.diskadr = -1;
    std::memcpy(&actforms[index], &entry, sizeof entry);
    set_addr(t);
    if (load_forms(static_cast<int16_t>(t)) != 1) return msg_load_error;
    table4& f = form[t];
    if (!main) ++f.inuse;
    if (f.firstcpy == 0) {
        f.firstcpy = static_cast<unsigned char>(index);
    } else if (temp_put_whole(f.lastcpy) != 1) {
        return msg_temp_storage;
    }
    clear_fields(static_cast<int16_t>(t));  // a loaded form gets no new-return defaults
    f.lastcpy = static_cast<unsigned char>(index);
    f.copyinmem = static_cast<unsigned char>(index);
    ++ctr5;
    ++copies_[t];
    current_ = t;
    return 0;
}

int Loader::data_record(int len) {
    if (current_ == 0) return msg_load_error;  // values before any form
    if (len + 2 < data_head_bytes) return msg_load_error;
    const int fld = static_cast<int>(get16(rec_ + 1));
    if (fld >= field_count(current_)) return msg_load_error;
    const table1a& d = slot_fields(current_)[fld];
    const char in_file = decode_type(rec_[3]);
    const char in_map = decode_type(d.dcode);
    if (checked_type(in_file) && in_file != in_map) return msg_load_error;
    const int have = len + 2 - data_head_bytes;
    if (have < value_needs(in_file)) return msg_load_error;

    const unsigned char st = rec_[4];
    actp[fld] = st;
    if ((st & 0x7F) > highest_ref_) highest_ref_ = st & 0x7F;

    // The value, never more than the field holds.
    int room = value_needs(in_map);
    if (in_map == 'A') room = d.len + 1;
    const auto map = field_map(current_);
    if (static_cast<std::size_t>(fld) < map.size() &&
        map[static_cast<std::size_t>(fld)].size < room) {
        room = map[static_cast<std::size_t>(fld)].size;
    }
    const int n = have < room ? have : room;
    auto* value = static_cast<unsigned char*>(d.uval);
    if (value == nullptr || n == 0) return 0;
    std::memcpy(value, rec_ + (data_head_bytes - 2), static_cast<std::size_t>(n));
    if (in_map == 'A' && room > 0) value[room - 1] = 0;  // a text always ends at the field's length
    return 0;
}

// The table as a whole: every type's copies chained 1, 2, ... to the last, which points at
// itself, and every supporting line pointing at an entry that exists.
int Loader::check_table() const {
    const int entries = ctr5;
    if (highest_ref_ >= entries) return msg_load_error;
    for (int t = FT_1040; t < form_types; ++t) {
        int prev = -1;
        for (int i = 0; i < entries; ++i) {
            if (actforms[i].aform != t) continue;
            if (prev >= 0 && actforms[prev].nextcpy != i) return msg_load_error;
            prev = i;
        }
        if (prev >= 0 && actforms[prev].nextcpy != prev) return msg_load_error;
    }
    return 0;
}

}  // namespace

int recall() {
    char path[plat::kMaxDosPath + 1];
    if (!build_fname(path, d_returns, cfile, cext)) path[0] = '\0';
    return recall_from(path);
}

int recall_from(const char* path) {
    zap_table4();
    ctr5 = 0;
    // The results come from the file's trailer, or are zero: never the previous return's.
    std::memset(fSAVE, 0, sizeof(int32_t) * 5);

    err_code = 255;
    plat::Stream in;
    int err = 0;
    bool recalc = false;
    if (path[0] == '\0' || !in.open(path, "rb", plat::Stream::kWholeFileBuffer)) {
        err = msg_disk_error;
    } else {
        Loader loader(in);
        temp_batch_begin();
        err = loader.run();
        if (temp_batch_end() != 1 && err == 0) err = msg_temp_storage;
        recalc = loader.recalc();
        in.close();
    }
    if (ctr5 > 0) --ctr5;
    if (err) {
        forget_return();
        message(static_cast<int16_t>(err));
        return 0;
    }
    if (recalc) calc_all();
    return 1;
}

}  // namespace nj
