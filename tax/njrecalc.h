#pragma once
// The New Jersey computation: the rate tables and the tax, the computation of every form type, and
// the recalculation of a form copy with its chain or of the whole return.
//
// The computations work on the records in memory: f40 for the main form and u for the supporting
// form that is current. They reach other supporting forms through a Storage, which makes a type's
// values or a copy current; the program's Storage is the temporary storage of the form copies
// (forms/recalc.h), tests give their own.
#include <cstdint>

#include "state/records.h"

namespace nj {

// One bracket of a rate table: the tax on an income above `over` is basetax + (income - over) x
// rate. A row with `over` -1 ends the table.
struct taxtbl {
    int32_t over;     // cents
    int32_t basetax;  // cents
    float rate;       // fraction
};

// Filing status "1" and "3": tblnjA for the return, tblnjes1 for the estimated-tax worksheet
// (equal values); every other status: tblnjB and tblnjes2.
extern const taxtbl tblnjA[6];
extern const taxtbl tblnjB[7];
extern const taxtbl tblnjes1[6];
extern const taxtbl tblnjes2[7];

// The bracket of `table` for `income`: an income equal to a bracket's lower bound is taxed in the
// bracket below; one above the last bound falls in the top bracket.
const taxtbl& lookup(const taxtbl* table, int32_t income);
// The tax on `income` cents by f40's filing status: kind 'T' the return's tables, any other kind
// (the worksheet passes 'E') the estimated-tax tables. Passes the whole-dollar rule.
int32_t tax(int32_t income, char kind);

// How the computations reach form copies other than the current one.
class Storage {
  public:
    virtual ~Storage() = default;
    // Makes `type` the supporting type whose values are in u.
    virtual void swap_data(int type) = 0;
    // Makes active-form entry `index` (of form type `type`) the current form and copy.
    virtual void select(int type, int index) = 0;
    // As select, with the form's screens loaded too.
    virtual void open_copy(int type, int index) = 0;
    // Active-form index of copy `copy` of form type `type` (0 for a main form).
    virtual int track_chain(int type, int copy) = 0;
};

// The form computations. Each supporting one makes its record current in u first.
void calc_NJ40(Storage& st);    // NJ-1040, ending with calc_HR40
void calc_HR40();               // the homestead rebate lines of the NJ-1040
void calc_NJ40NR(Storage& st);  // NJ-1040NR
void calc_SCHA(Storage& st);
void calc_SCHB(Storage& st);
void calc_SCHC(Storage& st);
void calc_WS1(Storage& st);
void calc_WS2(Storage& st);
void calc_LIST(int index, Storage& st);   // the list at active-form entry `index`
void calc_NJ2450(int copy, Storage& st);  // copy 1 or 2
void calc_ES(Storage& st);

// Computes the copy at active-form entry `index` by its form type; the copy must be current.
void calc_form(int index, Storage& st);
// Recomputes copy `index` and every copy above it up to the main form, then makes copy `index`
// current again.
void calc_return(int index, Storage& st);
// The two passes over the whole return: every copy from the highest index down to the main form,
// then the supporting copies again from index 1 up.
void calc_passes(Storage& st);

// The two passes with "Calculating..." on the status row meanwhile.
void calc_all(Storage& st);
// "TAX = " and the balance due or overpayment of the main form on the status row.
void tax_stat();

}  // namespace nj
