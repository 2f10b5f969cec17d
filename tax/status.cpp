// The computation on the status row: the notice while the whole return is
// recalculated, and the tax line.
#include "screen/ctools.h"
#include "screen/messages.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "tax/njrecalc.h"

namespace nj {

void calc_all(Storage& st) {
    scr_attr = static_cast<unsigned char>(c_message | 8);  // the message colour, intense
    scr_scrup(0, 24, 1, 24, 54);
    scr_puts(24, 4, "Calculating...");
    calc_passes(st);
    clear_status_line();
}

void tax_stat() {
    scr_scrup(0, 24, 1, 24, 53);
    scr_attr = c_message;
    char amount[16];  // ftoa never writes more than a sign, ten digits, the point
                      // and the NUL
    scr_puts(24, 4, "TAX = ");
    ftoa(f40.tottax, amount, 10, 2);
    scr_puts(24, 15, amount);
    if (f40.overpaid > 0) {
        scr_puts(24, 25, "  OVERPAID = ");
        ftoa(f40.overpaid, amount, 10, 2);
        scr_puts(24, 38, amount);
    } else {
        scr_puts(24, 25, "  BALANCE DUE = ");
        ftoa(f40.balancedue, amount, 10, 2);
        scr_puts(24, 41, amount);
    }
}

}  // namespace nj
