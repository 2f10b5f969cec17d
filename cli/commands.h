#pragma once
// The table of commands: each one adds its subcommand (or option) to the program's parser and
// answers what to do once the whole command line is read. Parser side only (parser.cpp).
#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/options.h"

namespace nj::cli {

// What a command does once the command line is read: its exit status when it was chosen,
// nothing when it was not.
using Action = std::function<std::optional<int>()>;
// Adds a command to `app`; `argv0` is how the program was started (for its directory); the
// command runs through `r`.
using AddCommand = Action (*)(CLI::App& app, const std::string& argv0, const Runners& r);

// The action of subcommand `c`: run(options, argv0) once the command line chose it.
template <class Options>
Action when_chosen(CLI::App* c, std::shared_ptr<Options> o, const std::string& argv0,
                   int (*run)(const Options&, const std::string&)) {
    return [c, o, argv0, run]() -> std::optional<int> {
        if (!c->parsed()) return std::nullopt;
        return run(*o, argv0);
    };
}

Action add_compute(CLI::App& app, const std::string& argv0, const Runners& r);
Action add_print(CLI::App& app, const std::string& argv0, const Runners& r);
Action add_export(CLI::App& app, const std::string& argv0, const Runners& r);
Action add_import(CLI::App& app, const std::string& argv0, const Runners& r);
Action add_list(CLI::App& app, const std::string& argv0, const Runners& r);

// --render: whether the command line names it, and the rendering it asks for.
bool render_requested(int argc, char** argv);
int render_main(int argc, char** argv, const Runners& r);

// Which commands the parser is built with: those the line names (as the program parses), or
// every one (tests compare the two).
enum class Build { named, every };
// The whole command line; as nj91_cli_parse.
int parse(int argc, char** argv, InteractiveArgs* out, const Runners& r,
          Build build = Build::named);

}  // namespace nj::cli
