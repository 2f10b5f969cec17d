#pragma once
// Validation of an entry in a form field. A field's label names the check its value must pass
// ("EE", "mm", "dd", "MDY", "X", "T", "P4", "DT1", "DT2", "1-2", "1-3", "1-4", "UP", and on the
// main forms "F1"); any other label is a line label and names no check. Some checks also correct
// the value or set another value of the return. Every refusal shows its numbered message first.
//
// The field is reached through the current form's descriptors (actd), so the form must be current
// (set_addr).
namespace nj {

// Checks field `field` of the current form (of type `type`) by its label: 1 accepted, 0 refused.
int validate(int type, int field);

// The "mm" check: the 16-bit value is at most 12 (message 2 otherwise).
int check_month(int field);
// The "dd" check: the 16-bit value is at most 31 (message 2 otherwise).
int check_day(int field);
// The date check: MM-DD-YY with month 1-12, day 1-31 and year 1-99, or "See Stmt", or all blank
// (message 31 otherwise).
int check_mdy(int field);

// The form-specific check: the main forms' check_NJ40, 1 for every other form type.
int check_specific_form(int type, int field);
// The "F1" check of the filing status: "1" to "5" (message 2 otherwise); "2", a joint return,
// marks the spouse's exemption box.
int check_NJ40(int field);

}  // namespace nj
