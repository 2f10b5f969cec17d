// The directory cache: names are found without reading the directory again, and a change made
// behind the program's back by another process is seen at the next lookup.
#include "platform/namecache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "testing/drives.h"

namespace nj::plat {

using testing::TempDrives;
namespace {

class NameCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_cache_set_settle(20'000'000);  // 20 ms in place of two seconds
        td.write("C/Returns/smith.nj1", "SMITH");
        td.write("C/Returns/Jones.NJ1", "JONES");
        settle();
    }
    void TearDown() override { dir_cache_set_settle(0); }

    // Lets the directory's last change fall outside the settling window.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

    // Runs a shell command in another process, in the returns folder.
    void other_process(const std::string& command) {
        const std::string line = "cd '" + td.host("C/Returns").string() + "' && " + command;
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }

    static std::vector<std::string> listed() {
        std::vector<std::string> out;
        FindData fd;
        for (int r = dos_findfirst("C:\\RETURNS\\*.*", 0, &fd); r == 0; r = dos_findnext(&fd)) {
            out.emplace_back(fd.name);
        }
        return out;
    }

    TempDrives td;
};

TEST_F(NameCacheTest, AnUnchangedDirectoryIsReadOnce) {
    ASSERT_EQ(dos_exists("C:\\RETURNS\\SMITH.NJ1"), 1);
    const uint64_t reads = dir_cache_reads();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(dos_exists("C:\\RETURNS\\JONES.NJ1"), 1);
        ASSERT_EQ(dos_exists("C:\\RETURNS\\BROWN.NJ1"), 0);
        ASSERT_EQ(listed(), (std::vector<std::string>{"JONES.NJ1", "SMITH.NJ1"}));
    }
    EXPECT_EQ(dir_cache_reads(), reads);
}

