// scndump: prints a screen file as screen source.
//
//   scndump FILE [--kind catalogue|menu|forms] [-o OUTPUT]
//
// The kind follows the file's name ("NJFORMS.S91" the catalogue, "RO91.S91" the form screens,
// any other a menu-screen file) unless --kind says otherwise. The output compiles back, with
// scnc, to the same bytes.
#include <cstdio>
#include <string>

#include "tools/scnsrc.h"
#include "tools/toolio.h"

int main(int argc, char** argv) {
    using namespace nj;
    std::string file, output, kind;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (a == "--kind" && i + 1 < argc) {
            kind = argv[++i];
        } else if (!a.empty() && a[0] != '-' && file.empty()) {
            file = a;
        } else {
            std::fputs("usage: scndump FILE [--kind catalogue|menu|forms] [-o OUTPUT]\n", stderr);
            return 2;
        }
    }
    if (file.empty()) {
        std::fputs("usage: scndump FILE [--kind catalogue|menu|forms] [-o OUTPUT]\n", stderr);
        return 2;
    }
    scntool::SourceKind k = scntool::kind_for_file_name(file);
    if (kind == "catalogue")
        k = scntool::SourceKind::catalogue;
    else if (kind == "menu")
        k = scntool::SourceKind::menu_screens;
    else if (kind == "forms")
        k = scntool::SourceKind::form_screens;
    else if (!kind.empty()) {
        std::fprintf(stderr, "scndump: unknown kind %s\n", kind.c_str());
        return 2;
    }
    auto bytes = scntool::read_file(file);
    if (!bytes) {
        std::fprintf(stderr, "scndump: cannot read %s\n", file.c_str());
        return 1;
    }
    const scntool::DumpResult res = scntool::dump(std::span<const unsigned char>(*bytes), k, file);
    if (!res.ok()) {
        std::fprintf(stderr, "scndump: %s: %s\n", file.c_str(), res.error.c_str());
        return 1;
    }
    if (output.empty()) {
        std::fwrite(res.text.data(), 1, res.text.size(), stdout);
        return 0;
    }
    std::string why;
    if (!scntool::write_file(output, std::vector<unsigned char>(res.text.begin(), res.text.end()),
                             why)) {
        std::fprintf(stderr, "scndump: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
