// printc: compiles a print source (data/print/*.prt) into its print file and, for a main form,
// its graphic file.
//
//   printc SOURCE -o DIR --outputs NAME... [--catalogue NJFORMS.S91] [--lines LINES] [-v]
//
// The files are written into DIR under the names the source gives them; --outputs lists the
// names the build expects, so that a source renamed without its build rule fails at once.
// --catalogue names the compiled form catalogue: each file must then have the name under which
// the program opens it for its form. --lines names the line table (data/lines.txt): every
// numbered line printed must carry the number and caption it gives. On any error nothing is written
// (stale outputs are removed) and the exit status is 1.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/scnfile.h"
#include "tools/printc/printsrc.h"
#include "tools/tooldriver.h"
#include "tools/toolio.h"

int main(int argc, char** argv) {
    using namespace nj;
    tools::Tool tool("printc",
                     "usage: printc SOURCE -o DIR --outputs NAME... [--catalogue NJFORMS.S91] "
                     "[--lines LINES] [-v]");
    std::string source, dir, catalogue, lines;
    std::vector<std::string> outputs;
    bool verbose = false;
    if (!tool.parse(argc, argv,
                    {{"-o", &dir},
                     {"--catalogue", &catalogue},
                     {"--lines", &lines},
                     {"--outputs", nullptr, nullptr, &outputs},
                     {"-v", nullptr, &verbose}},
                    source) ||
        source.empty() || dir.empty() || outputs.empty()) {
        return tool.usage();
    }
    for (const auto& o : outputs) tool.output(dir + "/" + o);
    printtool::CompileInput input;
    input.name = source;
    auto text = tool.read_text(source);
    if (!text) return tool.failed();
    input.text = std::move(*text);
    if (!catalogue.empty()) {
        auto bytes = scntool::read_file(catalogue);
        scn::ParseError err;
        std::optional<scn::Catalogue> c;
        if (bytes) c = scn::parse_catalogue(std::span<const unsigned char>(*bytes), err);
        if (!c) return tool.fail(catalogue + ": " + (bytes ? err.message : "cannot read"));
        std::vector<std::string> names;
        for (const auto& l : c->lines) names.push_back(l.name);
        input.catalogue_names = names;
    }
    if (!lines.empty()) {
        auto bytes = scntool::read_file(lines);
        std::vector<std::string> errors;
        if (bytes) {
            input.lines = captool::parse_line_table(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                lines, errors);
        }
        if (!input.lines) {
            if (!bytes) errors.push_back("printc: cannot read " + lines);
            return tool.fail_lines(errors);
        }
    }
    const auto res = printtool::compile(input);
    if (!res.ok()) return tool.fail(res.errors);
    std::vector<std::string> made;
    for (const auto& f : res.files) made.push_back(f.name);
    std::vector<std::string> want = outputs;
    std::sort(made.begin(), made.end());
    std::sort(want.begin(), want.end());
    if (made != want) {
        std::string m;
        for (const auto& n : made) m += " " + n;
        return tool.fail_lines(
            {source + ": the source makes" + m + ", the build expects something else"});
    }
    for (const auto& f : res.files) {
        if (!tool.write(dir + "/" + f.name, f.bytes)) return tool.failed();
    }
    if (verbose) std::printf("%s\n", res.summary.c_str());
    return 0;
}
