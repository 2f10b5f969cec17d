#pragma once
// A return in memory for the computation tests: a fresh main form, supporting copies attached to
// lines, and a Storage that keeps every copy's values the way the temporary storage does (one
// copy in u, the others aside) and records which copies were made current.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "screen/ctools.h"
#include "state/catalog.h"
#include "state/settings.h"
#include "tax/njrecalc.h"

namespace nj::taxtest {

class CopyStorage : public Storage {
  public:
    taxvalues data[max_actforms]{};  // values of the copies not in u
    int in_u = -1;                   // active-form index whose values are in u
    int current[form_types]{};       // per type, the current copy's active-form index
    std::vector<int> selected;       // indices passed to select, in order
    std::vector<int> opened;         // indices passed to open_copy, in order

    // A type whose copy was never made current has its first copy's values.
    void swap_data(int type) override {
        if (type <= 0 || type >= form_types) return;
        const int i = current[type] > 0 ? current[type] : form[type].firstcpy;
        if (i > 0) bring(i);
    }
    void select(int type, int index) override {
        selected.push_back(index);
        make_current(type, index);
    }
    void open_copy(int type, int index) override {
        opened.push_back(index);
        make_current(type, index);
    }
    int track_chain(int type, int copy) override {
        if (type == FT_1040 || type == FT_1040NR) return 0;
        for (int i = 1; i <= ctr5; ++i)
            if (actforms[i].aform == type && actforms[i].copy == copy) return i;
        return -1;
    }

    // The values of copy `index`, wherever they are now.
    taxvalues& values(int index) { return index == in_u ? u : data[index]; }

  private:
    void make_current(int type, int index) {
        if (type == FT_1040 || type == FT_1040NR || type <= 0 || type >= form_types) return;
        current[type] = index;
        bring(index);
    }
    void bring(int index) {
        if (index == in_u) return;
        if (in_u >= 0) std::memcpy(&data[in_u], &u, sizeof u);
        std::memcpy(&u, &data[index], sizeof u);
        in_u = index;
    }
};

// The value of a record member, copied: the records are packed to two bytes, so a 32-bit member
// may not be bound to a reference (as the test macros do with their arguments).
constexpr int32_t val(int32_t v) {
    return v;
}

// An empty return whose main form is `main_type`: single, taxpayer exemption, nothing entered.
inline void fresh_return(int main_type = FT_1040) {
    std::memset(&f40, 0, sizeof f40);
    std::memset(&u, 0, sizeof u);
    std::memset(actforms, 0, sizeof actforms);
    for (table4& t : form) {
        t.inuse = t.firstcpy = t.lastcpy = t.copyinmem = 0;
        t.maxcopy = 1;
    }
    form[FT_2450].maxcopy = 2;
    form[FT_LIST].maxcopy = 45;
    for (int t = 0; t < form_types; ++t) std::memset(status_array(t), 0, status_bytes);
    std::memset(fSAVE, 0, sizeof fSAVE);
    ctr5 = 0;
    actforms[0].aform = static_cast<unsigned char>(main_type);
    actforms[0].copy = 1;
    actforms[0].diskadr = -1;
    form[main_type].inuse = 1;
    whole_dol = 'N';
    f40.filstat = '1';
    f40.exy = 'X';
}

// Adds a copy of `type` supporting line `line` of the copy at `parent`; answers its index.
inline int attach(int type, int parent = 0, int line = 0) {
    const int i = ++ctr5;
    table5& e = actforms[i];
    e.aform = static_cast<unsigned char>(type);
    e.copy = ++form[type].inuse;
    e.supf = actforms[parent].aform;
    e.supc = actforms[parent].copy;
    e.supl = e.supl2 = static_cast<unsigned char>(line);
    e.lvl = static_cast<unsigned char>(actforms[parent].lvl + 1);
    e.diskadr = -1;
    if (form[type].firstcpy == 0) form[type].firstcpy = static_cast<unsigned char>(i);
    form[type].lastcpy = static_cast<unsigned char>(i);
    return i;
}

// Dollars and cents written as the forms show them: dollars(1234.56) == 123456.
constexpr int32_t dollars(double d) {
    return static_cast<int32_t>(d < 0 ? d * 100 - 0.5 : d * 100 + 0.5);
}

// The precision rule written out on its own, for reference results: a value is a float or a
// double; an integer below 2^24 in magnitude is a float, a larger one a double; constants are
// floats; float op float is a float, any other mix a double; storing into a float rounds.
struct Fp {
    bool single;
    double v;  // when single, a value a float holds exactly

    static Fp integer(int64_t i) {
        if (std::llabs(i) < (int64_t{1} << 24)) return {true, static_cast<float>(i)};
        return {false, static_cast<double>(i)};
    }
    static Fp constant(float c) { return {true, c}; }
    Fp stored_as_float() const { return {true, static_cast<float>(v)}; }
    int64_t cut() const { return static_cast<int64_t>(std::trunc(v)); }

    template <class Op>
    static Fp apply(Fp a, Fp b, Op op) {
        if (a.single && b.single) {
            const float r = op(static_cast<float>(a.v), static_cast<float>(b.v));
            return {true, r};
        }
        return {false, op(a.v, b.v)};
    }
    friend Fp operator+(Fp a, Fp b) {
        return apply(a, b, [](auto x, auto y) { return x + y; });
    }
    friend Fp operator-(Fp a, Fp b) {
        return apply(a, b, [](auto x, auto y) { return x - y; });
    }
    friend Fp operator*(Fp a, Fp b) {
        return apply(a, b, [](auto x, auto y) { return x * y; });
    }
    friend Fp operator/(Fp a, Fp b) {
        return apply(a, b, [](auto x, auto y) { return x / y; });
    }
};

// The whole-dollar rule, written out: halves go up in magnitude, the sign is kept.
inline int64_t ref_round(int64_t v, char whole) {
    if (whole != 'Y') return v;
    const int64_t mag = v < 0 ? -v : v, rest = mag % 100;
    const int64_t r = rest < 50 ? mag - rest : mag - rest + 100;
    return v < 0 ? -r : r;
}

}  // namespace nj::taxtest
