// The process services as the DOS layer and the start-up use them, seen through a stand-in host.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/arena.h"
#include "platform/drives.h"
#include "platform/startup.h"
#include "testing/drives.h"

namespace nj::plat {

using testing::TempDrives;
namespace {

namespace fs = std::filesystem;

// A host whose programs never start: it records what it was asked to start and answers with
// `exec_result`; its working directory and environment are what the test sets.
class FakeProcess final : public ProcessOps {
  public:
    struct Started {
        std::string path;
        std::vector<std::string> args;
        std::string dir;   // the directory it was to start in
        fs::path current;  // this program's host working directory at the moment of the start
        bool sigint_default = false;
    };

    int exec(const std::string& path, const std::vector<std::string>& args,
             const std::string& dir) override {
        struct sigaction sa {};
        ::sigaction(SIGINT, nullptr, &sa);
        started.push_back({path, args, dir, fs::current_path(), sa.sa_handler == SIG_DFL});
        return exec_result;
    }
    int getcwd(std::string* out) override {
        if (cwd_result < 0) return cwd_result;
        *out = cwd;
        return 0;
    }
    const char* getenv(const char* name) override {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    }
    ChildRun run_child(const std::vector<std::string>& args, std::string_view,
                       std::string*) override {
        started.push_back({args.empty() ? "" : args[0], args, "", fs::current_path(), false});
        return {};
    }

