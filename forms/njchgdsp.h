#pragma once
// What F6 opens on a line of a New Jersey form: the copy the line names in its status byte, the
// copy list of the line, or a new copy.
#include <cstdint>

namespace nj {

// What F6 on field f of the copy at active-form entry i opens: the index of the copy to edit
// (an existing one, or one just created), -1 nothing to open (message 15 when the line names no
// supporting form, or the copy list was left with Esc or F10), -2 refused by a limit (its
// message stands).
int chg_display(int16_t i, int16_t f);

}  // namespace nj
