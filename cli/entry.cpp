// The program's side of the command line: the interactive start without the parser, the parser
// module loaded for any other command line, and the table of commands it calls.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/cli.h"
#include "cli/options.h"
#include "platform/process.h"

namespace nj::cli {

namespace {

// The interactive start as it is usually asked for: no arguments, or --headless and --keytest
// alone, each once. Anything else (a choice, --esc-delay, a command, --help, any other
// spelling) goes to the parser, which gives every answer and message of the command line.
bool plain_start(int argc, char** argv, InteractiveArgs* out) {
    for (int i = 1; i < argc; ++i) {
        bool* flag = std::strcmp(argv[i], "--headless") == 0  ? &out->headless
                     : std::strcmp(argv[i], "--keytest") == 0 ? &out->keytest
                                                              : nullptr;
        if (flag == nullptr || *flag) return false;
        *flag = true;
    }
    return true;
}

bool parse_delay(const std::string& text, int* ms) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > 5000) return false;
    *ms = static_cast<int>(v);
    return true;
}

// The parser module: beside the program (the build tree), or in the libexec folder of an
// installed program; never looked for elsewhere.
ParseEntry parser_entry() {
    for (const std::string& p : plat::companion_paths(parser_module)) {
        if (void* entry = plat::module_symbol(p, parse_entry_name)) {
            return reinterpret_cast<ParseEntry>(entry);
        }
    }
    return nullptr;
}

}  // namespace

const Runners& runners() {
    static const Runners table{compute, print_run, export_return, import_return, list, render};
    return table;
}

int run(int argc, char** argv, Interactive* out) {
    InteractiveArgs args;
    if (!plain_start(argc, argv, &args)) {
        args = InteractiveArgs{};
        const ParseEntry parse = parser_entry();
        if (parse == nullptr) {
            std::fprintf(stderr, "nj91: the command-line parser (%s) is not installed\n",
                         parser_module);
            return exit_usage;
        }
        if (const int status = parse(argc, argv, &args, &runners()); status >= 0) return status;
    }
    out->keytest = args.keytest;
    out->headless = args.headless;
    if (const char* env = std::getenv("NJ91_ESC_DELAY")) {
        if (!parse_delay(env, &out->esc_delay_ms)) {
            std::fputs("nj91: NJ91_ESC_DELAY must be a number of milliseconds (1-5000)\n", stderr);
            return exit_usage;
        }
    }
    if (!args.esc_delay.empty() && !parse_delay(args.esc_delay, &out->esc_delay_ms)) {
        std::fputs("nj91: --esc-delay needs a number of milliseconds (1-5000)\n", stderr);
        return exit_usage;
    }
    if (!args.choice.empty() && !args.choice.front().empty()) out->choice = args.choice.front()[0];
    return -1;
}

}  // namespace nj::cli
