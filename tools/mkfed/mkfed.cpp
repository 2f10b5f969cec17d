// mkfed: builds a federal return file (".R91") from a readable description (see
// tools/mkfed/fedwriter.h and docs/federal-files.md).
//
//   mkfed smith.txt SMITH.R91     the description in smith.txt
//   mkfed - SMITH.R91             the description on standard input
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/mkfed/fedwriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mkfed <description file, or - for standard input> <output .R91>\n";
        return 2;
    }
    std::string text;
    if (std::string(argv[1]) == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "mkfed: cannot read " << argv[1] << "\n";
            return 1;
        }
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    std::string bytes, error;
    if (!nj::fed::build_from_description(text, &bytes, &error)) {
        std::cerr << "mkfed: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    // Written beside the output first, then put in its place, so a failure leaves no half file.
    const std::string out = argv[2];
    const std::string work = out + ".tmp";
    {
        std::ofstream f(work, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        f.close();
        if (!f) {
            std::remove(work.c_str());
            std::cerr << "mkfed: cannot write " << out << "\n";
            return 1;
        }
    }
    if (std::rename(work.c_str(), out.c_str()) != 0) {
        std::remove(work.c_str());
        std::cerr << "mkfed: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
