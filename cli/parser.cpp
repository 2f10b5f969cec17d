// The program's command line read with CLI11: the interactive options, the command table, each
// command's options and --render. Built into the parser module that the program loads when a
// command line needs it (cli.h); the commands themselves stay in the program (options.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"

namespace nj::cli {

namespace {

// Every command of the program, by the argument that chooses it (a subcommand's name, or an
// option); one more is one more line here.
struct Command {
    const char* name;
    AddCommand add;
};
// The table's order is the order in which commands are added to the parser when all are built, and
// so the order in which the help lists them.
constexpr Command commands[] = {
    {"compute", add_compute}, {"print", add_print}, {"export", add_export},
    {"import", add_import},   {"list", add_list},
};

// The command that argument `a` names, or nullptr.
const Command* named_command(const std::string& a) {
    for (const Command& c : commands) {
        // The argument must be the whole name or the name followed by "=": "compute" and
        // "compute=A.NJ1" match, "computer" does not. rfind from position 0 tests the start of the
        // argument only.
        const std::string n = c.name;
        if (a == n || a.rfind(n + "=", 0) == 0) return &c;
    }
    return nullptr;
}

// The commands the parser is built with: none when the line names none and asks no help (the
// interactive program starts sooner and smaller); the one it names, when it names one alone;
// every one for the help that lists them or a line that names several. CLI11 can choose only a
// command whose name is on the line, so the parse, its messages and its statuses are the same
// as with every command built.
std::vector<const Command*> commands_to_build(int argc, char** argv, Build build) {
    std::vector<const Command*> out;
    bool every = build == Build::every;
    // Position is not considered: in "--esc-delay compute" the word is the option's value and
    // still gets compute built. That costs a little time and changes nothing, since CLI11 decides
    // what the word means.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") every = true;
        const Command* c = named_command(a);
        // During the scan out holds one command at most. A repeat of the same name is passed over,
        // so "compute A.NJ1 compute" builds compute alone. In "list compute A.NJ1" the second name
        // differs, which sets every; the list kept here is then replaced below.
        if (c != nullptr && (out.empty() || out.front() != c)) {
            if (!out.empty()) every = true;
            out.assign(1, c);
        }
    }
    if (every) {
        // Emptied first, because the command found by the scan is in the table too, and CLI11
        // refuses a second subcommand of the same name.
        out.clear();
        for (const Command& c : commands) out.push_back(&c);
    }
    return out;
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

}  // namespace

Action add_compute(CLI::App& app, const std::string& argv0, const Runners& r) {
    // CLI11 keeps references to these fields and writes them during the parse, after this function
    // has returned. The options are therefore shared and handed on to when_chosen; a plain local
    // would be gone by then. The other add functions do the same.
    auto o = std::make_shared<ComputeOptions>();
    CLI::App* c = app.add_subcommand(
        "compute", "recompute returns as F4 does and show tax and balance due or overpayment");
    c->add_option("files", o->files, "return files (NAME.NJ1)")->required()->option_text("FILE...");
    c->add_flag("--write", o->write, "save each recomputed return back in place, as F2 does");
    // needs makes --backup without --write a usage error, so the command does not run at all.
    c->add_flag("--backup", o->backup, "with --write, keep the previous return as NAME.BKJ")
        ->needs("--write");
    c->add_flag("--json", o->json, "show the figures as JSON");
    return when_chosen(c, o, argv0, r.compute);
}

Action add_print(CLI::App& app, const std::string& argv0, const Runners& r) {
    auto o = std::make_shared<PrintOptions>();
    CLI::App* c = app.add_subcommand(
        "print", "print returns as the print menu does, into a file or to a printer port");
    c->add_option("files", o->files, "return files (NAME.NJ1), printed as one run in this order")
        ->required()
        ->option_text("FILE...");
    // Without the flag the mode stays empty, and apply_flags then leaves the mode of the saved
    // settings in force.
    c->add_option("--mode", o->mode, "draft, data (data only) or graphic")
        ->check(CLI::IsMember({"draft", "data", "graphic"}));
    // The range keeps the count to one digit, because apply_flags stores it as a character: 3
    // becomes '3'. The 0 that PrintOptions starts with stays free to mean that no count was given.
    c->add_option("--copies", o->copies, "number of copies (1-9)")->check(CLI::Range(1, 9));
    c->add_flag("--collate", o->collate, "print whole sets, one after another");
    c->add_option("--printer", o->printer, "epson9, epson24, ibm9, ibm24 or hp")
        ->check(CLI::IsMember({"epson9", "epson24", "ibm9", "ibm24", "hp"}));
    auto* out = c->add_option("-o,--output", o->out,
                              "write the printer's bytes into OUT (NAME.LDT) or a PDF (OUT.pdf)")
                    ->option_text("OUT");
    auto* port = c->add_option("--port", o->port, "print to printer port LPT1-LPT4")
                     ->check(CLI::IsMember({"LPT1", "LPT2", "LPT3", "LPT4"}))
                     ->option_text("LPTn");
    // Both together are refused here. Neither of them passes the parse, and print_run answers that
    // case with its own message and exit_usage.
    out->excludes(port);
    return when_chosen(c, o, argv0, r.print);
}

Action add_export(CLI::App& app, const std::string& argv0, const Runners& r) {
    auto o = std::make_shared<ExportOptions>();
    CLI::App* c = app.add_subcommand(
        "export", "write every value of every form copy of a return as JSON or CSV");
    c->add_option("file", o->file, "the return file (NAME.NJ1)")->required()->option_text("FILE");
    // export_return writes JSON for whatever is not "csv", so a misspelt format has to be stopped
    // here. Without the option the "json" of ExportOptions stands.
    c->add_option("--format", o->format, "json (the default) or csv")
        ->check(CLI::IsMember({"json", "csv"}));
    return when_chosen(c, o, argv0, r.export_return);
}

Action add_import(CLI::App& app, const std::string& argv0, const Runners& r) {
    auto o = std::make_shared<ImportOptions>();
    CLI::App* c = app.add_subcommand(
        "import", "build a return file from JSON, with every check of the form handler");
    c->add_option("file", o->file, "the JSON of a return (- for standard input)")
        ->required()
        ->option_text("FILE.json");
    c->add_option("-o,--output", o->out, "the return file to write (NAME.NJ1)")
        ->required()
        ->option_text("FILE.NJ1");
    c->add_flag("--backup", o->backup, "keep a return already there as NAME.BKJ");
    return when_chosen(c, o, argv0, r.import_return);
}

Action add_list(CLI::App& app, const std::string& argv0, const Runners& r) {
    auto o = std::make_shared<ListOptions>();
    CLI::App* c = app.add_subcommand(
        "list", "list the returns of a directory with description, type, date, tax and balance");
    // Not required: when it is left out, the "." that ListOptions starts with remains.
    c->add_option("dir", o->dir, "the directory (default: the current one)")->option_text("DIR");
    auto* csv = c->add_flag("--csv", o->csv, "as CSV");
    // list() tests json before csv, so without this rule a line with both flags would silently
    // lose the CSV.
    c->add_flag("--json", o->json, "as JSON")->excludes(csv);
    return when_chosen(c, o, argv0, r.list);
}

// Looks at the whole line before any parser is built, so --render is found even behind a command's
// name. The 9 characters compared include the "=": "--render=X.LDT" counts, "--rendering" does
// not.
bool render_requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--render") == 0 || std::strncmp(argv[i], "--render=", 9) == 0) {
            return true;
        }
    }
    return false;
}

