#pragma once
// The PDF renderer itself, in the process that links cairo and fontconfig: the render helper
// (render_helper.cpp), the tests of the PDF output and the benchmarks. The program reaches it
// through render_pdf (render_pdf.h), which starts the helper.
#include <string>
#include <string_view>

#include "printer/render_pdf.h"

namespace nj::emu {

// Renders `stream` for printer `family` into the PDF file `host_path`, written whole or not at
// all (a temporary file beside it, then a rename). False with result->error when the file cannot
// be written or the font is missing; the file is then left as it was.
bool render_pdf_here(std::string_view stream, Family family, const std::string& host_path,
                     RenderResult* result);
// The same into memory.
bool render_pdf_bytes(std::string_view stream, Family family, std::string* pdf,
                      RenderResult* result);

}  // namespace nj::emu
