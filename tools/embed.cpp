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

#include "tools/toolio.h"

int main(int argc, char** argv) {
    using namespace nj;
    if (argc < 2) {
        std::fputs("usage: nj_embed OUTPUT.cpp FILE...\n", stderr);
        return 2;
    }
    const std::string output = argv[1];
    std::string src =
        "// Generated at build time by tools/embed.cpp from the compiled data files. Do not edit.\n"
        "#include \"platform/embedded.h\"\n\nnamespace nj::plat {\n\nnamespace {\n\n";
    std::string table;
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        auto bytes = scntool::read_file(path);
        if (!bytes) {
            std::fprintf(stderr, "nj_embed: cannot read %s\n", path.c_str());
            scntool::remove_file(output);
            return 1;
        }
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
    std::string why;
    if (!scntool::write_file(output, std::vector<unsigned char>(src.begin(), src.end()), why)) {
        std::fprintf(stderr, "nj_embed: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
