#pragma once
// Amount arithmetic of the computations. Amounts are signed 32-bit cents; sums, differences and
// integer products are formed in 64 bits and stored back saturated to the member's range, so an
// absurd return shows a capped figure instead of a wrapped one.
//
// Products with rates and fractions follow the program's precision rule: an integer whose
// magnitude is below 2^24 enters floating point as a float, a larger one as a double; constants
// are floats; float op float is a float (rounded to nearest even), any other mix a double;
// storing into a float rounds. Each step below spells out the type it forms.
// The rule is kept to the bit, cents a decimal sum would not give included: docs/fidelity.md,
// "The computation".
#include <cstdint>
#include <limits>

namespace nj {

// The value stored into a member of type T: v capped to T's range.
template <class T = int32_t>
constexpr T sat(int64_t v) {
    constexpr int64_t lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    return static_cast<T>(v < lo ? lo : v > hi ? hi : v);
}

constexpr int32_t add(int64_t a, int64_t b) {
    return sat(a + b);
}
constexpr int32_t sub(int64_t a, int64_t b) {
    return sat(a - b);
}
template <class... Ts>
constexpr int32_t sum(Ts... v) {
    return sat((int64_t{0} + ... + int64_t{v}));
}
constexpr int32_t max0(int32_t v) {
    return v < 0 ? 0 : v;
}
constexpr int32_t min32(int32_t a, int32_t b) {
    return a < b ? a : b;
}

// Whether an integer enters floating point as a float (magnitude below 2^24).
constexpr bool enters_as_float(int64_t v) {
    constexpr int64_t limit = int64_t{1} << 24;
    return v > -limit && v < limit;
}

// Truncation toward zero to whole cents, capped to the 32-bit range.
constexpr int32_t trunc_cents(double v) {
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
constexpr int32_t trunc_cents(float v) {
    return trunc_cents(static_cast<double>(v));
}

// The float nearest 1/12, the proration constant of the exemptions.
inline constexpr float one_twelfth = 1.0f / 12.0f;

// product x 1/12, truncated to cents (before the whole-dollar rule): the product of an amount by
// a number of months, prorated to twelfths.
inline int32_t twelfths(int64_t product) {
    if (enters_as_float(product)) {
        const float r = static_cast<float>(product) * one_twelfth;  // float x float: a float
        return trunc_cents(r);
    }
    const double r = static_cast<double>(product) * one_twelfth;  // double x float: a double
    return trunc_cents(r);
}

// amount x months x 1/12, truncated to cents (before the whole-dollar rule), with the two factors
// entering floating point apart: the resident exemption proration. Below 2^24 each is a float and
// so is their product; a larger factor enters as a double and makes the product a double.
inline int32_t twelfths_of(int64_t amount, int64_t months) {
    if (enters_as_float(amount) && enters_as_float(months)) {
        const float p = static_cast<float>(amount) * static_cast<float>(months);  // a float
        const float r = p * one_twelfth;  // float x float: a float
        return trunc_cents(r);
    }
    const double p = static_cast<double>(amount) * static_cast<double>(months);  // a double
    return trunc_cents(p * one_twelfth);  // double x float: a double
}

// amount x ratio, the ratio a float: truncated to cents (before the whole-dollar rule).
inline int32_t times_ratio(int32_t amount, float ratio) {
    if (enters_as_float(amount)) {
        const float r = static_cast<float>(amount) * ratio;  // float x float: a float
        return trunc_cents(r);
    }
    const double r = static_cast<double>(amount) * ratio;  // double x float: a double
    return trunc_cents(r);
}

// num / den stored as a float, whatever the size of its operands (den not 0).
inline float ratio_of(int64_t num, int64_t den) {
    if (enters_as_float(num) && enters_as_float(den)) {
        const float q = static_cast<float>(num) / static_cast<float>(den);  // float / float
        return q;
    }
    const double q = static_cast<double>(num) / static_cast<double>(den);  // a double ...
    return static_cast<float>(q);                                          // ... stored as a float
}

}  // namespace nj
