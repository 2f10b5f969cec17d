// Priming from a federal return: the two priming maps, the search in them, and the reading of a
// federal return file into the main form.
#include "federal/njprime.h"

#include <cstring>

#include "files/change.h"
#include "files/fileutil.h"
#include "files/save.h"
#include "forms/callbacks.h"
#include "forms/recalc.h"
#include "forms/support.h"
#include "forms/tempstore.h"
#include "platform/dos.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/messages.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"
#include "tax/njrecalc.h"

namespace nj {

// The rows target fields of the main form's field map; -1 marks a row that feeds a working total.
// Federal form 1 is the 1040, form 2 its Schedule A, form 37 the 1040A, forms 43, 44 and 45 the
// W-2, 1099-R and W-2G. Within a federal form the identification rows come first, and the second
// row of a pair whose values are added directly follows the first.
// clang-format off
// A resident return (NJ-1040).
const primetbl primer[] = {
    {1, 0, 'A', FT_1040, 0},  // yname
    {1, 1, 'A', FT_1040, 1},  // lname
    {1, 2, 'A', FT_1040, 2},  // yssn
    {1, 4, 'A', FT_1040, 3},  // sname
    {1, 5, 'A', FT_1040, 4},  // slname
    {1, 6, 'A', FT_1040, 5},  // sssn
    {1, 8, 'A', FT_1040, 6},  // addr
    {1, 9, 'A', FT_1040, 7},  // city
    {1, 10, 'A', FT_1040, 8},  // state
    {1, 11, 'A', FT_1040, 9},  // zip
    {1, 12, 'B', FT_1040, 30},  // ygub
    {1, 13, 'B', FT_1040, 31},  // sgub
    {1, 16, 'B', FT_1040, 11},  // filstat
    {1, 18, 'A', FT_1040, 12},  // fs3name
    {1, 62, 'I', FT_1040, 22},  // ex9
    {1, 63, 'I', FT_1040, 22},  //   added
    {1, 64, 'I', FT_1040, 23},  // ex10
    {1, 129, 'B', FT_1040, 16},  // exy65
    {1, 130, 'B', FT_1040, 19},  // exybl
    {1, 131, 'B', FT_1040, 17},  // exs65
    {1, 132, 'B', FT_1040, 20},  // exsbl
    {1, 83, '$', FT_1040, 33},  // line15a
    {1, 84, '$', FT_1040, 34},  // line15b
    {1, 85, '$', FT_1040, 35},  // line16
    {1, 87, '$', FT_1040, 44},  // line23
    {1, 88, '$', FT_1040, 36},  // line17
    {1, 89, '$', FT_1040, 37},  // line18
    {1, 90, '$', FT_1040, 37},  //   added
    {1, 94, '$', FT_1040, 38},  // line19a
    {1, 96, '$', FT_1040, 38},  //   added
    {1, 97, '$', FT_1040, 42},  // line21
    // Item 98 to line 24 here, to line 41 on the nonresident return: docs/fidelity.md, "Priming ...".
    {1, 98, '$', FT_1040, 45},  // line24
    {1, 107, '$', FT_1040, 43},  // line22
    {1, 123, '$', FT_1040, 56},  // line29
    {2, 0, '$', FT_1040, 53},  // line28a
    {2, 9, 'P', FT_1040, -1},  // the property description
    {2, 10, 'Q', FT_1040, 108},  // hr8
    {37, 0, 'A', FT_1040, 0},  // yname
    {37, 1, 'A', FT_1040, 1},  // lname
    {37, 2, 'A', FT_1040, 2},  // yssn
    {37, 4, 'A', FT_1040, 3},  // sname
    {37, 5, 'A', FT_1040, 4},  // slname
    {37, 6, 'A', FT_1040, 5},  // sssn
    {37, 8, 'A', FT_1040, 6},  // addr
    {37, 9, 'A', FT_1040, 7},  // city
    {37, 10, 'A', FT_1040, 8},  // state
    {37, 11, 'A', FT_1040, 9},  // zip
    {37, 12, 'B', FT_1040, 30},  // ygub
    {37, 13, 'B', FT_1040, 31},  // sgub
    {37, 14, 'B', FT_1040, 11},  // filstat
    {37, 16, 'A', FT_1040, 12},  // fs3name
    {37, 60, 'I', FT_1040, 22},  // ex9
    {37, 61, 'I', FT_1040, 22},  //   added
    {37, 62, 'I', FT_1040, 23},  // ex10
    {37, 90, 'B', FT_1040, 16},  // exy65
    {37, 91, 'B', FT_1040, 19},  // exybl
    {37, 92, 'B', FT_1040, 17},  // exs65
    {37, 93, 'B', FT_1040, 20},  // exsbl
    {37, 71, '$', FT_1040, 33},  // line15a
    {37, 72, '$', FT_1040, 34},  // line15b
    {37, 73, '$', FT_1040, 35},  // line16
    {37, 75, '$', FT_1040, 38},  // line19a
    {37, 77, '$', FT_1040, 38},  //   added
    {43, 12, 'S', FT_1040, -1},  // W-2: state
    {43, 13, 'W', FT_1040, -1},  // wages
    {43, 14, 'T', FT_1040, -1},  // state tax withheld
    {43, 15, 'S', FT_1040, -1},  // second state
    {43, 16, 'W', FT_1040, -1},  // wages
    {43, 17, 'T', FT_1040, -1},  // state tax withheld
    {44, 6, 'S', FT_1040, -1},  // 1099-R: state
    {44, 7, 'T', FT_1040, -1},  // state tax withheld
    {45, 16, 'S', FT_1040, -1},  // W-2G: state
    {45, 18, 'T', FT_1040, -1},  // state tax withheld
    {prime_end_form, 999, ' ', 99, 99},
};

// A nonresident return (NJ-1040NR).
const primetbl primerNR[] = {
    {1, 0, 'A', FT_1040NR, 0},  // yname
    {1, 1, 'A', FT_1040NR, 1},  // lname
    {1, 2, 'A', FT_1040NR, 2},  // yssn
    {1, 4, 'A', FT_1040NR, 3},  // sname
    {1, 5, 'A', FT_1040NR, 4},  // slname
    {1, 6, 'A', FT_1040NR, 5},  // sssn
    {1, 8, 'A', FT_1040NR, 6},  // addr
    {1, 9, 'A', FT_1040NR, 7},  // city
    {1, 10, 'A', FT_1040NR, 8},  // state
    {1, 11, 'A', FT_1040NR, 9},  // zip
    {1, 12, 'B', FT_1040NR, 30},  // ygub
    {1, 13, 'B', FT_1040NR, 31},  // sgub
    {1, 16, 'B', FT_1040NR, 11},  // filstat
    {1, 18, 'A', FT_1040NR, 12},  // fs3name
    {1, 62, 'I', FT_1040NR, 22},  // ex9
    {1, 63, 'I', FT_1040NR, 22},  //   added
    {1, 64, 'I', FT_1040NR, 23},  // ex10
    {1, 129, 'B', FT_1040NR, 16},  // exy65
    {1, 130, 'B', FT_1040NR, 19},  // exybl
    {1, 131, 'B', FT_1040NR, 17},  // exs65
    {1, 132, 'B', FT_1040NR, 20},  // exsbl
    {1, 82, '$', FT_1040NR, 65},  // nr33a
    {1, 83, '$', FT_1040NR, 67},  // nr34a
    {1, 85, '$', FT_1040NR, 69},  // nr35a
    {1, 87, '$', FT_1040NR, 84},  // nr42a
    {1, 88, '$', FT_1040NR, 71},  // nr36a
    {1, 89, '$', FT_1040NR, 73},  // nr37a
    {1, 90, '$', FT_1040NR, 73},  //   added
    {1, 94, '$', FT_1040NR, 79},  // nr40a
    {1, 96, '$', FT_1040NR, 79},  //   added
    {1, 97, '$', FT_1040NR, 75},  // nr38a
    {1, 98, '$', FT_1040NR, 82},  // nr41a
    {1, 106, '$', FT_1040NR, 87},  // nr43a
    {1, 107, '$', FT_1040NR, 77},  // nr39a
    {1, 123, '$', FT_1040NR, 45},  // nr18
    {2, 0, '$', FT_1040NR, 42},  // nr17a
    {37, 0, 'A', FT_1040NR, 0},  // yname
    {37, 1, 'A', FT_1040NR, 1},  // lname
    {37, 2, 'A', FT_1040NR, 2},  // yssn
    {37, 4, 'A', FT_1040NR, 3},  // sname
    {37, 5, 'A', FT_1040NR, 4},  // slname
    {37, 6, 'A', FT_1040NR, 5},  // sssn
    {37, 8, 'A', FT_1040NR, 6},  // addr
    {37, 9, 'A', FT_1040NR, 7},  // city
    {37, 10, 'A', FT_1040NR, 8},  // state
    {37, 11, 'A', FT_1040NR, 9},  // zip
    {37, 12, 'B', FT_1040NR, 30},  // ygub
    {37, 13, 'B', FT_1040NR, 31},  // sgub
    {37, 14, 'B', FT_1040NR, 11},  // filstat
    {37, 15, 'A', FT_1040NR, 12},  // fs3name
    {37, 60, 'I', FT_1040NR, 22},  // ex9
    {37, 61, 'I', FT_1040NR, 22},  //   added
    {37, 62, 'I', FT_1040NR, 23},  // ex10
    {37, 90, 'B', FT_1040NR, 16},  // exy65
    {37, 91, 'B', FT_1040NR, 19},  // exybl
    {37, 92, 'B', FT_1040NR, 17},  // exs65
    {37, 93, 'B', FT_1040NR, 20},  // exsbl
    {37, 70, '$', FT_1040NR, 65},  // nr33a
    {37, 71, '$', FT_1040NR, 67},  // nr34a
    {37, 73, '$', FT_1040NR, 69},  // nr35a
    {37, 75, '$', FT_1040NR, 79},  // nr40a
    {37, 77, '$', FT_1040NR, 79},  //   added
    {43, 12, 'S', FT_1040NR, -1},  // W-2: state
    {43, 13, 'W', FT_1040NR, -1},  // wages
    {43, 14, 'T', FT_1040NR, -1},  // state tax withheld
    {43, 15, 'S', FT_1040NR, -1},  // second state
    {43, 16, 'W', FT_1040NR, -1},  // wages
    {43, 17, 'T', FT_1040NR, -1},  // state tax withheld
    {44, 6, 'S', FT_1040NR, -1},  // 1099-R: state
    {44, 7, 'T', FT_1040NR, -1},  // state tax withheld
    {45, 16, 'S', FT_1040NR, -1},  // W-2G: state
    {45, 18, 'T', FT_1040NR, -1},  // state tax withheld
    {prime_end_form, 999, ' ', 99, 99},
};
// clang-format on

namespace prime {
int32_t withheld = 0;
int32_t njwages = 0;
int32_t grosswages = 0;
char statecode[3] = "";
char proptaxdesc[26] = "";
}  // namespace prime

namespace {

// Where each federal form's rows begin in one of the two maps (the rows are in the order of their
// federal forms), so that a search starts there rather than passing every row of the forms
// before. Made on first use.
struct FormStarts {
    static constexpr int kLowest = -128;  // a federal form is one signed byte of its record
    int16_t first[256];                   // by form less kLowest; -1 when the map has none

