/*
 * Turns a form type and field index into a place in f40 or u by looking up the field map, with all
 * three public functions sharing the same bounds check and choice of record.
 */
#include "state/fieldmap.h"

#include "state/catalog.h"

namespace nj {

namespace {

const FieldSpec* spec_of(int type, int field) {
    const auto map = field_map(type);
    // The negative test comes before the cast to an unsigned size; an empty map rejects every
    // index.
    if (field < 0 || static_cast<std::size_t>(field) >= map.size()) return nullptr;
    return &map[static_cast<std::size_t>(field)];
}

unsigned char* record_of(const FieldSpec& f) {
    return f.rec == Rec::main ? reinterpret_cast<unsigned char*>(&f40)
                              : reinterpret_cast<unsigned char*>(&u);
}

}  // namespace

unsigned char* field_addr(int type, int field) {
    const FieldSpec* f = spec_of(type, field);
    return f ? record_of(*f) + f->offset : nullptr;
}

int32_t field_long(int type, int field) {
    const FieldSpec* f = spec_of(type, field);
    return f && f->store == Store::i32 ? load_i32(record_of(*f), *f) : 0;
}

bool set_field_long(int type, int field, int32_t v) {
    const FieldSpec* f = spec_of(type, field);
    if (!f || f->store != Store::i32) return false;
    store_i32(record_of(*f), *f, v);
    return true;
}

}  // namespace nj
