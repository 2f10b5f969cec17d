// Tests of the number and text utilities. The percentage routines are checked against a reference
// that redoes the single/double precision rule with integers only: every intermediate value is an
// exact dyadic number m x 2^e, rounded to 24 or 53 significant bits (to nearest, ties to even) by
// hand, so the reference does not share a single floating-point operation with the code.
#include "screen/ctools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/headless.h"
#include "screen/video.h"
#include "state/settings.h"
#include "testing/drives.h"

namespace nj {
namespace {

// ---- Amounts to text and back ------------------------------------------------------------------

struct FtoaCase {
    // Counted in units of the last decimal place shown: 123 with 2 decimals is 1.23, and 7 with 3
    // decimals is .007.
    int32_t value;
    int width;
    int decimals;
    const char* text;
};

TEST(Ftoa, FormatsRightJustifiedWithPointAndSign) {
    const FtoaCase cases[] = {
        {-1234, 8, 2, "  -12.34"},
        {0, 6, 2, "      "},
        {0, 0, 2, ""},
        {5, 4, 2, " .05"},
        {50, 4, 2, " .50"},
        {123, 5, 2, " 1.23"},
        {-5, 4, 2, "-.05"},
        {123456, 10, 2, "   1234.56"},
        {123456, 3, 2, "1234.56"},  // wider than the width: nothing is cut
        {42, 5, 0, "   42"},
        {-42, 3, 0, "-42"},
        {7, 5, 3, " .007"},
        {INT32_MAX, 12, 2, " 21474836.47"},
        {INT32_MIN, 12, 2, "-21474836.48"},
        {INT32_MIN, 1, 0, "-2147483648"},
    };
    for (const auto& c : cases) {
        char buf[32];
        // The fill leaves no NUL in the buffer, so the comparison depends on ftoa writing its own
        // terminator.
        std::memset(buf, 'x', sizeof buf);
        ftoa(c.value, buf, c.width, c.decimals);
        EXPECT_STREQ(buf, c.text) << c.value << " width " << c.width << " decimals " << c.decimals;
    }
}

// The cents are cut, not rounded: 99 gives "0.". The point counts towards the width, and a
// negative amount whose whole part is zero loses its sign, so -99 gives "0.".
TEST(Xftoa, ShowsTheWholePartAndAPoint) {
    const struct {
        int32_t value;
        int width;
        const char* text;
    } cases[] = {
        {123456, 6, " 1234."},
        {99, 3, " 0."},
        {0, 4, "    "},
        {-123456, 6, "-1234."},
        {-99, 2, "0."},
        {100, 1, "1."},
        {INT32_MIN, 4, "-21474836."},
        {INT32_MAX, 0, "21474836."},
    };
    for (const auto& c : cases) {
        char buf[32];
        xftoa(c.value, buf, c.width);
        EXPECT_STREQ(buf, c.text) << c.value;
    }
}

// INT16_MIN is the edge case here: its negation does not fit in 16 bits, and its text outgrows the
// width of 2.
TEST(Inttoa, ShowsDigitsAndBlanksForZero) {
    const struct {
        int16_t value;
        int width;
        const char* text;
    } cases[] = {
        {0, 3, "   "},
        {7, 3, "  7"},
        {-7, 3, " -7"},
        {INT16_MIN, 2, "-32768"},
        {INT16_MAX, 6, " 32767"},
    };
    for (const auto& c : cases) {
        char buf[16];
        inttoa(c.value, buf, c.width);
        EXPECT_STREQ(buf, c.text) << c.value;
    }
}

// Decimals past the second are cut, so 12.345 becomes 1234, and parentheses make the amount
// negative. With "12.5%" the division by a hundred is cut as well: 1250 becomes 12.
TEST(Stof, ReadsAmountsAndWholeNumbers) {
    const struct {
        const char* text;
        char letter;
        int32_t value;
    } cases[] = {
        {"12", '$', 1200},
        {"12.3", '$', 1230},
        {"12.345", '$', 1234},
        {"(15.00)", '$', -1500},
        {"1,234", 'N', 1234},
        {"12.", '$', 1200},
        {"  $1,234.56 ", '$', 123456},
        {"-.05", '%', -5},
        {"7.5", '%', 750},
        {"12%", '%', 12},  // a "%" scales by a hundred: 12 % is 0.12
        {"12.5%", '%', 12},
        {"1.2.34", '$', 1234},  // a second point starts the decimals again
        {"99", 'Z', 9900},
        {"99", '@', 9900},
        {"99", 'X', 9900},
        {"12.34", 'N', 1234},  // points do not count for whole numbers
        {"12.34", 'I', 1234},
        {"", '$', 0},
        {"abc", '$', 0},
        {"0.000000000000000000000000000001", '$', 0},  // far more decimals than digits kept
        {"21474836.47", '$', INT32_MAX},
        {"-21474836.48", '$', INT32_MIN},
        {"2147483647", 'N', INT32_MAX},
        {"-2147483648", 'N', INT32_MIN},
        {"00000000000000000000000012.00", '$', 1200},
        {"21474836.4799999999999999999", '$', INT32_MAX},
    };
    for (const auto& c : cases) {
        // Starts out true, so the check below passes only if stof clears the flag itself when the
        // value fits.
        bool overflow = true;
        EXPECT_EQ(stof(c.text, c.letter, &overflow), c.value) << c.text << " as " << c.letter;
        EXPECT_FALSE(overflow) << c.text;
        EXPECT_EQ(stof(c.text, c.letter), c.value) << c.text;
    }
}

// A result of 0 is also what a real zero gives, so the flag is the one way for a caller to tell
// the two apart. The figures 21474836.48 and -21474836.49 lie one cent outside the range on either
// side.
TEST(Stof, ReportsValuesBeyondA32BitAmount) {
    const struct {
        const char* text;
        char letter;
    } cases[] = {
        {"99999999.99", '$'},  // fits a twelve-character money field, not an amount
        {"21474836.48", '$'},
        {"-21474836.49", '$'},
        {"21474837", '$'},
        {"2147483648", 'N'},
        {"-2147483649", 'N'},
        {"123456789012345678901234567890", 'N'},
        {"99999999999999999999999999999999999999999", '$'},
    };
    for (const auto& c : cases) {
        bool overflow = false;
        EXPECT_EQ(stof(c.text, c.letter, &overflow), 0) << c.text;
        EXPECT_TRUE(overflow) << c.text;
    }
}

// Width 12 is exactly the length of "-21474836.48", the longest text here. The values around 2^24
// would show a detour through single precision, which cannot hold -16777217.
TEST(AmountText, RoundTripsThroughFtoaAndStof) {
    const int32_t values[] = {1,         -1,        5,        99,       100,
                              -1500,     123456,    9999999,  1234567,  -7654321,
                              INT32_MAX, INT32_MIN, 16777216, -16777217};
    for (int32_t v : values) {
        char buf[32];
        ftoa(v, buf, 12, 2);
        bool overflow = true;
        EXPECT_EQ(stof(buf, '$', &overflow), v) << buf;
        EXPECT_FALSE(overflow);
    }
}

// ---- round ------------------------------------------------------------------------------------

class WholeDollars : public ::testing::Test {
  protected:
    // whole_dol is a global and percent_of passes its result through round. Left at 'Y', it would
    // upset later tests, whose expected figures carry no rounding to dollars. TearDown also runs
    // after a failed test.
    void TearDown() override { whole_dol = 'N'; }
};

// Halves go away from zero: 1250 becomes 1300 and -1250 becomes -1300. At the extremes, adding 50
// cents before cutting would leave the 32-bit range, yet INT32_MAX must still give 2147483600.
TEST_F(WholeDollars, RoundsOnlyWhenWholeDollarsAreChosen) {
    const struct {
        int32_t amount, whole;
    } cases[] = {
        {1250, 1300},
        {-1249, -1200},
        {1249, 1200},
        {-1250, -1300},
        {50, 100},
        {49, 0},
        {-50, -100},
        {0, 0},
        {100, 100},
        {INT32_MAX, 2147483600},
        {INT32_MIN, -2147483600},
        {2147483599, 2147483600},
    };
    for (const auto& c : cases) {
        whole_dol = 'Y';
        EXPECT_EQ(round(c.amount), c.whole) << c.amount;
        whole_dol = 'N';
        EXPECT_EQ(round(c.amount), c.amount);
    }
}

// 6.25 % of 1,000.00 is 62.50, which becomes 63.00 in whole dollars.
TEST_F(WholeDollars, PercentOfPassesThroughRound) {
    whole_dol = 'Y';
    EXPECT_EQ(percent_of(100000, 625), 6300);
    whole_dol = 'N';
    EXPECT_EQ(percent_of(100000, 625), 6250);
}

// ---- The reference of the precision rule -------------------------------------------------------

__extension__ typedef unsigned __int128 u128;  // GCC and clang both have it
__extension__ typedef __int128 i128;

// A signed dyadic number (-1)^neg x m x 2^e.
struct Dy {
    // The sign is kept apart from the magnitude, so a zero may carry it too: mul of a negative
    // number and zero gives neg with m = 0. Code that asks for the sign must look at m as well.
    bool neg = false;
    // Not normalised: 1 x 2^1 and 2 x 2^0 are the same value, so two numbers cannot be compared
    // field by field.
    u128 m = 0;
    int e = 0;
};

// Position of the highest set bit, counted from 1: 5 gives 3, and 0 gives 0.
int bit_length(u128 m) {
    int n = 0;
    while (m != 0) {
        m >>= 1;
        ++n;
    }
    return n;
}

// Rounds to `bits` significant bits, to nearest with ties to even (no subnormals arise here).
Dy round_to(Dy x, int bits) {
    const int len = bit_length(x.m);
    if (len <= bits) return x;
    // At least 1 after the return above, so the shift by k - 1 below is never negative.
    const int k = len - bits;
    const u128 kept = x.m >> k;
    const u128 rest = x.m - (kept << k);
    const u128 half = u128{1} << (k - 1);
    u128 r = kept;
    // A tie goes to the even neighbour. To 3 bits, 11 splits into kept 5 and rest 1, a tie on an
    // odd number, and becomes 6 x 2 = 12; 9 has the even kept 4 and becomes 8. If the increment
    // carries out of the top, as 7 to 8, the result is a power of two and needs no second
    // rounding.
    if (rest > half || (rest == half && (kept & 1) != 0)) ++r;
    return Dy{x.neg, r, x.e + k};
}

Dy from_int(int64_t v) {
    // Widened before the negation, because the magnitude of INT64_MIN does not fit in 64 bits.
    return Dy{v < 0, static_cast<u128>(v < 0 ? -static_cast<i128>(v) : v), 0};
}

// Exact; the caller does the rounding. The mantissas must fit 128 bits together, and the largest
// pair used here is 53 + 24 bits.
Dy mul(Dy a, Dy b) {
    return Dy{a.neg != b.neg, a.m * b.m, a.e + b.e};
}

Dy add(Dy a, Dy b) {
    // Both mantissas are brought to the smaller exponent by shifting left, so no bit is lost. 3 x
    // 2^0 plus 1 x 2^-1 becomes 6 + 1 at exponent -1, which is 3.5.
    const int e = a.e < b.e ? a.e : b.e;
    const i128 am = static_cast<i128>(a.m << (a.e - e)) * (a.neg ? -1 : 1);
    const i128 bm = static_cast<i128>(b.m << (b.e - e)) * (b.neg ? -1 : 1);
    const i128 s = am + bm;
    return Dy{s < 0, static_cast<u128>(s < 0 ? -s : s), e};
}

// n / d rounded to `bits` significant bits (d != 0): enough quotient bits plus a sticky bit.
Dy div_round(int64_t n, int64_t d, int bits) {
    Dy r;
    r.neg = (n < 0) != (d < 0);
    const u128 un = static_cast<u128>(n < 0 ? -static_cast<i128>(n) : n);
    const u128 ud = static_cast<u128>(d < 0 ? -static_cast<i128>(d) : d);
    if (un == 0) return r;
    // Scales the numerator so that the integer quotient has at least bits + 3 bits, more than the
    // rounding keeps. For 1 / 3 at 24 bits the shift is 24 + 2 + 2 - 1 + 1 = 28, and 2^28 / 3 has
    // 27 bits.
    const int shift = bits + 2 + bit_length(ud) - bit_length(un) + 1;
    const u128 num = shift >= 0 ? un << shift : un;
    u128 q = num / ud;
    const bool sticky = num % ud != 0;
    // The extra lowest bit records a remainder. Without it a quotient slightly above a half would
    // look like an exact tie and could be rounded down to even.
    q = (q << 1) | (sticky ? 1 : 0);  // the sticky bit decides ties correctly
    r.m = q;
    // Undoes the scaling; the further 1 accounts for the sticky bit appended to the quotient.
    r.e = -(shift >= 0 ? shift : 0) - 1;
    return round_to(r, bits);
}

// Cuts towards zero like a C conversion to integer, because the shift works on the magnitude:
// -3332.8 gives -3332. A shift by 128 or more would be undefined, hence the separate zero for very
// small exponents.
int64_t cut(Dy x) {
    const u128 mag = x.e >= 0 ? x.m << x.e : (x.e <= -128 ? 0 : x.m >> -x.e);
    const int64_t v = static_cast<int64_t>(mag);
    return x.neg ? -v : v;
}

// The percentage routines are expected to stop at the 32-bit limits instead of wrapping. INT32_MAX
// at a rate of INT32_MAX scales to about 4.6 x 10^14 and must give INT32_MAX.
int64_t clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v;
}

// True for integers that single precision holds with room to spare. The bound is exclusive:
// 16777215 is small, 16777216 is not, and that decides between 24-bit and 53-bit arithmetic.
bool small(int64_t v) {
    return v > -(int64_t{1} << 24) && v < (int64_t{1} << 24);
}

// The float constants: the single-precision values nearest 1/10^4 and 5/10^5, found with
// integers (both mantissas lie in [2^23, 2^24)).
const Dy kFactor{false, ((u128{1} << 37) + 5000) / 10000, -37};
// Adding half the divisor turns the integer division into rounding to nearest. 5/10^5 is half of
// 1/10^4, so the mantissa equals that of kFactor and just the exponent is one lower.
const Dy kAddend{false, ((u128{5} << 38) + 50000) / 100000, -38};
const Dy kHalf{false, 1, -1};
const Dy kTenK{false, 10000, 0};

int32_t ref_percent_of(int32_t amount, int32_t rate) {
    // Needs 64 bits: the largest magnitude, INT32_MIN squared, is 2^62.
    const int64_t product = int64_t{amount} * rate;
    Dy scaled;
    if (small(product)) {
        // One rounding, straight to single. For 5000 the exact product lies just under 0.5,
        // because the stored factor is slightly below 1/10^4, and this rounding lifts it to 0.5.
        scaled = round_to(mul(from_int(product), kFactor), 24);
    } else {
        // Each rounding step counts, since rounding to 53 and then to 24 bits can differ from
        // rounding once. For 90002 x 2500 the product lies just under 22500.5, the last step makes
        // it 22500.5, and adding a half gives 22501.
        scaled = round_to(round_to(mul(round_to(from_int(product), 53), kFactor), 53), 24);
    }
    Dy half = kHalf;
    // Zero takes the subtracting branch too; 0 - 0.5 is cut to 0, so the result is the same. For
    // -5000 the sum is -0.5 - 0.5 = -1.
    half.neg = !(scaled.m != 0 && !scaled.neg);  // subtract when not positive
    return static_cast<int32_t>(clamp32(cut(round_to(add(scaled, half), 24))));
}

int32_t ref_calc_pct(int32_t n, int32_t d) {
    // Defines the result for a zero denominator, and must come first because div_round cannot take
    // one.
    if (d == 0) return 0;
    // One operand of 2^24 or more is enough to move the division, the addition and the
    // multiplication to double.
    const int bits = small(n) && small(d) ? 24 : 53;
    const Dy q = div_round(n, d, bits);
    // The addend rounds to a hundredth of a percent and is added for negative quotients as well. 2
    // / 3 gives .66672 and then 6667, but -1 / 3 gives -.33328 and then -3332, not -3333.
    const Dy s = round_to(add(q, kAddend), bits);
    // Whatever the working precision was, the value goes through single before it is cut.
    const Dy t = round_to(round_to(mul(s, kTenK), bits), 24);
    return static_cast<int32_t>(clamp32(cut(t)));
}

TEST(Reference, FloatConstantsAreTheNearestSingles) {
    EXPECT_EQ(static_cast<uint64_t>(kFactor.m), 13743895u);
    EXPECT_EQ(static_cast<uint64_t>(kAddend.m), 13743895u);
    // Ties the integer-made constant to the literal as compiled: 137438953472 is 2^37, and a
    // double holds the quotient exactly.
    EXPECT_EQ(static_cast<double>(0.0001f), 13743895.0 / 137438953472.0);
}

// ---- percent_of and calc_pct --------------------------------------------------------------------

TEST(PercentOf, WorkedFigures) {
    // Rates are in hundredths of a percent, so 625 is 6.25 %. The rows for 4999, 5000 and -5000
    // mark where the result turns from 0 to 1 or -1.
    const struct {
        int32_t amount, rate, result;
    } cases[] = {
        {100000, 625, 6250},      // 6.25 % of 1,000.00
        {5000, 1, 1},             // 5000 x the factor is stored as exactly 0.5
        {90002, 2500, 22501},     // a double product stored as 22500.5
        {350000, 10000, 350000},  // 3,500.00 at 100.00 %: the product needs more than 32 bits
        {-100000, 625, -6250},
        {0, 625, 0},
        {100000, 0, 0},
        {4999, 1, 0},
        {-5000, 1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percent_of(c.amount, c.rate), c.result) << c.amount << " x " << c.rate;
        // The reference must give the hand-worked figures too; otherwise the sweeps could agree on
        // a shared mistake.
        EXPECT_EQ(ref_percent_of(c.amount, c.rate), c.result) << c.amount << " x " << c.rate;
    }
}

// Results are in hundredths of a percent: 3333 stands for 33.33 %.
TEST(CalcPct, WorkedFigures) {
    const struct {
        int32_t n, d, result;
    } cases[] = {
        {1, 3, 3333}, {2, 3, 6667}, {5, 0, 0}, {1, 1, 10000}, {0, 7, 0}, {-1, 3, -3332},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calc_pct(c.n, c.d), c.result) << c.n << " / " << c.d;
        EXPECT_EQ(ref_calc_pct(c.n, c.d), c.result) << c.n << " / " << c.d;
    }
}

