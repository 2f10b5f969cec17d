#pragma once
// The field maps: for every form type, which record member the data field with index i of the
// form's screens shows and edits. The field index is the address of a value everywhere: the
// screens define their fields in this order, the return file stores values field by field in this
// order, supporting forms attach to a parent's field index, priming and printing fetch values by
// it. These tables are the one source of that binding; the screen binder, the return files, the
// screen compiler's check and the computations all read them.
//
// Everything here is constexpr data and pure functions over it, with no dependency beyond the
// records, so that build tools can include it. Only field_addr and its companions at the end reach
// the program's records f40 and u; they are defined in fieldmap.cpp and tools never call them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "state/records.h"

namespace nj {

// How a field's value is stored.
enum class Store : uint8_t {
    text,  // char array, NUL-terminated; `size` counts the NUL
    box,   // one char
    i16,   // int16_t
    i32,   // int32_t: amount in cents or a whole number
};

// Which record holds it: the main record f40 (x40) or the working record u (the form's member of
// taxvalues; every member of the union starts at offset 0).
enum class Rec : uint8_t { main, work };

struct FieldSpec {
    Rec rec = Rec::work;
    Store store = Store::i32;
    uint16_t offset = 0;  // byte offset in its record
    uint16_t size = 0;    // bytes of storage
    // The member's name, NUL-terminated. Kept in place rather than as a pointer so that the maps
    // hold no address: the loader then has nothing to relocate in them, and they stay read-only
    // pages shared by every process.
    char member[16] = {};
    int8_t element = -1;  // element of an array member (row, item); -1 for a whole member
};

namespace fieldmap_detail {

template <class T>
constexpr Store store_of() {
    if constexpr (std::is_array_v<T>) {
        static_assert(std::is_same_v<std::remove_extent_t<T>, char>);
        return Store::text;
    } else if constexpr (std::is_same_v<T, char>) {
        return Store::box;
    } else if constexpr (std::is_same_v<T, int16_t>) {
        return Store::i16;
    } else {
        static_assert(std::is_same_v<T, int32_t>);
        return Store::i32;
    }
}

// Reached only by a member name too long for FieldSpec::member; not constexpr, so such a map
// fails to compile.
inline void member_name_too_long() {}

constexpr FieldSpec field_spec(Rec rec, Store store, std::size_t offset, std::size_t size,
                               const char* member, int element = -1) {
    FieldSpec f;
    f.rec = rec;
    f.store = store;
    f.offset = static_cast<uint16_t>(offset);
    f.size = static_cast<uint16_t>(size);
    const std::string_view name = member;
    if (name.size() >= sizeof f.member) member_name_too_long();
    for (std::size_t i = 0; i < name.size() && i + 1 < sizeof f.member; ++i) f.member[i] = name[i];
    f.element = static_cast<int8_t>(element);
    return f;
}

}  // namespace fieldmap_detail

// One whole member of a record.
#define NJ_FIELD(REC, R, m)                                                                   \
    ::nj::fieldmap_detail::field_spec(REC, ::nj::fieldmap_detail::store_of<decltype(R::m)>(), \
                                      offsetof(R, m), sizeof(R::m), #m)
#define NJ_F40(m) NJ_FIELD(::nj::Rec::main, ::nj::x40, m)

// NJ-1040 (resident return): 114 fields.
inline constexpr std::array<FieldSpec, 114> map_40 = {
    NJ_F40(yname),      NJ_F40(lname),    NJ_F40(yssn),    NJ_F40(sname),       NJ_F40(slname),
    NJ_F40(sssn),       NJ_F40(addr),     NJ_F40(city),    NJ_F40(state),       NJ_F40(zip),
    NJ_F40(county),     NJ_F40(filstat),  NJ_F40(fs3name), NJ_F40(exy),         NJ_F40(exs),
    NJ_F40(ex6),        NJ_F40(exy65),    NJ_F40(exs65),   NJ_F40(ex7),         NJ_F40(exybl),
    NJ_F40(exsbl),      NJ_F40(ex8),      NJ_F40(ex9),     NJ_F40(ex10),        NJ_F40(ex11),
    NJ_F40(ex12a),      NJ_F40(ex12b),    NJ_F40(resfrom), NJ_F40(resto),       NJ_F40(months),
    NJ_F40(ygub),       NJ_F40(sgub),     NJ_F40(line14),  NJ_F40(line15a),     NJ_F40(line15b),
    NJ_F40(line16),     NJ_F40(line17),   NJ_F40(line18),  NJ_F40(line19a),     NJ_F40(line19b),
    NJ_F40(line19c),    NJ_F40(line20),   NJ_F40(line21),  NJ_F40(line22),      NJ_F40(line23),
    NJ_F40(line24),     NJ_F40(line25),   NJ_F40(line26a), NJ_F40(line26b),     NJ_F40(line26c),
    NJ_F40(line27a),    NJ_F40(line27b),  NJ_F40(line27c), NJ_F40(line28a),     NJ_F40(line28b),
    NJ_F40(line28c),    NJ_F40(line29),   NJ_F40(line30),  NJ_F40(line31),      NJ_F40(line32),
    NJ_F40(line33),     NJ_F40(line34),   NJ_F40(line35),  NJ_F40(tottax),      NJ_F40(withheld),
    NJ_F40(line39a),    NJ_F40(line39b),  NJ_F40(line39c), NJ_F40(line39d),     NJ_F40(line39e),
    NJ_F40(line39f),    NJ_F40(line39),   NJ_F40(line40),  NJ_F40(line41),      NJ_F40(line42),
    NJ_F40(balancedue), NJ_F40(overpaid), NJ_F40(line45a), NJ_F40(box1),        NJ_F40(box2),
    NJ_F40(box3),       NJ_F40(line45b),  NJ_F40(box4),    NJ_F40(box5),        NJ_F40(box6),
    NJ_F40(line45c),    NJ_F40(line46),   NJ_F40(refund),  NJ_F40(box2210),     NJ_F40(penalty),
    NJ_F40(esttax),     NJ_F40(hrapply),  NJ_F40(hr1),     NJ_F40(hr2box),      NJ_F40(hr2),
    NJ_F40(hr3),        NJ_F40(hr4addr),  NJ_F40(hr4city), NJ_F40(hrhomeowner), NJ_F40(hrtenant),
    NJ_F40(hrboth),     NJ_F40(hrblock),  NJ_F40(hrlot),   NJ_F40(hrqual),      NJ_F40(hr7a),
    NJ_F40(hr7b),       NJ_F40(hr7c),     NJ_F40(hr7d),    NJ_F40(hr8),         NJ_F40(hr9a),
    NJ_F40(hr9b),       NJ_F40(hr10),     NJ_F40(hr11a),   NJ_F40(hr11b),
};

// NJ-1040NR (nonresident return): 104 fields.
inline constexpr std::array<FieldSpec, 104> map_40NR = {
    NJ_F40(yname),  NJ_F40(lname),      NJ_F40(yssn),     NJ_F40(sname),   NJ_F40(slname),
    NJ_F40(sssn),   NJ_F40(addr),       NJ_F40(city),     NJ_F40(state),   NJ_F40(zip),
    NJ_F40(res),    NJ_F40(filstat),    NJ_F40(fs3name),  NJ_F40(exy),     NJ_F40(exs),
    NJ_F40(ex6),    NJ_F40(exy65),      NJ_F40(exs65),    NJ_F40(ex7),     NJ_F40(exybl),
    NJ_F40(exsbl),  NJ_F40(ex8),        NJ_F40(ex9),      NJ_F40(ex10),    NJ_F40(ex11),
    NJ_F40(ex12a),  NJ_F40(ex12b),      NJ_F40(resfrom),  NJ_F40(resto),   NJ_F40(months),
    NJ_F40(ygub),   NJ_F40(sgub),       NJ_F40(nr14aa),   NJ_F40(nr14ab),  NJ_F40(nr14ba),
    NJ_F40(nr14bb), NJ_F40(nr14ca),     NJ_F40(nr14cb),   NJ_F40(nr15),    NJ_F40(nr16a),
    NJ_F40(nr16b),  NJ_F40(nr16c),      NJ_F40(nr17a),    NJ_F40(nr17b),   NJ_F40(nr17c),
    NJ_F40(nr18),   NJ_F40(nr19),       NJ_F40(nr20),     NJ_F40(nr21),    NJ_F40(tottax),
    NJ_F40(esttax), NJ_F40(withheld),   NJ_F40(nr24),     NJ_F40(nr25),    NJ_F40(nr26),
    NJ_F40(nr27),   NJ_F40(balancedue), NJ_F40(overpaid), NJ_F40(nr30a),   NJ_F40(nr30b),
    NJ_F40(nr30c),  NJ_F40(nr31),       NJ_F40(refund),   NJ_F40(box2210), NJ_F40(penalty),
    NJ_F40(nr33a),  NJ_F40(nr33b),      NJ_F40(nr34a),    NJ_F40(nr34b),   NJ_F40(nr35a),
    NJ_F40(nr35b),  NJ_F40(nr36a),      NJ_F40(nr36b),    NJ_F40(nr37a),   NJ_F40(nr37b),
    NJ_F40(nr38a),  NJ_F40(nr38b),      NJ_F40(nr39a),    NJ_F40(nr39b),   NJ_F40(nr40a),
    NJ_F40(nr40b),  NJ_F40(nr40c),      NJ_F40(nr41a),    NJ_F40(nr41b),   NJ_F40(nr42a),
    NJ_F40(nr42b),  NJ_F40(othdesc),    NJ_F40(nr43a),    NJ_F40(nr43b),   NJ_F40(nr44a),
    NJ_F40(nr44b),  NJ_F40(nr45),       NJ_F40(nr46),     NJ_F40(nr47),    NJ_F40(nr48),
    NJ_F40(nr49),   NJ_F40(nr51),       NJ_F40(nr55),     NJ_F40(nr56),    NJ_F40(nr57),
    NJ_F40(nr58),   NJ_F40(nr59),       NJ_F40(nr60),     NJ_F40(nr61),
};

#define NJ_FU(R, m) NJ_FIELD(::nj::Rec::work, R, m)

// Schedule A: 7 fields; field 6 shows the main record's line33.
inline constexpr std::array<FieldSpec, 7> map_SCHA = {
    NJ_FU(xSCHA, schastate), NJ_FU(xSCHA, scha1), NJ_FU(xSCHA, scha2), NJ_FU(xSCHA, scha3a),
    NJ_FU(xSCHA, scha3b),    NJ_FU(xSCHA, scha4), NJ_F40(line33),
};

namespace fieldmap_detail {

// Element k of an array member that holds `count` elements of `width` bytes each.
template <class R>
constexpr FieldSpec element(std::size_t member_offset, std::size_t member_size, std::size_t count,
                            Store store, const char* name, int k) {
    const std::size_t width = member_size / count;
    return field_spec(Rec::work, store, member_offset + width * static_cast<std::size_t>(k), width,
                      name, k);
}
#define NJ_ELEM(R, m, count, store, k) \
    ::nj::fieldmap_detail::element<R>(offsetof(R, m), sizeof(R::m), count, store, #m, k)

constexpr std::array<FieldSpec, 63> make_schb() {
    std::array<FieldSpec, 63> m{};
    for (int r = 0; r < 10; ++r) {
        m[6 * r + 0] = NJ_ELEM(xSCHB, schbdesc, 10, Store::text, r);
        m[6 * r + 1] = NJ_ELEM(xSCHB, schbdtbt, 10, Store::text, r);
        m[6 * r + 2] = NJ_ELEM(xSCHB, schbdtsl, 10, Store::text, r);
        m[6 * r + 3] = NJ_ELEM(xSCHB, schbsale, 10, Store::i32, r);
        m[6 * r + 4] = NJ_ELEM(xSCHB, schbcost, 10, Store::i32, r);
        m[6 * r + 5] = NJ_ELEM(xSCHB, schbgnls, 10, Store::i32, r);
    }
    m[60] = NJ_FU(xSCHB, schb2);
    m[61] = NJ_FU(xSCHB, schb3);
    m[62] = NJ_FU(xSCHB, schbtot);
    return m;
}

constexpr std::array<FieldSpec, 55> make_schc() {
    std::array<FieldSpec, 55> m{};
    for (int r = 0; r < 10; ++r) {
        m[5 * r + 0] = NJ_ELEM(xSCHC, schcdesc, 10, Store::text, r);
        m[5 * r + 1] = NJ_ELEM(xSCHC, schcrent, 10, Store::i32, r);
        m[5 * r + 2] = NJ_ELEM(xSCHC, schcroy, 10, Store::i32, r);
        m[5 * r + 3] = NJ_ELEM(xSCHC, schcpatent, 10, Store::i32, r);
        m[5 * r + 4] = NJ_ELEM(xSCHC, schccopy, 10, Store::i32, r);
    }
    m[50] = NJ_FU(xSCHC, schcsub1);
    m[51] = NJ_FU(xSCHC, schcsub2);
    m[52] = NJ_FU(xSCHC, schcsub3);
    m[53] = NJ_FU(xSCHC, schcsub4);
    m[54] = NJ_FU(xSCHC, schctot);
    return m;
}

// Three pages of 33 fields; heading, total and description repeat on every page and edit the
// same three members.
constexpr std::array<FieldSpec, 99> make_list() {
    std::array<FieldSpec, 99> m{};
    for (int k = 0; k < 3; ++k) {
        m[33 * k + 0] = NJ_FU(xLIST, lsupp);
        m[33 * k + 1] = NJ_FU(xLIST, ltot);
        m[33 * k + 2] = NJ_FU(xLIST, ldesc);
        for (int j = 0; j < 15; ++j) {
            const int n = 15 * k + j;
            m[33 * k + 3 + 2 * j] = NJ_ELEM(xLIST, lbuffer, 45, Store::text, n);
            m[33 * k + 4 + 2 * j] = NJ_ELEM(xLIST, lamt, 45, Store::i32, n);
        }
    }
    return m;
}

}  // namespace fieldmap_detail

// Schedule B: 63 fields, six per row, then the three totals.
inline constexpr std::array<FieldSpec, 63> map_SCHB = fieldmap_detail::make_schb();
// Schedule C: 55 fields, five per row, then the five totals.
inline constexpr std::array<FieldSpec, 55> map_SCHC = fieldmap_detail::make_schc();
// Supporting detail list: 99 fields on three pages.
inline constexpr std::array<FieldSpec, 99> map_LIST = fieldmap_detail::make_list();

// Worksheet 1: 13 fields.
inline constexpr std::array<FieldSpec, 13> map_WS1 = {
    NJ_FU(xWS1, ws12),  NJ_FU(xWS1, ws13),  NJ_FU(xWS1, ws14),  NJ_FU(xWS1, ws15a),
    NJ_FU(xWS1, ws15b), NJ_FU(xWS1, ws15c), NJ_FU(xWS1, ws15d), NJ_FU(xWS1, ws16),
    NJ_FU(xWS1, ws17a), NJ_FU(xWS1, ws17b), NJ_FU(xWS1, ws17c), NJ_FU(xWS1, ws18),
    NJ_FU(xWS1, ws19),
};

// Estimated-tax worksheet: 32 fields.
inline constexpr std::array<FieldSpec, 32> map_ES = {
    NJ_FU(x40ES, escheck),   NJ_FU(x40ES, es1),    NJ_FU(x40ES, es2),
    NJ_FU(x40ES, es3),       NJ_FU(x40ES, es4a),   NJ_FU(x40ES, es4b),
    NJ_FU(x40ES, esmonths),  NJ_FU(x40ES, es4),    NJ_FU(x40ES, es5a),
    NJ_FU(x40ES, es5b),      NJ_FU(x40ES, es6),    NJ_FU(x40ES, es7),
    NJ_FU(x40ES, es8),       NJ_FU(x40ES, es9),    NJ_FU(x40ES, es10),
    NJ_FU(x40ES, es11),      NJ_FU(x40ES, es12),   NJ_FU(x40ES, es13),
    NJ_FU(x40ES, es14),      NJ_FU(x40ES, es15),   NJ_FU(x40ES, esinstalla),
    NJ_FU(x40ES, escredita), NJ_FU(x40ES, esduea), NJ_FU(x40ES, esinstallb),
    NJ_FU(x40ES, escreditb), NJ_FU(x40ES, esdueb), NJ_FU(x40ES, esinstallc),
    NJ_FU(x40ES, escreditc), NJ_FU(x40ES, esduec), NJ_FU(x40ES, esinstalld),
    NJ_FU(x40ES, escreditd), NJ_FU(x40ES, esdued),
};

// NJ-2450: 40 fields, seven per employer a-e, then the four totals.
inline constexpr std::array<FieldSpec, 40> map_2450 = {
    NJ_FU(x2450, who),           NJ_FU(x2450, namea),         NJ_FU(x2450, fedida),
    NJ_FU(x2450, njida),         NJ_FU(x2450, planida),       NJ_FU(x2450, wagesa),
    NJ_FU(x2450, unemploymenta), NJ_FU(x2450, disabilitya),   NJ_FU(x2450, nameb),
    NJ_FU(x2450, fedidb),        NJ_FU(x2450, njidb),         NJ_FU(x2450, planidb),
    NJ_FU(x2450, wagesb),        NJ_FU(x2450, unemploymentb), NJ_FU(x2450, disabilityb),
    NJ_FU(x2450, namec),         NJ_FU(x2450, fedidc),        NJ_FU(x2450, njidc),
    NJ_FU(x2450, planidc),       NJ_FU(x2450, wagesc),        NJ_FU(x2450, unemploymentc),
    NJ_FU(x2450, disabilityc),   NJ_FU(x2450, named),         NJ_FU(x2450, fedidd),
    NJ_FU(x2450, njidd),         NJ_FU(x2450, planidd),       NJ_FU(x2450, wagesd),
    NJ_FU(x2450, unemploymentd), NJ_FU(x2450, disabilityd),   NJ_FU(x2450, namee),
    NJ_FU(x2450, fedide),        NJ_FU(x2450, njide),         NJ_FU(x2450, planide),
    NJ_FU(x2450, wagese),        NJ_FU(x2450, unemploymente), NJ_FU(x2450, disabilitye),
    NJ_FU(x2450, line2a),        NJ_FU(x2450, line2b),        NJ_FU(x2450, line4),
    NJ_FU(x2450, line5),
};

// Worksheet 2: 5 fields.
inline constexpr std::array<FieldSpec, 5> map_WS2 = {
    NJ_FU(xWS2, qualify_you), NJ_FU(xWS2, qualify_sps), NJ_FU(xWS2, line2a),
    NJ_FU(xWS2, line2b),      NJ_FU(xWS2, line3),
};

#undef NJ_ELEM
#undef NJ_FU
#undef NJ_F40
#undef NJ_FIELD

// The map of form type t (0-10, the catalogue index); empty for type 0 (menu screens bind their
// own fields) and for any number outside the catalogue.
constexpr std::span<const FieldSpec> field_map(int type) {
    switch (type) {
        case FT_1040:
            return map_40;
        case FT_SCHA:
            return map_SCHA;
        case FT_SCHB:
            return map_SCHB;
        case FT_SCHC:
            return map_SCHC;
        case FT_LIST:
            return map_LIST;
        case FT_WS1:
            return map_WS1;
        case FT_ES:
            return map_ES;
        case FT_1040NR:
            return map_40NR;
        case FT_2450:
            return map_2450;
        case FT_WS2:
            return map_WS2;
        default:
            return {};
    }
}

// Field index of a member (and element) on form type t; -1 when the map has no such field. With
// a member bound to several fields (the list heading, total and description), the first.
constexpr int field_index(int type, std::string_view member, int element = -1) {
    const auto map = field_map(type);
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (member == map[i].member && map[i].element == element) return static_cast<int>(i);
    }
    return -1;
}

// Whether a screen field with data code letter `letter` and width `len` may show this field:
// texts are 'A' and must leave room for the NUL; one-character boxes are 'B' or 'Y'; 16-bit
// integers 'I'; 32-bit values are whole numbers 'N' or amounts '$', '%', 'Z', '@', 'X'.
constexpr bool letter_fits(const FieldSpec& f, char letter, int len) {
    switch (f.store) {
        case Store::text:
            return letter == 'A' && len >= 1 && len <= f.size - 1;
        case Store::box:
            return letter == 'B' || letter == 'Y';
        case Store::i16:
            return letter == 'I';
        case Store::i32:
            return letter == 'N' || letter == '$' || letter == '%' || letter == 'Z' ||
                   letter == '@' || letter == 'X';
    }
    return false;
}

// Reading and writing a field's value inside its record's bytes (records are packed to two
// bytes, so values are copied, never reached through a cast pointer).
inline int32_t load_i32(const void* record, const FieldSpec& f) {
    int32_t v;
    std::memcpy(&v, static_cast<const unsigned char*>(record) + f.offset, sizeof v);
    return v;
}
inline void store_i32(void* record, const FieldSpec& f, int32_t v) {
    std::memcpy(static_cast<unsigned char*>(record) + f.offset, &v, sizeof v);
}
inline int16_t load_i16(const void* record, const FieldSpec& f) {
    int16_t v;
    std::memcpy(&v, static_cast<const unsigned char*>(record) + f.offset, sizeof v);
    return v;
}
inline void store_i16(void* record, const FieldSpec& f, int16_t v) {
    std::memcpy(static_cast<unsigned char*>(record) + f.offset, &v, sizeof v);
}

// The program's records. Address of field i of form type t in f40 or u; nullptr when the map has
// no field i. For a supporting type the address is inside u whichever form's data u holds:
// the caller makes the type current first.
unsigned char* field_addr(int type, int field);
// The 32-bit value of field i of type t, 0 when the field is not a 32-bit field.
int32_t field_long(int type, int field);
// Stores v into field i of type t when that field is a 32-bit field; answers whether it stored.
bool set_field_long(int type, int field, int32_t v);

}  // namespace nj
