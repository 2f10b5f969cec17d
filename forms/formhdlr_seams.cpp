// The form handler's commands that are not in this build yet.
#include "forms/formhdlr_seams.h"

#include "forms/support.h"
#include "screen/messages.h"
#include "screen/video.h"

namespace nj::seams {

namespace {

constexpr int16_t msg_not_available = 30;

// Message 30, seen until the next key; the key stays queued for the handler.
void not_available() {
    message(msg_not_available);
    wait_for_keyboardhit();
}

}  // namespace

bool prime_return() {
    not_available();
    return false;
}

int chg_display(int16_t index, int16_t field) {
    return nj::chg_display(index, field);
}

void choice_F8_forms(int16_t type) {
    nj::choice_F8_forms(type);
}

int status() {
    return nj::status();
}

int list_forms(int16_t page) {
    // The entry of the first row marked when the list ended with Enter.
    if (nj::list_forms(page) != K_ENTER) return -1;
    for (int r = 0; r <= fctr && r < max_actforms; ++r) {
        if (dr[r] == '+') return formseq[r];
    }
    return -1;
}

}  // namespace nj::seams
