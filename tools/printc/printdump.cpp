// printdump: shows a print file (.P91) or a printer driver (.DRV) as readable source.
//
//   printdump FILE [--form N] [--preview D]
//
// --form names the form type whose field names a print file's fields are shown by (without it,
// field numbers). The dump compiles back to the same bytes with printc, or drvc for a driver.
// --preview D shows section D ('1' draft or '2' data only) as it prints, with sample values,
// and lists every place where two things would print over each other.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/printc/drvsrc.h"
#include "tools/printc/printsrc.h"
#include "tools/tooldriver.h"

int main(int argc, char** argv) {
    using namespace nj;
    tools::Tool tool("printdump", "usage: printdump FILE [--form N]");
    std::string path, form_arg, section_arg;
    if (!tool.parse(argc, argv, {{"--form", &form_arg}, {"--preview", &section_arg}}, path)) {
        return tool.usage();
    }
    const int form = form_arg.empty() ? 0 : std::atoi(form_arg.c_str());
    const char section = section_arg.empty() ? 0 : section_arg[0];
    if (path.empty() || form < 0 || form > 10) return tool.usage();
    auto bytes = tool.read(path);
    if (!bytes) return tool.failed();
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
        if (!pv) return tool.fail(path + ": " + err);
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
    if (!res.ok()) return tool.fail(path + ": " + res.error);
    std::fputs(res.text.c_str(), stdout);
    return 0;
}
