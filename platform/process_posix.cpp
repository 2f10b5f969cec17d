// The real host process services: thin POSIX calls, errors as -errno.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/process.h"

namespace nj::plat {

namespace {

int neg_errno() {
    return errno > 0 ? -errno : -EIO;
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
        for (std::size_t i = 0; i < kCount; ++i) ::sigaction(kReset[i], &dfl, &old[i]);
        ::execv(path.c_str(), argv.data());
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

}  // namespace nj::plat