    explicit FormStarts(const primetbl* tbl) {
        for (int16_t& f : first) f = -1;
        for (int i = 0; tbl[i].fedform < prime_end_form; ++i) {
            const int at = tbl[i].fedform - kLowest;
            if (at >= 0 && at < 256 && first[at] < 0) first[at] = static_cast<int16_t>(i);
        }
    }
};

const FormStarts* starts_of(const primetbl* tbl) {
    static const FormStarts resident(primer), nonresident(primerNR);
    if (tbl == primer) return &resident;
    if (tbl == primerNR) return &nonresident;
    return nullptr;
}

}  // namespace

int srchtbl(const primetbl* tbl, int fedform, int fedfld) {
    int from = 0;
    if (const FormStarts* starts = starts_of(tbl)) {
        const int at = fedform - FormStarts::kLowest;
        if (at < 0 || at >= 256 || starts->first[at] < 0) return -1;  // no row of that form
        from = starts->first[at];
    }
    for (int i = from; tbl[i].fedform < prime_end_form; ++i) {
        if (tbl[i].fedform > fedform) return -1;
        if (tbl[i].fedform == fedform && tbl[i].fedfld == fedfld) return i;
    }
    return -1;
}

namespace {

constexpr int trailer_block_bytes = 4980;  // what follows an "S" record
constexpr int other_block_bytes = 3960;    // what follows an "I" or "B" record
constexpr int form_type_at = 3;            // the federal form type in an "F" record
constexpr int field_at = 3;                // the federal field number in a data record
constexpr int value_at = 7;                // the value in a data record
constexpr int desc_at = 16;                // the description in the header
constexpr int property_desc_bytes = 25;

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when `text` begins with `prefix`, letters compared without regard to case.
bool begins_with(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (*text == '\0' || upper(*text) != upper(*prefix)) return false;
    }
    return true;
}

bool counts_as_nj(const char* code) {
    return std::strcmp(code, "NJ") == 0 || std::strcmp(code, "XX") == 0;
}

// Sums wrap around in 32 bits, as the totals always did on a file of absurd amounts:
// docs/fidelity.md, "Priming and the federal program".
int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Bytes a row of kind `kind` takes from the value; the texts take what there is.
int value_bytes(char kind) {
    switch (kind) {
        case 'B':
            return 1;
        case 'I':
            return 2;
        case '$':
        case 'W':
        case 'T':
        case 'Q':
            return 4;
        default:
            return 0;
    }
}

// Copies up to `max` bytes of `src` (of `n` available), stopping at a NUL, into dest; the rest
// of dest's `max` bytes become NUL.
void take_text(char* dest, const unsigned char* src, int n, int max) {
    int k = 0;
    for (; k < max && k < n && src[k] != 0; ++k) dest[k] = static_cast<char>(src[k]);
    for (; k <= max; ++k) dest[k] = '\0';
}

// The reading of one federal file into the main form.
class Primer {
  public:
    Primer(plat::Stream& in, const primetbl* tbl) : in_(in), tbl_(tbl) {}

