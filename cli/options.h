#pragma once
// What the command line asks for, as plain values: the interactive program's options and each
// command's options, and the table of the program's commands that the parser calls once it has
// read the whole line. The parser itself (CLI11, in parser.cpp) is loaded only when a command
// line needs it (cli.h), so that the interactive program starts without it.
#include <string>
#include <vector>

namespace nj::cli {

// Exit statuses of the commands.
constexpr int exit_ok = 0;
constexpr int exit_failed = 1;  // a return (or an output) failed; each failure on standard error
constexpr int exit_usage = 2;

// The interactive options as the command line gave them.
struct InteractiveArgs {
    bool keytest = false;
    bool headless = false;
    std::string esc_delay;            // empty: not given
    std::vector<std::string> choice;  // the main-menu choice; its first character counts
};

struct ComputeOptions {
    std::vector<std::string> files;
    bool write = false;
    bool backup = false;
    bool json = false;
};

struct PrintOptions {
    std::vector<std::string> files;
    std::string mode;
    int copies = 0;
    bool collate = false;
    std::string printer;
    std::string out;
    std::string port;
};

struct ExportOptions {
    std::string file;
    std::string format = "json";
};

struct ImportOptions {
    std::string file;
    std::string out;
    bool backup = false;
};

struct ListOptions {
    std::string dir = ".";
    bool csv = false;
    bool json = false;
};

struct RenderOptions {
    std::string input = "-";  // "-" or empty: standard input
    std::string printer;
    std::string output;
};

// The commands, each with its options and how the program was started (argv[0]); each answers
// its exit status.
struct Runners {
    int (*compute)(const ComputeOptions&, const std::string& argv0);
    int (*print)(const PrintOptions&, const std::string& argv0);
    int (*export_return)(const ExportOptions&, const std::string& argv0);
    int (*import_return)(const ImportOptions&, const std::string& argv0);
    int (*list)(const ListOptions&, const std::string& argv0);
    int (*render)(const RenderOptions&);
};

// The program's commands.
const Runners& runners();
int compute(const ComputeOptions& o, const std::string& argv0);
int print_run(const PrintOptions& o, const std::string& argv0);
int export_return(const ExportOptions& o, const std::string& argv0);
int import_return(const ImportOptions& o, const std::string& argv0);
int list(const ListOptions& o, const std::string& argv0);
int render(const RenderOptions& o);

// The parser's entry, by the name the program finds it under in the parser module: reads the
// command line; -1 when the interactive program is to start as *args says, otherwise the exit
// status of what ran instead (a command, --render, --help, --version, or 2 for a usage error).
using ParseEntry = int (*)(int argc, char** argv, InteractiveArgs* args, const Runners* r);
constexpr const char* parse_entry_name = "nj91_cli_parse";
constexpr const char* parser_module = "nj91-cli.so";

}  // namespace nj::cli

extern "C" int nj91_cli_parse(int argc, char** argv, nj::cli::InteractiveArgs* args,
                              const nj::cli::Runners* r);
