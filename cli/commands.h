#pragma once
// The table of commands: each one adds its subcommand (or option) to the program's parser and
// answers what to do once the whole command line is read.
#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>

namespace nj::cli {

// Exit statuses of the commands.
constexpr int exit_ok = 0;
constexpr int exit_failed = 1;  // a return (or an output) failed; each failure on standard error
constexpr int exit_usage = 2;

// What a command does once the command line is read: its exit status when it was chosen,
// nothing when it was not.
using Action = std::function<std::optional<int>()>;
// Adds a command to `app`; `argv0` is how the program was started (for its directory).
using AddCommand = Action (*)(CLI::App& app, const std::string& argv0);

Action add_compute(CLI::App& app, const std::string& argv0);
Action add_print(CLI::App& app, const std::string& argv0);
Action add_export(CLI::App& app, const std::string& argv0);
Action add_import(CLI::App& app, const std::string& argv0);
Action add_list(CLI::App& app, const std::string& argv0);

}  // namespace nj::cli
