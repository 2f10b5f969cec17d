#pragma once
// Small pieces the form computations share.
namespace nj {

// Exemption counts ex6, ex7, ex8 from the boxes, then ex12a and ex12b, as both main forms count
// them.
void count_exemptions();
// Whether the return holds a copy of form type `type`.
bool present(int type);
// Whether the return's main form is the nonresident NJ-1040NR.
bool nonresident();
// The NJ-2450 copies whose results are carried: the count in use, at most the two result pairs.
int wage_statements();

}  // namespace nj
