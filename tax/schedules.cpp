// Schedules A, B and C, Worksheets 1 and 2 and the supporting detail lists.
#include "screen/ctools.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "tax/amount.h"
#include "tax/njrecalc.h"
#include "tax/njshared.h"

namespace nj {

namespace {

// The most an exclusion may be: $10,000.00 married filing jointly, $5,000.00 filing separately,
// $7,500.00 otherwise.
int32_t exclusion_limit() {
    switch (f40.filstat) {
        case '2':
            return 1000000;
        case '3':
            return 500000;
        default:
            return 750000;
    }
}

}  // namespace

void calc_SCHA(Storage& st) {
    st.swap_data(FT_SCHA);
    xSCHA& a = u.fSCHA;
    a.scha2 = add(f40.line26a, f40.line19b);
    a.scha3a = f40.line32;
    // The share of income taxed elsewhere, a float; not limited to 1.
    const float ratio = a.scha2 == 0 ? 0.0f : ratio_of(a.scha1, a.scha2);
    a.scha3b = round(times_ratio(a.scha3a, ratio));
    f40.line33 = min32(a.scha3b, a.scha4);
}

void calc_SCHB(Storage& st) {
    st.swap_data(FT_SCHB);
    xSCHB& b = u.fSCHB;
    int64_t gains = 0;
    for (int r = 0; r < 10; ++r) {
        b.schbgnls[r] = sub(b.schbsale[r], b.schbcost[r]);
        gains += b.schbgnls[r];
    }
    b.schbgains = sat(gains);
    b.schbtot = max0(sum(b.schbgains, b.schb2, b.schb3));
}

void calc_SCHC(Storage& st) {
    st.swap_data(FT_SCHC);
    xSCHC& c = u.fSCHC;
    int64_t rent = 0, roy = 0, patent = 0, copy = 0;
    for (int r = 0; r < 10; ++r) {
        rent += c.schcrent[r];
        roy += c.schcroy[r];
        patent += c.schcpatent[r];
        copy += c.schccopy[r];
    }
    c.schcsub1 = sat(rent);
    c.schcsub2 = sat(roy);
    c.schcsub3 = sat(patent);
    c.schcsub4 = sat(copy);
    c.schctot = max0(sum(c.schcsub1, c.schcsub2, c.schcsub3, c.schcsub4));
}

void calc_WS1(Storage& st) {
    st.swap_data(FT_WS1);
    xWS1& w = u.fWS1;
    w.ws12 = exclusion_limit();
    if (nonresident()) {
        // The pension exclusion already taken is taken over unless the line carries a
        // supporting form or the override mark.
        constexpr int ws13_field = field_index(FT_WS1, "ws13");
        static_assert(ws13_field >= 0);
        if (pWS1[ws13_field] == 0) w.ws13 = f40.nr40b;
        w.ws15a = f40.nr33a;
        w.ws15b = f40.nr36a;
        w.ws15c = f40.nr41a;
    } else {
        w.ws13 = f40.line19b;
        w.ws15a = f40.line14;
        w.ws15b = f40.line17;
        w.ws15c = f40.line20;
    }
    w.ws14 = max0(sub(w.ws12, w.ws13));
    w.ws15d = sum(w.ws15a, w.ws15b, w.ws15c);
    w.ws16 = w.ws15d <= 300000 ? w.ws14 : 0;
    if (w.ws17a == 'N' && w.ws17b == 'N' && w.ws17c == 'N') {
        const bool joint_or_head = f40.filstat == '2' || f40.filstat == '4' || f40.filstat == '5';
        w.ws18 = joint_or_head ? 600000 : 300000;
    } else {
        w.ws18 = 0;
    }
    w.ws19 = add(w.ws16, w.ws18);
    fSAVE[0] = w.ws19;
}

void calc_WS2(Storage& st) {
    st.swap_data(FT_WS2);
    xWS2& w = u.fWS2;
    int64_t total = 0;
    if (w.qualify_you == 'Y') total += w.line2a;
    if (w.qualify_sps == 'Y') total += w.line2b;
    w.line3 = min32(sat(total), exclusion_limit());
    if (nonresident())
        f40.nr40b = w.line3;
    else
        f40.line19b = w.line3;
}

void calc_LIST(int index, Storage& st) {
    st.swap_data(FT_LIST);
    int64_t total = 0;
    for (int n = 0; n < 45; ++n) total += u.fLIST.lamt[n];
    const int32_t ltot = sat(total);
    u.fLIST.ltot = ltot;

    // Into the supported line of the parent copy, through the parent's field map. Only a 32-bit
    // line takes the total; a line of another kind is left as it is.
    const table5& entry = actforms[index];
    const int parent_type = entry.supf, line = entry.supl;
    const int parent = st.track_chain(parent_type, entry.supc);
    st.open_copy(parent_type, parent);
    set_field_long(parent_type, line, ltot);
    st.open_copy(FT_LIST, index);
}

}  // namespace nj