// A small deterministic generator for the sweeps.
struct Lcg {
    // The whole state. Each sweep starts from a fixed seed, so a failing pair comes up again on
    // the next run.
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005u + 1442695040888963407u;
        // The upper half is used because the low bits of a generator modulo 2^64 repeat after
        // short periods.
        return static_cast<uint32_t>(s >> 32);
    }
    // Both ends are included. lo must not exceed hi, and hi - lo is taken in 32 bits, so the span
    // must fit there.
    int32_t in(int32_t lo, int32_t hi) {
        return static_cast<int32_t>(lo + static_cast<int64_t>(next() % (uint64_t(hi - lo) + 1)));
    }
};

TEST(PercentOf, MatchesTheReferenceOverASweep) {
    // Edge operands: products just below, at and above 2^24, exact halves, the extremes.
    const int32_t amounts[] = {1,         2,         4999,     5000,    5001,      15000,
                               16777215,  16777216,  16777217, 8388608, 4194304,   1677721,
                               1677722,   99999999,  350000,   90002,   -16777215, -16777216,
                               INT32_MAX, INT32_MIN, -5000,    -15000,  1000000,   2500};
    // Paired with the amounts above, these land on either side of the precision switch: 1677721 x
    // 10 is 16777210, 1677722 x 10 is 16777220, and 4194304 x 4 is exactly 2^24.
    const int32_t rates[] = {1,     2,     3,     4,    10,    100,       625,
                             1000,  1500,  2500,  3333, 5000,  6667,      9999,
                             10000, 10001, 20000, -1,   -2500, INT32_MAX, INT32_MIN};
    for (int32_t a : amounts)
        for (int32_t r : rates)
            ASSERT_EQ(percent_of(a, r), ref_percent_of(a, r)) << a << " x " << r;
    Lcg g{12345};
    for (int i = 0; i < 200000; ++i) {
        int32_t a, r;
        switch (i % 4) {
            case 0:  // everyday amounts and rates
                a = g.in(-10000000, 100000000);
                r = g.in(0, 10000);
                break;
            case 1:  // products around 2^24
                // The rate is drawn first because the amount is derived from it. The division
                // drops up to r - 1, so products run from 263 below 2^24 to 200 above it.
                r = g.in(1, 64);
                a = (16777216 + g.in(-200, 200)) / r;
                break;
            case 2:  // products that end in a half: 10000 k + 5000
                r = 1;
                // At most 300005000, which still fits the 32-bit amount.
                a = g.in(0, 30000) * 10000 + 5000;
                break;
            default:  // anything
                a = static_cast<int32_t>(g.next());
                r = static_cast<int32_t>(g.next());
                break;
        }
        // ASSERT ends the test at the first mismatch instead of reporting up to 200000 of them.
        ASSERT_EQ(percent_of(a, r), ref_percent_of(a, r)) << a << " x " << r;
    }
}

