#pragma once
// The return model's bookkeeping of form copies: identifying and setting up a copy, and emptying
// the return in memory. Making a form current (set_addr) and binding a form's field descriptors
// to its record members (adr_form) are the screen arrays' own (screen/screens.h); the record
// sizes (set_fldsize) and the new main form's defaults (init_1040) are with the catalogue in
// state/catalog.h, the form-specific validation in forms/validate.h.
#include <cstdint>

namespace nj {

// Fills formid of active-form entry `index`, a copy of multi-copy form `type`, from its values
// (which must be current): a detail list by the first 20 characters of its description, an
// NJ-2450 by the first 20 characters of the taxpayer's first name (who "1") or else the
// spouse's. Other types, and single-copy types, keep their formid.
void set_formid(int type, int index);

// Set-up each time the form handler opens copy `index` of `type`: a detail list is headed by its
// parent form's description, " Line " and the line label it supports.
void init_form(int type, int index);

// Empties the return in memory: no copies of any form type, the NJ-2450 results cleared, no file
// name or description, nothing unsaved. The records, the data slots and the temporary work file
// are left as they are.
void zap_values();

// Clears the copy bookkeeping (inuse, firstcpy, lastcpy, copyinmem) of form types 1-10 and
// errflag. Type 0 keeps its inuse, which marks the loaded menu screens. A loaded return starts
// with it too.
void zap_table4();

// Entry 0 holds no return to resume (after the previous return's temporary data is gone).
void drop_return();

// True when active-form entry 0 holds a main form (type 1 or 8), so that the return can be
// resumed.
bool return_in_memory();

}  // namespace nj
