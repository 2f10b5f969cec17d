// printdump: shows a print file (.P91) or a printer driver (.DRV) as readable source.
//
//   printdump FILE [--form N]
//
// --form names the form type whose field names a print file's fields are shown by (without it,
// field numbers). The dump compiles back to the same bytes with printc, or drvc for a driver.
#include <cstdio>
#include <string>

#include "tools/printc/drvsrc.h"
#include "tools/printc/printio.h"
#include "tools/printc/printsrc.h"

int main(int argc, char** argv) {
    using namespace nj;
    std::string path;
    int form = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--form" && i + 1 < argc) {
            form = std::atoi(argv[++i]);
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
    auto bytes = printtool::read_file(path);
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
    const auto res = printtool::dump(*bytes, printtool::DumpOptions{upper, form});
    if (!res.ok()) {
        std::fprintf(stderr, "printdump: %s: %s\n", path.c_str(), res.error.c_str());
        return 1;
    }
    std::fputs(res.text.c_str(), stdout);
    return 0;
}
