#pragma once
// A printer stream rendered to a PDF: the bytes a run sent (or a print-to-disk file holds) go
// through the emulated printer of a family, and its sheets become the pages of a PDF file.
//
// The rendering itself (cairo, fontconfig and their libraries) lives in a helper program of its
// own, nj91-render, so that the program starts without loading them: render_pdf hands the stream
// to the helper on its standard input and reads back what became of it. The helper is looked for
// beside this program's executable file (the build tree, or a bin directory it shares) and in the
// installed helper directory (../libexec/nj91 from the program's bin directory), never on PATH.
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
// be written, the font is missing or the helper cannot be found or run; the file is then left as
// it was.
bool render_pdf(std::string_view stream, Family family, const std::string& host_path,
                RenderResult* result);

// The helper's file name, and where it is ("" when it is in neither place).
constexpr const char* kRenderHelper = "nj91-render";
std::string render_helper_path();

// What the helper writes on its standard output: one line of the report's figures and the PDF's
// size, then the error, if any. The helper ends with status 0 when the PDF was written, 1 when
// it was not.
std::string render_reply(const RenderResult& r);
// Reads a reply back; false when it is not one.
bool parse_render_reply(std::string_view reply, RenderResult* r);

}  // namespace nj::emu