TEST(CalcPct, MatchesTheReferenceOverASweep) {
    // Includes INT32_MIN over -1, whose quotient does not fit in 32 bits.
    const int32_t values[] = {1,         2,         3,         7,        9999,      10000,
                              16777215,  16777216,  16777217,  33554431, -1,        -3,
                              INT32_MAX, INT32_MIN, 123456789, 5,        100000000, 6};
    for (int32_t n : values)
        for (int32_t d : values) ASSERT_EQ(calc_pct(n, d), ref_calc_pct(n, d)) << n << " / " << d;
    Lcg g{777};
    for (int i = 0; i < 200000; ++i) {
        int32_t n, d;
        switch (i % 3) {
            case 0:  // a part of a whole, as the returns use it
                // The whole is drawn first, as it bounds the part. It starts at 1 and runs past
                // 2^24, so both precisions are covered.
                d = g.in(1, 50000000);
                n = g.in(0, d);
                break;
            case 1:  // one operand beyond 2^24
                n = g.in(16777000, 40000000);
                d = g.in(1, 40000000);
                break;
            default:
                n = static_cast<int32_t>(g.next());
                d = static_cast<int32_t>(g.next());
                break;
        }
        ASSERT_EQ(calc_pct(n, d), ref_calc_pct(n, d)) << n << " / " << d;
    }
}

