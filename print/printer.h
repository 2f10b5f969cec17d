#pragma once
// The printer: its driver file and control codes.

namespace nj {

// Reads the driver file of the chosen printer type (pr_type1) and makes the control codes; codes
// set by hand (printer_code_override 'M') survive the reload.
void printer_defaults();

}  // namespace nj
