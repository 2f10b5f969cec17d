#include "screen/screens.h"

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

}  // namespace nj
