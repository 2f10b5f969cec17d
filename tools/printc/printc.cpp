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
#include "tools/toolio.h"

namespace {

int usage() {
    std::fputs(
        "usage: printc SOURCE -o DIR --outputs NAME... [--catalogue NJFORMS.S91] [--lines LINES] "
        "[-v]\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nj;
    std::string source, dir, catalogue, lines;
    std::vector<std::string> outputs;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            dir = argv[++i];
        } else if (a == "--catalogue" && i + 1 < argc) {
            catalogue = argv[++i];
        } else if (a == "--lines" && i + 1 < argc) {
            lines = argv[++i];
        } else if (a == "--outputs") {
            while (i + 1 < argc && argv[i + 1][0] != '-') outputs.emplace_back(argv[++i]);
        } else if (a == "-v") {
            verbose = true;
        } else if (!a.empty() && a[0] != '-' && source.empty()) {
            source = a;
        } else {
            return usage();
        }
    }
    if (source.empty() || dir.empty() || outputs.empty()) return usage();
    auto remove_outputs = [&] {
        for (const auto& o : outputs) scntool::remove_file(dir + "/" + o);
    };
    printtool::CompileInput input;
    input.name = source;
    auto text = scntool::read_file(source);
    if (!text) {
        std::fprintf(stderr, "printc: cannot read %s\n", source.c_str());
        remove_outputs();
        return 1;
    }
    input.text.assign(text->begin(), text->end());
    if (!catalogue.empty()) {
        auto bytes = scntool::read_file(catalogue);
        scn::ParseError err;
        std::optional<scn::Catalogue> c;
        if (bytes) c = scn::parse_catalogue(std::span<const unsigned char>(*bytes), err);
        if (!c) {
            std::fprintf(stderr, "printc: %s: %s\n", catalogue.c_str(),
                         bytes ? err.message.c_str() : "cannot read");
            remove_outputs();
            return 1;
        }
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
            for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
            remove_outputs();
            return 1;
        }
    }
    const auto res = printtool::compile(input);
    if (!res.ok()) {
        for (const auto& d : res.errors) std::fprintf(stderr, "%s\n", d.str().c_str());
        remove_outputs();
        return 1;
    }
    std::vector<std::string> made;
    for (const auto& f : res.files) made.push_back(f.name);
    std::vector<std::string> want = outputs;
    std::sort(made.begin(), made.end());
    std::sort(want.begin(), want.end());
    if (made != want) {
        std::string m;
        for (const auto& n : made) m += " " + n;
        std::fprintf(stderr, "%s: the source makes%s, the build expects something else\n",
                     source.c_str(), m.c_str());
        remove_outputs();
        return 1;
    }
    for (const auto& f : res.files) {
        std::string why;
        if (!scntool::write_file(dir + "/" + f.name, f.bytes, why)) {
            std::fprintf(stderr, "printc: %s\n", why.c_str());
            remove_outputs();
            return 1;
        }
    }
    if (verbose) std::printf("%s\n", res.summary.c_str());
    return 0;
}
