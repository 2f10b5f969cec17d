// The wage statement NJ-2450 and the estimated-tax worksheet.
#include "screen/ctools.h"
#include "state/catalog.h"
#include "tax/amount.h"
#include "tax/njrecalc.h"
#include "tax/njshared.h"

namespace nj {

namespace {

constexpr int32_t unemployment_max = 9000;  // $90.00 a year
constexpr int32_t disability_max = 7200;    // $72.00 a year

// Limits from above only: a zero or negative contribution passes through unchanged.
int32_t cap(int32_t contribution, int32_t most) {
    return contribution > most ? most : contribution;
}

}  // namespace

// swap_data must run first, because the form is read and written in the shared u. The capped
// entries are stored back in the form, so a second run finds them within the limit and gives the
// same totals.
void calc_NJ2450(int copy, Storage& st) {
    st.swap_data(FT_2450);
    x2450& w = u.f2450;
    w.unemploymenta = cap(w.unemploymenta, unemployment_max);
    w.unemploymentb = cap(w.unemploymentb, unemployment_max);
    w.unemploymentc = cap(w.unemploymentc, unemployment_max);
    w.unemploymentd = cap(w.unemploymentd, unemployment_max);
    w.unemploymente = cap(w.unemploymente, unemployment_max);
    w.disabilitya = cap(w.disabilitya, disability_max);
    w.disabilityb = cap(w.disabilityb, disability_max);
    w.disabilityc = cap(w.disabilityc, disability_max);
    w.disabilityd = cap(w.disabilityd, disability_max);
    w.disabilitye = cap(w.disabilitye, disability_max);
    w.line2a =
        sum(w.unemploymenta, w.unemploymentb, w.unemploymentc, w.unemploymentd, w.unemploymente);
    w.line2b = sum(w.disabilitya, w.disabilityb, w.disabilityc, w.disabilityd, w.disabilitye);
    // One year's maximum is allowed across all five entries together: 9000 and 4000 add up to
    // 13000, leaving an excess of 4000. A total under the maximum gives zero.
    w.line4 = max0(sub(w.line2a, unemployment_max));
    w.line5 = max0(sub(w.line2b, disability_max));
    // Only two result pairs exist; a copy number outside them carries nothing.
    if (copy == 1 || copy == 2) {
        // Copy 1 fills slots 3 and 1, copy 2 slots 4 and 2.
        fSAVE[3 + (copy - 1)] = round(w.line4);
        fSAVE[1 + (copy - 1)] = round(w.line5);
    }
}

void calc_ES(Storage& st) {
    st.swap_data(FT_ES);
    x40ES& e = u.fES;
    const bool nr = nonresident();

    // "X" takes over the return's figures once.
    if (e.escheck == 'X') {
        // Clearing the mark keeps later recalculations from overwriting figures changed on the
        // worksheet since.
        e.escheck = ' ';
        e.es4a = f40.ex12a;
        e.es4b = f40.ex12b;
        e.esmonths = f40.months;
        if (nr) {
            e.es1 = f40.nr14ab;
            e.es2 = f40.nr14bb;
            e.es5a = f40.nr17a;
            e.es6 = f40.nr18;
        } else {
            e.es1 = f40.line26a;
            e.es2 = f40.line26b;
            e.es5a = f40.line28a;
            e.es6 = f40.line23;  // kept on purpose: docs/fidelity.md, "The computation"
            e.es10 = f40.line33;
        }
    }
    // Keeps the nonresident month count below from going negative.
    if (e.esmonths > 12) e.esmonths = 12;

    e.es3 = max0(sub(e.es1, e.es2));

    // Amounts are in cents: es4a of 2 and es4b of 1 give 350000, or $3,500.00. The products are
    // formed in 64 bits and then saturated.
    e.es4 = sat(int64_t{e.es4a} * 100000 + int64_t{e.es4b} * 150000);
    // With esmonths at 3, a nonresident gets 9/12 of the exemptions, anyone else 3/12.
    const int m = nr ? 12 - e.esmonths : e.esmonths;
    e.es4 = round(sat(int64_t{e.es4} * m / 12));

    e.es5b = max0(sub(e.es5a, percent_of(e.es3, 200)));
    e.es7 = sum(e.es4, e.es5b, e.es6);
    e.es8 = max0(sub(e.es3, e.es7));
    e.es9 = tax(e.es8, 'E');
    e.es11 = max0(sub(e.es9, e.es10));
    e.es13 = max0(sub(e.es11, e.es12));
    // Read from the return on every run, unlike the figures taken over under the "X".
    e.es14 = nr ? f40.nr30a : f40.line45a;
    e.es15 = max0(sub(e.es13, e.es14));

    // Below $100.00 no instalments are set, and the twelve fields are zeroed so that no earlier
    // schedule remains.
    if (e.es15 < 10000) {
        e.esinstalla = e.escredita = e.esduea = 0;
        e.esinstallb = e.escreditb = e.esdueb = 0;
        e.esinstallc = e.escreditc = e.esduec = 0;
        e.esinstalld = e.escreditd = e.esdued = 0;
        return;
    }

    const int32_t quarter = percent_of(e.es13, 2500);
    e.esinstalla = quarter;
    e.esinstallb = quarter;
    e.esinstallc = quarter;
    // The last instalment takes the remainder, so the four add up to es13 however the quarter was
    // rounded.
    e.esinstalld = sat(int64_t{e.es13} - e.esinstalla - e.esinstallb - e.esinstallc);

    // The overpayment credited forward goes to the instalments in turn.
    int32_t credit = e.es14;
    struct Split {
        int32_t credit, due;
    };
    // Each call uses up part of the shared credit, so the calls must follow instalment order. With
    // instalments of 5000 and a credit of 7000, the first is fully covered, the second gets 2000
    // and leaves 3000 due, and the last two are due in full.
    auto apply = [&credit](int32_t install) {
        Split s;
        if (credit > install) {
            s = {install, 0};
            credit = sub(credit, install);
        } else {
            s = {credit, sub(install, credit)};
            credit = 0;
        }
        return s;
    };
    Split s = apply(e.esinstalla);
    e.escredita = s.credit;
    e.esduea = s.due;
    s = apply(e.esinstallb);
    e.escreditb = s.credit;
    e.esdueb = s.due;
    s = apply(e.esinstallc);
    e.escreditc = s.credit;
    e.esduec = s.due;
    s = apply(e.esinstalld);
    e.escreditd = s.credit;
    e.esdued = s.due;
}

}  // namespace nj
