#pragma once
// The pop-up calculator: a small adding machine in a window over the form, working in dollars
// and cents with one memory, whose result can be carried into the field under the cursor.
//
// Operations run in the order they are typed: each operator key applies the operator pending
// before it to the entry. While the window is open the numeric keypad types digits, and amounts
// are not rounded to whole dollars; both are put back when it closes, by either way out.
#include <cstdint>

namespace nj {

// Results beyond these (in cents) are refused with message 42.
constexpr int32_t calc_max = 99999999;  // 999,999.99
constexpr int32_t calc_min = -9999999;  // -99,999.99

// Width of the entry, the number being typed.
constexpr int calc_entry_chars = 10;

// Runs the calculator window. Answers 1 when the user chose to carry the result into the form
// (F9), with the result in *result (cents, rounded to whole dollars when whole_dol is 'Y'); 0
// when the window was left without it (Esc, F10), *result then being the last result.
int calculator(int32_t* result);

// One operation: applies `op` ('+', '-', '*' or '/') with the number in `entry` (10 characters
// and a NUL; read as far as it is a decimal number, blank is 0) to *accumulator, then blanks the
// entry. A result beyond the limits shows message 42 and leaves the accumulator as it was; a
// division by zero leaves it as it was without a message.
void math(char op, char* entry, int32_t* accumulator);

// The entry's text of an amount: dollars and cents right-aligned in 10 characters (blanks for
// 0), never more than 10 characters.
void calc_entry_text(int32_t amount, char* entry);

// Runs the calculator for field `field` of form `type` and, when the user carries the result
// over, stores it: unchanged (cents) into a "$", "Z" or "X" field, divided by 100 and cut toward
// zero into an "N" field; a field of any other kind is left as it is.
void choice_calculator(int16_t type, int16_t field);

}  // namespace nj
