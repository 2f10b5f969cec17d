// nj91-render FAMILY OUT.pdf: the program's PDF renderer. It reads a printer stream on its
// standard input, renders it through the emulated printer of FAMILY (epson9, epson24, ibm9,
// ibm24, hp) into OUT.pdf, written whole or not at all, and answers on its standard output with
// render_reply: the printer's report and the PDF's size, then the error when it failed. Status 0
// when the PDF was written, 1 when it was not, 2 for a wrong command line.
//
// The program starts it (render_pdf) so that cairo and fontconfig are loaded only by a run that
// makes a PDF.
#include <cstdio>
#include <string>

#include "printer/render_here.h"

int main(int argc, char** argv) {
    nj::emu::Family family{};
    if (argc != 3 || !nj::emu::family_from_name(argv[1], &family) || argv[2][0] == '\0') {
        std::fputs("usage: nj91-render epson9|epson24|ibm9|ibm24|hp OUT.pdf < STREAM\n", stderr);
        return 2;
    }
    std::string stream;
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
        stream.append(chunk, n);
    nj::emu::RenderResult r;
    if (std::ferror(stdin)) {
        r.error = "the printer stream could not be read";
    } else {
        nj::emu::render_pdf_here(stream, family, argv[2], &r);
    }
    const std::string reply = nj::emu::render_reply(r);
    const bool written = std::fwrite(reply.data(), 1, reply.size(), stdout) == reply.size() &&
                         std::fflush(stdout) == 0;
    return r.error.empty() && written ? 0 : 1;
}