    // 0 when the whole file was read, else the message of the error.
    int run();

  private:
    bool read_exact(void* p, int n) {
        return in_.read(p, static_cast<std::size_t>(n)) == static_cast<std::size_t>(n);
    }
    bool skip(int n);
    int data_record(int len);
    void take(int row, const unsigned char* value, int n);

    plat::Stream& in_;
    const primetbl* tbl_;
    int fedform_ = 0;  // federal form of the data records being read; none before an "F"
    unsigned char rec_[max_record_bytes + 2] = {};
};

bool Primer::skip(int n) {
    unsigned char scratch[512];
    while (n > 0) {
        const int k = n < static_cast<int>(sizeof scratch) ? n : static_cast<int>(sizeof scratch);
        if (!read_exact(scratch, k)) return false;
        n -= k;
    }
    return true;
}

int Primer::run() {
    for (;;) {
        const std::size_t got = in_.read(rec_, 2);
        if (got == 0 && !in_.error()) return 0;
        if (got < 2) return msg_load_error;
        // The record keeps its offsets: the type at 2, the payload from 3. A record holds at
        // least its type byte.
        const int len = static_cast<int>(get16(rec_));
        if (len - 2 < 1 || len - 2 > max_record_bytes - 2) return msg_load_error;
        if (!read_exact(rec_ + 2, len - 2)) return msg_load_error;
        switch (rec_[2]) {
            case 'H':
                if (len < header_bytes) return msg_load_error;
                std::memcpy(cdesc, rec_ + desc_at, desc_bytes);
                cdesc[desc_bytes] = '\0';
                break;
            case 'S':
                if (!skip(trailer_block_bytes)) return msg_load_error;
                break;
            case 'I':
            case 'B':
                if (!skip(other_block_bytes)) return msg_load_error;
                break;
            case 'F':
                if (len < form_type_at + 1) return msg_load_error;
                fedform_ = static_cast<signed char>(rec_[form_type_at]);
                break;
            default:
                if (const int e = data_record(len)) return e;
                break;
        }
    }
}

int Primer::data_record(int len) {
    if (len < field_at + 2) return msg_load_error;
    const int fedfld = static_cast<int16_t>(get16(rec_ + field_at));
    const int row = srchtbl(tbl_, fedform_, fedfld);
    if (row < 0) return 0;  // a federal field the state return does not take
    const int n = len - value_at;
    if (n < value_bytes(tbl_[row].fedtype)) return msg_load_error;
    take(row, rec_ + value_at, n > 0 ? n : 0);
    return 0;
}

// Takes the value of a data record (n bytes at `value`) by the kind of map row `row`.
void Primer::take(int row, const unsigned char* value, int n) {
    const primetbl& r = tbl_[row];
    const int t = r.stform;
    if (t <= FT_MENU || t >= form_types) return;
    const bool main = t == FT_1040 || t == FT_1040NR;
    if (!main && form[t].inuse == 0 && add_form(t) == 0) return;
    if (frminmem != t) load_forms(static_cast<int16_t>(t));
    set_addr(t);

    switch (r.fedtype) {
        case 'S':
            take_text(prime::statecode, value, n, 2);
            return;
        case 'W': {
            const int32_t v = get32(value);
            prime::grosswages = add32(prime::grosswages, v);
            if (counts_as_nj(prime::statecode)) prime::njwages = add32(prime::njwages, v);
            return;
        }
        case 'T':
            if (counts_as_nj(prime::statecode)) {
                prime::withheld = add32(prime::withheld, get32(value));
            }
            return;
        case 'P':
            take_text(prime::proptaxdesc, value, n, property_desc_bytes);
            return;
        default:
            break;
    }

    // The kinds that go into the row's field.
    const auto map = field_map(t);
    if (r.stfld < 0 || static_cast<std::size_t>(r.stfld) >= map.size()) return;
    const FieldSpec& f = map[static_cast<std::size_t>(r.stfld)];
    unsigned char* p = field_addr(t, r.stfld);
    if (p == nullptr) return;
    // The second row of a pair adds to what the first (or the return) left in the field:
    // docs/fidelity.md, "Priming and the federal program".
    const bool adds = row > 0 && tbl_[row - 1].stform == r.stform && tbl_[row - 1].stfld == r.stfld;

    switch (r.fedtype) {
        case 'A': {
            if (f.store != Store::text) return;
            int width = f.size - 1;
            // The field's length on its screen, when its screens are the ones bound here.
            const table1a& d = dsupp[r.stfld];
            if (frminmem == t && d.uval == p && d.len < width) width = d.len;
            take_text(reinterpret_cast<char*>(p), value, n, width);
            return;
        }
        case 'B':
            if (f.store == Store::box) *p = value[0];
            return;
        case 'I': {
            if (f.store != Store::i16) return;
            int16_t v = static_cast<int16_t>(get16(value));
            if (adds) {
                int16_t old;
                std::memcpy(&old, p, sizeof old);
                v = static_cast<int16_t>(static_cast<uint16_t>(old) + static_cast<uint16_t>(v));
            }
            std::memcpy(p, &v, sizeof v);
            return;
        }
        case '$': {
            if (f.store != Store::i32) return;
            int32_t v = get32(value);
            if (adds) {
                int32_t old;
                std::memcpy(&old, p, sizeof old);
                v = add32(old, v);
            }
            std::memcpy(p, &v, sizeof v);
            return;
        }
        case 'Q': {
            if (f.store != Store::i32) return;
            if (!begins_with(f40.state, "NJ")) return;
            if (!begins_with(prime::proptaxdesc, "PERSONAL PROPERTY") &&
                !begins_with(prime::proptaxdesc, "PROPERTY TAX")) {
                return;
            }
            const int32_t v = get32(value);
            std::memcpy(p, &v, sizeof v);
            f40.hrhomeowner = 'X';
            f40.hrapply = 'Y';
            return;
        }
        default:
            return;
    }
}

// Makes form type t and its copy `index` current again (nothing when t is 0).
void make_current_again(unsigned char t, unsigned char index) {
    if (t == 0) return;
    load_forms(t);
    set_addr(t);
    if (index != 0) load_data(t, index);
}

}  // namespace

