#pragma once
// `nj91 --render FILE --printer FAMILY -o OUT.pdf`: a print-to-disk file, or any captured printer
// stream (standard input when FILE is "-" or left out), rendered to a PDF through the emulated
// printer of the family (epson9, epson24, ibm9, ibm24, hp).

namespace nj {

// True when the command line asks for a rendering (it names --render).
bool render_requested(int argc, char** argv);
// Parses the command line and renders; the exit status (0 done, 1 the file could not be read or
// written, 2 a bad command line). Messages go to standard error, the printer's warning too.
int render_main(int argc, char** argv);

}  // namespace nj