// ---- Fixed-width texts ------------------------------------------------------------------------

TEST(FixedWidth, FillBlanksCompressShrink) {
    char buf[16];
    // The buffer is not initialised, so the terminator has to come from fill, which therefore
    // needs n + 1 bytes.
    fill(buf, '*', 5);
    EXPECT_STREQ(buf, "*****");
    fill(buf, '*', 0);
    EXPECT_STREQ(buf, "");

    // Blanks are counted anywhere in the text: one in front, one inside and two at the end.
    EXPECT_EQ(blanks(" a b  "), 4);
    EXPECT_EQ(blanks(""), 0);

    // compress drops inner blanks too, while shrink below cuts just the trailing ones.
    std::strcpy(buf, " C:\\ T AX ");
    compress(buf);
    EXPECT_STREQ(buf, "C:\\TAX");
    std::strcpy(buf, "    ");
    compress(buf);
    EXPECT_STREQ(buf, "");

    std::strcpy(buf, " ab c  ");
    shrink(buf);
    EXPECT_STREQ(buf, " ab c");
    std::strcpy(buf, "   ");
    shrink(buf);
    EXPECT_STREQ(buf, "");
}

// Trailing blanks move to the front and the length stays the same. Inner blanks keep their place,
// so "a b " becomes " a b".
TEST(FixedWidth, RightJustify) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"12  ", "  12"}, {"  12", "  12"}, {"    ", "    "},
        {"", ""},         {"a b ", " a b"}, {"x", "x"},
    };
    for (const auto& c : cases) {
        char buf[16];
        std::strcpy(buf, c.in);
        right_jfy(buf);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
    }
}

