// The rate tables and the tax on an income.
#include "screen/ctools.h"
#include "state/catalog.h"
#include "tax/amount.h"
#include "tax/njrecalc.h"

namespace nj {

// Amounts in cents; a row with `over` -1 ends a table, its basetax and rate are never applied.
const taxtbl tblnjA[6] = {
    {0, 0, 0.02f},
    {2000000, 40000, 0.025f},
    {3500000, 77500, 0.05f},
    {4000000, 102500, 0.065f},
    {7500000, 330000, 0.07f},
    {-1, 999999, 9999.0f},
};
const taxtbl tblnjB[7] = {
    {0, 0, 0.02f},
    {2000000, 40000, 0.025f},
    {5000000, 115000, 0.035f},
    {7000000, 185000, 0.05f},
    {8000000, 235000, 0.065f},
    {15000000, 690000, 0.07f},
    {-1, 999999, 9999.0f},
};
const taxtbl tblnjes1[6] = {
    {0, 0, 0.02f},
    {2000000, 40000, 0.025f},
    {3500000, 77500, 0.05f},
    {4000000, 102500, 0.065f},
    {7500000, 330000, 0.07f},
    {-1, 999999, 9999.0f},
};
const taxtbl tblnjes2[7] = {
    {0, 0, 0.02f},
    {2000000, 40000, 0.025f},
    {5000000, 115000, 0.035f},
    {7000000, 185000, 0.05f},
    {8000000, 235000, 0.065f},
    {15000000, 690000, 0.07f},
    {-1, 999999, 9999.0f},
};

const taxtbl& lookup(const taxtbl* table, int32_t income) {
    int row = 0;
    while (table[row].over < income && table[row].over >= 0) ++row;
    return table[row == 0 ? 0 : row - 1];
}

int32_t tax(int32_t income, char kind) {
    const bool single = f40.filstat == '1' || f40.filstat == '3';
    const taxtbl* table = kind == 'T' ? (single ? tblnjA : tblnjB) : (single ? tblnjes1 : tblnjes2);
    const taxtbl& row = lookup(table, income);
    const int64_t d = int64_t{income} - row.over;
    int32_t t;
    if (enters_as_float(d)) {
        const float product = static_cast<float>(d) * row.rate;         // float x float
        const float total = static_cast<float>(row.basetax) + product;  // float + float
        t = trunc_cents(total);
    } else {
        const double product = static_cast<double>(d) * row.rate;         // double x float
        const double total = static_cast<double>(row.basetax) + product;  // a double
        t = trunc_cents(total);
    }
    return round(t);
}

}  // namespace nj
