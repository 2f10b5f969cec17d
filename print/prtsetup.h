#pragma once
// The print menu and its screens (pages 2-9 of the print screen file "NJSCRN2.S91"): defining
// the printer (type, control codes, port, set-up string), the print options, and the choice
// between printing all forms and selecting them.
#include <cstdint>

namespace nj {

// The print menu. Answers F2 (182) to print (pr_opt1 '1' all forms, '2' selected forms) or F10
// (190) to cancel. The print screens are in slot 0 while it runs, the main menu screens again
// afterwards.
int print_sel();
// The define printer screen: '1' to be shown again at once, ' ' to go back to the print menu.
char define_printer();
// The menus of printer types and ports, the control code table, the set-up string and the print
// options.
void select_printer();
void set_control_codes();
void set_printer_connection();
void set_printer_string();
void print_format();

// The name of printer type `type` ("Epson 9-pin" ... "HP Deskjet"), "" for another value.
const char* printer_type_name(char type);
// The print modes as the print menu shows them: "Draft; Substitute" and so on.
void print_modes_text(char* out);
// The whole number at the start of an adjustment as typed (a text without one gives 0).
int16_t adjustment_value(const char* typed);

}  // namespace nj
