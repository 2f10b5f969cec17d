// The command line of rendering a printer stream to a PDF.
#include "cli/render.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "printer/render_pdf.h"

namespace nj {

bool render_requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--render") == 0 || std::strncmp(argv[i], "--render=", 9) == 0) {
            return true;
        }
    }
    return false;
}

int render_main(int argc, char** argv) {
    CLI::App app{"Renders a printer stream (a print-to-disk file .LDT) to a PDF."};
    app.name("nj91");
    std::string input = "-";
    std::string printer;
    std::string output;
    app.add_option("--render", input, "the printer stream; - or nothing for standard input")
        ->expected(0, 1);
    app.add_option("--printer", printer, "the printer: epson9, epson24, ibm9, ibm24 or hp")
        ->required()
        ->check(CLI::IsMember({"epson9", "epson24", "ibm9", "ibm24", "hp"}));
    app.add_option("-o,--output", output, "the PDF file to write")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    emu::Family family{};
    emu::family_from_name(printer, &family);

    std::string bytes;
    if (input.empty() || input == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::cerr << "nj91: cannot read " << input << "\n";
            return 1;
        }
        std::ostringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
    emu::RenderResult r;
    if (!emu::render_pdf(bytes, family, output, &r)) {
        std::cerr << "nj91: " << r.error << "\n";
        return 1;
    }
    if (!r.warning().empty()) std::cerr << "nj91: " << output << ": " << r.warning() << "\n";
    return 0;
}

}  // namespace nj
