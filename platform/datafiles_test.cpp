// Installing the built-in data files.
#include "platform/datafiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/faultfs.h"
#include "platform/namecache.h"
#include "testing/drives.h"

namespace nj::plat {

using testing::TempDrives;
namespace {

// The temporary files in the program directory.
std::string leftovers(const TempDrives& td) {
    std::string out;
    for (const auto& e : std::filesystem::directory_iterator(td.host("C/NJ91"))) {
        const std::string n = e.path().filename().string();
        if (n.find(".$") != std::string::npos) out += n + " ";
    }
    return out;
}

const unsigned char kScreen[] = {0x01, 0xFF, 0x00, 'A', 0x1A};
const unsigned char kDriver[] = {27, '@'};
const EmbeddedFile kFiles[] = {
    {"NJSCRN1.S91", kScreen, sizeof kScreen},
    {"HP.DRV", kDriver, sizeof kDriver},
};

TEST(DataFilesTest, InstallsMissingFilesAndKeepsExistingOnes) {
    TempDrives td;
    td.write("C/NJ91/njscrn1.s91", "edited by the user");
    InstallReport rep = install_data_files("C:\\NJ91", kFiles);
    EXPECT_EQ(rep.installed, 1);
    EXPECT_EQ(rep.kept, 1);
    EXPECT_EQ(rep.failed, 0);
    EXPECT_EQ(td.read("C/NJ91/njscrn1.s91"), "edited by the user");
    EXPECT_FALSE(td.exists("C/NJ91/NJSCRN1.S91"));
    EXPECT_EQ(td.read("C/NJ91/HP.DRV"), std::string("\x1b@"));
    EXPECT_EQ(leftovers(td), "");

    rep = install_data_files("C:\\NJ91", kFiles);
    EXPECT_EQ(rep.installed, 0);
    EXPECT_EQ(rep.kept, 2);

    // The check of files all in place reads the program directory's names once, not once a
    // file, even in a directory that has just changed (whose names are read again at every
    // lookup); a dangling link still counts as a missing file.
    std::vector<EmbeddedFile> more;
    std::vector<std::string> more_names;
    for (int k = 0; k < 12; ++k) more_names.push_back("DATA" + std::to_string(k) + ".S91");
    for (const std::string& n : more_names) {
        td.write("C/NJ91/" + n, "x");
        more.push_back({n.c_str(), kScreen, sizeof kScreen});
    }
    const uint64_t reads = dir_cache_reads();
    FaultFs watch;
    set_fileops(&watch);
    rep = install_data_files("C:\\NJ91", more);
    set_fileops(nullptr);
    EXPECT_EQ(rep.kept, 12);
    EXPECT_LE(dir_cache_reads() - reads, 3u);  // the drive's root and the directory, made sure of
    // The status of each of the two once: the listing says what every file is.
    EXPECT_EQ(watch.calls(FsOp::Stat), 2);
    std::filesystem::create_symlink(td.host("C/NJ91/none"), td.host("C/NJ91/LINK.DRV"));
    more.push_back({"LINK.DRV", kDriver, sizeof kDriver});
    rep = install_data_files("C:\\NJ91", more);
    EXPECT_EQ(rep.kept, 12);
    EXPECT_EQ(rep.failed + rep.installed, 1);

    // A missing directory is made, with its parents.
    rep = install_data_files("C:\\A\\B", kFiles);
    EXPECT_EQ(rep.installed, 2);
    EXPECT_EQ(td.read("C/A/B/NJSCRN1.S91"),
              std::string(reinterpret_cast<const char*>(kScreen), sizeof kScreen));
}

TEST(DataFilesTest, FailuresLeaveNoPartialFile) {
    TempDrives td;
    struct Case {
        FsOp op;
        int n;
        int err;
    } cases[] = {
        {FsOp::Write, 1, ENOSPC}, {FsOp::Write, 1, EIO},   {FsOp::Sync, 1, EIO},
        {FsOp::Rename, 1, EIO},   {FsOp::Open, 2, EACCES},  // the 1st open is the lock's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        FaultFs faults;
        set_fileops(&faults);
        faults.fail_nth(c.op, c.n, c.err);
        InstallReport rep = install_data_files("C:\\NJ91", std::span(kFiles, 1));
        set_fileops(nullptr);
        EXPECT_EQ(rep.failed, 1);
        EXPECT_FALSE(rep.error.empty());
        EXPECT_FALSE(td.exists("C/NJ91/NJSCRN1.S91"));
        EXPECT_EQ(leftovers(td), "");
    }
    // A short write is caught too (the write that falls short writes nothing more).
    FaultFs faults;
    set_fileops(&faults);
    faults.short_write(1, 2);
    faults.fail_nth(FsOp::Write, 2, ENOSPC);
    InstallReport rep = install_data_files("C:\\NJ91", std::span(kFiles, 1));
    set_fileops(nullptr);
    EXPECT_EQ(rep.failed, 1);
    EXPECT_FALSE(td.exists("C/NJ91/NJSCRN1.S91"));

    const EmbeddedFile bad[] = {{"NOT VALID.S91", kDriver, 2}, {nullptr, kDriver, 2}};
    rep = install_data_files("C:\\NJ91", bad);
    EXPECT_EQ(rep.failed, 2);
    td.map('D', false);
    rep = install_data_files("D:\\NJ91", kFiles);
    EXPECT_EQ(rep.failed, 2);
    EXPECT_FALSE(rep.error.empty());
}

// Two copies of the program starting for the first time at once, their steps interleaved in
// every way of three parts: this one runs to its n-th call, the other to its m-th, this one to
// its end, the other to its end. The file, whenever either has finished, is missing or whole, and
// nothing else stays. (With one shared temporary name, one copy deleted the other's file while
// it was being written and could put the other's empty file in place.)
TEST(DataFilesTest, TwoCopiesInstallingAtOnce) {
    TempDrives td;
    const std::span<const EmbeddedFile> one(kFiles, 1);
    const std::string whole(reinterpret_cast<const char*>(kScreen), sizeof kScreen);
    const auto missing_or_whole = [&] {
        return !td.exists("C/NJ91/NJSCRN1.S91") || td.read("C/NJ91/NJSCRN1.S91") == whole;
    };
    dos_lock_wait_ms = 0;  // a copy that finds the directory locked gives up at once
    bool more = true;
    for (int n = 1; more; ++n) {
        for (int m = 1;; ++m) {
            SCOPED_TRACE(::testing::Message() << n << " " << m);
            std::filesystem::remove_all(td.host("C/NJ91"));
            std::filesystem::create_directories(td.host("C/NJ91"));
            int go[2], done[2];
            ASSERT_EQ(::pipe(go), 0);
            ASSERT_EQ(::pipe(done), 0);
            pid_t other = -1;
            bool paused = false;
            FaultFs faults;
            faults.on_nth(FsOp::Any, n, [&] {
                other = ::fork();
                if (other == 0) {
                    FaultFs mine;
                    mine.on_nth(FsOp::Any, m, [&] {
                        char c = 'p';
                        if (::write(go[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) ::_exit(4);
                    });
                    set_fileops(&mine);
                    install_data_files("C:\\NJ91", one);
                    ::_exit(mine.fired() ? 0 : 3);
                }
                ::close(go[1]);
                go[1] = -1;
                char c = 0;
                paused = ::read(go[0], &c, 1) == 1;  // else it ended before its m-th call
            });
            set_fileops(&faults);
            install_data_files("C:\\NJ91", one);
            set_fileops(nullptr);
            EXPECT_TRUE(missing_or_whole());
            if (other > 0) {
                char c = 'd';
                EXPECT_EQ(::write(done[1], &c, 1), 1);
                int status = -1;
                ::waitpid(other, &status, 0);
                EXPECT_TRUE(WIFEXITED(status) &&
                            (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3))
                    << status;
            }
            for (int fd : {go[0], go[1], done[0], done[1]}) {
                if (fd >= 0) ::close(fd);
            }
            EXPECT_TRUE(missing_or_whole());
            EXPECT_EQ(leftovers(td), "");
            if (faults.fired() == 0) more = false;  // this install has fewer than n calls
            if (!paused) break;                     // the other had fewer than m
        }
    }
    dos_lock_wait_ms = 3000;
}

}  // namespace
}  // namespace nj::plat
