#pragma once
// What printing knows of the New Jersey forms: which form types print and in which class, the name
// texts of a print pass, the special values that print files ask for by name, and the attaching
// statements (the supporting detail lists printed as plain statement pages).
#include <cstdint>

namespace nj {

// Name texts of the print pass (set_pvalues).
extern char j_name[100];  // the joint name line, at most 52 characters
extern char y_name[50];   // your name
extern char s_name[50];   // the spouse's name, or one blank

// Statement columns: descriptions at position 5, amounts at position 46 of the print line.
constexpr int taba = 5;
constexpr int tabb = 46;
// oflowj of the detail list's own statement headings.
constexpr int list_headings = 99;

// 1 when form type f prints in this pass, 0 when it is skipped (Schedules B and C print on the
// page of the schedule before them). Sets wksheet: 'X' main forms, 'Y' worksheets, 'N' the rest.
int doiprint(int f);
// Makes j_name, y_name and s_name from the return in memory.
void set_pvalues();
// The text of the special value named `name` into taxval (copy `i` is being printed); a name the
// program does not know gives eight blanks.
void spec_pval(const char* name, int16_t i);

// Prints the attaching statements of the pass: every wanted detail list not yet printed. The
// caller marks them printed once their repeats are done. Answers 1.
int statements();
// The parts of one statement: build_statement brings the list's values in (0 when they cannot be,
// nothing printed) and prints its headings, write_stmt_data its entries and total.
int build_statement(int tbl5i, int oflowj);
void write_stmt_data(int tbl5i, int oflowj);
void build_stmt_hdr(int oflowj);
void stmt_headings(int oflowj);
void stmt_separator();

// The field pairs (description, amount) of a detail list's 45 entries, in field order.
int list_entry_field(int entry);

}  // namespace nj
