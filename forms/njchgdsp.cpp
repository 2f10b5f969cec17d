// What F6 opens on a line of a New Jersey form: the copy the line names in its status byte, the
// copy list of the line, or a new copy.
#include "forms/njchgdsp.h"

#include "forms/chgdsply.h"
#include "screen/messages.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/msgtext.h"

namespace nj {

namespace {

constexpr unsigned char copy_bits = 0x7F;

}  // namespace

int chg_display(int16_t i, int16_t f) {
    const int s = f >= 0 && f < max_fields ? actd[f].supform : 0;
    if (s <= 0 || s >= form_types) {
        // The form handler repaints the page next: the message stands until a key is pressed,
        // and that key is left for the handler.
        message(msg_no_support);
        wait_for_keyboardhit();
        return -1;
    }
    const int a = actp[f] & copy_bits;
    if (a > 0) {
        // A detail list stands alone on its line; a single-copy form is the one copy there is:
        // docs/fidelity.md, "Supporting forms, copy lists and deleting forms".
        if (form[s].maxcopy <= 1 || s == FT_LIST) return a;
        return select_copy(s, i, f);
    }
    return newentry(s, i, f);
}

}  // namespace nj
