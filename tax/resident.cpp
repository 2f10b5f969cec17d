// The resident return NJ-1040 and its homestead rebate lines.
#include "screen/ctools.h"
#include "state/catalog.h"
#include "tax/amount.h"
#include "tax/njrecalc.h"
#include "tax/njshared.h"

namespace nj {

// Works out the resident return in place: calc_NJ40 reads entries from the global f40 and writes
// totals back to it, from income through tax and payments to refund, then calls calc_HR40 for the
// rebate lines. Schedules B and C are calculated on the way and their totals read from u directly
// after the call. Worksheet 1 and the wage statements are not run here; their earlier results come
// in through fSAVE. Order matters: line19b must be settled before line19c, and line32 before
// Schedule A derives line33 from it.
void count_exemptions() {
    f40.ex6 = 1;  // the taxpayer's own exemption always counts; exy is not consulted
    f40.ex7 = 0;
    f40.ex8 = 0;
    if (f40.exy65 == 'X') f40.ex7 = 1;
    if (f40.exybl == 'X') f40.ex8 = sat<int16_t>(f40.ex8 + 1);
    if (f40.exs == 'X') f40.ex6 = sat<int16_t>(f40.ex6 + 1);
    if (f40.exs65 == 'X') f40.ex7 = sat<int16_t>(f40.ex7 + 1);
    if (f40.exsbl == 'X') f40.ex8 = sat<int16_t>(f40.ex8 + 1);
    // The sum is formed in 64 bits and capped at 32767, so a huge ex11 cannot wrap to a negative
    // count.
    f40.ex12a = sat<int16_t>(int64_t{f40.ex6} + f40.ex7 + f40.ex8 + f40.ex11);
    f40.ex12b = sat<int16_t>(int64_t{f40.ex9} + f40.ex10);
}

bool present(int type) {
    return form[type].inuse != 0;
}

bool nonresident() {
    return actforms[0].aform == FT_1040NR;
}

// Limits the caller's loop to the two result pairs in fSAVE, elements 3 and 1 for the first copy,
// 4 and 2 for the second.
int wage_statements() {
    return form[FT_2450].inuse < 2 ? form[FT_2450].inuse : 2;
}

namespace {

// The boxes of a contribution line: $5.00, $10.00, another amount above zero.
struct Boxes {
    char five = ' ', ten = ' ', other = ' ';
};

Boxes contribution_boxes(int32_t amount) {
    Boxes b;
    if (amount == 500)
        b.five = 'X';
    else if (amount == 1000)
        b.ten = 'X';
    else if (amount > 0)
        b.other = 'X';
    return b;
}

}  // namespace

void calc_NJ40(Storage& st) {
    if (f40.months == 0 || f40.months > 12) f40.months = 12;

    count_exemptions();

    f40.line17 = max0(f40.line17);
    f40.line19a = max0(f40.line19a);
    f40.line20 = max0(f40.line20);
    f40.line22 = max0(f40.line22);
    f40.line23 = max0(f40.line23);
    f40.line24 = max0(f40.line24);

    if (present(FT_SCHB)) {
        calc_SCHB(st);
        f40.line18 = u.fSCHB.schbtot;
    } else {
        f40.line18 = max0(f40.line18);
    }
    if (present(FT_SCHC)) {
        calc_SCHC(st);
        f40.line21 = u.fSCHC.schctot;
    } else {
        f40.line21 = max0(f40.line21);
    }
    if (present(FT_WS2)) calc_WS2(st);  // sets line19b

    f40.line25 = sum(f40.line24, f40.line21, f40.line22, f40.line23);
    f40.line19c = sub(f40.line19a, f40.line19b);
    f40.line26a = sum(f40.line14, f40.line15a, f40.line16, f40.line17, f40.line18, f40.line19c,
                      f40.line20, f40.line25);
    if (present(FT_WS1)) f40.line26b = fSAVE[0];
    f40.line26c = max0(sub(f40.line26a, f40.line26b));

    f40.line27a = sat(int64_t{f40.ex12a} * 100000);
    f40.line27b = sat(int64_t{f40.ex12b} * 150000);
    f40.line27c = add(f40.line27a, f40.line27b);
    // A negative count passes the check at the top and is not prorated here either. Two exemptions
    // over 6 months: 200000 becomes 100000 cents.
    if (f40.months > 0 && f40.months < 12)
        f40.line27c = round(twelfths_of(f40.line27c, f40.months));

    // Without medical expenses the 2% line shows zero too, rather than a figure with nothing to
    // set against it.
    if (f40.line28a == 0) {
        f40.line28b = 0;
        f40.line28c = 0;
    } else {
        f40.line28b = percent_of(f40.line26c, 200);
        f40.line28c = max0(sub(f40.line28a, f40.line28b));
    }

    f40.line30 = sum(f40.line27c, f40.line28c, f40.line29);
    f40.line31 = max0(sub(f40.line26c, f40.line30));

    // Gross income in line26c decides whether tax is due, not the taxable income in line31;
    // reaching the threshold exactly is enough.
    const int32_t threshold = f40.filstat == '3' ? 150000 : 300000;
    f40.line32 = f40.line26c < threshold ? 0 : tax(f40.line31, 'T');

    if (present(FT_SCHA)) calc_SCHA(st);  // sets line33 from line32

    f40.line34 = max0(sub(f40.line32, f40.line33));
    f40.tottax = add(f40.line34, f40.line35);

    f40.line39 = sum(f40.line39a, f40.line39b, f40.line39c, f40.line39d, f40.line39e, f40.line39f);

    if (present(FT_2450)) {
        f40.line40 = 0;
        f40.line41 = 0;
        for (int i = 0; i < wage_statements(); ++i) {
            f40.line40 = add(f40.line40, fSAVE[3 + i]);
            f40.line41 = add(f40.line41, fSAVE[1 + i]);
        }
    }
    f40.line42 = sum(f40.line39, f40.line40, f40.withheld, f40.line41);

    if (f40.line42 < f40.tottax) {
        f40.balancedue = sub(f40.tottax, f40.line42);
        f40.overpaid = 0;
        f40.line45a = 0;
        f40.line45b = 0;
        f40.line45c = 0;
        f40.line46 = 0;
        f40.refund = 0;
    } else {
        f40.overpaid = sub(f40.line42, f40.tottax);
        // Each request is limited to what the earlier ones leave. Of 10000 overpaid, requests of
        // 6000, 3000 and 2000 become 6000, 3000 and 1000, and the refund is zero.
        f40.line45a = min32(f40.line45a, f40.overpaid);
        f40.line45b = min32(f40.line45b, sub(f40.overpaid, f40.line45a));
        f40.line45c = min32(f40.line45c, sat(int64_t{f40.overpaid} - f40.line45a - f40.line45b));
        f40.line46 = sum(f40.line45a, f40.line45b, f40.line45c);
        f40.refund = sub(f40.overpaid, f40.line46);
        f40.balancedue = 0;
    }

    const Boxes b = contribution_boxes(f40.line45b);
    f40.box1 = b.five;
    f40.box2 = b.ten;
    f40.box3 = b.other;
    const Boxes c = contribution_boxes(f40.line45c);
    f40.box4 = c.five;
    f40.box5 = c.ten;
    f40.box6 = c.other;

    // Must follow the overpayment split, because the worksheet takes line45a as its credit.
    if (present(FT_ES)) calc_ES(st);
    calc_HR40();
}

void calc_HR40() {
    // The limit is $100,000.00 inclusive, and only an answer of Y is turned to N; a blank answer
    // still gets its lines filled below.
    if (f40.hrapply == 'Y' && f40.line26c > 10000000) f40.hrapply = 'N';
    if (f40.hrapply == 'N') {
        f40.hr1 = 0;
        f40.hr2 = 0;
        f40.hr3 = 0;
        f40.hr8 = 0;
        f40.hr9a = 0;
        f40.hr10 = 0;
        f40.hr11a = 0;
        return;
    }
    f40.hr1 = f40.line26c;
    f40.hr3 = add(f40.hr1, f40.hr2);
    f40.hr2box = f40.hr2 > 0 ? 'X' : ' ';
}

}  // namespace nj
