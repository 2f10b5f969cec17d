#pragma once
// A printer stream rendered to a PDF: the bytes a run sent (or a print-to-disk file holds) go
// through the emulated printer of a family, and its sheets become the pages of a PDF file.
#include <cstddef>
#include <string>
#include <string_view>

#include "printer/pagemodel.h"

namespace nj::emu {

struct RenderResult {
    EmulationReport report;
    std::size_t bytes = 0;  // the size of the PDF
    std::string error;      // why it failed
    // What the run might show once: the printer's warning ("" when it had none).
    std::string warning() const { return emulation_warning(report); }
};

// Renders `stream` for printer `family` into the PDF file `host_path`, written whole or not at
// all (a temporary file beside it, then a rename). False with result->error when the file cannot
// be written or the font is missing; the file is then left as it was.
bool render_pdf(std::string_view stream, Family family, const std::string& host_path,
                RenderResult* result);
// The same into memory.
bool render_pdf_bytes(std::string_view stream, Family family, std::string* pdf,
                      RenderResult* result);

}  // namespace nj::emu
