// The parts of the program the menus call, each now in its own subsystem.
#include "shell/unbuilt.h"

#include "federal/gofed.h"
#include "files/change.h"
#include "files/filemaint.h"
#include "forms/formhdlr.h"
#include "print/prtrun.h"

namespace nj::unbuilt {

int form_handler(int16_t index) {
    return nj::form_handler(index);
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
