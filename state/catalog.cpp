/*
 * Defines the global tables and records of the return and moves supporting-form values between the
 * shared record u and each type's slot in the memory block. swap_data does the moving, with
 * datainbuff telling it whose values u holds. The copy lengths come from the catalogue, so
 * set_fldsize must run before the first swap.
 */
#include "state/catalog.h"

#include <cstring>

#include "platform/arena.h"

namespace nj {

table4 form[form_types];
table5 actforms[max_actforms];
int16_t ctr5 = 0;

x40 f40;
taxvalues u;

unsigned char puser[status_bytes], p1040[status_bytes], pSCHA[status_bytes], pSCHB[status_bytes],
    pSCHC[status_bytes], pLIST[status_bytes], pWS1[status_bytes], p40ES[status_bytes],
    p2450[status_bytes], pWS2[status_bytes];

unsigned char frminmem = 0;
unsigned char datainbuff = 0;
int16_t saved = 1;

int32_t fSAVE[5];

unsigned char* actp = puser;
unsigned char* dataptr = reinterpret_cast<unsigned char*>(&f40);
int16_t databytes = 0;

unsigned char* status_array(int type) {
    switch (type) {
        case FT_MENU:
            return puser;
        case FT_1040:
        case FT_1040NR:
            return p1040;
        case FT_SCHA:
            return pSCHA;
        case FT_SCHB:
            return pSCHB;
        case FT_SCHC:
            return pSCHC;
        case FT_LIST:
            return pLIST;
        case FT_WS1:
            return pWS1;
        case FT_ES:
            return p40ES;
        case FT_2450:
            return p2450;
        case FT_WS2:
            return pWS2;
        default:
            return nullptr;
    }
}

namespace {

bool supporting_type(int type) {
    // FT_1040NR falls inside the range but is a main form kept in f40, so it is excluded by name.
    return type >= FT_SCHA && type <= FT_WS2 && type != FT_1040NR;
}

// Bytes of a supporting type's values: its record size, never more than u holds.
std::size_t values_size(int type) {
    // While fldsize is still 0 the size is 0, and a swap copies nothing.
    const std::size_t n = form[type].fldsize;
    return n < sizeof u ? n : sizeof u;
}

// The data slot of a supporting type in the memory block; nullptr before alloc_space.
unsigned char* slot_of(int type) {
    const table4& f = form[type];
    return plat::arena_ptr(f.fldseg, f.fldoff, values_size(type));
}

}  // namespace

void swap_data(int type) {
    if (!supporting_type(type)) return;
    // Asking for the type already in u copies nothing, which keeps edits not yet written to its
    // slot.
    if (type != datainbuff && datainbuff != 0) {
        // The old values must leave before the new ones overwrite u. Going from FT_SCHA to FT_SCHB
        // saves u to Schedule A's slot, then loads Schedule B's. A null slot skips only its own
        // copy.
        if (unsigned char* out = slot_of(datainbuff)) std::memcpy(out, &u, values_size(datainbuff));
        if (const unsigned char* in = slot_of(type)) std::memcpy(&u, in, values_size(type));
    }
    datainbuff = static_cast<unsigned char>(type);
}

void set_fldsize() {
    for (int t = 1; t < form_types; ++t) form[t].fldsize = record_size(t);
}

void init_1040() {
    // Only these two members are set; the rest of f40 keeps its contents.
    f40.filstat = '1';
    f40.exy = 'X';
}

}  // namespace nj
