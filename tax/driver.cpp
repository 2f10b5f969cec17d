// Recomputing one copy, a copy with its chain, and the whole return.
#include "state/catalog.h"
#include "tax/njrecalc.h"

namespace nj {

void calc_form(int index, Storage& st) {
    const table5& entry = actforms[index];
    switch (entry.aform) {
        case FT_1040:
            calc_NJ40(st);
            break;
        case FT_SCHA:
            calc_SCHA(st);
            break;
        case FT_SCHB:
            calc_SCHB(st);
            break;
        case FT_SCHC:
            calc_SCHC(st);
            break;
        case FT_LIST:
            calc_LIST(index, st);
            break;
        case FT_WS1:
            calc_WS1(st);
            break;
        case FT_ES:
            calc_ES(st);
            break;
        case FT_1040NR:
            calc_NJ40NR(st);
            break;
        case FT_2450:
            calc_NJ2450(entry.copy, st);
            break;
        default:
            break;  // Worksheet 2 computes within the main form; other types have nothing
    }
}

void calc_return(int index, Storage& st) {
    const int start = index;
    // A chain is at most nine levels deep; the bound only guards against a damaged table whose
    // parents form a loop.
    for (int step = 0; step < max_actforms; ++step) {
        const int type = actforms[index].aform;
        st.select(type, index);
        calc_form(index, st);
        if (type == FT_1040 || type == FT_1040NR) break;
        const int parent = st.track_chain(actforms[index].supf, actforms[index].supc);
        if (parent < 0 || parent > ctr5 || parent >= max_actforms) break;
        index = parent;
    }
    st.select(actforms[start].aform, start);
}

void calc_passes(Storage& st) {
    const int last = ctr5 < max_actforms ? ctr5 : max_actforms - 1;
    for (int i = last; i >= 0; --i) {
        st.select(actforms[i].aform, i);
        calc_form(i, st);
    }
    for (int i = 1; i <= last; ++i) {
        st.select(actforms[i].aform, i);
        calc_form(i, st);
    }
}

}  // namespace nj
