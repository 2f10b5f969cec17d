// The parts of the program that are not in this build yet.
#include "shell/unbuilt.h"

#include "federal/gofed.h"
#include "print/prtrun.h"
#include "screen/messages.h"
#include "screen/video.h"

namespace nj::unbuilt {

namespace {

constexpr int16_t msg_not_available = 30;

void not_available() {
    message(msg_not_available);
    wait_for_keyboardhit();
}

}  // namespace

int form_handler(int16_t) {
    not_available();
    return K_ESC;
}

int change_return() {
    not_available();
    return 0;
}

int print_return(char mode) {
    return nj::print_return(mode);
}

void file_maint() {
    not_available();
}

void goto_fed() {
    nj::goto_fed();
}

}  // namespace nj::unbuilt
