// Entry point of the program. Options of this port begin with "--"; any other argument is the
// main-menu choice taken once at start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "shell/keytest.h"
#include "shell/taxmenu.h"

namespace {

constexpr const char* kUsage =
    "usage: nj91 [OPTION]... [CHOICE]\n"
    "Prepares New Jersey 1991 income tax returns.\n"
    "\n"
    "  CHOICE           a main-menu choice taken at start (its first character)\n"
    "  --keytest        show the code of every key pressed (Esc twice to leave)\n"
    "  --esc-delay=MS   how long a lone Esc waits for a key sequence (default 50; also\n"
    "                   NJ91_ESC_DELAY)\n"
    "  --headless       testing: keys are read from standard input as a terminal's bytes,\n"
    "                   and the screen is printed when they run out\n"
    "  --help           show this help\n"
    "  --version        show the version\n";

// The headless run ends when the keys run out: show the screen and stop.
void print_screen_and_exit() {
    std::fputs(nj::plat::headless_dump().c_str(), stdout);
    std::fflush(stdout);
    // exit() does not return, so this also ends a run from deep inside the menus when the keys run
    // out.
    std::exit(0);
}

// The whole text must be a number from 1 to 5000: "50" passes, while "50ms" stops at the 'm' and
// an empty text has no digits. On failure *ms keeps its value.
bool parse_delay(const char* text, int* ms) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1 || v > 5000) return false;
    *ms = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool keytest = false;
    bool headless = false;
    char choice = ' ';
    nj::plat::ConsoleOptions options;
    // Read before the arguments, so a valid --esc-delay replaces it. A bad value here ends the
    // program even when the option is given.
    if (const char* env = std::getenv("NJ91_ESC_DELAY")) {
        if (!parse_delay(env, &options.esc_delay_ms)) {
            std::fprintf(stderr,
                         "nj91: NJ91_ESC_DELAY must be a number of milliseconds (1-5000)\n");
            return 2;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--", 2) != 0) {
            // The first non-empty plain argument gives the choice by its first character: "7 9"
            // takes '7' and ignores '9'.
            if (choice == ' ' && a[0] != '\0') choice = a[0];
            continue;
        }
        // Arguments are handled in order, so an unknown option ahead of --version or --help still
        // ends with status 2.
        if (std::strcmp(a, "--version") == 0) {
            std::puts("nj91 1.0.0 - New Jersey 1991 income tax returns");
            return 0;
        }
        if (std::strcmp(a, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(a, "--keytest") == 0) {
            keytest = true;
        } else if (std::strcmp(a, "--headless") == 0) {
            headless = true;
        } else if (std::strncmp(a, "--esc-delay=", 12) == 0) {
            // The prefix is 12 characters long, so a + 12 is the text after the equals sign.
            if (!parse_delay(a + 12, &options.esc_delay_ms)) {
                std::fprintf(stderr, "nj91: --esc-delay needs a number of milliseconds (1-5000)\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "nj91: unknown option %s\n%s", a, kUsage);
            return 2;
        }
    }

    // The program's drives and directory; the data files built into the program are installed
    // there on the first run (files already on disk win).
    std::string program_path;
    // The key test skips the drive and data file set-up, so it can run even where that would fail.
    if (!keytest) {
        std::string message;
        if (!nj::plat::dos_startup(nj::plat::embedded_files(), &message)) {
            std::fprintf(stderr, "nj91: %s\n", message.c_str());
            return 2;
        }
        // Start-up can succeed and still have something to tell. It is printed before the console
        // is started.
        if (!message.empty()) std::fprintf(stderr, "nj91: %s\n", message.c_str());
        program_path = nj::plat::program_dos_path(argv[0]);
    }

    if (headless) {
        std::string input;
        char chunk[4096];
        // Standard input is read to its end before the program takes its first key. Appending by
        // length keeps zero bytes.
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
            // A terminal that cannot be started gives status 1; bad options and a failed start-up
            // give 2.
            return 1;
        }
    }
    int status = 0;
    if (keytest) {
        nj::keytest();
    } else {
        status = nj::tax_main(program_path.c_str(), choice);
    }
    // Reached when the program ends before its keys do. The screen is printed just the same, and
    // the exit status is 0 whatever tax_main() answered.
    if (headless) print_screen_and_exit();
    nj::plat::console_restore();
    return status;
}
