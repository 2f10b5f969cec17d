// What a removed New Jersey form copy leaves behind: the parent lines it fed, and the NJ-2450
// results that belong to a copy number.
#include "forms/njstatus.h"

#include "forms/status.h"
#include "screen/loader.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "state/catalog.h"

namespace nj {

namespace {

constexpr int nj2450_copies = 2;  // fSAVE holds two result pairs

// The field of the current form, or nullptr when the loaded screens have no such field.
const table1a* current_field(int l) {
    if (l < 0 || l >= max_fields || actd == nullptr) return nullptr;
    if (actd == dsupp && l >= field_count(frminmem)) return nullptr;
    return &actd[l];
}

// The width a field's value is cleared with: 4 for the amounts and numbers, 2 for a 16-bit
// integer, 0 for texts and boxes.
int value_width(const table1a& d) {
    switch (decode_type(d.dcode)) {
        case 'Z':
        case '$':
        case '%':
        case '@':
        case 'N':
        case 'X':
            return 4;
        case 'I':
            return 2;
        default:
            return 0;
    }
}

void clear_value(const table1a& d, int width) {
    if (width == 4) set_fld_long(d, 0);
    if (width == 2) set_fld_int(d, 0);
}

}  // namespace

void zap_parval(int type, int l1, int l2) {
    (void)type;
    const table1a* first = current_field(l1);
    if (first == nullptr) return;
    // Both lines are cleared as the first one's type says; the second only when it holds a value
    // of that width, so that a screen pairing unlike lines cannot have a text overwritten.
    const int width = value_width(*first);
    clear_value(*first, width);
    if (const table1a* second = current_field(l2); second && value_width(*second) == width) {
        clear_value(*second, width);
    }
}

void adj_values(int type, int old_copy, int new_copy) {
    if (type != FT_2450) return;
    if (old_copy < 1 || old_copy > nj2450_copies || new_copy < 1 || new_copy > nj2450_copies) {
        return;
    }
    fSAVE[3 + new_copy - 1] = fSAVE[3 + old_copy - 1];
    fSAVE[1 + new_copy - 1] = fSAVE[1 + old_copy - 1];
}

}  // namespace nj