// A shift keeps the length and fills with blanks. To the left, the k leading characters must be
// blank; to the right, characters fall off the end and k must be below the length. A refused shift
// returns -1 and leaves the text alone.
TEST(FixedWidth, ShiftLeftAndRight) {
    const struct {
        bool left;
        const char* in;
        int k;
        int result;
        const char* out;
    } cases[] = {
        {true, "  ab", 2, 1, "ab  "},   {true, "  ab", 1, 1, " ab "},
        {true, "ab", 1, -1, "ab"},      {true, " ab", 2, -1, " ab"},
        {true, "ab", 0, 1, "ab"},       {true, "  ", 2, 1, "  "},
        {false, "abcd", 2, 1, "  ab"},  {false, "abcd", 3, 1, "   a"},
        {false, "abcd", 4, -1, "abcd"}, {false, "", 0, -1, ""},
        {false, "ab", -1, -1, "ab"},    {true, "ab", -1, -1, "ab"},
    };
    for (const auto& c : cases) {
        char buf[16];
        std::strcpy(buf, c.in);
        EXPECT_EQ(c.left ? shiftl(buf, c.k) : shiftr(buf, c.k), c.result) << c.in << " " << c.k;
        EXPECT_STREQ(buf, c.out) << c.in << " " << c.k;
    }
}

