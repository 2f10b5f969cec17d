// The tax from the rate tables, the percentages and the twelfths proration: worked figures, and a
// sweep against results formed from the precision rule itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "state/settings.h"
#include "tax/amount.h"
#include "tax/njrecalc.h"
#include "tax/tax_testing.h"

namespace nj {
namespace {

using taxtest::dollars;
using taxtest::Fp;

// Checks the tax, percentage and proration arithmetic twice over. Tables of worked figures pin
// single results, and sweeps compare many inputs with reference functions that spell out the same
// steps in the Fp type of the test helpers. The sweeps gather where results are likely to differ:
// at bracket bounds and around 2^24, beyond which a float no longer holds every integer. The
// filing status and the whole-dollar switch are globals, so tests set them before the calls that
// depend on them.
TEST(Tax, WorkedFigures) {
    struct Case {
        char status;
        char whole;
        int32_t income;
        int32_t tax;
    };
    // For 25,000.50 the part above 20,000.00 is 5,000.50; 2.5% of it is 125.0125, which with the
    // base of 400.00 is cut to 525.01. With whole dollars the result is rounded afterwards, to
    // 525.00.
    const Case cases[] = {
        {'1', 'N', 0, 0},
        {'1', 'N', 1, 0},  // 0.02 cents, cut
        {'1', 'N', dollars(20000.00), dollars(400.00)},
        {'1', 'N', dollars(20000.01), dollars(400.00)},
        {'1', 'N', dollars(25000.50), dollars(525.01)},
        {'1', 'N', dollars(33333.33), dollars(733.33)},
        {'1', 'N', dollars(50000.00), dollars(1675.00)},
        {'1', 'N', dollars(100000.00), dollars(5050.00)},
        {'2', 'N', dollars(12345.67), dollars(246.91)},
        {'2', 'N', dollars(150000.00), dollars(6900.00)},
        {'2', 'N', dollars(200000.00), dollars(10400.00)},
        {'1', 'Y', dollars(25000.50), dollars(525.00)},
        {'1', 'Y', dollars(33333.33), dollars(733.00)},
        {'2', 'Y', dollars(12345.67), dollars(247.00)},
        {'2', 'Y', dollars(200000.00), dollars(10400.00)},
        // Status "3" takes the A tables, "4" and "5" the B tables.
        {'3', 'N', dollars(50000.00), dollars(1675.00)},
        {'4', 'N', dollars(50000.00), dollars(1150.00)},
        {'5', 'N', dollars(50000.00), dollars(1150.00)},
        // A status that is no digit at all is not "1" or "3": the B tables.
        {' ', 'N', dollars(50000.00), dollars(1150.00)},
        // At the bounds of the brackets.
        {'1', 'N', dollars(35000.00), dollars(775.00)},
        {'1', 'N', dollars(40000.00), dollars(1025.00)},
        {'1', 'N', dollars(75000.00), dollars(3300.00)},
        {'2', 'N', dollars(70000.00), dollars(1850.00)},
        {'2', 'N', dollars(80000.00), dollars(2350.00)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.status << " " << c.whole << " " << c.income);
        taxtest::fresh_return();
        f40.filstat = c.status;
        whole_dol = c.whole;
        EXPECT_EQ(tax(c.income, 'T'), c.tax);
        EXPECT_EQ(tax(c.income, 'E'), c.tax);  // the worksheet's tables hold the same values
    }
}

TEST(Tax, LookupFindsTheBracketBelowABound) {
    struct Case {
        const taxtbl* table;
        int32_t income;
        int row;
    };
    // An income on a bound stays in the row below, 2000000 in row 0, and one cent more moves to
    // row 1. Negative income has no row below it and gets row 0, and the largest income must stop
    // before the end row.
    const Case cases[] = {
        {tblnjA, -5, 0},
        {tblnjA, 0, 0},
        {tblnjA, 2000000, 0},
        {tblnjA, 2000001, 1},
        {tblnjA, 7500000, 3},
        {tblnjA, 7500001, 4},
        {tblnjA, std::numeric_limits<int32_t>::max(), 4},
        {tblnjB, 15000000, 4},
        {tblnjB, 15000001, 5},
        {tblnjB, std::numeric_limits<int32_t>::max(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.income);
        // Addresses are compared, so the very row is checked and not just one with equal values.
        EXPECT_EQ(&lookup(c.table, c.income), &c.table[c.row]);
    }
    // The worksheet's tables carry the return's values.
    for (int r = 0; r < 6; ++r) {
        // The end row is compared as well, so the two tables must also stop at the same place.
        EXPECT_EQ(tblnjes1[r].over, tblnjA[r].over);
        EXPECT_EQ(tblnjes1[r].basetax, tblnjA[r].basetax);
        EXPECT_EQ(tblnjes1[r].rate, tblnjA[r].rate);
    }
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(tblnjes2[r].over, tblnjB[r].over);
        EXPECT_EQ(tblnjes2[r].basetax, tblnjB[r].basetax);
        EXPECT_EQ(tblnjes2[r].rate, tblnjB[r].rate);
    }
}

// The brackets as the rate schedules state them, dollars over, base tax, rate.
struct Bracket {
    double over, base;
    // Kept a float like the rate in taxtbl: 0.065f and the double 0.065 are different numbers and
    // could lead to different cents.
    float rate;
};
// Each base is the tax at the bound, as 775 = 400 + 15,000 x 2.5%. The rows must ascend from 0,
// because reference_tax keeps the last one below the income.
const std::vector<Bracket> schedule_single = {{0, 0, 0.02f},
                                              {20000, 400, 0.025f},
                                              {35000, 775, 0.05f},
                                              {40000, 1025, 0.065f},
                                              {75000, 3300, 0.07f}};
// Here 1,150 = 400 + 30,000 x 2.5%, and the last base is 6,900 = 2,350 + 70,000 x 6.5%.
const std::vector<Bracket> schedule_joint = {{0, 0, 0.02f},         {20000, 400, 0.025f},
                                             {50000, 1150, 0.035f}, {70000, 1850, 0.05f},
                                             {80000, 2350, 0.065f}, {150000, 6900, 0.07f}};

// Forms the expected tax without lookup or the cent tables: it scans every bracket, needs no end
// row, and leaves k at 0 for an income of 0.
int64_t reference_tax(int32_t income, char status, char whole) {
    const auto& s = status == '1' || status == '3' ? schedule_single : schedule_joint;
    std::size_t k = 0;  // the highest bracket whose lower bound lies below the income
    for (std::size_t i = 0; i < s.size(); ++i)
        if (dollars(s[i].over) < income) k = i;
    const int64_t d = int64_t{income} - dollars(s[k].over);
    const Fp t = Fp::integer(dollars(s[k].base)) + Fp::integer(d) * Fp::constant(s[k].rate);
    // The cut to cents comes before the whole-dollar rounding, the order tax() uses; the other way
    // round could change the dollar.
    return taxtest::ref_round(t.cut(), whole);
}

// Incomes from cents to the top of the range: every cent near the bracket bounds, a fine run of
// small incomes, and a geometric run to 2^31.
std::vector<int32_t> incomes() {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < 20000; ++i) v.push_back(i);
    // The bounds of both schedules, each with 3.00 on either side, so every status also meets
    // bounds that are not its own.
    for (double b : {20000.0, 35000.0, 40000.0, 50000.0, 70000.0, 75000.0, 80000.0, 150000.0})
        for (int32_t d = -300; d <= 300; ++d) v.push_back(dollars(b) + d);
    // Steps of about 0.1%; the 64-bit x keeps x * 1001 from overflowing near the top of the range.
    for (int64_t x = 20000; x < std::numeric_limits<int32_t>::max(); x = x * 1001 / 1000 + 7)
        v.push_back(static_cast<int32_t>(x));
    // 15000000 is the last bound of the B tables, so there the difference from the bound runs from
    // 500 below 2^24 to 499 above it.
    for (int64_t x = 16777216 - 500; x < 16777216 + 500; ++x)
        v.push_back(static_cast<int32_t>(x + 15000000));  // where the difference reaches 2^24
    // The geometric run stops short of the maximum, so it is added by hand.
    v.push_back(std::numeric_limits<int32_t>::max());
    return v;
}

TEST(Tax, AgreesWithThePrecisionRuleOverEveryStatus) {
    const auto sweep = incomes();
    for (char whole : {'N', 'Y'})
        for (char status : {'1', '2', '3', '4', '5'}) {
            taxtest::fresh_return();
            f40.filstat = status;
            whole_dol = whole;
            // Mismatches are all counted but only the first five printed for each combination, so
            // a broken rule does not flood the log; the check after the loop still fails the test.
            int failures = 0;
            for (int32_t income : sweep) {
                const int64_t want = reference_tax(income, status, whole);
                if (tax(income, 'T') != want && ++failures <= 5)
                    ADD_FAILURE() << "status " << status << " whole " << whole << " income "
                                  << income << ": " << tax(income, 'T') << " != " << want;
            }
            EXPECT_EQ(failures, 0);
        }
}

// Rates are in hundredths of a percent. Half a cent is added away from zero and the sum cut: 90002
// at 2500 is 22500.5, plus 0.5 gives 22501. The product and the sum are each narrowed to a float,
// which can itself move a result, so neither step may be merged with the next.
int64_t reference_percent_of(int32_t amount, int32_t rate, char whole) {
    const Fp p = (Fp::integer(int64_t{amount} * rate) * Fp::constant(0.0001f)).stored_as_float();
    const Fp half = Fp::constant(0.5f);
    const Fp q = (p.v > 0 ? p + half : p - half).stored_as_float();
    return taxtest::ref_round(q.cut(), whole);
}

// Adding 0.00005 before scaling makes the final cut round to the nearest hundredth of a percent:
// 2/3 becomes 0.66672 and gives 6667, 1/3 becomes 0.33338 and gives 3333. A zero divisor is
// answered before the division.
int64_t reference_calc_pct(int32_t num, int32_t den) {
    if (den == 0) return 0;
    const Fp r =
        ((Fp::integer(num) / Fp::integer(den) + Fp::constant(0.00005f)) * Fp::constant(10000.0f))
            .stored_as_float();
    return r.cut();
}

TEST(Percentages, WorkedFigures) {
    taxtest::fresh_return();
    EXPECT_EQ(percent_of(5000, 1), 1);  // 0.49999998 rounds to the float 0.5, and up
    EXPECT_EQ(percent_of(90002, 2500), 22501);
    EXPECT_EQ(percent_of(100000, 625), 6250);
    // The mirror of the line above: a negative amount rounds away from zero in the same way.
    EXPECT_EQ(percent_of(-100000, 625), -6250);
    EXPECT_EQ(calc_pct(1, 3), 3333);
    EXPECT_EQ(calc_pct(2, 3), 6667);
    EXPECT_EQ(calc_pct(5, 0), 0);
    EXPECT_EQ(calc_pct(123456, 1000000), 1235);
}

TEST(Percentages, AgreeWithThePrecisionRule) {
    std::vector<int32_t> amounts;
    // Every cent in the small range, negatives included, then steps of about 1.3% up to the top.
    for (int32_t a = -3000; a <= 30000; a += 1) amounts.push_back(a);
    for (int64_t a = 30000; a < std::numeric_limits<int32_t>::max(); a = a * 1013 / 1000 + 3)
        amounts.push_back(static_cast<int32_t>(a));
    const int32_t rates[] = {1, 200, 625, 2500, 3333, 5000, 9999, 10000};
    for (char whole : {'N', 'Y'}) {
        whole_dol = whole;
        int failures = 0;
        for (int32_t rate : rates)
            for (int32_t a : amounts) {
                // Pairs whose product does not fit 32 bits are left out; at a rate of 10000 that
                // is every amount above 214,748 cents. The product is widened first so that the
                // test itself does not overflow.
                if (std::abs(int64_t{a} * rate) > std::numeric_limits<int32_t>::max()) continue;
                const int64_t want = reference_percent_of(a, rate, whole);
                if (percent_of(a, rate) != want && ++failures <= 5)
                    ADD_FAILURE() << "percent_of(" << a << ", " << rate << ") whole " << whole
                                  << ": " << percent_of(a, rate) << " != " << want;
            }
        EXPECT_EQ(failures, 0);
    }
    // The loop above ends with 'Y'. The reference for calc_pct has no whole-dollar step, so this
    // sweep runs once.
    whole_dol = 'N';
    int failures = 0;
    // 16777215 and 16777216 stand on either side of 2^24. The numerator never passes the divisor,
    // so only shares up to 100% are tried, and the + 1 in its step gets the run away from 0.
    for (int32_t den : {1, 3, 7, 100, 12345, 99999, 1000000, 16777215, 16777216, 400000000})
        for (int64_t num = 0; num <= den && num < std::numeric_limits<int32_t>::max();
             num = num * 11 / 10 + 1) {
            const int32_t n = static_cast<int32_t>(num);
            const int64_t want = reference_calc_pct(n, den);
            if (calc_pct(n, den) != want && ++failures <= 5)
                ADD_FAILURE() << "calc_pct(" << n << ", " << den << "): " << calc_pct(n, den)
                              << " != " << want;
        }
    EXPECT_EQ(failures, 0);
}

// The resident proration: the amount and the months enter floating point apart, each as a single
// below 2^24, and their product is a single too.
TEST(Prorations, ResidentTwelfthsAreASingleProduct) {
    EXPECT_EQ(twelfths_of(5500000, 11), 5041667);  // 60,500,000 x 1/12 = 5,041,666.82 in a single
    // The exact twelfth part is 4,216,666.67. 1/12 as a float is slightly too large and singles of
    // this size are 0.5 apart, so the product lands on 4,216,667.
    EXPECT_EQ(twelfths_of(4600000, 11), 4216667);
    EXPECT_EQ(twelfths_of(200000, 6), 100000);
    // Amount and months are separate operands here, unlike in the test of twelfths, where their
    // product is formed in integers and enters as one number.
    auto reference = [](int64_t amount, int64_t months) {
        return (Fp::integer(amount) * Fp::integer(months) * Fp::constant(1.0f / 12.0f)).cut();
    };
    int failures = 0;
    for (int months = 1; months <= 11; ++months) {
        // For 11 months this is 1,525,201 cents, for 1 month 2^24 itself; 20,000 cents on each
        // side cover both ways of carrying the product.
        const int64_t at = (int64_t{1} << 24) / months;  // the product crosses 2^24 here
        for (int64_t amount = at - 20000; amount <= at + 20000; ++amount) {
            if (twelfths_of(amount, months) != reference(amount, months) && ++failures <= 5)
                ADD_FAILURE() << amount << " x " << months << ": " << twelfths_of(amount, months)
                              << " != " << reference(amount, months);
        }
    }
    // Amounts of 2^24 cents and more enter as doubles, as does their product.
    for (int64_t amount = 16000000; amount < 400000000; amount = amount * 11 / 10 + 7)
        for (int months = 1; months <= 11; ++months)
            if (twelfths_of(amount, months) != reference(amount, months) && ++failures <= 5)
                ADD_FAILURE() << amount << " x " << months << ": " << twelfths_of(amount, months)
                              << " != " << reference(amount, months);
    EXPECT_EQ(failures, 0);
}

TEST(Prorations, TwelfthsAgreeWithThePrecisionRule) {
    // Worked: two exemptions over six months; three months of a $2,000.00 total (nine twelfths
    // remain); and a product beyond 2^24 carried as a double.
    EXPECT_EQ(twelfths(int64_t{200000} * 6), 100000);
    EXPECT_EQ(twelfths(int64_t{200000} * 9), 150000);
    EXPECT_EQ(twelfths(int64_t{2000000} * 11), 1833333);
    EXPECT_EQ(twelfths(14399999), 1200000);  // the float product rounds up to a whole cent
    int failures = 0;
    // One cent at a time across 2^24, where the product stops entering as a float.
    for (int64_t p = (1 << 24) - 300000; p < (1 << 24) + 3000; ++p) {
        const int64_t want = (Fp::integer(p) * Fp::constant(1.0f / 12.0f)).cut();
        if (twelfths(p) != want && ++failures <= 5)
            ADD_FAILURE() << p << ": " << twelfths(p) << " != " << want;
    }
    // Amounts run past the 32-bit range on purpose: at 12 months the largest ones come back whole
    // and must be capped, as the expected value is below.
    for (int64_t amount = 0; amount < 3000000000LL; amount = amount * 105 / 100 + 50000)
        for (int months = 0; months <= 12; ++months) {
            const int64_t p = amount * months;
            const int64_t want = (Fp::integer(p) * Fp::constant(1.0f / 12.0f)).cut();
            const int64_t capped = want > std::numeric_limits<int32_t>::max()
                                       ? std::numeric_limits<int32_t>::max()
                                       : want;
            if (twelfths(p) != capped && ++failures <= 5)
                ADD_FAILURE() << amount << " x " << months << ": " << twelfths(p)
                              << " != " << capped;
        }
    EXPECT_EQ(failures, 0);
}

TEST(Amounts, SumsAndProductsSaturateInsteadOfWrapping) {
    constexpr int32_t top = std::numeric_limits<int32_t>::max();
    constexpr int32_t bottom = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(add(top, 1), top);
    EXPECT_EQ(sub(bottom, 1), bottom);
    EXPECT_EQ(sum(top, top, top), top);
    // The total is formed at full width and capped only at the end. Capping after each addition
    // would hold at the minimum after the -1 and give bottom + 5.
    EXPECT_EQ(sum(bottom, -1, 5), bottom + 4);
    EXPECT_EQ(sum(1, 2, 3, -4), 2);
    EXPECT_EQ(sat<int16_t>(40000), 32767);
    EXPECT_EQ(sat<int16_t>(-40000), -32768);
    EXPECT_EQ(trunc_cents(1e12), top);
    EXPECT_EQ(trunc_cents(-1e12), bottom);
    // The cut goes toward zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(trunc_cents(-2.9f), -2);
    EXPECT_EQ(times_ratio(top, 2.0f), top);
    EXPECT_EQ(times_ratio(1000, 0.5f), 500);
    EXPECT_FLOAT_EQ(ratio_of(180, 240), 0.75f);
}

}  // namespace
}  // namespace nj
