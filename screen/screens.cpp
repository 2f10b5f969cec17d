/*
 * Holds the descriptor and text arrays of two screen slots and ties each input field to the memory
 * its value lives in. Menu screens use one pair of arrays, while the tax forms share the other, so
 * only one form's fields are bound there at a time. set_addr picks the arrays, status bytes and
 * record to work on; adr_form and bind_page then pass candidate values to bind_value, which sets
 * or clears each descriptor's pointer.
 */
#include "screen/screens.h"

#include <algorithm>

#include "screen/paint.h"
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
int bound_form = 0;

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
    // A stored 254 gives 255 fields, while 255 + 1 = 256 is masked to 0, the empty screen.
    return (form[type].dsize + 1) & 0xFF;
}

int text_count(int type) {
    if (type < 0 || type >= form_types) return 0;
    return (form[type].tsize + 1) & 0xFF;
}

void set_addr(int type) {
    // Set before the type is checked, so an unknown type still gets the supporting arrays while
    // actp and dataptr keep their old values.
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

namespace {

// What a record member of each store holds.
Holds holds_of(Store store) {
    switch (store) {
        case Store::text:
            return Holds::text;
        case Store::box:
            return Holds::character;
        case Store::i16:
            return Holds::i16;
        case Store::i32:
            break;
    }
    return Holds::i32;
}

}  // namespace

void adr_form(int type) {
    if (type < FT_1040 || type >= form_types) return;
    const int n = field_count(type);
    const auto map = field_map(type);
    // Bounded by both the map and the loaded screen: with 40 map entries and 38 fields, only 38
    // are bound.
    const std::size_t mapped = std::min(map.size(), static_cast<std::size_t>(n < 0 ? 0 : n));
    // As field_addr gives them, with the map looked up once for the whole form.
    unsigned char* const main = reinterpret_cast<unsigned char*>(&f40);
    unsigned char* const work = reinterpret_cast<unsigned char*>(&u);
    for (std::size_t i = 0; i < mapped; ++i) {
        // A field that would reach past its member (the loader refuses such screens; parked ones
        // come back as they were) is left without a value.
        unsigned char* const at = (map[i].rec == Rec::main ? main : work) + map[i].offset;
        bind_value(dsupp[i], {at, map[i].size, holds_of(map[i].store)});
    }
    // dsupp is shared between forms, so fields past the map are cleared lest they keep pointers
    // bound for an earlier form.
    for (int i = static_cast<int>(mapped); i < n; ++i) dsupp[i].uval = nullptr;
    bound_form = type;
}

std::size_t value_bytes(const table1a& d) {
    switch (decode_type(d.dcode)) {
        case 'A':
            // The extra byte is the NUL: a width of 8 needs 9 bytes, so bind_value refuses it on a
            // char[8].
            return static_cast<std::size_t>(d.len) + 1;
        case 'B':
        case 'Y':
            return 1;
        case 'I':
            return sizeof(int16_t);
        default:
            return sizeof(int32_t);
    }
}

namespace {

// What a field's letter reads and writes through its value.
Holds holds_of(const table1a& d) {
    switch (decode_type(d.dcode)) {
        case 'A':
            return Holds::text;
        case 'B':
        case 'Y':
            return Holds::character;
        case 'I':
            return Holds::i16;
        default:
            return Holds::i32;
    }
}

}  // namespace

bool bind_value(table1a& d, Value v) {
    if (v.at == nullptr || holds_of(d) != v.holds || value_bytes(d) > v.room) {
        d.uval = nullptr;
        return false;
    }
    d.uval = v.at;
    return true;
}

bool bind_page(int16_t page, std::initializer_list<Value> values) {
    if (page < 0 || page > max_page) return false;
    // A page ends where the next one starts, capped at the number of loaded fields.
    const int end = form[0].dpg[page + 1] < field_count(0) ? form[0].dpg[page + 1] : field_count(0);
    int k = form[0].dpg[page];
    bool ok = true;
    for (const Value& v : values) {
        // Fields bound before the page ran out stay bound.
        if (k >= end) return false;
        // k advances even on a refusal, so later values still meet their own fields.
        if (!bind_value(duser[k++], v)) ok = false;
    }
    return ok;
}

}  // namespace nj
