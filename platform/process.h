#pragma once
// Host process services: the narrow interface through which the DOS layer and the start-up reach
// the process itself, beside the file services of fileio.h: replacing the program by another,
// the host working directory and the environment. The real implementation is POSIX
// (process_posix.cpp); tests install their own to see what would be started and to give a
// working directory and an environment of their choosing.
//
// Convention, as in fileio.h: a non-negative result on success and -errno on failure.
#include <string>
#include <string_view>
#include <vector>

namespace nj::plat {

// How a program started by run_child ended.
struct ChildRun {
    // Its exit status (0-255; 127 when the program could not be found or started), 128 + the
    // signal that ended it, or -errno when no process could be made.
    int status = -1;
    bool input_taken = false;  // every byte of its input was read
    bool ok() const { return status == 0 && input_taken; }
};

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

    // Starts the program args[0] (a host path when it holds a '/', else a name looked up on the
    // PATH of the environment), with args as its argument vector and `input` on its standard
    // input, and waits for it to end. Its standard output goes to *output when `output` is given
    // and nowhere otherwise; its errors go nowhere, so that nothing of it reaches the screen. It
    // starts with no signal blocked and no descriptor of ours but those three.
    virtual ChildRun run_child(const std::vector<std::string>& args, std::string_view input,
                               std::string* output) = 0;
};

// The real process services of this host.
ProcessOps& posix_process_ops();

// The process services in use (the POSIX ones unless a test installed others).
ProcessOps& process_ops();
// Installs `ops` (not owned; nullptr restores the POSIX services).
void set_process_ops(ProcessOps* ops);

// The environment as process_ops() has it, in the form configure_drives and its like take.
const char* process_getenv(const char* name);

// The host path of this program's executable file ("" when the system does not tell).
std::string program_file();

// The host paths where a companion file of the program (a helper program, a module) named `name`
// is looked for, in order: beside the executable file (the build tree), then in the installed
// helper directory (../libexec/nj91 from the program's bin). Never PATH or a variable. Empty when
// the system does not tell where the program is.
std::vector<std::string> companion_paths(const char* name);

// The address of symbol `name` in the shared module at host path `path`, loaded on first use and
// kept for the life of the process; nullptr when the module or the symbol cannot be found.
void* module_symbol(const std::string& path, const char* name);
// Whether the host path names a regular file this process may execute.
bool is_program(const std::string& path);

}  // namespace nj::plat
