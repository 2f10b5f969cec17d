// drvc: compiles a printer-driver source (data/print/*.driver) into the driver file.
//
//   drvc SOURCE -o OUTPUT [-v]
//
// The output's file name must be the one the source's "driver" line gives. On any error nothing
// is written (a stale output is removed) and the exit status is 1.
#include <cstdio>
#include <string>

#include "tools/printc/drvsrc.h"
#include "tools/tooldriver.h"

int main(int argc, char** argv) {
    using namespace nj;
    tools::Tool tool("drvc", "usage: drvc SOURCE -o OUTPUT [-v]");
    std::string source, output;
    bool verbose = false;
    if (!tool.parse(argc, argv, {{"-o", &output}, {"-v", nullptr, &verbose}}, source) ||
        source.empty() || output.empty()) {
        return tool.usage();
    }
    tool.output(output);
    auto text = tool.read_text(source);
    if (!text) return tool.failed();
    const auto res = printtool::compile_driver(source, *text);
    const std::string base = output.substr(output.find_last_of('/') + 1);
    if (res.ok() && res.name != base) {
        return tool.fail_lines(
            {source + ": the source names " + res.name + ", the build writes " + base});
    }
    if (!res.ok()) return tool.fail(res.errors);
    if (!tool.write(output, res.bytes)) return tool.failed();
    if (verbose) std::printf("%s\n", res.summary.c_str());
    return 0;
}
