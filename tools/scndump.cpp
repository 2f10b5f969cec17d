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
#include "tools/tooldriver.h"

int main(int argc, char** argv) {
    using namespace nj;
    tools::Tool tool("scndump", "usage: scndump FILE [--kind catalogue|menu|forms] [-o OUTPUT]");
    std::string file, output, kind;
    if (!tool.parse(argc, argv, {{"-o", &output}, {"--kind", &kind}}, file) || file.empty()) {
        return tool.usage();
    }
    scntool::SourceKind k = scntool::kind_for_file_name(file);
    if (kind == "catalogue")
        k = scntool::SourceKind::catalogue;
    else if (kind == "menu")
        k = scntool::SourceKind::menu_screens;
    else if (kind == "forms")
        k = scntool::SourceKind::form_screens;
    else if (!kind.empty()) {
        tool.fail("unknown kind " + kind);
        return 2;
    }
    auto bytes = tool.read(file);
    if (!bytes) return tool.failed();
    const scntool::DumpResult res = scntool::dump(std::span<const unsigned char>(*bytes), k, file);
    if (!res.ok()) return tool.fail(file + ": " + res.error);
    if (output.empty()) {
        std::fwrite(res.text.data(), 1, res.text.size(), stdout);
        return 0;
    }
    return tool.write(output, res.text) ? 0 : tool.failed();
}
