#pragma once
// The commands of the form handler whose parts are not in this build yet. Each one says so with
// message 30 ("Form not available in this Orvan version.") and answers as its part answers when
// nothing was done, so the handler goes on exactly as after a command the user cancelled. When a
// part lands, the handler calls it directly and its entry here is deleted.
//
// The ones whose caller repaints the form at once wait for the next key first (the key is left
// for the handler to read), so the message is seen before the repaint takes the status line.
#include <cstdint>

namespace nj::seams {

// Priming from a federal return (F3, the command menu's "P"). Answers false: nothing was primed,
// so the return is as unchanged as before.
bool prime_return();

// Opening the form that supports a line (F6). Answers -2, a refusal whose message stands: the
// handler does not repaint and the message stays until the next key.
int chg_display(int16_t index, int16_t field);

// The list of all forms (F8, the command menu's "1").
void choice_F8_forms(int16_t type);

// Deleting forms (Alt-D, the command menu's "2"). Answers 0: no selection was confirmed, nothing
// deleted.
int status();

// The list of the return's forms under the heading of menu screen `page` for choosing one (Alt-R,
// the command menu's "9"): the active-form index of the row chosen with Enter, or -1 when none
// was. Answers -1.
int list_forms(int16_t page);

}  // namespace nj::seams
