// The file services held in memory: the host's rules for the operations the DOS layer uses, and
// the DOS layer itself running over them.
#include "platform/memfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/drives.h"
#include "testing/drives.h"

namespace nj::plat {
namespace {

std::vector<std::string> host_names_in(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        out.push_back(e.path().filename().string());
    }
    return out;
}

TEST(MemFsTest, FilesFollowTheHostsRules) {
    MemFs m;
    m.make_dirs("/mem/C");
    EXPECT_EQ(m.open("/mem/C/A", kHostRead, 0), -ENOENT);
    EXPECT_EQ(m.open("/mem/X/A", kHostWrite | kHostCreate, 0644), -ENOENT);  // no folder
    const int fd = m.open("/mem/C/A", kHostRead | kHostWrite | kHostCreate, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(m.open("/mem/C/A", kHostWrite | kHostCreate | kHostExclusive, 0644), -EEXIST);
    EXPECT_EQ(m.write(fd, "hello", 5), 5);
    EXPECT_EQ(m.seek(fd, 1, 0), 1);
    char buf[8] = {};
    EXPECT_EQ(m.read(fd, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "ello");
    EXPECT_EQ(m.seek(fd, 7, 0), 7);  // past the end: a write there leaves zeros between
    EXPECT_EQ(m.write(fd, "!", 1), 1);
    std::string bytes;
    ASSERT_TRUE(m.get("/mem/C/A", &bytes));
    EXPECT_EQ(bytes, std::string("hello\0\0!", 8));
    EXPECT_EQ(m.seek(fd, -1, 0), -EINVAL);

    // An unlinked file stays readable through an open descriptor.
    EXPECT_EQ(m.unlink("/mem/C/A"), 0);
    EXPECT_EQ(m.seek(fd, 0, 0), 0);
    EXPECT_EQ(m.read(fd, buf, 5), 5);
    EXPECT_EQ(m.close(fd), 0);
    EXPECT_EQ(m.close(fd), -EBADF);
    HostStat st;
    EXPECT_EQ(m.stat("/mem/C/A", &st), 0);
    EXPECT_FALSE(st.exists);

    // Truncation, a read-only file, a folder opened for writing.
    m.put("/mem/C/B", "old contents");
    const int t = m.open("/mem/C/B", kHostWrite | kHostTruncate, 0);
    ASSERT_GE(t, 0);
    EXPECT_EQ(m.write(t, "new", 3), 3);
    m.close(t);
    ASSERT_TRUE(m.get("/mem/C/B", &bytes));
    EXPECT_EQ(bytes, "new");
    EXPECT_EQ(m.chmod("/mem/C/B", 0444), 0);
    EXPECT_EQ(m.open("/mem/C/B", kHostWrite, 0), -EACCES);
    EXPECT_EQ(m.open("/mem/C", kHostWrite, 0), -EISDIR);
}

TEST(MemFsTest, RenameReplacesAndMovesFolders) {
    MemFs m;
    m.make_dirs("/mem/C/D");
    m.put("/mem/C/D/X", "x");
    m.put("/mem/C/Y", "y");
    EXPECT_EQ(m.rename("/mem/C/D/X", "/mem/C/Y"), 0);  // replaces
    std::string bytes;
    ASSERT_TRUE(m.get("/mem/C/Y", &bytes));
    EXPECT_EQ(bytes, "x");
    EXPECT_FALSE(m.get("/mem/C/D/X", &bytes));
    m.put("/mem/C/D/Z", "z");
    EXPECT_EQ(m.rename("/mem/C/D", "/mem/C/E"), 0);  // a folder moves with what it holds
    ASSERT_TRUE(m.get("/mem/C/E/Z", &bytes));
    EXPECT_EQ(bytes, "z");
    EXPECT_EQ(m.rename("/mem/C/E", "/mem/C/E/F"), -EINVAL);
    EXPECT_EQ(m.rename("/mem/C/Q", "/mem/C/R"), -ENOENT);
    EXPECT_EQ(m.mkdir("/mem/C/E", 0755), -EEXIST);
    // A hard link: a second name for the same bytes, which outlives the first.
    EXPECT_EQ(m.link("/mem/C/Y", "/mem/C/E/Y2"), 0);
    EXPECT_EQ(m.link("/mem/C/Y", "/mem/C/E/Y2"), -EEXIST);
    EXPECT_EQ(m.unlink("/mem/C/Y"), 0);
    ASSERT_TRUE(m.get("/mem/C/E/Y2", &bytes));
    EXPECT_EQ(bytes, "x");
    m.put("/mem/C/Y", "y");
    EXPECT_EQ(m.rename("/mem/C/Y", "/mem/C/E"), -EISDIR);

    std::vector<std::string> names;
    ASSERT_EQ(m.list_dir("/mem/C", &names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"E", "Y"}));
    EXPECT_EQ(m.list_dir("/mem/C/Y", &names), -ENOTDIR);
}

TEST(MemFsTest, AFoldersTimesMoveWhenItsEntriesChange) {
    MemFs m;
    m.make_dirs("/mem/C");
    HostStat before, after;
    m.stat("/mem/C", &before);
    m.put("/mem/C/A", "a");
    m.stat("/mem/C", &after);
    EXPECT_GT(after.mtime_ns, before.mtime_ns);
    before = after;
    m.put("/mem/C/A", "b");  // a file written in place leaves its folder as it was
    m.stat("/mem/C", &after);
    EXPECT_EQ(after.mtime_ns, before.mtime_ns);
    m.unlink("/mem/C/A");
    m.stat("/mem/C", &after);
    EXPECT_GT(after.ctime_ns, before.ctime_ns);
}

TEST(MemFsTest, AFoldersListingHoldsItsOwnEntriesAndTheirKinds) {
    MemFs m;
    m.make_dirs("/mem/C/NJ91/DEEP");
    for (const char* p : {"/mem/C/NJ91/A.DAT", "/mem/C/NJ91/DEEP/B.DAT", "/mem/C/NJ91.TXT",
                          "/mem/C/NJ910", "/mem/C/Z", "/mem/CX"})
        m.put(p, "x");
    std::vector<std::string> names;
    std::vector<EntryKind> kinds;
    ASSERT_EQ(m.list_dir_kinds("/mem/C", &names, &kinds), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"NJ91", "NJ91.TXT", "NJ910", "Z"}));
    EXPECT_EQ(kinds, (std::vector<EntryKind>{EntryKind::Dir, EntryKind::File, EntryKind::File,
                                             EntryKind::File}));
    ASSERT_EQ(m.list_dir("/mem/C/NJ91", &names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"A.DAT", "DEEP"}));
    ASSERT_EQ(m.list_dir("/", &names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"mem"}));
    EXPECT_EQ(m.list_dir_kinds("/mem/Z", &names, &kinds), -ENOENT);
    EXPECT_EQ(m.list_dir_kinds("/mem/C/Z", &names, &kinds), -ENOTDIR);
}

