// The form handler's commands that are not in this build yet.
#include "forms/formhdlr_seams.h"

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

}  // namespace nj::seams
