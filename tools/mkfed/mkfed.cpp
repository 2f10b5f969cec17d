// mkfed: builds a federal return file (".R91") from a readable description (see
// tools/mkfed/fedwriter.h and docs/federal-files.md).
//
//   mkfed smith.txt SMITH.R91     the description in smith.txt
//   mkfed - SMITH.R91             the description on standard input
#include <string>

#include "tools/mkfed/fedwriter.h"
#include "tools/tooldriver.h"

int main(int argc, char** argv) {
    nj::tools::Tool tool("mkfed",
                         "usage: mkfed <description file, or - for standard input> <output .R91>");
    if (argc != 3) return tool.usage();
    const std::string in = argv[1];
    const std::string out = argv[2];
    const auto text = tool.read_text(in, true);
    if (!text) return tool.failed();
    std::string bytes, error;
    if (!nj::fed::build_from_description(*text, &bytes, &error)) {
        return tool.fail(in + ": " + error);
    }
    return tool.write(out, bytes) ? 0 : tool.failed();
}
