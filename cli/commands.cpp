// The program's command line: the interactive options and the command table.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"

namespace nj::cli {

namespace {

// Every command of the program, by the argument that chooses it (a subcommand's name, or an
// option); one more is one more line here.
struct Command {
    const char* name;
    // Called only when the command line may need the commands; what it returns is kept and asked,
    // after parsing, whether its command was chosen.
    AddCommand add;
};
// The order here is also the order in which the actions are asked after parsing.
constexpr Command commands[] = {
    {"compute", add_compute}, {"print", add_print}, {"export", add_export},
    {"import", add_import},   {"list", add_list},
};

// Whether argument `a` chooses a command or asks for the help that lists them. Without one the
// parser is built without the commands: the interactive program starts sooner and smaller.
bool names_a_command(const std::string& a) {
    // Help needs the commands registered, or its text would leave them out.
    if (a == "-h" || a == "--help") return true;
    for (const Command& c : commands) {
        const std::string n = c.name;
        // The second test matches only at position 0, so for "print" both "print" and "print=x"
        // count, while "printer" does not.
        if (a == n || a.rfind(n + "=", 0) == 0) return true;
    }
    return false;
}

constexpr const char* version_text = "nj91 1.0.0 - New Jersey 1991 income tax returns";

constexpr const char* footer_text =
    "Without a command the interactive program starts; CHOICE is a main-menu choice taken at\n"
    "start (its first character: nj91 1, nj91 q).\n"
    "\n"
    "nj91 --render [FILE] --printer TYPE -o OUT.pdf renders a print-to-disk file (or standard\n"
    "input) through the emulated printer TYPE (epson9, epson24, ibm9, ibm24, hp) into a PDF.\n"
    "\n"
    "Exit status: 0 all went well, 1 a return failed (each failure on standard error), 2 a\n"
    "usage error.\n"
    "\n"
    "Environment:\n"
    "  NJ91_DRIVES         drive letters to host directories (C=/srv/tax;B=/media/floppy)\n"
    "  NJ91_DRIVES_FILE    another drive file in place of ~/.config/nj91/drives\n"
    "  NJ91_PRINTERS       printer ports to destinations (LPT1=command lp -o raw)\n"
    "  NJ91_PRINTERS_FILE  another printer file in place of ~/.config/nj91/printers\n"
    "  NJ91_MEMORY         free DOS memory in paragraphs (1-40959, default 25600)\n"
    "  NJ91_ESC_DELAY      milliseconds a lone Esc waits (1-5000, default 50)\n"
    "  NO_COLOR            the monochrome colours, unless colours were chosen in the options\n"
    "  XDG_DATA_HOME       drive C: is $XDG_DATA_HOME/nj91 (~/.local/share/nj91)\n"
    "  XDG_CONFIG_HOME     the configuration files are in $XDG_CONFIG_HOME/nj91 (~/.config/nj91)\n"
    "  TMPDIR              where print and import keep their scratch files (/tmp)\n"
    "\n"
    "Files:\n"
    "  ~/.config/nj91/drives    the drive table, one entry a line\n"
    "  ~/.config/nj91/printers  the printer ports, one entry a line\n"
    "  C:\\NJ91\\RO91.OPT         the settings (in the program directory)\n"
    "\n"
    "See nj91(1).\n";

// Accepts a whole decimal number from 1 to 5000 and leaves *ms alone otherwise. "50x" fails
// because strtol stops at the x, "0" fails the lower bound, and a number too large for a long
// comes back as the largest long and fails the upper one.
bool parse_delay(const std::string& text, int* ms) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > 5000) return false;
    *ms = static_cast<int>(v);
    return true;
}

}  // namespace

int run(int argc, char** argv, Interactive* out) {
    CLI::App app{"Prepares New Jersey 1991 income tax returns.", "nj91"};
    app.footer(footer_text);
    app.set_version_flag("-V,--version", version_text);
    // The minimum of 0 lets a line without a command through to the interactive start.
    app.require_subcommand(0, 1);

    std::vector<std::string> choice;
    // Kept as text so that parse_delay applies the same range to it as to the environment
    // variable.
    std::string esc_delay;
    app.add_flag("--keytest", out->keytest,
                 "show the code of every key pressed (Esc twice to leave)");
    app.add_option("--esc-delay", esc_delay,
                   "how long a lone Esc waits for a key sequence, in ms (default 50)")
        ->option_text("MS");
    app.add_flag("--headless", out->headless,
                 "testing: keys are read from standard input as a terminal's bytes, and the "
                 "screen is printed when they run out");
    app.add_option("choice", choice, "a main-menu choice taken at start (its first character)")
        ->option_text("CHOICE");

    const std::string argv0 = argc > 0 ? argv[0] : "nj91";
    bool with_commands = false;
    // Every argument is looked at, wherever it stands, so an option's value spelled like a command
    // also brings the commands in.
    for (int i = 1; i < argc && !with_commands; ++i) with_commands = names_a_command(argv[i]);
    std::vector<Action> actions;
    if (with_commands) {
        // Must come before app.parse, which can only recognise subcommands already added.
        for (const Command& c : commands) actions.push_back(c.add(app, argv0));
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version, with status 0; exit prints the text or the
        // error, and every nonzero code becomes the usage status.
        const int status = app.exit(e);
        return status == 0 ? exit_ok : exit_usage;
    }
    for (const Action& act : actions) {
        // The first action that answers ends the run, so the delay settings below are not checked
        // when a command was chosen.
        if (const std::optional<int> status = act()) return *status;
    }

    // Read before --esc-delay so that the option overrides it. A bad value here is refused even
    // when the option is good, and a variable set but empty counts as bad.
    if (const char* env = std::getenv("NJ91_ESC_DELAY")) {
        if (!parse_delay(env, &out->esc_delay_ms)) {
            std::fputs("nj91: NJ91_ESC_DELAY must be a number of milliseconds (1-5000)\n", stderr);
            return exit_usage;
        }
    }
    if (!esc_delay.empty() && !parse_delay(esc_delay, &out->esc_delay_ms)) {
        std::fputs("nj91: --esc-delay needs a number of milliseconds (1-5000)\n", stderr);
        return exit_usage;
    }
    // Only the first character of the first word counts: "quit" gives 'q'. An empty argument
    // leaves the caller's choice in place.
    if (!choice.empty() && !choice.front().empty()) out->choice = choice.front()[0];
    return -1;
}

}  // namespace nj::cli
