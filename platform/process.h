#pragma once
// Host process services: the narrow interface through which the DOS layer and the start-up reach
// the process itself, beside the file services of fileio.h: replacing the program by another,
// the host working directory and the environment. The real implementation is POSIX
// (process_posix.cpp); tests install their own to see what would be started and to give a
// working directory and an environment of their choosing.
//
// Convention, as in fileio.h: a non-negative result on success and -errno on failure.
#include <string>
#include <vector>

namespace nj::plat {

class ProcessOps {
  public:
    virtual ~ProcessOps() = default;

    // Replaces this program by the one at host path `path`, with `args` as its argument vector
    // (args[0] is the name it is started under), started as DOS starts a program: in the host
    // directory `dir` (empty: this program's own working directory) and with the signal
    // dispositions of a fresh program (a signal ignored here is not ignored there). Returns only
    // when the program could not be started, with -errno (-ENOENT, -EACCES, -ENOEXEC, ...), and
    // then this program's working directory and signal dispositions are as they were.
    virtual int exec(const std::string& path, const std::vector<std::string>& args,
                     const std::string& dir) = 0;
    // The host working directory, absolute.
    virtual int getcwd(std::string* out) = 0;
    // The value of an environment variable, or nullptr when it is not set. The text stays valid
    // until the environment is next changed.
    virtual const char* getenv(const char* name) = 0;
};

// The real process services of this host.
ProcessOps& posix_process_ops();

// The process services in use (the POSIX ones unless a test installed others).
ProcessOps& process_ops();
// Installs `ops` (not owned; nullptr restores the POSIX services).
void set_process_ops(ProcessOps* ops);

// The environment as process_ops() has it, in the form configure_drives and its like take.
const char* process_getenv(const char* name);

}  // namespace nj::plat
