#pragma once
// Printer ports that make PDFs: at the end of a run its bytes go through the emulated printer of
// the chosen printer type, and the pages become a PDF file, named from the port's path template
// (%n the return's name, %d the date, %t the time) or, without one, NAME.PDF in the returns
// directory.
#include <ctime>
#include <string>

#include "printer/pagemodel.h"

namespace nj {

// The emulated printer of a printer type ('1'-'6').
emu::Family printer_family(char type);
// The file a template names: "%n" the return's name, "%d" the date (1991-04-15), "%t" the time
// (143005), "%%" a '%'; any other '%' stays as it is.
std::string pdf_file_name(const std::string& tmpl, const std::string& name, std::time_t when);
// The return's name a run's file is named after: cfile without its blanks, "TAX" when it has
// none.
std::string run_name();

// Ends the run of a pdf port: renders it to its file. False with a message in *error when the
// file could not be made; *path is the host path written, *warning what the printer skipped.
bool end_pdf_job(int port, const std::string& name, std::string* path, std::string* warning,
                 std::string* error);

}  // namespace nj
