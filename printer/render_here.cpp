// Printer streams to PDF files, rendered in this process.
#include "printer/render_here.h"

#include "platform/hostfile.h"
#include "printer/pdfwriter.h"

namespace nj::emu {

namespace {

// Runs a printer stream through the emulator into a PdfWriter that lives for one call, and gathers
// the PDF in memory. The file version builds on the memory version.
bool render(std::string_view stream, Family family, const PdfWriter::Output& out,
            RenderResult* result) {
    PdfWriter writer(out);
    if (!writer.ok(&result->error)) return false;
    result->report = emulate(family, stream, writer);
    return writer.close(&result->error);
}

}  // namespace

bool render_pdf_here(std::string_view stream, Family family, const std::string& host_path,
                     RenderResult* result) {
    RenderResult local;
    RenderResult* r = result ? result : &local;
    std::string pdf;
    // The file is touched only after the whole PDF was made, so a failed rendering leaves the
    // target alone.
    return render_pdf_bytes(stream, family, &pdf, r) &&
           plat::write_host_file(host_path, pdf, &r->error);
}

bool render_pdf_bytes(std::string_view stream, Family family, std::string* pdf,
                      RenderResult* result) {
    RenderResult local;
    RenderResult* r = result ? result : &local;
    pdf->clear();
    const bool ok = render(
        stream, family,
        [pdf](const unsigned char* d, std::size_t n) {
            pdf->append(reinterpret_cast<const char*>(d), n);
            return true;
        },
        r);
    // Set on failure too, when it counts whatever bytes had arrived by then.
    r->bytes = pdf->size();
    return ok;
}

}  // namespace nj::emu
