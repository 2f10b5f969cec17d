#pragma once
// What the main of every build-time tool does the same way: reading its command line, reading its
// inputs, writing its outputs in one piece, and its messages and exit status. A tool answers 0 when
// it did its work, 1 when it could not (every message on the standard error, each output it was
// to write removed, so that a failed build step never leaves a stale file) and 2 when its command
// line is wrong (its usage line printed).
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tools/toolsrc.h"

namespace nj::tools {

// An option of a command line: "-o OUTPUT" (value), "-v" (flag) or "--outputs A B ..." (list:
// every following word that does not start with '-').
struct Option {
    const char* name;
    std::string* value = nullptr;
    bool* flag = nullptr;
    std::vector<std::string>* list = nullptr;
};

class Tool {
  public:
    Tool(const char* name, const char* usage) : name_(name), usage_(usage) {}

    // Reads the command line: the options given and at most one word that is not an option (the
    // input), which lands in `input`. False for anything else (the caller answers usage()).
    bool parse(int argc, char** argv, std::initializer_list<Option> options,
               std::string& input) const;
    // Prints the usage line; answers 2.
    int usage() const;

    // A file this run is to write: removed when the run fails.
    void output(std::string path) { outputs_.push_back(std::move(path)); }

    // The bytes of an input file; nullopt, with "<tool>: cannot read <path>" said, when it cannot
    // be read. `dash_reads_stdin`: "-" is the standard input.
    std::optional<std::vector<unsigned char>> read(const std::string& path,
                                                   bool dash_reads_stdin = false) const;
    std::optional<std::string> read_text(const std::string& path,
                                         bool dash_reads_stdin = false) const;

    // Writes an output in one piece (beside it, then renamed into place). False, with the reason
    // said, when it cannot be written.
    bool write(const std::string& path, const std::vector<unsigned char>& bytes) const;
    bool write(const std::string& path, const std::string& text) const;

    // A failed run: "<tool>: <message>" (or the lines given, each as it is), the outputs removed;
    // answers 1.
    int fail(const std::string& message) const;
    int fail_lines(const std::vector<std::string>& lines) const;
    int fail(const std::vector<Diagnostic>& diagnostics) const;
    // A failed run that has said why already: the outputs removed; answers 1.
    int failed() const;

    const std::string& name() const { return name_; }

  private:
    std::string name_;
    std::string usage_;
    std::vector<std::string> outputs_;
};

}  // namespace nj::tools