    int exec_result = -ENOEXEC;
    std::vector<Started> started;
    std::string cwd = "/";
    int cwd_result = 0;
    std::map<std::string, std::string> env;
};

// Installs a FakeProcess for one test.
class ProcessTest : public ::testing::Test {
  protected:
    ProcessTest() { set_process_ops(&host); }
    ~ProcessTest() override {
        set_process_ops(nullptr);
        arena_reset();
    }
    FakeProcess host;
};

TEST_F(ProcessTest, ExecHandsTheHostPathAndNameToTheHostAndReportsItsFailure) {
    TempDrives td;
    td.write("C/NJ91/ROR91.EXE", "a program");
    fs::create_directories(td.host("C/RETURNS"));
    ASSERT_EQ(dos_chdir("C:\\RETURNS"), 0);
    const fs::path before = fs::current_path();
    // The DOS layer leaves the signals to the host's start: an ignored one is still ignored when
    // the host is asked, and after.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &old), 0);
    struct Case {
        int host_error;
        int want;
        int want_dos_error;
    };
    const Case cases[] = {
        {-ENOENT, 2, kErrFileNotFound}, {-ENOTDIR, 2, kErrFileNotFound},
        {-ENOMEM, 12, kErrNoMemory},    {-E2BIG, 12, kErrNoMemory},
        {-EACCES, 8, kErrBadFormat},    {-ENOEXEC, 8, kErrBadFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host_error);
        host.started.clear();
        host.exec_result = c.host_error;
        EXPECT_EQ(dos_exec("c:\\nj91\\ror91.exe"), c.want);
        EXPECT_EQ(dos_error(), c.want_dos_error);
        ASSERT_EQ(host.started.size(), 1u);
        EXPECT_EQ(host.started[0].path, td.host("C/NJ91/ROR91.EXE").string());
        EXPECT_EQ(host.started[0].args, std::vector<std::string>{"ROR91.EXE"});
        EXPECT_EQ(fs::canonical(host.started[0].dir), fs::canonical(td.host("C/RETURNS")));
        EXPECT_EQ(host.started[0].current, before);  // the host changes directory, not DOS
        EXPECT_FALSE(host.started[0].sigint_default);
        EXPECT_EQ(fs::current_path(), before);
        struct sigaction now {};
        ::sigaction(SIGINT, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
    }
    ::sigaction(SIGINT, &old, nullptr);

    // What is missing or a directory is never handed to the host.
    host.started.clear();
    EXPECT_EQ(dos_exec("C:\\NJ91\\MISSING.EXE"), 2);
    EXPECT_EQ(dos_exec("C:\\NJ91"), 8);
    EXPECT_TRUE(host.started.empty());
}

// The program started runs in the current directory of the current drive, whichever drive that
// is; when that directory has gone from the host, in this program's own.
TEST_F(ProcessTest, ExecStartsInTheCurrentDirectoryOfTheCurrentDrive) {
    TempDrives td;
    td.write("C/NJ91/ROR91.EXE", "a program");
    td.map('D');
    fs::create_directories(td.host("C/RETURNS/1991"));
    fs::create_directories(td.host("D/FED"));
    ASSERT_EQ(dos_chdir("C:\\RETURNS\\1991"), 0);
    ASSERT_EQ(dos_chdir("D:\\FED"), 0);
    struct Case {
        int drive;         // 2 C:, 3 D:
        const char* dir;   // the host directory it starts in, under the drives; "" its own
        const char* gone;  // removed from the host before the start, or nullptr
    };
    const Case cases[] = {
        {2, "C/RETURNS/1991", nullptr},
        {3, "D/FED", nullptr},
        {2, "", "C/RETURNS/1991"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        if (c.gone != nullptr) fs::remove_all(td.host(c.gone));
        dos_setdrive(c.drive);
        host.started.clear();
        dos_exec("C:\\NJ91\\ROR91.EXE");
        ASSERT_EQ(host.started.size(), 1u);
        if (*c.dir == 0) {
            EXPECT_EQ(host.started[0].dir, "");
        } else {
            EXPECT_EQ(fs::canonical(host.started[0].dir), fs::canonical(td.host(c.dir)));
        }
    }
}

TEST_F(ProcessTest, DriveDirectoriesFromTheHostsWorkingDirectoryAndHome) {
    struct Case {
        const char* cwd;  // nullptr: the working directory cannot be read
        const char* home;
        const char* entry;
        const char* want;  // nullptr: the setting is refused and D: stays unmapped
    };
    const Case cases[] = {
        {"/srv/work", nullptr, "D=games/d", "/srv/work/games/d"},
        {"/srv/work", nullptr, "D=games/", "/srv/work/games"},
        {"/srv/work", nullptr, "D=/abs/d", "/abs/d"},
        {nullptr, nullptr, "D=games", nullptr},
        {"/srv/work", "/home/ann", "D=~/tax", "/home/ann/tax"},
        {"/srv/work", "/home/ann", "D=~", "/home/ann"},
        {"/srv/work", nullptr, "D=~/tax", "/srv/work/~/tax"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        host.cwd = c.cwd != nullptr ? c.cwd : "";
        host.cwd_result = c.cwd != nullptr ? 0 : -EACCES;
        host.env.clear();
        if (c.home != nullptr) host.env["HOME"] = c.home;
        DriveTable t;
        std::string err;
        EXPECT_EQ(t.apply(c.entry, &err), c.want != nullptr) << err;
        EXPECT_EQ(t.is_mapped('D'), c.want != nullptr);
        if (c.want != nullptr) {
            EXPECT_EQ(t.get('D').host, c.want);
        }
    }
}

TEST_F(ProcessTest, StartupTakesTheHostsEnvironmentAndWorkingDirectory) {
    TempDrives td;
    fs::create_directories(td.host("C/TAX"));
    fs::create_directories(td.host("D"));
    host.env = {{"HOME", td.host("home").string()},
                {"NJ91_DRIVES", "C=" + td.host("C").string() + ";D=~/../D"},
                {"NJ91_MEMORY", "4000"}};
    host.cwd = td.host("C/TAX").string();
    std::string msg;
    ASSERT_TRUE(dos_startup({}, &msg)) << msg;
    EXPECT_EQ(drives().get('D').host, td.host("home/../D").string());
    EXPECT_EQ(arena_largest(), 4000);
    EXPECT_EQ(dos_getdrive(), 2);
    char buf[kMaxCurDir];
    ASSERT_EQ(dos_getcwd(0, buf), 0);
    EXPECT_STREQ(buf, "TAX");

    host.env["NJ91_MEMORY"] = "0";
    EXPECT_FALSE(dos_startup({}, &msg));
    EXPECT_NE(msg.find("NJ91_MEMORY"), std::string::npos) << msg;
}

// Programs started with our bytes on their standard input, on the real host.
TEST(RunChildTest, FeedsTheInputKeepsTheOutputAndReportsHowItEnded) {
    ProcessOps& ops = posix_process_ops();
    const std::string big(1 << 20, 'x');  // more than any pipe or socket buffer holds
    std::string out;
    ChildRun r = ops.run_child({"cat"}, big, &out);  // found on PATH
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(out, big);

    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        bool taken;
        const char* output;
    } cases[] = {
        {{"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, "", 3, true, "out\n"},
        {{"/bin/sh", "-c", "exec 0<&-; echo $# $0"}, big, 0, false, "0 /bin/sh\n"},
        {{"/bin/sh", "-c", "kill -TERM $$"}, "", 128 + SIGTERM, true, ""},
        {{"/no/such/program"}, big, 127, false, ""},
        {{"no-such-program-of-nj91"}, "", 127, true, ""},
    };
    for (const Case& c : cases) {
        out.clear();
        r = ops.run_child(c.args, c.input, &out);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.input_taken, c.taken) << c.args.back();
        EXPECT_EQ(out, c.output) << c.args.back();
    }
    // Without a place for its output, the output goes nowhere.
    EXPECT_TRUE(ops.run_child({"/bin/sh", "-c", "echo lost"}, "", nullptr).ok());
    EXPECT_EQ(ops.run_child({}, "", nullptr).status, -EINVAL);
}

TEST(RunChildTest, TheChildStartsWithNoSignalBlockedAndNoDescriptorOfOurs) {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &block, &old);
    std::string out;
    const ChildRun r = posix_process_ops().run_child(
        {"/bin/sh", "-c", "grep SigBlk /proc/self/status; ls /proc/self/fd"}, "", &out);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    EXPECT_TRUE(r.ok());
    EXPECT_NE(out.find("SigBlk:\t0000000000000000"), std::string::npos) << out;
    // ls sees 0, 1, 2 and the descriptor of the directory it reads.
    EXPECT_EQ(out.substr(out.find('\n') + 1), "0\n1\n2\n3\n") << out;
}

TEST(ProgramFileTest, NamesThisExecutable) {
    const std::string self = program_file();
    EXPECT_TRUE(is_program(self)) << self;
    EXPECT_EQ(fs::path(self).filename(), "platform_tests");
    EXPECT_FALSE(is_program(fs::path(self).parent_path().string()));  // a directory
    EXPECT_FALSE(is_program("/no/such/file"));
}

}  // namespace
}  // namespace nj::plat
