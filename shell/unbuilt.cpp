// The parts of the program that are not in this build yet.
#include "shell/unbuilt.h"

#include "federal/gofed.h"
#include "files/change.h"
#include "files/filemaint.h"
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
    return nj::change_return();
}

int print_return(char mode) {
    return nj::print_return(mode);
}

void file_maint() {
    nj::file_maint();
}

void goto_fed() {
    nj::goto_fed();
}

}  // namespace nj::unbuilt
