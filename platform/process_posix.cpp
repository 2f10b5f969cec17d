// The real host process services: thin POSIX calls, errors as -errno.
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
    int exec(const std::string& path, const std::vector<std::string>& args) override {
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        argv.reserve(copy.size() + 1);
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        return neg_errno();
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
