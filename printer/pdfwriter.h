#pragma once
// Pages of the emulated printers as a PDF, through cairo's PDF surface. Characters stay text in
// DejaVu Sans Mono (found through fontconfig; its bold and oblique faces for emphasized and
// italic print), each in its cell: the font is scaled across to the pitch, so columns stay
// columns. Bit images are drawn as stencil images at the printer's own dot size, without
// smoothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "printer/pagemodel.h"

namespace nj::emu {

class PdfWriter : public PageSink {
  public:
    // The PDF's bytes go to `out` as cairo makes them; `out` answers false when it cannot take
    // them (the writer then fails).
    using Output = std::function<bool(const unsigned char* data, std::size_t n)>;
    explicit PdfWriter(Output out);
    ~PdfWriter() override;
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // False with a message when the font cannot be found or cairo cannot start a PDF.
    bool ok(std::string* error) const;
    void page(const Page& p) override;
    // Finishes the document (a stream without pages still makes one blank Letter page, so that
    // the file is a PDF). False with a message when anything failed.
    bool close(std::string* error);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The file of the font the writer uses ("" when fontconfig finds no DejaVu Sans Mono).
std::string pdf_font_file();

}  // namespace nj::emu
