// DOS names, drives, handles, searches and disks over temporary drives.
#include "platform/dos.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "platform/arena.h"
#include "platform/faultfs.h"
#include "platform/namecache.h"
#include "platform/startup.h"
#include "testing/drives.h"

namespace nj::plat {

using testing::TempDrives;
namespace {

namespace fs = std::filesystem;

struct Critical {
    static inline int calls = 0;
    static inline int16_t device = -1;
    static inline int16_t code = -1;
    static void handler(int16_t dev, int16_t c, void*) {
        ++calls;
        device = dev;
        code = c;
    }
    static void arm() {
        calls = 0;
        device = code = -1;
        set_critical_handler(&handler);
    }
};

std::set<std::string> host_names(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

class DosTest : public ::testing::Test {
  protected:
    void SetUp() override {
        td.write("C/Returns/smith.nj1", "SMITH");
        td.write("C/Returns/Jones.NJ1", "JONES");
        td.write("C/amb/a.txt", "lower");
        td.write("C/amb/A.TXT", "upper");
        td.write("C/longfilename.txt", "long");
        Critical::arm();
    }
    TempDrives td;
};

TEST_F(DosTest, ResolvesDosPathsToHostPaths) {
    ASSERT_EQ(dos_chdir("C:\\RETURNS"), 0);
    struct Case {
        const char* path;
        int rc;
        const char* dos;
        const char* host;  // relative to the root; "" when rc != 0
        bool exists;
    } cases[] = {
        {"C:\\RETURNS\\SMITH.NJ1", 0, "C:\\RETURNS\\SMITH.NJ1", "C/Returns/smith.nj1", true},
        {"c:/returns/Smith.Nj1", 0, "C:\\RETURNS\\SMITH.NJ1", "C/Returns/smith.nj1", true},
        {"C:\\RETURNS\\..\\..\\..\\RETURNS\\JONES.NJ1", 0, "C:\\RETURNS\\JONES.NJ1",
         "C/Returns/Jones.NJ1", true},
        {"C:\\RETURNS\\.\\new.nj1", 0, "C:\\RETURNS\\NEW.NJ1", "C/Returns/NEW.NJ1", false},
        {"SMITH.NJ1", 0, "C:\\RETURNS\\SMITH.NJ1", "C/Returns/smith.nj1", true},
        {"C:SMITH.NJ1", 0, "C:\\RETURNS\\SMITH.NJ1", "C/Returns/smith.nj1", true},
        {"..\\..", 0, "C:\\", "C", true},
        {"C:\\RETURNS\\\\SMITH.NJ1", 0, "C:\\RETURNS\\SMITH.NJ1", "C/Returns/smith.nj1", true},
        {"C:\\RETURNS\\", 0, "C:\\RETURNS", "C/Returns", true},
        {"C:\\SMITH.NJ1  ", 0, "C:\\SMITH.NJ1", "C/SMITH.NJ1", false},
        // Parts longer than 8.3 are cut as DOS does; the long host name stays invisible.
        {"C:\\LONGFILENAME.TXTX", 0, "C:\\LONGFILE.TXT", "C/LONGFILE.TXT", false},
        {"C:\\AMB\\A.TXT", kErrAmbiguous, "", "", false},
        {"C:\\BAD|NAME", kErrPathNotFound, "", "", false},
        {"C:\\A.B.C", kErrPathNotFound, "", "", false},
        {"C:\\*.NJ1", kErrPathNotFound, "", "", false},
        {"C:\\.NJ1", kErrPathNotFound, "", "", false},
        {"C:\\ROOM 1", kErrPathNotFound, "", "", false},
        {"C:\\NOSUCH\\X.NJ1", kErrPathNotFound, "", "", false},
        {"C:\\RETURNS\\SMITH.NJ1\\X", kErrPathNotFound, "", "", false},
        {"", kErrPathNotFound, "", "", false},
        {"Q:\\X", kErrInvalidDrive, "", "", false},
        {"1:\\X", kErrInvalidDrive, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ResolvedPath r;
        ASSERT_EQ(resolve_path(c.path, &r), c.rc);
        if (c.rc != 0) continue;
        EXPECT_EQ(r.dos, c.dos);
        EXPECT_EQ(r.host, td.host(c.host).string());
        EXPECT_EQ(r.exists, c.exists);
        std::string canonical;
        ASSERT_EQ(dos_canonical(c.path, &canonical), 0);
        EXPECT_EQ(canonical, c.dos);
    }
    EXPECT_EQ(Critical::calls, 0);
    // The canonical name comes from the text alone: missing, ambiguous or unmapped places have one.
    const struct {
        const char* path;
        int rc;
        const char* dos;
    } texts[] = {
        {"C:\\NOSUCH\\x.nj1", 0, "C:\\NOSUCH\\X.NJ1"},
        {"C:\\AMB\\A.TXT", 0, "C:\\AMB\\A.TXT"},
        {"Q:\\X", 0, "Q:\\X"},
        {"..\\new", 0, "C:\\NEW"},
        {"C:\\BAD|NAME", kErrPathNotFound, ""},
        {"1:\\X", kErrInvalidDrive, ""},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.path);
        std::string canonical;
        ASSERT_EQ(dos_canonical(t.path, &canonical), t.rc);
        if (t.rc == 0) {
            EXPECT_EQ(canonical, t.dos);
        }
    }
    EXPECT_EQ(Critical::calls, 0);
}

// A file the user named by its host path is found by that name, without reading its directory,
// even where another host name differs from it only in case; every other name of the drive, and
// the same name once the drive is mapped elsewhere, is resolved through the directory as always.
TEST_F(DosTest, AFileNamedByItsHostPathIsOpenedByThatName) {
    td.write("Z/b.nj1", "lower");
    td.write("Z/B.NJ1", "upper");
    td.write("Y/b.nj1", "other");
    td.write("Y/B.NJ1", "other");
    td.map('Z');
    const std::string dir = drives().get('Z').host;
    dos_name_host_file('Z', dir, "B.NJ1", "b.nj1");
    const uint64_t reads = dir_cache_reads();
    ResolvedPath rp;
    ASSERT_EQ(resolve_path("Z:\\B.NJ1", &rp), 0);
    EXPECT_EQ(rp.host, dir + "/b.nj1");
    EXPECT_TRUE(rp.exists);
    const int h = dos_open("Z:\\b.nj1", kOpenRead);
    ASSERT_GE(h, 0);
    char buf[8] = {};
    EXPECT_EQ(dos_read(h, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "lower");
    dos_close(h);
    EXPECT_EQ(dir_cache_reads(), reads);

    EXPECT_EQ(dos_exists("Z:\\B.BKJ"), 0);  // another name: the directory is read
    EXPECT_EQ(dir_cache_reads(), reads + 1);
    td.map('Y');
    drives().map('Z', drives().get('Y').host);
    EXPECT_EQ(dos_open("Z:\\B.NJ1", kOpenRead), -1);
    EXPECT_EQ(dos_error(), kErrAmbiguous);
}

TEST_F(DosTest, OverlongPathsAreRefused) {
    std::string path = "C:";
    for (int i = 0; i < 9; ++i) path += "\\ABCDEFGH";  // 83 characters
    ResolvedPath r;
    EXPECT_EQ(resolve_path(path.c_str(), &r), kErrPathNotFound);
    std::string huge(5000, 'A');
    EXPECT_EQ(resolve_path(huge.c_str(), &r), kErrPathNotFound);
}

TEST_F(DosTest, ValidNames) {
    for (const char* ok : {"SMITH.NJ1", "temp!.s91", "A", "12345678.123", "$$$.$$$", "A-B_C~1"}) {
        EXPECT_TRUE(valid_dos_name(ok)) << ok;
    }
    for (const char* bad : {"", ".", "..", "123456789", "A.1234", "A.B.C", "A*", "A?", "A B",
                            "A\\B", "A/B", "A:B", "A.", ".A", "A+B", "A,B"}) {
        EXPECT_FALSE(valid_dos_name(bad)) << bad;
    }
}

TEST_F(DosTest, CreatesUpperCaseAndReplacingKeepsTheHostSpelling) {
    int h = dos_creat("C:\\RETURNS\\brown.nj1");
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos_write(h, "BROWN", 5), 5);
    EXPECT_EQ(dos_close(h), 0);

    h = dos_creat("C:\\RETURNS\\SMITH.NJ1");  // truncates the existing smith.nj1
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos_write(h, "NEW", 3), 3);
    EXPECT_EQ(dos_close(h), 0);

    EXPECT_EQ(host_names(td.host("C/Returns")),
              (std::set<std::string>{"BROWN.NJ1", "Jones.NJ1", "smith.nj1"}));
    EXPECT_EQ(td.read("C/Returns/smith.nj1"), "NEW");
    EXPECT_EQ(td.read("C/Returns/BROWN.NJ1"), "BROWN");

    ASSERT_EQ(dos_mkdir("C:\\returns\\sub"), 0);
    EXPECT_TRUE(fs::is_directory(td.host("C/Returns/SUB")));
    EXPECT_EQ(dos_mkdir("C:\\RETURNS\\SUB"), -1);
    EXPECT_EQ(dos_error(), kErrAccessDenied);
}

TEST_F(DosTest, OpenFlags) {
    // Missing file without create; a directory; exclusive create of an existing name.
    EXPECT_EQ(dos_open("C:\\RETURNS\\NONE.NJ1", kOpenRead), -1);
    EXPECT_EQ(dos_error(), kErrFileNotFound);
    EXPECT_EQ(dos_open("C:\\RETURNS", kOpenRead), -1);
    EXPECT_EQ(dos_error(), kErrAccessDenied);
    EXPECT_EQ(dos_open("C:\\RETURNS\\SMITH.NJ1", kOpenReadWrite | kOpenCreate | kOpenExclusive),
              -1);
    EXPECT_EQ(dos_error(), kErrFileExists);
    EXPECT_EQ(td.read("C/Returns/smith.nj1"), "SMITH");

    // A planted symbolic link is not followed by a no-follow or exclusive create.
    td.write("C/secret", "keep");
    fs::create_symlink(td.host("C/secret"), td.host("C/Returns/TEMP!.S91"));
    unsigned tempflags = kOpenReadWrite | kOpenCreate | kOpenTruncate | kOpenNoFollow;
    EXPECT_EQ(dos_open("C:\\RETURNS\\TEMP!.S91", tempflags), -1);
    EXPECT_EQ(dos_error(), kErrSymlink);
    EXPECT_EQ(dos_open("C:\\RETURNS\\TEMP!.S91", kOpenReadWrite | kOpenCreate | kOpenExclusive),
              -1);
    EXPECT_EQ(td.read("C/secret"), "keep");
    // Also when the link dangles.
    fs::remove(td.host("C/secret"));
    EXPECT_EQ(dos_open("C:\\RETURNS\\TEMP!.S91", tempflags), -1);
    EXPECT_EQ(dos_error(), kErrSymlink);
    EXPECT_FALSE(td.exists("C/secret"));

    // A locked file cannot be locked by a second open.
    int a = dos_open("C:\\WORK.S91", kOpenReadWrite | kOpenCreate | kOpenLock | kOpenPrivate);
    ASSERT_GE(a, 5);
    EXPECT_EQ(fs::status(td.host("C/WORK.S91")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(dos_open("C:\\WORK.S91", kOpenReadWrite | kOpenLock), -1);
    EXPECT_EQ(dos_error(), kErrLocked);
    EXPECT_EQ(dos_close(a), 0);
    int b = dos_open("C:\\WORK.S91", kOpenReadWrite | kOpenLock);
    EXPECT_GE(b, 5);
    EXPECT_EQ(dos_close(b), 0);
}

TEST_F(DosTest, HandlesReadWriteSeek) {
    int h = dos_open("C:\\DATA.BIN", kOpenReadWrite | kOpenCreate);
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos_write(h, "0123456789", 10), 10);
    EXPECT_EQ(dos_lseek(h, 0, 2), 10);
    EXPECT_EQ(dos_lseek(h, -4, 1), 6);
    char buf[16] = {};
    EXPECT_EQ(dos_read(h, buf, 16), 4);
    EXPECT_STREQ(buf, "6789");
    EXPECT_EQ(dos_read(h, buf, 16), 0);
    EXPECT_EQ(dos_lseek(h, -1, 0), -1);
    EXPECT_EQ(dos_lseek(h, 3, 0), 3);
    EXPECT_EQ(dos_write(h, "xy", 2), 2);
    DosFileInfo info;
    ASSERT_EQ(dos_fstat(h, &info), 0);
    EXPECT_EQ(info.size, 10);
    EXPECT_EQ(dos_commit(h), 0);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(td.read("C/DATA.BIN"), "012xy56789");

    EXPECT_EQ(dos_close(h), -1);
    EXPECT_EQ(dos_error(), kErrInvalidHandle);
    EXPECT_EQ(dos_read(99, buf, 1), -1);
    EXPECT_EQ(dos_write(-1, buf, 1), -1);

    int r = dos_open("C:\\DATA.BIN", kOpenRead);
    ASSERT_GE(r, 5);
    EXPECT_EQ(dos_write(r, "z", 1), -1);
    EXPECT_EQ(dos_close(r), 0);
    EXPECT_EQ(dos_open("C:\\DATA.BIN", 3), -1);
}

// A plain file read to its end costs one host read, and a read after it none, until something
// could have moved the end: a write through any handle, a truncation, a seek of the reader.
TEST_F(DosTest, ReadingToTheEndAsksTheHostOnce) {
    const int h = dos_open("C:\\RETURNS\\SMITH.NJ1", kOpenRead);
    ASSERT_GE(h, 5);
    FaultFs watch;
    set_fileops(&watch);
    char buf[32] = {};
    EXPECT_EQ(dos_read(h, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "SMITH");
    EXPECT_EQ(dos_read(h, buf, sizeof buf), 0);
    EXPECT_EQ(watch.calls(FsOp::Read), 1);

    const int w = dos_open("C:\\RETURNS\\SMITH.NJ1", kOpenWrite | kOpenAppend);
    ASSERT_GE(w, 5);
    EXPECT_EQ(dos_write(w, "ED", 2), 2);
    EXPECT_EQ(dos_read(h, buf, sizeof buf), 2);  // the other handle's bytes are seen
    EXPECT_EQ(std::string(buf, 2), "ED");
    EXPECT_EQ(dos_read(h, buf, sizeof buf), 0);
    ASSERT_EQ(dos_truncate(w, 3), 0);
    EXPECT_EQ(dos_lseek(h, 1, 0), 1);
    EXPECT_EQ(dos_read(h, buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "MI");
    EXPECT_EQ(dos_close(w), 0);

    // A seek from the start asks the host once; from elsewhere, twice (the old place is kept).
    const int seeks = watch.calls(FsOp::Seek);
    EXPECT_EQ(dos_lseek(h, 2, 0), 2);
    EXPECT_EQ(watch.calls(FsOp::Seek), seeks + 1);
    EXPECT_EQ(dos_lseek(h, -1, 2), 2);
    EXPECT_EQ(watch.calls(FsOp::Seek), seeks + 3);
    set_fileops(nullptr);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(td.read("C/Returns/smith.nj1"), "SMI");
}

TEST_F(DosTest, RunningOutOfHandles) {
    std::vector<int> open;
    for (;;) {
        int h = dos_open("C:\\RETURNS\\SMITH.NJ1", kOpenRead);
        if (h < 0) break;
        open.push_back(h);
        ASSERT_LT(open.size(), 1000u);
    }
    EXPECT_EQ(dos_error(), kErrTooManyOpen);
    EXPECT_GE(open.size(), 15u);  // at least what DOS's FILES=20 leaves a program
    for (int h : open) EXPECT_EQ(dos_close(h), 0);
    int h = dos_open("C:\\RETURNS\\SMITH.NJ1", kOpenRead);
    EXPECT_GE(h, 5);
    dos_close(h);
}

TEST_F(DosTest, DeleteRenameExists) {
    EXPECT_EQ(dos_exists("C:\\RETURNS\\SMITH.NJ1"), 1);
    EXPECT_EQ(dos_exists("C:\\RETURNS"), 1);
    EXPECT_EQ(dos_exists("C:\\RETURNS\\"), 1);
    EXPECT_EQ(dos_exists("C:\\"), 1);
    EXPECT_EQ(dos_exists("C:\\NONE"), 0);
    EXPECT_EQ(dos_exists("Q:\\"), 0);

    // Rename refuses an existing target and keeps both files.
    EXPECT_EQ(dos_rename("C:\\RETURNS\\SMITH.NJ1", "C:\\RETURNS\\JONES.NJ1"), -1);
    EXPECT_EQ(dos_error(), kErrAccessDenied);
    EXPECT_EQ(td.read("C/Returns/smith.nj1"), "SMITH");
    EXPECT_EQ(td.read("C/Returns/Jones.NJ1"), "JONES");
    // A new name is upper case; a change of case only is the same file.
    EXPECT_EQ(dos_rename("C:\\RETURNS\\SMITH.NJ1", "C:\\RETURNS\\smith.bkj"), 0);
    EXPECT_EQ(td.read("C/Returns/SMITH.BKJ"), "SMITH");
    EXPECT_EQ(dos_rename("C:\\RETURNS\\JONES.NJ1", "C:\\RETURNS\\jones.nj1"), 0);
    EXPECT_TRUE(td.exists("C/Returns/Jones.NJ1"));
    EXPECT_EQ(dos_rename("C:\\RETURNS\\NONE.NJ1", "C:\\RETURNS\\X.NJ1"), -1);
    EXPECT_EQ(dos_error(), kErrFileNotFound);
    td.map('D');
    EXPECT_EQ(dos_rename("C:\\RETURNS\\JONES.NJ1", "D:\\JONES.NJ1"), -1);
    EXPECT_EQ(dos_error(), kErrNotSameDevice);

    // Delete: files only; read-only files stay, as in DOS.
    EXPECT_EQ(dos_unlink("C:\\RETURNS"), -1);
    EXPECT_EQ(dos_error(), kErrAccessDenied);
    fs::permissions(td.host("C/Returns/Jones.NJ1"), fs::perms::owner_read);
    EXPECT_EQ(dos_unlink("C:\\RETURNS\\JONES.NJ1"), -1);
    EXPECT_EQ(dos_error(), kErrAccessDenied);
    EXPECT_TRUE(td.exists("C/Returns/Jones.NJ1"));
    EXPECT_EQ(dos_unlink("C:\\RETURNS\\SMITH.BKJ"), 0);
    EXPECT_FALSE(td.exists("C/Returns/SMITH.BKJ"));
    EXPECT_EQ(dos_unlink("C:\\RETURNS\\SMITH.BKJ"), -1);
    EXPECT_EQ(dos_error(), kErrFileNotFound);
}

TEST_F(DosTest, ReplaceKeepsSpellingPermissionsAndSavesThroughLinks) {
    fs::permissions(td.host("C/Returns/smith.nj1"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    td.write("C/Returns/SMITH.$$$", "SAVED");
    ASSERT_EQ(dos_replace("C:\\RETURNS\\SMITH.$$$", "C:\\RETURNS\\SMITH.NJ1"), 0);
    EXPECT_EQ(host_names(td.host("C/Returns")), (std::set<std::string>{"Jones.NJ1", "smith.nj1"}));
    EXPECT_EQ(td.read("C/Returns/smith.nj1"), "SAVED");
    EXPECT_EQ(fs::status(td.host("C/Returns/smith.nj1")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A new target gets its upper-case name.
    td.write("C/Returns/NEW.$$$", "N");
    ASSERT_EQ(dos_replace("C:\\RETURNS\\NEW.$$$", "C:\\RETURNS\\new.nj1"), 0);
    EXPECT_EQ(td.read("C/Returns/NEW.NJ1"), "N");

    // A symbolic link to a return elsewhere: the file it names is replaced, the link stays.
    td.write("C/elsewhere/real.nj1", "OLD");
    fs::create_symlink(td.host("C/elsewhere/real.nj1"), td.host("C/Returns/LINK.NJ1"));
    td.write("C/Returns/LINK.$$$", "THROUGH");
    ASSERT_EQ(dos_replace("C:\\RETURNS\\LINK.$$$", "C:\\RETURNS\\LINK.NJ1"), 0);
    EXPECT_TRUE(fs::is_symlink(td.host("C/Returns/LINK.NJ1")));
    EXPECT_EQ(td.read("C/elsewhere/real.nj1"), "THROUGH");
    EXPECT_FALSE(td.exists("C/Returns/LINK.$$$"));

    EXPECT_EQ(dos_replace("C:\\RETURNS\\NONE.$$$", "C:\\RETURNS\\SMITH.NJ1"), -1);
    EXPECT_EQ(dos_error(), kErrFileNotFound);
    EXPECT_EQ(td.read("C/Returns/smith.nj1"), "SAVED");
}

TEST_F(DosTest, ReplaceThatFailsLeavesTheOldFile) {
    td.write("C/Returns/SMITH.$$$", "NEWER");
    for (FsOp op : {FsOp::Rename, FsOp::Chmod}) {
        FaultFs faults;
        set_fileops(&faults);
        faults.fail_nth(op, 1, EIO);
        EXPECT_EQ(dos_replace("C:\\RETURNS\\SMITH.$$$", "C:\\RETURNS\\SMITH.NJ1"), -1);
        set_fileops(nullptr);
        EXPECT_EQ(faults.fired(), 1);
        EXPECT_EQ(td.read("C/Returns/smith.nj1"), "SMITH");
        EXPECT_EQ(td.read("C/Returns/SMITH.$$$"), "NEWER");
    }
    // A successful replace flushes the directory after the rename, and only that: the new file
    // was flushed by its writer.
    FaultFs watch;
    set_fileops(&watch);
    ASSERT_EQ(dos_replace("C:\\RETURNS\\SMITH.$$$", "C:\\RETURNS\\SMITH.NJ1"), 0);
    set_fileops(nullptr);
    const auto& log = watch.log();
    auto at = [&](FsOp op) { return std::find(log.begin(), log.end(), op) - log.begin(); };
    EXPECT_LT(at(FsOp::Rename), at(FsOp::SyncDir));
    EXPECT_EQ(watch.calls(FsOp::SyncDir), 1);
    EXPECT_EQ(watch.calls(FsOp::Sync), 0);
    // The file replaced, a plain one, has its status taken once: the look for a link gives it.
    EXPECT_EQ(watch.calls(FsOp::Stat), 5);
}

TEST_F(DosTest, NotReadyDrivesAndUnmappedLetters) {
    td.map('D', false);  // mapped, but its directory is missing
    ResolvedPath r;
    EXPECT_EQ(resolve_path("D:\\X.NJ1", &r), kErrFailInt24);
    EXPECT_EQ(Critical::calls, 1);
    EXPECT_EQ(Critical::code, kCritNotReady);
    EXPECT_EQ(Critical::device & 0xFF, 3);  // drive D
    EXPECT_EQ(dos_creat("D:\\X.NJ1"), -1);
    EXPECT_EQ(Critical::device & 0x100, 0x100);  // a write
    int32_t total = 0, avail = 0;
    EXPECT_EQ(dos_diskspace(4, &total, &avail), -1);
    EXPECT_EQ(dos_error(), kErrFailInt24);
    EXPECT_EQ(Critical::calls, 3);

    // A removable drive with nothing mounted is not ready, and nothing is written under it.
    td.map('A');
    drives().set_removable('A', true);
    EXPECT_EQ(dos_creat("A:\\X.NJ1"), -1);
    EXPECT_EQ(Critical::code, kCritNotReady);
    EXPECT_FALSE(td.exists("A/X.NJ1"));

    // An unmapped letter is an ordinary failure.
    Critical::arm();
    EXPECT_EQ(dos_open("Q:\\X.NJ1", kOpenRead), -1);
    EXPECT_EQ(dos_error(), kErrInvalidDrive);
    EXPECT_EQ(dos_diskspace(17, &total, &avail), -1);
    EXPECT_EQ(dos_error(), kErrInvalidDrive);
    EXPECT_EQ(Critical::calls, 0);

    // Without a handler the call still fails.
    set_critical_handler(nullptr);
    EXPECT_EQ(dos_creat("D:\\X.NJ1"), -1);
    EXPECT_EQ(dos_error(), kErrFailInt24);
}

TEST_F(DosTest, RemovableDriveIsReadyWhenSomethingIsMounted) {
    struct stat root {
    }, proc{};
    if (::stat("/", &root) != 0 || ::stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev) {
        GTEST_SKIP() << "no separate mount at /proc on this machine";
    }
    drives().map('A', "/proc");
    drives().set_removable('A', true);
    EXPECT_EQ(dos_exists("A:\\"), 1);
    EXPECT_EQ(Critical::calls, 0);
}

TEST_F(DosTest, HostFailuresBecomeCriticalErrors) {
    struct Case {
        FsOp op;
        int err;
        int16_t code;
    } cases[] = {
        {FsOp::Open, EROFS, kCritWriteProtect},
        {FsOp::Write, EIO, kCritWriteFault},
        {FsOp::Read, EIO, kCritReadFault},
        {FsOp::Open, ENXIO, kCritNotReady},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        Critical::arm();
        FaultFs faults;
        set_fileops(&faults);
        faults.fail_nth(c.op, 1, c.err);
        int h = dos_open("C:\\RETURNS\\SMITH.NJ1", kOpenReadWrite);
        char buf[4];
        if (h >= 0) {
            EXPECT_EQ(c.op == FsOp::Read ? dos_read(h, buf, 4) : dos_write(h, "X", 1), -1);
            dos_close(h);
        }
        set_fileops(nullptr);
        EXPECT_EQ(dos_error(), kErrFailInt24);
        EXPECT_EQ(Critical::calls, 1);
        EXPECT_EQ(Critical::code, c.code);
    }
    // An ordinary refusal is not critical.
    Critical::arm();
    FaultFs faults;
    set_fileops(&faults);
    faults.fail_nth(FsOp::Open, 1, EACCES);
    EXPECT_EQ(dos_open("C:\\RETURNS\\SMITH.NJ1", kOpenRead), -1);
    set_fileops(nullptr);
    EXPECT_EQ(dos_error(), kErrAccessDenied);
    EXPECT_EQ(Critical::calls, 0);
}

TEST_F(DosTest, FullDiskGivesShortWrites) {
    int h = dos_creat("C:\\FULL.BIN");
    ASSERT_GE(h, 5);
    FaultFs faults;
    set_fileops(&faults);
    faults.short_write(1, 3);
    faults.fail_nth(FsOp::Write, 2, ENOSPC);
    EXPECT_EQ(dos_write(h, "ABCDEFG", 7), 3);
    EXPECT_EQ(dos_write(h, "DEFG", 4), 0);
    EXPECT_EQ(dos_write(h, "DEFG", 4), 4);
    set_fileops(nullptr);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(td.read("C/FULL.BIN"), "ABCDEFG");
    EXPECT_EQ(Critical::calls, 0);
}

// A file kept in memory answers every call as the same file on disk does, and the host file is
// current after each one: the same steps on two files, one of them kept in memory, give the same
// answers and the same bytes on disk. The steps cross the end of the file, rewrite in place, seek
// from each origin, read past the end, grow the file beyond what was first mapped and cut it.
TEST_F(DosTest, AFileKeptInMemoryBehavesAsTheFileOnDisk) {
    td.write("C/PLAIN.BIN", "0123456789");
    td.write("C/KEPT.BIN", "0123456789");
    const int plain = dos_open("C:\\PLAIN.BIN", kOpenReadWrite);
    const int kept = dos_open("C:\\KEPT.BIN", kOpenReadWrite);
    ASSERT_GE(plain, 5);
    ASSERT_GE(kept, 5);
    ASSERT_EQ(dos_lseek(plain, 4, 0), 4);
    ASSERT_EQ(dos_lseek(kept, 4, 0), 4);
    dos_keep_in_memory(kept);  // the position is carried over

    std::minstd_rand rng(1991);
    std::string chunk;
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        const int op = static_cast<int>(rng() % 4);
        // Mostly small transfers, now and then one of up to 600 KB, so the file outgrows 1 MB.
        const auto n = static_cast<uint32_t>(rng() % 8 == 0 ? rng() % 600000 : rng() % 2000);
        if (op == 0) {
            chunk.assign(n, static_cast<char>('a' + step % 26));
            ASSERT_EQ(dos_write(kept, chunk.data(), n), dos_write(plain, chunk.data(), n));
        } else if (op == 1) {
            std::string a(n, '\0'), b(n, '\0');
            const int32_t got = dos_read(kept, a.data(), n);
            ASSERT_EQ(got, dos_read(plain, b.data(), n));
            ASSERT_EQ(a, b);
        } else {
            const int whence = static_cast<int>(rng() % 3);
            const auto offset = whence == 0 ? static_cast<int32_t>(rng() % 700000)
                                            : static_cast<int32_t>(rng() % 4000) - 2000;
            ASSERT_EQ(dos_lseek(kept, offset, whence), dos_lseek(plain, offset, whence));
        }
        if (step % 37 == 36) {
            // Now and then both files are cut, or made longer, at a size of their own.
            const auto size = static_cast<int32_t>((step * 104729) % 1400000);
            ASSERT_EQ(dos_truncate(kept, size), 0);
            ASSERT_EQ(dos_truncate(plain, size), 0);
            ASSERT_EQ(dos_lseek(kept, 0, 1), dos_lseek(plain, 0, 1));  // the position stays
        }
        if (op == 0 || step % 50 == 0 || step % 37 == 36) {
            ASSERT_EQ(td.read("C/KEPT.BIN"), td.read("C/PLAIN.BIN"));
        }
    }
    DosFileInfo a, b;
    ASSERT_EQ(dos_fstat(kept, &a), 0);
    ASSERT_EQ(dos_fstat(plain, &b), 0);
    EXPECT_EQ(a.size, b.size);
    EXPECT_GT(a.size, 1 << 20);
    EXPECT_EQ(dos_close(kept), 0);
    EXPECT_EQ(dos_close(plain), 0);
    EXPECT_EQ(td.read("C/KEPT.BIN"), td.read("C/PLAIN.BIN"));
}

// Making a file kept in memory longer is still a write of the host: a full disk shortens it.
TEST_F(DosTest, AFileKeptInMemoryStillMeetsAFullDisk) {
    td.write("C/KEPT.BIN", "0123456789");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A file size limit of 16 bytes stands for a disk with 6 bytes to spare.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            16, 16
        };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        const int h = dos_open("C:\\KEPT.BIN", kOpenReadWrite);
        dos_keep_in_memory(h);
        if (dos_write(h, "ABCD", 4) != 4) _exit(11);  // rewritten in place
        if (dos_lseek(h, 0, 2) != 10) _exit(12);
        if (dos_write(h, "EFGHIJKL", 8) != 6) _exit(13);  // the disk fills up
        if (dos_write(h, "MN", 2) != 0) _exit(14);        // and is full
        _exit(dos_close(h) == 0 ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(td.read("C/KEPT.BIN"), "ABCD456789EFGHIJ");
}

TEST_F(DosTest, FindFirstAndNext) {
    td.write("C/F/smith.nj1", "12345");
    td.write("C/F/JONES.NJ1", "");
    td.write("C/F/Brown.Nj1", "");
    td.write("C/F/ab.nj1", "");
    td.write("C/F/abc.nj1", "");
    td.write("C/F/notes.txt", "");
    td.write("C/F/noext", "");
    td.write("C/F/too_long_name.nj1", "");
    td.write("C/F/twin.nj1", "");
    td.write("C/F/TWIN.NJ1", "");
    fs::create_directories(td.host("C/F/Sub.NJ1"));
    struct Case {
        const char* pattern;
        uint8_t attrib;
        std::vector<std::string> names;
    } cases[] = {
        {"C:\\F\\*.NJ1",
         0,
         {"AB.NJ1", "ABC.NJ1", "BROWN.NJ1", "JONES.NJ1", "SMITH.NJ1", "TWIN.NJ1"}},
        {"c:\\f\\*.nj1",
         kAttrDirectory,
         {"AB.NJ1", "ABC.NJ1", "BROWN.NJ1", "JONES.NJ1", "SMITH.NJ1", "SUB.NJ1", "TWIN.NJ1"}},
        {"C:\\F\\A?.NJ1", 0, {"AB.NJ1"}},
        {"C:\\F\\A??.NJ1", 0, {"AB.NJ1", "ABC.NJ1"}},
        {"C:\\F\\*", 0, {"NOEXT"}},
        {"C:\\F\\*.*",
         0,
         {"AB.NJ1", "ABC.NJ1", "BROWN.NJ1", "JONES.NJ1", "NOEXT", "NOTES.TXT", "SMITH.NJ1",
          "TWIN.NJ1"}},
        {"C:\\F\\S*X.NJ?", 0, {"SMITH.NJ1"}},  // what follows '*' in a part is ignored
        {"C:\\F\\*.BKJ", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<std::string> got;
        FindData fd;
        for (int r = dos_findfirst(c.pattern, c.attrib, &fd); r == 0; r = dos_findnext(&fd)) {
            got.push_back(fd.name);
        }
        EXPECT_EQ(dos_error(), kErrNoMoreFiles);
        EXPECT_EQ(got, c.names);
    }
    FindData fd;
    EXPECT_EQ(dos_findfirst("C:\\NONE\\*.NJ1", 0, &fd), -1);
    EXPECT_EQ(dos_error(), kErrPathNotFound);
    EXPECT_EQ(dos_findfirst("Q:\\*.NJ1", 0, &fd), -1);
    EXPECT_EQ(dos_error(), kErrInvalidDrive);
}

TEST_F(DosTest, FindGivesSizeDateAndTime) {
    td.write("C/F/smith.nj1", "12345");
    struct tm tm {};
    tm.tm_year = 93;  // 15 February 1993, 09:05:30 local time
    tm.tm_mon = 1;
    tm.tm_mday = 15;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    struct utimbuf ut {
        t, t
    };
    ASSERT_EQ(::utime(td.host("C/F/smith.nj1").c_str(), &ut), 0);
    fs::permissions(td.host("C/F/smith.nj1"), fs::perms::owner_read);
    FindData fd;
    ASSERT_EQ(dos_findfirst("C:\\F\\*.NJ1", 0, &fd), 0);
    EXPECT_STREQ(fd.name, "SMITH.NJ1");
    EXPECT_EQ(fd.size, 5);
    EXPECT_EQ(fd.date, (13 << 9) | (2 << 5) | 15);
    EXPECT_EQ(fd.time, (9 << 11) | (5 << 5) | 15);
    EXPECT_EQ(fd.attrib & kAttrReadOnly, kAttrReadOnly);
    DosFileInfo info;
    ASSERT_EQ(dos_stat("C:\\F\\SMITH.NJ1", &info), 0);
    EXPECT_EQ(info.date, fd.date);
    EXPECT_EQ(info.time, fd.time);

    uint16_t d = 0, tt = 0;
    dos_datetime(0, &d, &tt);  // before 1980
    EXPECT_EQ(d, (1 << 5) | 1);
    EXPECT_EQ(tt, 0);
}

TEST_F(DosTest, DiskSpaceCapAndOverride) {
    int32_t total = 0, avail = 0;
    ASSERT_EQ(dos_diskspace(3, &total, &avail), 0);
    HostSpace hs;
    ASSERT_EQ(posix_fileops().statfs(td.host("C").string(), &hs), 0);
    const int64_t cap = 65535LL * 32768LL;
    EXPECT_EQ(total, static_cast<int32_t>(std::min<uint64_t>(hs.total_bytes, cap)));
    EXPECT_GT(total, 0);
    EXPECT_LE(avail, total);

    drives().set_size_override('C', 1457664, 15000);
    ASSERT_EQ(dos_diskspace(3, &total, &avail), 0);
    EXPECT_EQ(total, 1457664);
    EXPECT_EQ(avail, 15000);
    ASSERT_EQ(dos_diskspace(0, &total, &avail), 0);  // the current drive
    EXPECT_EQ(avail, 15000);
    drives().set_size_override('C', 5'000'000'000LL, -1);
    ASSERT_EQ(dos_diskspace(3, &total, &avail), 0);
    EXPECT_EQ(total, cap);
}

TEST_F(DosTest, PerDriveCurrentDirectory) {
    td.write("D/Tax/Sub/x.nj1", "X");
    td.map('D');
    EXPECT_EQ(dos_getdrive(), 2);
    EXPECT_EQ(dos_setdrive(3), 26);
    EXPECT_EQ(dos_getdrive(), 3);
    EXPECT_EQ(dos_setdrive(16), 26);  // unmapped Q: is not selected
    EXPECT_EQ(dos_getdrive(), 3);

    // Changing C:'s directory leaves the current drive D:.
    ASSERT_EQ(dos_chdir("C:\\returns"), 0);
    EXPECT_EQ(dos_getdrive(), 3);
    char buf[kMaxCurDir];
    ASSERT_EQ(dos_getcwd(3, buf), 0);
    EXPECT_STREQ(buf, "RETURNS");
    ASSERT_EQ(dos_getcwd(0, buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(dos_exists("C:SMITH.NJ1"), 1);
    EXPECT_EQ(dos_exists("SMITH.NJ1"), 0);

    ASSERT_EQ(dos_chdir("TAX\\SUB"), 0);
    ASSERT_EQ(dos_getcwd(0, buf), 0);
    EXPECT_STREQ(buf, "TAX\\SUB");
    EXPECT_EQ(dos_exists("X.NJ1"), 1);
    ASSERT_EQ(dos_chdir(".."), 0);
    ASSERT_EQ(dos_chdir("..\\..\\.."), 0);
    ASSERT_EQ(dos_getcwd(4, buf), 0);
    EXPECT_STREQ(buf, "");

    EXPECT_EQ(dos_chdir("D:\\NONE"), -1);
    EXPECT_EQ(dos_error(), kErrPathNotFound);
    EXPECT_EQ(dos_chdir("D:\\TAX\\SUB\\X.NJ1"), -1);
    EXPECT_EQ(dos_getcwd(17, buf), -1);
    EXPECT_EQ(dos_error(), kErrInvalidDrive);

    // The current directory never grows beyond what DOS can report.
    std::string deep = "C:";
    std::string rel = "C";
    for (int i = 0; i < 8; ++i) {
        deep += "\\ABCDEFGH";
        rel += "/ABCDEFGH";
    }
    fs::create_directories(td.host(rel));
    EXPECT_EQ(dos_chdir(deep.c_str()), -1);
    ASSERT_EQ(dos_getcwd(3, buf), 0);
    EXPECT_STREQ(buf, "RETURNS");
}

TEST_F(DosTest, ProgramPathFromArgv0) {
    struct Case {
        const char* argv0;
        const char* want;
    } cases[] = {
        {"/usr/local/bin/nj91", "C:\\NJ91\\NJ91.EXE"},
        {"nj91", "C:\\NJ91\\NJ91.EXE"},
        {"./build/tax.exe", "C:\\NJ91\\TAX.EXE"},
        {"./build/nj91-debug-build", "C:\\NJ91\\NJ91.EXE"},
        {"", "C:\\NJ91\\NJ91.EXE"},
        {nullptr, "C:\\NJ91\\NJ91.EXE"},
    };
    for (const Case& c : cases) EXPECT_EQ(program_dos_path(c.argv0), c.want);
    ASSERT_TRUE(drives().set_program_dir("d:\\tax\\"));
    EXPECT_EQ(program_dos_path("nj91"), "D:\\TAX\\NJ91.EXE");
    ASSERT_TRUE(drives().set_program_dir("E:\\"));
    EXPECT_EQ(program_dos_path("nj91"), "E:\\NJ91.EXE");
}

TEST_F(DosTest, ExecFailures) {
    EXPECT_EQ(dos_exec("C:\\NJ91\\ROR91.EXE"), 2);
    td.write("C/NJ91/ROR91.EXE", "not a program");
    fs::permissions(td.host("C/NJ91/ROR91.EXE"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(dos_exec("C:\\NJ91\\ROR91.EXE"), 8);
    EXPECT_EQ(dos_exec("C:\\NJ91"), 8);
}

// The started program runs in the DOS current directory, with no signal left ignored by this one.
TEST_F(DosTest, ExecStartsInTheCurrentDirectoryWithFreshSignals) {
    td.write("C/NJ91/ROR91.EXE",
             "#!/bin/sh\npwd > ../STARTED.TXT\ngrep SigIgn /proc/self/status >> ../STARTED.TXT\n");
    fs::permissions(td.host("C/NJ91/ROR91.EXE"), fs::perms::owner_all);
    ASSERT_EQ(dos_chdir("C:\\NJ91"), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGTTOU, SIG_IGN);
        ::signal(SIGTTIN, SIG_IGN);
        ::signal(SIGXFSZ, SIG_IGN);  // as the program runs (dos_startup)
        dos_exec("C:\\NJ91\\ROR91.EXE");
        ::_exit(99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string out = td.read("C/STARTED.TXT");
    EXPECT_EQ(out.substr(0, out.find('\n')), fs::canonical(td.host("C/NJ91")).string());
    // SigIgn is a hexadecimal mask: bit n - 1 for signal n.
    const std::string mask = out.substr(out.find("SigIgn:") + 7);
    const unsigned long long ignored = std::stoull(mask, nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGTTOU - 1)), 0u);
    EXPECT_EQ(ignored & (1ULL << (SIGTTIN - 1)), 0u);
    EXPECT_EQ(ignored & (1ULL << (SIGXFSZ - 1)), 0u);
}

// ---- Writing a file that takes another's place ------------------------------------------------

TEST_F(DosTest, TemporaryNamesAreTheWritersOwn) {
    char t1[kMaxDosPath + 1], t2[kMaxDosPath + 1], t3[kMaxDosPath + 1];
    const int h1 = dos_create_temp("C:\\RETURNS\\SMITH.NJ1", kOpenWrite, t1);
    ASSERT_GE(h1, 0);
    EXPECT_STREQ(t1, "C:\\RETURNS\\SMITH.$$$");
    // Taken names are passed over, never opened again: not one another writer is writing, not a
    // link planted at a name.
    fs::create_symlink(td.host("C/Returns/Jones.NJ1"), td.host("C/Returns/SMITH.$01"));
    const int h2 = dos_create_temp("C:\\RETURNS\\SMITH.NJ1", kOpenWrite, t2);
    ASSERT_GE(h2, 0);
    EXPECT_STREQ(t2, "C:\\RETURNS\\SMITH.$02");
    EXPECT_EQ(dos_write(h1, "ONE", 3), 3);
    EXPECT_EQ(dos_write(h2, "TWO", 3), 3);
    EXPECT_EQ(dos_close(h1), 0);
    EXPECT_EQ(dos_close(h2), 0);
    EXPECT_EQ(td.read("C/Returns/SMITH.$$$"), "ONE");
    EXPECT_EQ(td.read("C/Returns/Jones.NJ1"), "JONES");

    // A second name of a file is the same file, under the next free name.
    ASSERT_EQ(dos_link_temp("C:\\RETURNS\\SMITH.NJ1", t3), 0);
    EXPECT_STREQ(t3, "C:\\RETURNS\\SMITH.$03");
    EXPECT_TRUE(fs::equivalent(td.host("C/Returns/SMITH.$03"), td.host("C/Returns/smith.nj1")));
    EXPECT_EQ(dos_link("C:\\RETURNS\\SMITH.NJ1", "C:\\RETURNS\\JONES.NJ1"), -1);
    EXPECT_EQ(dos_error(), kErrFileExists);
    // Renaming one name of a file over another name of it leaves the one name.
    ASSERT_EQ(dos_link("C:\\RETURNS\\SMITH.NJ1", "C:\\RETURNS\\SMITH.BKJ"), 0);
    EXPECT_EQ(dos_rename_over("C:\\RETURNS\\SMITH.BKJ", "C:\\RETURNS\\SMITH.$03"), 0);
    EXPECT_FALSE(td.exists("C/Returns/SMITH.BKJ"));
    EXPECT_EQ(td.read("C/Returns/SMITH.$03"), "SMITH");
    // File services without hard links: a clear failure, so that the caller copies.
    FaultFs faults;
    set_fileops(&faults);
    faults.fail_from(FsOp::Link, 1, EOPNOTSUPP);
    EXPECT_EQ(dos_link_temp("C:\\RETURNS\\SMITH.NJ1", t3), -1);
    set_fileops(nullptr);

    // Clearing the leftovers of a name takes its temporary names and nothing else.
    td.write("C/Returns/smith.$45", "x");
    td.write("C/Returns/SMITH.$$B", "x");
    td.write("C/Returns/SMITH.$AB", "x");
    td.write("C/Returns/JONES.$$$", "x");
    EXPECT_EQ(dos_clear_temps("C:\\RETURNS\\SMITH.NJ1"), 5);
    EXPECT_EQ(
        host_names(td.host("C/Returns")),
        (std::set<std::string>{"JONES.$$$", "Jones.NJ1", "SMITH.$$B", "SMITH.$AB", "smith.nj1"}));
    EXPECT_EQ(td.read("C/Returns/Jones.NJ1"), "JONES");  // the planted link's target stays
}

// The directory's lock keeps a second writer out until the first lets go, also in another
// process; the second either waits for it or is told the directory is in use.
TEST_F(DosTest, DirectoryLockKeepsWritersApart) {
    const int first = dos_lock_dir("C:\\RETURNS\\SMITH.NJ1", 0);
    ASSERT_GT(first, 0);
    EXPECT_EQ(dos_lock_dir("C:\\RETURNS\\OTHER.NJ1", 0), -1);
    EXPECT_EQ(dos_error(), kErrLocked);
    const int elsewhere = dos_lock_dir("C:\\AMB\\NEW.TXT", 0);  // another directory is free
    EXPECT_GT(elsewhere, 0);
    EXPECT_EQ(dos_close(elsewhere), 0);
    EXPECT_EQ(dos_close(first), 0);

    // Another process holds it for a moment; a writer willing to wait gets it once it is free.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int h = dos_lock_dir("C:\\RETURNS\\SMITH.NJ1", 0);
        if (h <= 0) ::_exit(1);
        if (::write(ready[1], "L", 1) != 1) ::_exit(2);
        const struct timespec pause = {0, 300 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
        td.write("C/Returns/DONE.TXT", "released");
        ::_exit(0);  // the lock goes with the process
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(dos_lock_dir("C:\\RETURNS\\SMITH.NJ1", 0), -1);
    EXPECT_EQ(dos_error(), kErrLocked);
    const int waited = dos_lock_dir("C:\\RETURNS\\SMITH.NJ1", 30000);
    EXPECT_GT(waited, 0);
    EXPECT_EQ(td.read("C/Returns/DONE.TXT"), "released");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(dos_close(waited), 0);
    ::close(ready[0]);
    ::close(ready[1]);

    // A file system that keeps no locks lets the writer go on with nothing held.
    FaultFs faults;
    set_fileops(&faults);
    faults.fail_from(FsOp::Lock, 1, ENOLCK);
    EXPECT_EQ(dos_lock_dir("C:\\RETURNS\\SMITH.NJ1", 0), 0);
    set_fileops(nullptr);
    EXPECT_EQ(dos_lock_dir("C:\\NOWHERE\\X.NJ1", 0), -1);
    EXPECT_EQ(dos_error(), kErrPathNotFound);
}

// While a DirLock is taken the leftovers of killed writers are gone and the ending signals wait;
// on a file system without locks the leftovers stay, since they may be another writer's.
TEST_F(DosTest, DirLockClearsLeftoversAndHoldsOffSignals) {
    static volatile sig_atomic_t got = 0;
    struct sigaction sa {
    }, old{};
    sa.sa_handler = [](int) { got = got + 1; };
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &sa, &old), 0);
    td.write("C/Returns/SMITH.$$$", "left by a killed save");
    {
        DirLock lock;
        ASSERT_EQ(lock.take("C:\\RETURNS\\SMITH.NJ1"), 0);
        EXPECT_FALSE(td.exists("C/Returns/SMITH.$$$"));
        DirLock second;
        const int saved_wait = dos_lock_wait_ms;
        dos_lock_wait_ms = 0;
        EXPECT_EQ(second.take("C:\\RETURNS\\JONES.NJ1"), -1);
        dos_lock_wait_ms = saved_wait;
        EXPECT_EQ(dos_error(), kErrLocked);
        ::raise(SIGTERM);
        EXPECT_EQ(got, 0);
    }
    EXPECT_EQ(got, 1);  // delivered as the lock was given back

    td.write("C/Returns/SMITH.$$$", "another writer's, perhaps");
    FaultFs faults;
    set_fileops(&faults);
    faults.fail_from(FsOp::Lock, 1, ENOLCK);
    {
        DirLock lock;
        EXPECT_EQ(lock.take("C:\\RETURNS\\SMITH.NJ1"), 0);
        ::raise(SIGTERM);
        EXPECT_EQ(got, 1);
    }
    set_fileops(nullptr);
    EXPECT_EQ(got, 2);
    EXPECT_TRUE(td.exists("C/Returns/SMITH.$$$"));
    ::sigaction(SIGTERM, &old, nullptr);
}

}  // namespace
}  // namespace nj::plat

namespace nj::plat {
namespace {

// Sets environment variables for one test and puts the old values and directory back.
class EnvGuard {
  public:
    void set(const char* name, const std::string& value) {
        save(name);
        ::setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        save(name);
        ::unsetenv(name);
    }
    ~EnvGuard() {
        for (auto& [name, value] : saved_) {
            if (value.first)
                ::setenv(name.c_str(), value.second.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        if (!cwd_.empty()) fs::current_path(cwd_);
        arena_reset();
    }

  private:
    void save(const char* name) {
        if (cwd_.empty()) cwd_ = fs::current_path();
        if (saved_.count(name)) return;
        const char* v = ::getenv(name);
        saved_[name] = {v != nullptr, v != nullptr ? v : ""};
    }
    std::map<std::string, std::pair<bool, std::string>> saved_;
    fs::path cwd_;
};

const unsigned char kMenu[] = {'M', 'E', 'N', 'U'};
const EmbeddedFile kBuiltIn[] = {{"NJSCRN1.S91", kMenu, sizeof kMenu}};

TEST(DosStartupTest, DrivesMemoryCurrentDirectoryAndDataFiles) {
    TempDrives td;
    EnvGuard env;
    env.set("HOME", td.host("home").string());
    env.set("XDG_CONFIG_HOME", td.host("config").string());
    env.set("XDG_DATA_HOME", td.host("data").string());
    env.unset("NJ91_DRIVES_FILE");
    env.set("NJ91_DRIVES", "C=" + td.host("C").string() + ";D=" + td.host("D").string());
    env.set("NJ91_MEMORY", "4000");
    fs::create_directories(td.host("C/Tax/Returns"));
    fs::create_directories(td.host("D"));
    fs::current_path(td.host("C/Tax/Returns"));

    std::string msg;
    ASSERT_TRUE(dos_startup(kBuiltIn, &msg)) << msg;
    EXPECT_EQ(msg, "");
    struct sigaction xfsz {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &xfsz), 0);
    EXPECT_EQ(xfsz.sa_handler, SIG_IGN);  // a file-size limit is a full disk
    EXPECT_EQ(dos_getdrive(), 2);
    char buf[kMaxCurDir];
    ASSERT_EQ(dos_getcwd(0, buf), 0);
    EXPECT_STREQ(buf, "TAX\\RETURNS");
    EXPECT_EQ(td.read("C/NJ91/NJSCRN1.S91"), "MENU");
    EXPECT_EQ(arena_largest(), 4000);
    EXPECT_EQ(program_dos_path("nj91"), "C:\\NJ91\\NJ91.EXE");
    EXPECT_FALSE(fs::exists(td.host("data/nj91")));  // C: was mapped elsewhere

    // Started outside every drive, or in a directory without a DOS name: the root of C:.
    fs::create_directories(td.host("D/not a dos name"));
    for (const char* where : {"home", "D/not a dos name"}) {
        SCOPED_TRACE(where);
        fs::create_directories(td.host(where));
        fs::current_path(td.host(where));
        ASSERT_TRUE(dos_startup(kBuiltIn, &msg)) << msg;
        ASSERT_EQ(dos_getcwd(0, buf), 0);
        EXPECT_STREQ(buf, "");
        EXPECT_EQ(dos_getdrive(), 2);
    }

    // Bad settings are reported; what could be applied still is.
    env.set("NJ91_DRIVES", "C=" + td.host("C").string() + ";nonsense");
    env.set("NJ91_MEMORY", "lots");
    EXPECT_FALSE(dos_startup(kBuiltIn, &msg));
    EXPECT_NE(msg.find("nonsense"), std::string::npos) << msg;
    EXPECT_TRUE(drives().is_mapped('C'));
}

}  // namespace
}  // namespace nj::plat
