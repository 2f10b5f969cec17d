#include "screen/screens.h"

#include "state/fieldmap.h"

namespace nj {

table1a duser[max_fields];
textitem tuser[max_texts];
char buff_scr[menu_text_bytes];
table1a dsupp[max_fields];
textitem tsupp[max_texts];
char buff_supp[form_text_bytes];

char dlabel[label_pool_bytes];
char* lblptr = dlabel;

table1a* actd = duser;
textitem* actt = tuser;

table1a* slot_fields(int type) {
    return type == 0 ? duser : dsupp;
}
textitem* slot_texts(int type) {
    return type == 0 ? tuser : tsupp;
}

int field_count(int type) {
    if (type < 0 || type >= form_types) return 0;
    return (form[type].dsize + 1) & 0xFF;
}

int text_count(int type) {
    if (type < 0 || type >= form_types) return 0;
    return (form[type].tsize + 1) & 0xFF;
}

void set_addr(int type) {
    actd = dsupp;
    actt = tsupp;
    const bool known = type >= 0 && type < form_types;
    databytes = known ? static_cast<int16_t>(form[type].fldsize) : int16_t{0};
    if (!known) return;
    switch (type) {
        case FT_MENU:
            actd = duser;
            actt = tuser;
            actp = puser;
            return;
        case FT_1040:
        case FT_1040NR:
            actp = p1040;
            dataptr = reinterpret_cast<unsigned char*>(&f40);
            return;
        default:
            actp = status_array(type);
            dataptr = reinterpret_cast<unsigned char*>(&u);
            swap_data(type);
            return;
    }
}

void adr_form(int type) {
    if (type < FT_1040 || type >= form_types) return;
    const int n = field_count(type);
    for (int i = 0; i < n; ++i) dsupp[i].uval = field_addr(type, i);
}

}  // namespace nj
