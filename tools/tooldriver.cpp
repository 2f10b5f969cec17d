/*
 * Carries a build tool's run from its command line to its exit status. parse fills the variables
 * its options point to, read and write pass file work to the scntool helpers and report failures
 * under the tool's name, and the fail functions print their messages and end in failed. That
 * removes the paths registered through output, so a path must be registered before a failure for
 * it to be cleaned up.
 */
#include "tools/tooldriver.h"

#include <cstdio>
#include <iostream>
#include <iterator>

#include "tools/toolio.h"

namespace nj::tools {

// The caller passes an empty input: a filled one makes the first plain word count as a second
// input. Words are handled from left to right, so what was stored before a refused word stays
// stored.
bool Tool::parse(int argc, char** argv, std::initializer_list<Option> options,
                 std::string& input) const {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const Option* match = nullptr;
        for (const Option& o : options) {
            if (a != o.name) continue;
            // An option that takes a value and has none is no option: the word is refused.
            if (o.value != nullptr && i + 1 >= argc) continue;
            match = &o;
            break;
        }
        if (match != nullptr) {
            // The first pointer that is set decides the kind of option. ++i steps over the value,
            // so it is not read again as a word and may itself begin with '-'.
            if (match->value != nullptr) {
                *match->value = argv[++i];
            } else if (match->flag != nullptr) {
                *match->flag = true;
            } else if (match->list != nullptr) {
                while (i + 1 < argc && argv[i + 1][0] != '-') match->list->emplace_back(argv[++i]);
            }
        } else if (!a.empty() && a[0] != '-' && input.empty()) {
            input = a;
        } else {
            // Reached by an unknown option, an empty word, a second input, or a lone "-", since
            // that begins with '-'.
            return false;
        }
    }
    return true;
}

int Tool::usage() const {
    std::fputs(usage_.c_str(), stderr);
    std::fputc('\n', stderr);
    return 2;
}

std::optional<std::vector<unsigned char>> Tool::read(const std::string& path,
                                                     bool dash_reads_stdin) const {
    if (dash_reads_stdin && path == "-") {
        // Stream buffer iterators take blanks and line ends too, which formatted reading would
        // skip.
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(std::cin)),
                                         std::istreambuf_iterator<char>());
        return bytes;
    }
    auto bytes = scntool::read_file(path);
    if (!bytes) std::fprintf(stderr, "%s: cannot read %s\n", name_.c_str(), path.c_str());
    return bytes;
}

std::optional<std::string> Tool::read_text(const std::string& path, bool dash_reads_stdin) const {
    auto bytes = read(path, dash_reads_stdin);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool Tool::write(const std::string& path, const std::vector<unsigned char>& bytes) const {
    std::string why;
    if (scntool::write_file(path, bytes, why)) return true;
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), why.c_str());
    return false;
}

bool Tool::write(const std::string& path, const std::string& text) const {
    return write(path, std::vector<unsigned char>(text.begin(), text.end()));
}

int Tool::fail(const std::string& message) const {
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), message.c_str());
    return failed();
}

int Tool::fail_lines(const std::vector<std::string>& lines) const {
    for (const auto& l : lines) std::fprintf(stderr, "%s\n", l.c_str());
    return failed();
}

int Tool::fail(const std::vector<Diagnostic>& diagnostics) const {
    for (const auto& d : diagnostics) std::fprintf(stderr, "%s\n", d.str().c_str());
    return failed();
}

int Tool::failed() const {
    // Removes every registered path, whether or not this run has written it.
    for (const auto& o : outputs_) scntool::remove_file(o);
    return 1;
}

}  // namespace nj::tools