TEST(FixedWidth, LocCharAndNewStr) {
    EXPECT_EQ(loc_char("a.b.c", 0, '.'), 1);
    // The position counts from the beginning of the text, not from the start argument.
    EXPECT_EQ(loc_char("a.b.c", 2, '.'), 3);
    EXPECT_EQ(loc_char("a.b.c", 4, '.'), -1);
    EXPECT_EQ(loc_char("abc", 10, 'a'), -1);
    EXPECT_EQ(loc_char("abc", -1, 'a'), -1);

    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // The source is longer than n, so new_str must add the NUL itself, where strncpy would leave
    // none.
    new_str(buf, "abcdef", 3);
    EXPECT_STREQ(buf, "abc");
    std::memset(buf, 'x', sizeof buf);
    new_str(buf, "ab", 5);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(buf[3], 'x');  // nothing written past the NUL
    new_str(buf, "ab", 0);
    EXPECT_STREQ(buf, "");
}

// ---- read_rec -----------------------------------------------------------------------------------

TEST(ReadRec, ReadsLinesWithinTheCallersBuffer) {
    testing::TempDrives td;
    // With a capacity of 6, five characters fit: "second" loses its last letter. Dropped CRs take
    // no room, so the fourth line yields "abcde", and the rest of it must not turn up as a line of
    // its own.
    td.write("C/NJ91/LINES.TXT", "first\r\nsecond\n\r\nab\r\rcdefghij\nx\n\nlast");
    // Lines, CRs and cut-off tails fall across the stream's reads at every buffer size.
    for (const std::size_t buffer : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                     std::size_t{7}, plat::Stream::kBufferSize}) {
        plat::Stream s;
        ASSERT_TRUE(s.open("C:\\NJ91\\LINES.TXT", "r", buffer));
        char mem[12];
        std::memset(mem, '#', sizeof mem);
        char* buf = mem + 2;  // capacity 6, guarded on both sides
        const struct {
            int result;
            const char* text;
        } lines[] = {
            {1, "first"}, {1, "secon"}, {1, ""},     {1, "abcde"},
            {1, "x"},     {1, ""},      {0, "last"},  // a last line without LF is not delivered
            {0, ""},
        };
        for (const auto& l : lines) {
            EXPECT_EQ(read_rec(buf, 6, s), l.result) << l.text << " buffer " << buffer;
            // The buffer is compared just for delivered lines; after a 0 its content is left open.
            if (l.result == 1) {
                EXPECT_STREQ(buf, l.text) << "buffer " << buffer;
            }
        }
        // buf covers mem[2] to mem[7], so these are the guard bytes before and after it.
        for (int i : {0, 1, 8, 9, 10, 11}) EXPECT_EQ(mem[i], '#') << i << " buffer " << buffer;
    }
}

