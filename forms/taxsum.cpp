// The tax summary window.
#include "forms/taxsum.h"

#include <cstddef>
#include <cstring>

#include "forms/tempstore.h"
#include "screen/loader.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"

namespace nj {

namespace {

constexpr int16_t summary_page = 9;
constexpr int summary_fields = 10;
constexpr int label_return = 4;

// The members of f40 the summary shows, in the order of its fields, for each main form; -1 shows
// the constant zero (lines the nonresident return does not have).
constexpr std::ptrdiff_t resident_lines[summary_fields] = {
    offsetof(x40, line26c),    offsetof(x40, line30), offsetof(x40, line31),
    offsetof(x40, line32),     offsetof(x40, line33), offsetof(x40, line35),
    offsetof(x40, tottax),     offsetof(x40, line42), offsetof(x40, overpaid),
    offsetof(x40, balancedue),
};
constexpr std::ptrdiff_t nonresident_lines[summary_fields] = {
    offsetof(x40, nr14cb),
    offsetof(x40, nr19),
    offsetof(x40, nr21),
    offsetof(x40, tottax),
    -1,
    -1,
    offsetof(x40, tottax),
    offsetof(x40, nr27),
    offsetof(x40, overpaid),
    offsetof(x40, balancedue),
};

}  // namespace

void tax_summary() {
    clear_key();
    ftbl[10] = label_return;
    eop_key = 0;
    page_adv = 0;
    if (command_screens(optscr)) {
        table4& menus = form[0];
        const int first = menus.dpg[summary_page];
        const int end = menus.dpg[summary_page + 1] < field_count(0) ? menus.dpg[summary_page + 1]
                                                                     : field_count(0);
        const std::ptrdiff_t* lines = form[FT_1040].inuse != 0 ? resident_lines : nonresident_lines;
        // The fields point at the return only while the window is up: other pages of the menu
        // screens bind their own fields, and none of them may edit the return by mistake.
        void* kept[summary_fields] = {};
        const int n = end - first < summary_fields ? end - first : summary_fields;
        for (int k = 0; k < n; ++k) {
            table1a& d = duser[first + k];
            kept[k] = d.uval;
            // Every line is an amount: a field that would reach past one is left without it.
            bind_value(d, lines[k] < 0 ? value_of(zero)
                                       : Value{reinterpret_cast<unsigned char*>(&f40) + lines[k],
                                               sizeof(int32_t), Holds::i32});
        }
        fk_dsply();
        set_addr(0);
        scr_attr = c_windowtext;
        scr_dsply(0, summary_page, 1);
        read_key();
        for (int k = 0; k < n; ++k) duser[first + k].uval = kept[k];
        use_screens(menuscr);
    }
}

}  // namespace nj
