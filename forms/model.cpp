// The return model's state hooks: copy identification and set-up, and emptying the return.
#include "forms/model.h"

#include <cstring>

#include "screen/ctools.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/globals.h"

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

void zap_table4() {
    errflag = 0;
    for (int k = 1; k < form_types; ++k) {
        form[k].inuse = 0;
        form[k].firstcpy = 0;
        form[k].lastcpy = 0;
        form[k].copyinmem = 0;
    }
}

void drop_return() {
    actforms[0].aform = 0;
    ctr5 = 0;
}

bool return_in_memory() {
    return actforms[0].aform == FT_1040 || actforms[0].aform == FT_1040NR;
}

}  // namespace nj
