#pragma once
// The state hooks of the return model that the generic form code calls: making a form current
// (set_addr, declared with the temporary storage in forms/tempstore.h), binding a form's field
// descriptors to its record members, identifying and setting up a form copy, and emptying the
// return in memory. The record sizes (set_fldsize) and the new main form's defaults (init_1040)
// are with the catalogue in forms/catalog.h, the form-specific validation in forms/validate.h, and
// the clearing of the copy bookkeeping that a new or loaded return starts with (zap_table4) with
// the program's spine in shell/taxmenu.h.
#include "forms/tempstore.h"

namespace nj {

// Binds the value of every field descriptor of tax form `type` (1-10) in dsupp to its member of
// f40 or u, as the form's field map says; a descriptor beyond the map gets no value. Any other
// type binds nothing.
void adr_form(int type);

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

}  // namespace nj