// A line is consumed whole even when little or nothing of it can be stored. The calls with
// capacity 1 and 0 use up "abc" and "def", so the third call finds the end of the file.
TEST(ReadRec, TinyCapacities) {
    testing::TempDrives td;
    td.write("C/NJ91/T.TXT", "abc\ndef\n");
    plat::Stream s;
    ASSERT_TRUE(s.open("C:\\NJ91\\T.TXT", "r"));
    char buf[2] = {'#', '#'};
    EXPECT_EQ(read_rec(buf, 1, s), 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(buf[1], '#');
    buf[0] = '#';
    EXPECT_EQ(read_rec(buf, 0, s), 1);  // nothing may be written at all
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(read_rec(buf, 2, s), 0);
}

// ---- abend -----------------------------------------------------------------------------------

// Reports, at exit, row 24 of the screen, whether the cursor is shown and the bells sounded.
void report_screen_at_exit() {
    const std::string dump = plat::headless_dump();
    std::size_t row = 0;
    // Each of the 23 passes moves to the character after the next line feed, which leaves row at
    // the start of screen row 24.
    for (int r = 1; r < 24; ++r) row = dump.find('\n', row) + 1;
    int cr = 0, cc = 0, start = 0;
    get_cursor_pos(&cr, &cc, &start);
    // Goes to standard error because that is the output a death test matches against its pattern.
    std::fprintf(stderr, "row24=[%s] cursor=%s bells=%d\n",
                 dump.substr(row, dump.find('\n', row) - row).c_str(),
                 start == 0x20 ? "hidden" : "shown", plat::headless_bells());
}

TEST(AbendDeathTest, ShowsTheMessageAndEndsWithStatusEight) {
    const struct {
        int16_t n;
        const char* report;
    } cases[] = {
        {0, "row24=\\[  Program disk not in B: or not installed\\] cursor=shown bells=1"},
        {4, "row24=\\[  Not enough memory\\] cursor=shown bells=1"},
        {8, "row24=\\[\\] cursor=shown bells=0"},
    };
    // EXPECT_EXIT runs the block in a child process, so the screen state and the exit handler do
    // not reach the other cases. The handler is registered before abend, which does not return.
    // Message 8 has no text and rings no bell, yet the old row of '#' must still be gone.
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                plat::console_start_headless();
                get_cursor_size();
                scr_attr = 0x07;
                scr_putcm(24, 1, '#', 53);  // an older, longer text
                set_cursor(1);
                std::atexit(report_screen_at_exit);
                abend(c.n);
            },
            ::testing::ExitedWithCode(8), c.report);
    }
}

}  // namespace
}  // namespace nj
