// The return model's state hooks: the current form, field binding, copy identification and set-up,
// and emptying the return.
#include "forms/model.h"

#include <algorithm>
#include <cstring>

#include "forms/catalog.h"
#include "forms/fieldmap.h"
#include "screen/ctools.h"
#include "screen/screens.h"
#include "shell/globals.h"
#include "tax/njrecalc.h"

namespace nj {

namespace {

constexpr int formid_chars = 20;
constexpr int nj2450_results = 2;  // fSAVE holds two result pairs, one per NJ-2450 copy

bool valid_index(int index) {
    return index >= 0 && index < max_actforms;
}

// Appends at most `n` characters of `text` (up to its NUL) at `at` of `out`, which holds `cap`
// bytes with its NUL; answers the new end.
std::size_t append(char* out, std::size_t at, std::size_t cap, const char* text, std::size_t n) {
    for (std::size_t k = 0; k < n && text && text[k] != '\0' && at + 1 < cap; ++k) {
        out[at++] = text[k];
    }
    out[at] = '\0';
    return at;
}

}  // namespace

void set_addr(int type) {
    actd = dsupp;
    actt = tsupp;
    const bool known = type >= 0 && type < form_types;
    databytes = known ? static_cast<int16_t>(form[type].fldsize) : int16_t{0};
    if (!known) return;
    switch (type) {
        case FT_MENU:
            actd = duser;
            actt = tuser;
            actp = puser;
            return;
        case FT_1040:
        case FT_1040NR:
            actp = p1040;
            dataptr = reinterpret_cast<unsigned char*>(&f40);
            return;
        default:
            actp = status_array(type);
            dataptr = reinterpret_cast<unsigned char*>(&u);
            swap_data(type);
            return;
    }
}

void adr_form(int type) {
    if (type < FT_1040 || type >= form_types) return;
    const int n = field_count(type);
    const auto map = field_map(type);
    const std::size_t mapped = std::min(map.size(), static_cast<std::size_t>(n < 0 ? 0 : n));
    // As field_addr gives them, with the map looked up once for the whole form.
    unsigned char* const main = reinterpret_cast<unsigned char*>(&f40);
    unsigned char* const work = reinterpret_cast<unsigned char*>(&u);
    for (std::size_t i = 0; i < mapped; ++i) {
        dsupp[i].uval = (map[i].rec == Rec::main ? main : work) + map[i].offset;
    }
    for (int i = static_cast<int>(mapped); i < n; ++i) dsupp[i].uval = nullptr;
}

void set_formid(int type, int index) {
    if (type < 0 || type >= form_types || !valid_index(index)) return;
    if (form[type].maxcopy < 2) return;
    table5& e = actforms[index];
    const char* from = nullptr;
    if (e.aform == FT_LIST) {
        from = u.fLIST.ldesc;
    } else if (e.aform == FT_2450) {
        from = u.f2450.who == '1' ? f40.yname : f40.sname;
    }
    if (from == nullptr) return;
    std::memcpy(e.formid, from, formid_chars);
    e.formid[formid_chars] = '\0';
}

void init_form(int type, int index) {
    if (type != FT_LIST || !valid_index(index)) return;
    const table5& e = actforms[index];
    char* heading = u.fLIST.lsupp;
    const std::size_t cap = sizeof u.fLIST.lsupp;
    const char* parent = e.supf < form_types ? form[e.supf].longdesc : nullptr;
    std::size_t at = append(heading, 0, cap, parent, cap);
    at = append(heading, at, cap, " Line ", cap);
    append(heading, at, cap, e.suplabel, sizeof e.suplabel - 1);
}

void zap_values() {
    for (int t = FT_1040; t < form_types; ++t) {
        form[t].inuse = 0;
        form[t].firstcpy = 0;
        form[t].lastcpy = 0;
        form[t].copyinmem = 0;
    }
    for (int k = 0; k < form[FT_2450].maxcopy && k < nj2450_results; ++k) {
        fSAVE[1 + k] = 0;
        fSAVE[3 + k] = 0;
    }
    fill(cfile, ' ', 8);
    fill(cdesc, ' ', 25);
    saved = 1;
}

}  // namespace nj
