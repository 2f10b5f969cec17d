// printdump: shows a print file (.P91) or a printer driver (.DRV) as readable source.
//
//   printdump FILE [--form N] [--preview D]
//
// --form names the form type whose field names a print file's fields are shown by (without it,
// field numbers). The dump compiles back to the same bytes with printc, or drvc for a driver.
// --preview D shows section D ('1' draft or '2' data only) as it prints, with sample values,
// and lists every place where two things would print over each other.
#include <cstdio>
#include <string>

#include "tools/printc/drvsrc.h"
#include "tools/printc/printsrc.h"
#include "tools/toolio.h"

int main(int argc, char** argv) {
    using namespace nj;
    std::string path;
    int form = 0;
    char section = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--form" && i + 1 < argc) {
            form = std::atoi(argv[++i]);
        } else if (a == "--preview" && i + 1 < argc) {
            section = argv[++i][0];
        } else if (path.empty() && !a.empty() && a[0] != '-') {
            path = a;
        } else {
            std::fputs("usage: printdump FILE [--form N]\n", stderr);
            return 2;
        }
    }
    if (path.empty() || form < 0 || form > 10) {
        std::fputs("usage: printdump FILE [--form N]\n", stderr);
        return 2;
    }
    auto bytes = scntool::read_file(path);
    if (!bytes) {
        std::fprintf(stderr, "printdump: cannot read %s\n", path.c_str());
        return 1;
    }
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string upper;
    for (char c : name) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    if (upper.size() > 4 && upper.substr(upper.size() - 4) == ".DRV") {
        std::fputs(printtool::dump_driver(*bytes, upper).c_str(), stdout);
        return 0;
    }
    if (section != 0) {
        std::string err;
        const auto pv = printtool::preview(*bytes, static_cast<unsigned char>(section), form, err);
        if (!pv) {
            std::fprintf(stderr, "printdump: %s: %s\n", path.c_str(), err.c_str());
            return 1;
        }
        int n = 0;
        for (const auto& page : pv->pages) {
            std::printf("---- page %d, %zu lines %s\n", ++n, page.size(),
                        std::string(50, '-').c_str());
            for (const auto& l : page) std::printf("%s\n", l.c_str());
        }
        for (const auto& c : pv->clashes) std::printf("clash: %s\n", c.c_str());
        return pv->clashes.empty() ? 0 : 1;
    }
    const auto res = printtool::dump(*bytes, printtool::DumpOptions{upper, form});
    if (!res.ok()) {
        std::fprintf(stderr, "printdump: %s: %s\n", path.c_str(), res.error.c_str());
        return 1;
    }
    std::fputs(res.text.c_str(), stdout);
    return 0;
}