// Uses a parser of its own because the rules differ from those of print: here --printer and -o are
// both required, and there are no subcommands. The runner is called only after the line has parsed
// without error.
int render_main(int argc, char** argv, const Runners& r) {
    CLI::App app{"Renders a printer stream (a print-to-disk file .LDT) to a PDF."};
    app.name("nj91");
    RenderOptions o;
    // Zero or one value: --render may stand without a file name after it.
    app.add_option("--render", o.input, "the printer stream; - or nothing for standard input")
        ->expected(0, 1);
    app.add_option("--printer", o.printer, "the printer: epson9, epson24, ibm9, ibm24 or hp")
        ->required()
        ->check(CLI::IsMember({"epson9", "epson24", "ibm9", "ibm24", "hp"}));
    app.add_option("-o,--output", o.output, "the PDF file to write")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit prints the help or the error message and gives 0 for help. CLI11 has a different
        // code for each kind of error; they all become 2 here.
        return app.exit(e) == 0 ? 0 : 2;
    }
    return r.render(o);
}

// Reads the line in three steps: --render goes to render_main, otherwise the interactive options
// and the chosen commands are added to one parser, and after the parse the chosen command is run.
// The result is an exit status, or -1 with *out filled in when no command was chosen.
int parse(int argc, char** argv, InteractiveArgs* out, const Runners& r, Build build) {
    if (render_requested(argc, argv)) return render_main(argc, argv, r);
    CLI::App app{"Prepares New Jersey 1991 income tax returns.", "nj91"};
    app.footer(footer_text);
    app.set_version_flag("-V,--version", version_text);
    // None to one: no command has to be allowed, as that is how the interactive program is
    // started.
    app.require_subcommand(0, 1);

    app.add_flag("--keytest", out->keytest,
                 "show the code of every key pressed (Esc twice to leave)");
    // Bound to a string without a check, so the parse accepts any text here.
    app.add_option("--esc-delay", out->esc_delay,
                   "how long a lone Esc waits for a key sequence, in ms (default 50)")
        ->option_text("MS");
    app.add_flag("--headless", out->headless,
                 "testing: keys are read from standard input as a terminal's bytes, and the "
                 "screen is printed when they run out");
    // The target is a vector, so several words are gathered instead of being refused as extra
    // arguments.
    app.add_option("choice", out->choice, "a main-menu choice taken at start (its first character)")
        ->option_text("CHOICE");

    // With an argc of 0, argv[0] is a null pointer, from which no string may be built.
    const std::string argv0 = argc > 0 ? argv[0] : "nj91";
    std::vector<Action> actions;
    for (const Command* c : commands_to_build(argc, argv, build))
        actions.push_back(c->add(app, argv0, r));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version by exceptions too, with code 0. They print their text
        // and end as exit_ok, while every real error becomes exit_usage.
        const int status = app.exit(e);
        return status == 0 ? exit_ok : exit_usage;
    }
    // Run only after the whole line has parsed, so an error late in the line stops a command
    // before it starts. An action that answers no value passes to the next; the first value is the
    // exit status.
    for (const Action& act : actions) {
        if (const std::optional<int> status = act()) return *status;
    }
    // Below every exit status (0, 1, 2), so a caller can tell it apart by its sign, as main does
    // with status >= 0.
    return -1;
}

}  // namespace nj::cli

// The module's one exported symbol: it is built with hidden visibility, so that loading it binds
// only what it takes from the C++ runtime.
extern "C" __attribute__((visibility("default"))) int nj91_cli_parse(int argc, char** argv,
                                                                     nj::cli::InteractiveArgs* args,
                                                                     const nj::cli::Runners* r) {
    return nj::cli::parse(argc, argv, args, *r);
}
