// Entry point of the program. The command line says whether a command runs without the
// screen or the interactive program starts, with which options and main-menu choice.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/cli.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "platform/startup.h"
#include "shell/keytest.h"
#include "shell/taxmenu.h"

namespace {

// The headless run ends when the keys run out: show the screen and stop.
void print_screen_and_exit() {
    std::fputs(nj::plat::headless_dump().c_str(), stdout);
    std::fflush(stdout);
    std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    nj::cli::Interactive opts;
    if (const int status = nj::cli::run(argc, argv, &opts); status >= 0) return status;

    nj::plat::ConsoleOptions options;
    options.esc_delay_ms = opts.esc_delay_ms;

    // The program's drives and directory; the data files built into the program are installed
    // there on the first run (files already on disk win).
    std::string program_path;
    if (!opts.keytest) {
        std::string message;
        if (!nj::plat::dos_startup(nj::plat::embedded_files(), &message)) {
            std::fprintf(stderr, "nj91: %s\n", message.c_str());
            return 2;
        }
        if (!message.empty()) std::fprintf(stderr, "nj91: %s\n", message.c_str());
        program_path = nj::plat::program_dos_path(argv[0]);
    }

    if (opts.headless) {
        std::string input;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) {
            input.append(chunk, n);
        }
        nj::plat::console_start_headless();
        nj::plat::headless_on_dry(print_screen_and_exit);
        nj::plat::headless_push_bytes(input);
    } else {
        std::string why;
        if (!nj::plat::console_start_terminal(options, &why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
    }
    int status = 0;
    if (opts.keytest) {
        nj::keytest();
    } else {
        status = nj::tax_main(program_path.c_str(), opts.choice);
    }
    if (opts.headless) print_screen_and_exit();
    nj::plat::console_restore();
    return status;
}
