// Printer defaults.
#include "print/printer.h"

namespace nj {

// The printer driver files are read here once printing exists; until then the control codes are
// those of the settings.
void printer_defaults() {}

}  // namespace nj
