#pragma once
// The program's recalculation: the computations of tax/njrecalc.h over the temporary storage of
// the form copies (forms/tempstore.h).
#include <cstdint>

namespace nj {

// Computes the copy at active-form entry `index` by its form type; the copy must be current.
void calc_form(int16_t index);
// Recomputes copy `index` and every copy above it up to the main form, then makes copy `index`
// current again.
void calc_return(int16_t index);
// The two passes over the whole return, with "Calculating..." on the status row meanwhile.
void calc_all();

}  // namespace nj
