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
#include <cstring>
#include <string>

#include "formats/scnfile.h"
#include "tools/mapcheck.h"
#include "tools/scnsrc.h"
#include "tools/toolio.h"

namespace {

int usage() {
    std::fputs(
        "usage: scnc SOURCE -o OUTPUT [--slot0 NJSCRN1.S91] [--catalogue NJFORMS.S91] "
        "[--lines LINES] [-v]\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nj;
    std::string source, output, slot0, catalogue, lines;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (a == "--slot0" && i + 1 < argc) {
            slot0 = argv[++i];
        } else if (a == "--catalogue" && i + 1 < argc) {
            catalogue = argv[++i];
        } else if (a == "--lines" && i + 1 < argc) {
            lines = argv[++i];
        } else if (a == "-v") {
            verbose = true;
        } else if (!a.empty() && a[0] != '-' && source.empty()) {
            source = a;
        } else {
            return usage();
        }
    }
    if (source.empty() || output.empty()) return usage();
    scntool::CompileInput input;
    input.name = source;
    auto text = scntool::read_file(source);
    if (!text) {
        std::fprintf(stderr, "scnc: cannot read %s\n", source.c_str());
        scntool::remove_file(output);
        return 1;
    }
    input.text.assign(text->begin(), text->end());
    if (!slot0.empty()) {
        auto bytes = scntool::read_file(slot0);
        scn::ParseError err;
        std::optional<scn::Screen> s;
        if (bytes)
            s = scn::parse_screen(std::span<const unsigned char>(*bytes), scn::menu_limits, err);
        if (!s) {
            std::fprintf(stderr, "scnc: %s: %s\n", slot0.c_str(),
                         bytes ? err.message.c_str() : "cannot read");
            scntool::remove_file(output);
            return 1;
        }
        input.slot0_labels = s->label_bytes();
    }
    if (!catalogue.empty()) {
        auto bytes = scntool::read_file(catalogue);
        scn::ParseError err;
        std::optional<scn::Catalogue> c;
        if (bytes) c = scn::parse_catalogue(std::span<const unsigned char>(*bytes), err);
        if (!c) {
            std::fprintf(stderr, "scnc: %s: %s\n", catalogue.c_str(),
                         bytes ? err.message.c_str() : "cannot read");
            scntool::remove_file(output);
            return 1;
        }
        input.catalogue = std::move(*c);
    }
    const scntool::CompileResult res = scntool::compile(input);
    if (!res.ok()) {
        for (const auto& d : res.errors) std::fprintf(stderr, "%s\n", d.str().c_str());
        scntool::remove_file(output);
        return 1;
    }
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
        for (const auto& p : problems) std::fprintf(stderr, "%s: %s\n", source.c_str(), p.c_str());
        if (!problems.empty()) {
            scntool::remove_file(output);
            return 1;
        }
    }
    std::string why;
    if (!scntool::write_file(output, res.bytes, why)) {
        std::fprintf(stderr, "scnc: %s\n", why.c_str());
        return 1;
    }
    if (verbose) std::printf("%s: %s\n", output.c_str(), res.summary.c_str());
    return 0;
}
