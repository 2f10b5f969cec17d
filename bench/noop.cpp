// A process that does nothing, built and linked like the program (the C++ runtime and the
// platform layer with libtinfo are loaded), so that timing the program's start against it shows
// what the program itself costs.
#include "platform/console.h"

int main() {
    return nj::plat::console_kind() == nj::plat::ConsoleKind::none ? 0 : 1;
}