// The program's DOS services over the memory: a file made, found by a search, read back, and
// renamed, with nothing on the host's disk.
TEST(MemFsTest, TheDosLayerRunsOverIt) {
    MemFs m;
    set_fileops(&m);
    m.make_dirs("/mem/C/NJ91");
    drives().clear();
    drives().map('C', "/mem/C");
    dos_reset();
    const int h = dos_creat("C:\\NJ91\\SMITH.NJ1");
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_write(h, "RETURN", 6), 6);
    EXPECT_EQ(dos_close(h), 0);
    FindData fd;
    ASSERT_EQ(dos_findfirst("C:\\NJ91\\*.NJ1", 0, &fd), 0);
    EXPECT_STREQ(fd.name, "SMITH.NJ1");
    EXPECT_EQ(fd.size, 6);
    EXPECT_EQ(dos_rename("C:\\NJ91\\SMITH.NJ1", "C:\\NJ91\\JONES.NJ1"), 0);
    const int r = dos_open("C:\\NJ91\\JONES.NJ1", kOpenRead);
    ASSERT_GE(r, 0);
    char buf[8] = {};
    EXPECT_EQ(dos_read(r, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "RETURN");
    dos_close(r);
    std::string bytes;
    EXPECT_TRUE(m.get("/mem/C/NJ91/JONES.NJ1", &bytes));
    EXPECT_FALSE(m.get("/mem/C/NJ91/SMITH.NJ1", &bytes));
    set_fileops(nullptr);
    dos_reset();
    drives().clear();
}

// One directory in memory over the host's files: the DOS layer works in both at once, a file in
// memory never reaches the disk nor changes a host directory, and a descriptor of either kind
// reaches its own file.
TEST(MemDirFsTest, OneDirectoryInMemoryOverTheHost) {
    testing::TempDrives td;
    td.write("C/NJ91/DATA.S91", "ON DISK");
    MemDirFs fs(fileops(), "/nj91-memory-test");
    set_fileops(&fs);
    drives().map('W', "/nj91-memory-test");
    const std::filesystem::path nj91 = td.host("C/NJ91");
    const auto before = std::filesystem::last_write_time(nj91);

    const int w = dos_open("W:\\TEMP!.S91",
                           kOpenReadWrite | kOpenCreate | kOpenNoFollow | kOpenLock | kOpenPrivate);
    ASSERT_GE(w, 0);
    EXPECT_EQ(dos_write(w, "IN MEMORY", 9), 9);
    const int c = dos_open("C:\\NJ91\\DATA.S91", kOpenRead);
    ASSERT_GE(c, 0);
    char buf[16] = {};
    EXPECT_EQ(dos_read(c, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "ON DISK");
    EXPECT_EQ(dos_lseek(w, 0, 0), 0);
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(dos_read(w, buf, sizeof buf), 9);
    EXPECT_STREQ(buf, "IN MEMORY");
    EXPECT_EQ(dos_close(c), 0);
    EXPECT_EQ(dos_close(w), 0);

    EXPECT_EQ(dos_exists("W:\\TEMP!.S91"), 1);
    EXPECT_FALSE(std::filesystem::exists("/nj91-memory-test"));
    EXPECT_EQ(dos_rename("W:\\TEMP!.S91", "C:\\NJ91\\TEMP!.S91"), -1);
    EXPECT_EQ(dos_error(), kErrNotSameDevice);
    EXPECT_EQ(dos_unlink("W:\\TEMP!.S91"), 0);
    EXPECT_EQ(dos_exists("W:\\TEMP!.S91"), 0);
    EXPECT_EQ(std::filesystem::last_write_time(nj91), before);
    EXPECT_EQ(host_names_in(nj91), std::vector<std::string>{"DATA.S91"});
}

}  // namespace
}  // namespace nj::plat
