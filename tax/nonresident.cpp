// The nonresident return NJ-1040NR: income from everywhere (column A) and from New Jersey
// sources (column B), deductions prorated by the New Jersey share.
#include <cstring>

#include "screen/ctools.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "tax/amount.h"
#include "tax/njrecalc.h"
#include "tax/njshared.h"

namespace nj {

// Works down the return in dependency order, writing each result into f40 for the next step to
// read. Supporting forms feed their lines first, since the column totals need them; the totals
// after adjustments give the New Jersey share, which scales the deductions before the tax is
// taken. Payments are then set against that tax, and the estimated-tax worksheet runs once the
// balance or refund is settled.
void calc_NJ40NR(Storage& st) {
    count_exemptions();

    // A supporting form or the override mark on the other-income line: its description refers
    // to the statement.
    constexpr int nr43a_field = field_index(FT_1040NR, "nr43a");
    static_assert(nr43a_field >= 0);
    if (p1040[nr43a_field] != 0) {
        std::memset(f40.othdesc, ' ', 25);
        std::memcpy(f40.othdesc, "See Statement", 13);
        f40.othdesc[25] = '\0';
    }

    if (present(FT_SCHB)) {
        calc_SCHB(st);
        // calc_SCHB leaves its record current in u, so its lines are copied out before calc_SCHC
        // makes another record current.
        f40.nr45 = u.fSCHB.schbgains;
        f40.nr46 = u.fSCHB.schb2;
        f40.nr47 = u.fSCHB.schb3;
    }
    if (present(FT_SCHC)) {
        calc_SCHC(st);
        f40.nr49 = u.fSCHC.schctot;
    }
    if (present(FT_WS2)) calc_WS2(st);  // sets nr40b

    f40.nr48 = sum(f40.nr46, f40.nr47, f40.nr45);
    f40.nr37b = f40.nr48;
    f40.nr38b = f40.nr49;
    f40.nr51 = f40.nr49;

    // Wages allocated to New Jersey by days worked there.
    if (f40.nr55 > 0) {
        f40.nr58 = sat<int16_t>(int64_t{f40.nr56} - f40.nr57);
        // More days off than days in all, such as 10 less 20, counts as no days worked and leads
        // to the zero branch below.
        if (f40.nr58 < 0) f40.nr58 = 0;
        f40.nr60 = sat<int16_t>(int64_t{f40.nr58} - f40.nr59);
        if (f40.nr60 < 0) f40.nr60 = 0;
        if (f40.nr58 > 0) {
            const float days = ratio_of(f40.nr60, f40.nr58);  // the day ratio, a float
            f40.nr61 = round(times_ratio(f40.nr55, days));
            f40.nr33b = f40.nr61;
        } else {
            f40.nr61 = 0;
            f40.nr33b = 0;
        }
    } else {
        f40.nr61 = 0;
        f40.nr56 = 0;
        f40.nr57 = 0;
        f40.nr58 = 0;
        f40.nr59 = 0;
        f40.nr60 = 0;
    }

    f40.nr40a = max0(f40.nr40a);
    // The difference may be negative and then lowers the column A total: 0 less 4.00 enters nr44a
    // as -4.00.
    f40.nr40c = sub(f40.nr40a, f40.nr40b);

    f40.nr33a = max0(f40.nr33a);
    f40.nr34a = max0(f40.nr34a);
    f40.nr35a = max0(f40.nr35a);
    f40.nr36a = max0(f40.nr36a);
    f40.nr37a = max0(f40.nr37a);
    f40.nr38a = max0(f40.nr38a);
    f40.nr39a = max0(f40.nr39a);
    f40.nr41a = max0(f40.nr41a);
    f40.nr42a = max0(f40.nr42a);
    f40.nr43a = max0(f40.nr43a);
    f40.nr44a = sum(f40.nr33a, f40.nr34a, f40.nr35a, f40.nr36a, f40.nr37a, f40.nr38a, f40.nr39a,
                    f40.nr41a, f40.nr42a, f40.nr43a, f40.nr40c);
    f40.nr14aa = f40.nr44a;

    f40.nr33b = max0(f40.nr33b);
    f40.nr34b = max0(f40.nr34b);
    f40.nr35b = max0(f40.nr35b);
    f40.nr36b = max0(f40.nr36b);
    // nr48 keeps a net loss; only this copy of it is raised to 0 for the column B total.
    f40.nr37b = max0(f40.nr37b);
    f40.nr38b = max0(f40.nr38b);
    f40.nr39b = max0(f40.nr39b);
    f40.nr41b = max0(f40.nr41b);
    f40.nr42b = max0(f40.nr42b);
    f40.nr43b = max0(f40.nr43b);
    f40.nr44b = sum(f40.nr33b, f40.nr34b, f40.nr35b, f40.nr36b, f40.nr37b, f40.nr38b, f40.nr39b,
                    f40.nr41b, f40.nr42b, f40.nr43b);
    f40.nr14ab = f40.nr44b;

    f40.nr14ca = max0(sub(f40.nr14aa, f40.nr14ba));
    f40.nr14cb = max0(sub(f40.nr14ab, f40.nr14bb));

    // An out-of-range count becomes 0, so 12 - months below stays within 0 to 12.
    if (f40.months < 0 || f40.months > 12) f40.months = 0;

    // The New Jersey share in hundredths of a percent, at most 100.00%.
    f40.nr15 = f40.nr14ca == 0 ? 0 : calc_pct(f40.nr14cb, f40.nr14ca);
    // Column B can exceed column A: 30,000.00 against 10,000.00 is 300%, which would deduct three
    // times the amounts in nr19.
    if (f40.nr15 > 10000) f40.nr15 = 10000;

    f40.nr16a = sat(int64_t{f40.ex12a} * 100000);
    f40.nr16b = sat(int64_t{f40.ex12b} * 150000);
    // Prorated for every months value, 0 included.
    f40.nr16c = round(twelfths((int64_t{f40.nr16a} + f40.nr16b) * (12 - f40.months)));

    if (f40.nr17a == 0) {
        f40.nr17b = 0;
        f40.nr17c = 0;
    } else {
        // 200 is 2.00%: of 10,000.00 that is 200.00, so expenses of 300.00 leave 100.00 to deduct.
        f40.nr17b = percent_of(f40.nr14ca, 200);
        f40.nr17c = max0(sub(f40.nr17a, f40.nr17b));
    }

    f40.nr19 = sum(f40.nr18, f40.nr16c, f40.nr17c);
    f40.nr20 = percent_of(f40.nr19, f40.nr15);
    f40.nr21 = max0(sub(f40.nr14cb, f40.nr20));

    f40.tottax = tax(f40.nr21, 'T');

    if (present(FT_2450)) {
        // Cleared first so that a second computation does not add the same statements again;
        // without an NJ-2450 the entered amounts stay.
        f40.nr25 = 0;
        f40.nr26 = 0;
        for (int i = 0; i < wage_statements(); ++i) {
            f40.nr25 = add(f40.nr25, fSAVE[3 + i]);
            f40.nr26 = add(f40.nr26, fSAVE[1 + i]);
        }
    }
    f40.nr27 = sum(f40.nr24, f40.withheld, f40.nr25, f40.nr26);

    if (f40.nr27 < f40.tottax) {
        f40.balancedue = sub(f40.tottax, f40.nr27);
        f40.nr30a = 0;
        f40.nr30b = 0;
        f40.nr30c = 0;
        f40.overpaid = 0;
        f40.refund = 0;
        f40.nr31 = 0;
    } else {
        f40.nr31 = sum(f40.nr30a, f40.nr30b, f40.nr30c);
        f40.overpaid = sub(f40.nr27, f40.tottax);
        // Only the total is limited: 30.00, 40.00 and 1.00 against 50.00 overpaid give nr31 50.00
        // and refund 0, with the three parts left as entered.
        if (f40.nr31 > f40.overpaid) f40.nr31 = f40.overpaid;
        f40.refund = sub(f40.overpaid, f40.nr31);
        f40.balancedue = 0;
    }

    if (present(FT_ES)) calc_ES(st);
}

}  // namespace nj
