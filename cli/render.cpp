// nj91 --render: a printer stream rendered to a PDF through the emulated printer.
#include <cstdio>
#include <string>

#include "cli/options.h"
#include "printer/render_pdf.h"

namespace nj::cli {

namespace {

// The whole of `f`; false on a read error.
bool read_all(std::FILE* f, std::string* out) {
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out->append(chunk, n);
    // fread returns 0 both at the end of the input and on an error, so the loop's end proves
    // nothing; ferror tells the two apart.
    return std::ferror(f) == 0;
}

}  // namespace

int render(const RenderOptions& o) {
    emu::Family family{};
    emu::family_from_name(o.printer, &family);

    std::string bytes;
    // An input left out counts as "-": both read the standard input.
    if (o.input.empty() || o.input == "-") {
        if (!read_all(stdin, &bytes)) {
            std::fputs("nj91: cannot read the standard input\n", stderr);
            return exit_failed;
        }
    } else {
        std::FILE* in = std::fopen(o.input.c_str(), "rb");
        const bool read = in != nullptr && read_all(in, &bytes);
        // A file that failed to open must not reach fclose, which takes no null pointer; a failed
        // open and a failed read then share one message.
        if (in != nullptr) std::fclose(in);
        if (!read) {
            std::fprintf(stderr, "nj91: cannot read %s\n", o.input.c_str());
            return exit_failed;
        }
    }
    emu::RenderResult r;
    if (!emu::render_pdf(bytes, family, o.output, &r)) {
        std::fprintf(stderr, "nj91: %s\n", r.error.c_str());
        return exit_failed;
    }
    // A warning is printed under the output's name but leaves the exit status at exit_ok.
    if (!r.warning().empty()) {
        std::fprintf(stderr, "nj91: %s: %s\n", o.output.c_str(), r.warning().c_str());
    }
    return exit_ok;
}

}  // namespace nj::cli
