// nj_embed: writes the C++ source that builds data files into the executable.
//
//   nj_embed OUTPUT.cpp FILE...
//
// Each FILE is entered under its base name in upper case (its DOS name), in the order given; the
// generated source defines nj::plat::embedded_files() (platform/embedded.h). The output depends
// only on the files' names and bytes, so it is the same on every run.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/tooldriver.h"

int main(int argc, char** argv) {
    using namespace nj;
    tools::Tool tool("nj_embed", "usage: nj_embed OUTPUT.cpp FILE...");
    if (argc < 2) return tool.usage();
    const std::string output = argv[1];
    tool.output(output);
    std::string src =
        "// Generated at build time by tools/embed.cpp from the compiled data files. Do not edit.\n"
        "#include \"platform/embedded.h\"\n\nnamespace nj::plat {\n\nnamespace {\n\n";
    std::string table;
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        auto bytes = tool.read(path);
        if (!bytes) return tool.failed();
        std::string name = path.substr(
            path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string var = "file" + std::to_string(i - 2);
        src += "// " + name + ", " + std::to_string(bytes->size()) + " bytes\n";
        src += "const unsigned char " + var + "[] = {";
        if (bytes->empty()) src += "0";
        for (std::size_t k = 0; k < bytes->size(); ++k) {
            if (k % 16 == 0) src += "\n   ";
            char buf[8];
            std::snprintf(buf, sizeof buf, " 0x%02x,", (*bytes)[k]);
            src += buf;
        }
        src += "\n};\n\n";
        table += "    {\"" + name + "\", " + var + ", " + std::to_string(bytes->size()) + "},\n";
    }
    src += "const EmbeddedFile files[] = {\n" + table;
    if (table.empty()) src += "    {nullptr, nullptr, 0},\n";
    src += "};\n\n}  // namespace\n\nstd::span<const EmbeddedFile> embedded_files() {\n";
    src += table.empty() ? "    return {};\n" : "    return files;\n";
    src += "}\n\n}  // namespace nj::plat\n";
    return tool.write(output, src) ? 0 : tool.failed();
}
