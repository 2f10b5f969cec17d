// The real host process services: thin POSIX calls, errors as -errno.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/process.h"

#ifndef NJ91_HELPER_DIR_FROM_BIN
// Carries out the process services with POSIX calls and holds the switch that lets a caller
// install others. process_ops gives the installed implementation or else the single POSIX object.
// Of the two ways to start a program, exec replaces this process and returns only on failure,
// while run_child forks, lets feed_child move input and output, and then collects the exit status.
// The functions that find this program's file, its companions and module symbols go to the system
// directly, whichever services are installed.
#define NJ91_HELPER_DIR_FROM_BIN "../libexec/nj91"
#endif

namespace nj::plat {

namespace {

// Must run before another call can change errno. The fallback keeps the result negative, so that a
// failure cannot pass for success.
int neg_errno() {
    return errno > 0 ? -errno : -EIO;
}

// Feeds `input` to the child's standard input (the socket `in`, closed when done or refused)
// while keeping what it writes on `out` (-1: nothing is read); answers whether every byte of the
// input was taken. A socket rather than a pipe, so that a child that stops reading gives an error
// (MSG_NOSIGNAL), never a SIGPIPE of ours.
bool feed_child(int in, std::string_view input, int out, std::string* output) {
    std::size_t done = 0;
    bool taken = true;
    if (input.empty()) {
        ::close(in);
        in = -1;
    }
    while (in >= 0 || out >= 0) {
        // Both directions share one loop because a child such as cat stops reading once its output
        // is full; writing all the input first would leave both sides waiting. poll skips an entry
        // whose descriptor is -1.
        pollfd fds[2] = {{in, POLLOUT, 0}, {out, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            taken = false;
            break;
        }
        if (in >= 0 && fds[0].revents != 0) {
            const ssize_t n =
                ::send(in, input.data() + done, input.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) done += static_cast<std::size_t>(n);
            const bool again = n < 0 && (errno == EINTR || errno == EAGAIN);
            if ((n <= 0 && !again) || done == input.size()) {
                taken = done == input.size();
                ::close(in);
                in = -1;
            }
        }
        if (out >= 0 && fds[1].revents != 0) {
            char buf[4096];
            const ssize_t n = ::read(out, buf, sizeof buf);
            if (n > 0) {
                output->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(out);
                out = -1;
            }
        }
    }
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return taken;
}

class PosixProcessOps final : public ProcessOps {
  public:
    int exec(const std::string& path, const std::vector<std::string>& args,
             const std::string& dir) override {
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        argv.reserve(copy.size() + 1);
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Both the directory and the dispositions are put back if the start fails.
        const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A directory that cannot be entered does not stop the start. The program path is resolved
        // after this change, so a relative one counts from the new directory.
        if (!dir.empty()) {
            if (::chdir(dir.c_str()) != 0) { /* this program's own directory stays current */
            }
        }
        constexpr int kReset[] = {SIGINT,  SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU,
                                  SIGPIPE, SIGHUP,  SIGTERM, SIGXFSZ};
        constexpr std::size_t kCount = sizeof kReset / sizeof kReset[0];
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        struct sigaction old[kCount];
        // execv returns handled signals to their default but leaves ignored ones ignored, so each
        // is reset here and its old action kept for a failed start.
        for (std::size_t i = 0; i < kCount; ++i) ::sigaction(kReset[i], &dfl, &old[i]);
        ::execv(path.c_str(), argv.data());
        // Taken before the calls below, which may overwrite errno.
        const int result = neg_errno();
        for (std::size_t i = 0; i < kCount; ++i) ::sigaction(kReset[i], &old[i], nullptr);
        if (here >= 0) {
            if (::fchdir(here) != 0) { /* nothing better to do */
            }
            ::close(here);
        }
        return result;
    }

    int getcwd(std::string* out) override {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return neg_errno();
        *out = cwd;
        return 0;
    }

    const char* getenv(const char* name) override { return std::getenv(name); }

    ChildRun run_child(const std::vector<std::string>& args, std::string_view input,
                       std::string* output) override {
        ChildRun r;
        if (args.empty()) {
            r.status = -EINVAL;
            return r;
        }
        // argv points into these copies, so they must stay unchanged until the start. Both are
        // built before the fork, so the child need not allocate them.
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
            r.status = neg_errno();
            return r;
        }
        int po[2] = {-1, -1};
        if (output != nullptr && ::pipe2(po, O_CLOEXEC) != 0) {
            r.status = neg_errno();
            ::close(sv[0]);
            ::close(sv[1]);
            return r;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            r.status = neg_errno();
            for (const int fd : {sv[0], sv[1], po[0], po[1]}) {
                if (fd >= 0) ::close(fd);
            }
            return r;
        }
        if (pid == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // The copies dup2 makes on 0, 1 and 2 lack close-on-exec, so they stay open in the
            // started program.
            const int null_fd = ::open("/dev/null", O_WRONLY);
            ::dup2(sv[1], 0);
            if (po[1] >= 0) {
                ::dup2(po[1], 1);
            } else if (null_fd >= 0) {
                ::dup2(null_fd, 1);
            }
            if (null_fd >= 0) ::dup2(null_fd, 2);
            ::close_range(3, ~0U, 0);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(sv[1]);
        // The parent must give up its copies of the child's ends: with po[1] open, feed_child
        // would never see the end of the output, and with sv[1] open it could wait for a child
        // that no longer reads.
        if (po[1] >= 0) ::close(po[1]);
        r.input_taken = feed_child(sv[0], input, po[0], output);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                r.status = neg_errno();
                return r;
            }
        }
        // Exit status 3 gives 3; an end by SIGTERM, signal 15, gives 128 + 15 = 143.
        r.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                   : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                         : -EIO;
        return r;
    }
};

ProcessOps* g_ops = nullptr;

}  // namespace

ProcessOps& posix_process_ops() {
    static PosixProcessOps ops;
    return ops;
}

ProcessOps& process_ops() {
    return g_ops != nullptr ? *g_ops : posix_process_ops();
}

void set_process_ops(ProcessOps* ops) {
    g_ops = ops;
}

const char* process_getenv(const char* name) {
    return process_ops().getenv(name);
}

std::vector<std::string> companion_paths(const char* name) {
    const std::string exe = program_file();
    const std::size_t slash = exe.rfind('/');
    // An empty program_file has no slash and gives no paths. For /opt/x/bin/prog, dir is
    // "/opt/x/bin/" and the default second path is "/opt/x/bin/../libexec/nj91/" plus the name.
    if (slash == std::string::npos) return {};
    const std::string dir = exe.substr(0, slash + 1);
    return {dir + name, dir + NJ91_HELPER_DIR_FROM_BIN + "/" + name};
}

std::string program_file() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    // readlink writes no terminating zero and cuts a long path silently, so a full buffer may hold
    // only part of the path and counts as unknown.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return "";
    return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace nj::plat

namespace nj::plat {

bool is_program(const std::string& path) {
    struct stat st {};
    // On a directory the execute bit means search permission, so access alone would accept one.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace nj::plat

namespace nj::plat {

void* module_symbol(const std::string& path, const char* name) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    // Opening a loaded module again yields the same one, and it is never closed here, so addresses
    // already handed out stay valid.
    void* module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    return module != nullptr ? ::dlsym(module, name) : nullptr;
}

}  // namespace nj::plat
