// drvc: compiles a printer-driver source (data/print/*.driver) into the driver file.
//
//   drvc SOURCE -o OUTPUT [-v]
//
// The output's file name must be the one the source's "driver" line gives. On any error nothing
// is written (a stale output is removed) and the exit status is 1.
#include <cstdio>
#include <string>

#include "tools/printc/drvsrc.h"
#include "tools/toolio.h"

int main(int argc, char** argv) {
    using namespace nj;
    std::string source, output;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (a == "-v") {
            verbose = true;
        } else if (source.empty() && !a.empty() && a[0] != '-') {
            source = a;
        } else {
            std::fputs("usage: drvc SOURCE -o OUTPUT [-v]\n", stderr);
            return 2;
        }
    }
    if (source.empty() || output.empty()) {
        std::fputs("usage: drvc SOURCE -o OUTPUT [-v]\n", stderr);
        return 2;
    }
    auto text = scntool::read_file(source);
    if (!text) {
        std::fprintf(stderr, "drvc: cannot read %s\n", source.c_str());
        scntool::remove_file(output);
        return 1;
    }
    const auto res = printtool::compile_driver(source, std::string(text->begin(), text->end()));
    const std::string base = output.substr(output.find_last_of('/') + 1);
    if (res.ok() && res.name != base) {
        std::fprintf(stderr, "%s: the source names %s, the build writes %s\n", source.c_str(),
                     res.name.c_str(), base.c_str());
        scntool::remove_file(output);
        return 1;
    }
    if (!res.ok()) {
        for (const auto& d : res.errors) std::fprintf(stderr, "%s\n", d.str().c_str());
        scntool::remove_file(output);
        return 1;
    }
    std::string why;
    if (!scntool::write_file(output, res.bytes, why)) {
        std::fprintf(stderr, "drvc: %s\n", why.c_str());
        scntool::remove_file(output);
        return 1;
    }
    if (verbose) std::printf("%s\n", res.summary.c_str());
    return 0;
}
