// scnc: compiles a screen source (data/*.scn, data/*.cat) into the bytes of a screen file.
//
//   scnc SOURCE -o OUTPUT [--slot0 NJSCRN1.S91] [--catalogue NJFORMS.S91] [--lines LINES] [-v]
//
// --slot0 names the compiled menu-screen file the program loads first, whose labels claim the
// label room every later menu-screen file reuses; --catalogue names the compiled catalogue, whose
// descriptions the form screens are checked against; --lines names the line table
// (data/lines.txt), whose line numbers and captions the form screens must show. On any error
// nothing is written (a stale output is removed) and the exit status is 1.
#include <cstdio>
#include <string>

#include "formats/scnfile.h"
#include "tools/mapcheck.h"
#include "tools/scnsrc.h"
#include "tools/tooldriver.h"
#include "tools/toolio.h"

int main(int argc, char** argv) {
    using namespace nj;
    tools::Tool tool("scnc",
                     "usage: scnc SOURCE -o OUTPUT [--slot0 NJSCRN1.S91] [--catalogue NJFORMS.S91] "
                     "[--lines LINES] [-v]");
    std::string source, output, slot0, catalogue, lines;
    bool verbose = false;
    if (!tool.parse(argc, argv,
                    {{"-o", &output},
                     {"--slot0", &slot0},
                     {"--catalogue", &catalogue},
                     {"--lines", &lines},
                     {"-v", nullptr, &verbose}},
                    source) ||
        source.empty() || output.empty()) {
        return tool.usage();
    }
    tool.output(output);
    scntool::CompileInput input;
    input.name = source;
    auto text = tool.read_text(source);
    if (!text) return tool.failed();
    input.text = std::move(*text);
    if (!slot0.empty()) {
        auto bytes = scntool::read_file(slot0);
        scn::ParseError err;
        std::optional<scn::Screen> s;
        if (bytes)
            s = scn::parse_screen(std::span<const unsigned char>(*bytes), scn::menu_limits, err);
        if (!s) return tool.fail(slot0 + ": " + (bytes ? err.message : "cannot read"));
        input.slot0_labels = s->label_bytes();
    }
    if (!catalogue.empty()) {
        auto bytes = scntool::read_file(catalogue);
        scn::ParseError err;
        std::optional<scn::Catalogue> c;
        if (bytes) c = scn::parse_catalogue(std::span<const unsigned char>(*bytes), err);
        if (!c) return tool.fail(catalogue + ": " + (bytes ? err.message : "cannot read"));
        input.catalogue = std::move(*c);
    }
    const scntool::CompileResult res = scntool::compile(input);
    if (!res.ok()) return tool.fail(res.errors);
    if (res.kind == scntool::SourceKind::form_screens) {
        auto problems = scntool::check_form_screens(res.bytes);
        if (!lines.empty()) {
            auto bytes = scntool::read_file(lines);
            std::vector<std::string> errors;
            std::optional<captool::LineTable> table;
            if (bytes) {
                table = captool::parse_line_table(
                    std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                    lines, errors);
            } else {
                errors.push_back("cannot read " + lines);
            }
            if (table) {
                const auto placed = scntool::placed_fields(res.bytes);
                errors = captool::check_lines(*table, placed, captool::Placement::screens);
            }
            problems.insert(problems.end(), errors.begin(), errors.end());
        }
        if (!problems.empty()) {
            for (auto& p : problems) p = source + ": " + p;
            return tool.fail_lines(problems);
        }
    }
    if (!tool.write(output, res.bytes)) return tool.failed();
    if (verbose) std::printf("%s: %s\n", output.c_str(), res.summary.c_str());
    return 0;
}
