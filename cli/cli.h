#pragma once
// The command line of the program: the interactive program's options and its main-menu choice,
// and the commands that work on returns without the screen (compute, print, export, import,
// list, --render). Parsed with CLI11 in a module of its own (nj91-cli.so, beside the program or
// in its libexec folder), loaded only when the command line needs it: the two usual ways of
// starting the interactive program (no arguments, or --headless and --keytest alone) do not.

namespace nj::cli {

// How the interactive program is to start.
struct Interactive {
    bool keytest = false;   // show the code of every key pressed
    bool headless = false;  // testing: keys from standard input, the screen printed at the end
    int esc_delay_ms = 50;  // how long a lone Esc waits for the rest of a key sequence
    char choice = ' ';      // the main-menu choice taken once at start; ' ' none
};

// Reads the command line. -1 when the interactive program is to run as *out says; otherwise the
// exit status of what ran instead (a command, --render, --help, --version, or 2 for a usage
// error, or when the parser module cannot be loaded).
int run(int argc, char** argv, Interactive* out);

}  // namespace nj::cli