int prime_NJ() {
    const unsigned char form_before = frminmem;
    const unsigned char copy_before = form_before ? form[form_before].copyinmem : 0;
    prime::withheld = prime::njwages = prime::grosswages = 0;
    std::memset(prime::statecode, 0, sizeof prime::statecode);
    std::memset(prime::proptaxdesc, 0, sizeof prime::proptaxdesc);
    // Cleared also when the file cannot be opened: docs/fidelity.md, "Priming and the federal ...".
    f40.line19a = 0;

    char path[plat::kMaxDosPath + 1];
    plat::Stream in;
    err_code = 255;
    if (!build_fname(path, d_federal, cfile, fedext) || !in.open(path, "rb")) {
        message(msg_disk_error);
        make_current_again(form_before, copy_before);
        return 0;
    }
    const bool nonresident = actforms[0].aform == FT_1040NR;
    Primer reader(in, nonresident ? primerNR : primer);
    const int e = reader.run();
    in.close();
    // Values taken so far stay, unrecomputed: docs/fidelity.md, "Priming and the federal program".
    if (e != 0) {
        message(static_cast<int16_t>(e));
        make_current_again(form_before, copy_before);
        return 0;
    }

    f40.withheld = prime::withheld;
    if (nonresident) {
        f40.nr33b = prime::njwages;
    } else {
        // Every W-2's wages, whatever its state: docs/fidelity.md, "Priming and the federal ...".
        f40.line14 = prime::grosswages;
    }
    calc_all();
    make_current_again(form_before, copy_before);
    return 1;
}

int prime_return() {
    sort_dir = 1;
    int r = 27;
    if (use_menu_screens() == 1) {
        r = tax_dir(d_federal, fedext, 'M', dirlist::sel);
        if (r == 1) {
            int chosen = -1;
            for (int k = 0; k < dirlist::dir_ctr && chosen < 0; ++k) {
                if (dirlist::sel[k] == '+') chosen = k;
            }
            r = 27;
            if (chosen >= 0) {
                // The state return takes the federal return's name, also when priming then fails:
                // docs/fidelity.md, "Priming and the federal program".
                pad_copy(cfile, dirlist::dir[chosen].filename, 8);
                if (prime_NJ() == 1) r = 1;
            }
        }
    }
    restore_handler();
    sort_dir = 1;
    return r;
}

}  // namespace nj
