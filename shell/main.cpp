// Entry point of the program. Options of this port begin with "--"; any other argument is the
// main-menu choice taken once at start.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("nj91 1.0.0 - New Jersey 1991 income tax returns");
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: nj91 [--help] [--version] [--keytest] [CHOICE]");
            return 0;
        }
    }
    return 0;
}
