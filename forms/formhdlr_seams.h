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

}  // namespace nj::seams
