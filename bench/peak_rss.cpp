// Runs a program and prints the peak resident memory of its process in kilobytes, as the kernel
// counts it (the high-water mark, through wait4). This helper is kept small, and forks rather than
// sharing its memory, so that its own pages never count as the program's peak.
//
// Usage: nj91_peak_rss OUTPUT PROGRAM [ARG]...   (the figure is written to the file OUTPUT;
// standard input, output and error are the program's)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return 2;
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 2;
    std::fprintf(out, "%ld\n", usage.ru_maxrss);
    if (std::fclose(out) != 0) return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