// Each change is made by another process after the directory was read and has settled; the next
// lookup must see it, by name and in a search.
TEST_F(NameCacheTest, SeesChangesOfAnotherProcessAtTheNextLookup) {
    struct Case {
        const char* what;
        const char* command;
        std::vector<std::string> listing;
        const char* present;  // a name that must now exist
        const char* gone;     // a name that must no longer exist
    };
    const Case cases[] = {
        {"created",
         "echo x > brown.nj1",
         {"BROWN.NJ1", "JONES.NJ1", "SMITH.NJ1"},
         "BROWN.NJ1",
         nullptr},
        {"renamed",
         "mv brown.nj1 green.nj1",
         {"GREEN.NJ1", "JONES.NJ1", "SMITH.NJ1"},
         "GREEN.NJ1",
         "BROWN.NJ1"},
        {"deleted", "rm Jones.NJ1", {"GREEN.NJ1", "SMITH.NJ1"}, nullptr, "JONES.NJ1"},
        {"renamed in case only",
         "mv smith.nj1 SMITH.nj1",
         {"GREEN.NJ1", "SMITH.NJ1"},
         "SMITH.NJ1",
         nullptr},
    };
    ASSERT_EQ(listed(), (std::vector<std::string>{"JONES.NJ1", "SMITH.NJ1"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(dos_exists("C:\\RETURNS\\SMITH.NJ1"), 1);  // the directory as read before
        other_process(c.command);
        EXPECT_EQ(listed(), c.listing);
        if (c.present) {
            const std::string path = std::string("C:\\RETURNS\\") + c.present;
            EXPECT_EQ(dos_exists(path.c_str()), 1);
            const int h = dos_open(path.c_str(), kOpenRead);
            EXPECT_GE(h, 0);
            dos_close(h);
        }
        if (c.gone) {
            const std::string path = std::string("C:\\RETURNS\\") + c.gone;
            EXPECT_EQ(dos_exists(path.c_str()), 0);
            EXPECT_EQ(dos_open(path.c_str(), kOpenRead), -1);
            EXPECT_EQ(dos_error(), kErrFileNotFound);
        }
        settle();
    }
}

TEST_F(NameCacheTest, ANameMadeAmbiguousBehindItsBackIsRefused) {
    const int h = dos_open("C:\\RETURNS\\SMITH.NJ1", kOpenRead);
    ASSERT_GE(h, 0);
    dos_close(h);
    other_process("echo other > SMITH.NJ1");
    EXPECT_EQ(dos_open("C:\\RETURNS\\SMITH.NJ1", kOpenRead), -1);
    EXPECT_EQ(dos_error(), kErrAmbiguous);
    EXPECT_EQ(listed(), (std::vector<std::string>{"JONES.NJ1", "SMITH.NJ1"}));
}

// A change that falls inside the settling window of the last reading may carry the very time
// stamp the directory had when it was read: such a directory is read again at every lookup.
TEST_F(NameCacheTest, AFreshlyChangedDirectoryIsReadAgainUntilItSettles) {
    dir_cache_set_settle(3'600'000'000'000);  // an hour: the directory never settles
    ASSERT_EQ(dos_exists("C:\\RETURNS\\SMITH.NJ1"), 1);
    const uint64_t reads = dir_cache_reads();
    ASSERT_EQ(dos_exists("C:\\RETURNS\\SMITH.NJ1"), 1);
    EXPECT_GT(dir_cache_reads(), reads);
}

// The window follows the step of the directory's time stamps: whole seconds (FAT, older file
// systems) wait two seconds; stamps with a fraction of a second wait a few clock ticks and the
// step they show.
TEST(SettleWindow, FollowsTheStepOfTheTimeStamps) {
    constexpr int64_t kTick = 4'000'000;  // a 250 Hz clock
    constexpr int64_t kS = 1'000'000'000;
    struct Case {
        const char* what;
        int64_t mtime_ns;
        int64_t ctime_ns;
        int64_t window;
    };
    const Case cases[] = {
        {"whole seconds", 1'700'000'000 * kS, 1'700'000'002 * kS, 2 * kS + 3 * kTick},
        {"nanoseconds", 1'700'000'000 * kS + 930'788'961, 1'700'000'000 * kS + 937'787'793,
         1 + 3 * kTick},
        {"hundreds of nanoseconds", 1'700'000'000 * kS + 930'788'900,
         1'700'000'000 * kS + 937'787'700, 100 + 3 * kTick},
        {"hundredths of a second", 1'700'000'000 * kS + 930'000'000,
         1'700'000'000 * kS + 120'000'000, 10'000'000 + 3 * kTick},
        {"whole seconds in one stamp only", 1'700'000'000 * kS, 1'700'000'000 * kS + 1,
         2 * kS + 3 * kTick},
        {"before 1970", -3 * kS + 500'000'000, -3 * kS + 500'000'000, 100'000'000 + 3 * kTick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostStat hs;
        hs.mtime_ns = c.mtime_ns;
        hs.ctime_ns = c.ctime_ns;
        EXPECT_EQ(settle_window(hs, kTick), c.window);
    }
}

// With the window sized to the directory's own time stamps, a directory this program has just
// changed is trusted again a few clock ticks later, not two seconds later.
TEST_F(NameCacheTest, AChangedDirectorySettlesAfterTheStepOfItsTimeStamps) {
    dir_cache_set_settle(0);
    const int h = dos_creat("C:\\RETURNS\\NEW.NJ1");
    ASSERT_GE(h, 0);
    dos_close(h);
    HostStat hs;
    ASSERT_EQ(fileops().stat(td.host("C/Returns").string(), &hs), 0);
    if (settle_window(hs, 10'000'000) > 100'000'000) {
        GTEST_SKIP() << "the temporary directory keeps whole seconds";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(dos_exists("C:\\RETURNS\\NEW.NJ1"), 1);  // read again: changed by this program
    const uint64_t reads = dir_cache_reads();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(dos_exists("C:\\RETURNS\\SMITH.NJ1"), 1);
    EXPECT_EQ(dir_cache_reads(), reads);
    other_process("rm NEW.NJ1");  // and another process's change is still seen at once
    EXPECT_EQ(dos_exists("C:\\RETURNS\\NEW.NJ1"), 0);
}

// The listing's word on what an entry is spares a status call of a plain file or a directory;
// a symbolic link is never taken for what it points to (a dangling one does not exist).
TEST_F(NameCacheTest, KnowsPlainFilesAndDirectoriesFromTheListing) {
    other_process("mkdir Sub && ln -s smith.nj1 link.nj1 && ln -s gone.nj1 dangle.nj1");
    struct Case {
        const char* dos;
        EntryKind kind;
        int exists;
    };
    const Case cases[] = {
        {"SMITH.NJ1", EntryKind::File, 1},
        {"SUB", EntryKind::Dir, 1},
        {"LINK.NJ1", EntryKind::Unknown, 1},
        {"DANGLE.NJ1", EntryKind::Unknown, 0},
    };
    const std::string dir = td.host("C/Returns").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        std::string host;
        EntryKind kind = EntryKind::Unknown;
        ASSERT_EQ(dir_match(dir, c.dos, nullptr, &host, &kind), 1);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(dos_exists((std::string("C:\\RETURNS\\") + c.dos).c_str()), c.exists);
    }
    DosFileInfo info;
    ASSERT_EQ(dos_stat("C:\\RETURNS\\SUB", &info), 0);
    EXPECT_NE(info.attrib & kAttrDirectory, 0);
}

// Our own creations, renames and deletions are seen at once, in a directory that has settled.
TEST_F(NameCacheTest, OwnChangesAreSeenAtOnce) {
    ASSERT_EQ(listed(), (std::vector<std::string>{"JONES.NJ1", "SMITH.NJ1"}));
    const int h = dos_creat("C:\\RETURNS\\NEW.NJ1");
    ASSERT_GE(h, 0);
    dos_close(h);
    EXPECT_EQ(listed(), (std::vector<std::string>{"JONES.NJ1", "NEW.NJ1", "SMITH.NJ1"}));
    settle();
    ASSERT_EQ(dos_rename("C:\\RETURNS\\NEW.NJ1", "C:\\RETURNS\\OLD.NJ1"), 0);
    EXPECT_EQ(dos_exists("C:\\RETURNS\\NEW.NJ1"), 0);
    EXPECT_EQ(dos_exists("C:\\RETURNS\\OLD.NJ1"), 1);
    settle();
    ASSERT_EQ(dos_unlink("C:\\RETURNS\\OLD.NJ1"), 0);
    EXPECT_EQ(dos_exists("C:\\RETURNS\\OLD.NJ1"), 0);
    settle();
    ASSERT_EQ(dos_mkdir("C:\\RETURNS\\SUB"), 0);
    EXPECT_EQ(dos_exists("C:\\RETURNS\\SUB"), 1);
}

// A change of one directory reads that directory again and no other: its place in the cache is
// taken again while other places are free, never that of a directory still in use.
TEST_F(NameCacheTest, AChangeReadsOnlyTheDirectoryChanged) {
    td.write("C/Work/A.TMP", "");
    settle();
    ASSERT_EQ(dos_exists("C:\\WORK\\A.TMP"), 1);
    dir_cache_clear();  // as a start-up does, after the cache was used
    ASSERT_EQ(dos_exists("C:\\RETURNS\\SMITH.NJ1"), 1);
    ASSERT_EQ(dos_exists("C:\\WORK\\A.TMP"), 1);
    const int h = dos_creat("C:\\WORK\\NEW.TMP");
    ASSERT_GE(h, 0);
    dos_close(h);
    EXPECT_EQ(dos_exists("C:\\WORK\\NEW.TMP"), 1);
    settle();
    EXPECT_EQ(dos_exists("C:\\WORK\\NEW.TMP"), 1);  // read once more, now that it has settled
    const uint64_t reads = dir_cache_reads();
    EXPECT_EQ(dos_exists("C:\\RETURNS\\SMITH.NJ1"), 1);
    EXPECT_EQ(dos_exists("C:\\WORK\\NEW.TMP"), 1);
    EXPECT_EQ(dir_cache_reads(), reads);
}

}  // namespace
}  // namespace nj::plat
