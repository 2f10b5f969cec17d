// File maintenance: copying, deleting and restoring marked returns, and the menu.
#include "files/filemaint.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "files/change.h"
#include "files/files_testing.h"
#include "platform/faultfs.h"

namespace nj {
namespace {

class MaintTest : public testing::FilesTest {
  protected:
    void SetUp() override {
        FilesTest::SetUp();
        sort_yn = '2';
        for (const char* n : {"ADAMS", "BAKER", "CLARK"}) {
            td.write(std::string("C/NJ91/RETURNS/") + n + ".NJ1", std::string("RETURN ") + n);
        }
        td.map('D');
    }
    static std::string ret(const char* name) { return std::string("C/NJ91/RETURNS/") + name; }
    // Runs an operation on the keys given; it must end by itself.
    int run(int (*op)(), std::initializer_list<int> k, const std::string& typed = "",
            std::initializer_list<int> after = {}) {
        keys(k);
        type_text(typed);
        keys(after);
        int r = -1;
        EXPECT_FALSE(runs_dry([&] { r = op(); }));
        EXPECT_EQ(sort_dir, 1);
        return r;
    }
};

TEST_F(MaintTest, DeleteAsksOnceForAllMarked) {
    // Mark ADAMS and CLARK, Enter, then Yes.
    EXPECT_EQ(run(delete_return, {' ', K_DOWN, ' ', K_ENTER, 'Y'}), 1);
    EXPECT_FALSE(td.exists(ret("ADAMS.NJ1")));
    EXPECT_TRUE(td.exists(ret("BAKER.NJ1")));
    EXPECT_FALSE(td.exists(ret("CLARK.NJ1")));
    // No deletes nothing.
    EXPECT_EQ(run(delete_return, {K_ENTER, 'N'}), 1);
    EXPECT_TRUE(td.exists(ret("BAKER.NJ1")));
    EXPECT_EQ(run(delete_return, {K_ESC}), 27);
}

TEST_F(MaintTest, DeleteKeepsBackups) {
    td.write(ret("BAKER.BKJ"), "BACKUP");
    EXPECT_EQ(run(delete_return, {K_DOWN, K_ENTER, 'Y'}), 1);
    EXPECT_FALSE(td.exists(ret("BAKER.NJ1")));
    EXPECT_EQ(td.read(ret("BAKER.BKJ")), "BACKUP");
}

TEST_F(MaintTest, RestoreTurnsBackupsIntoReturns) {
    td.write(ret("BAKER.BKJ"), "OLD BAKER");
    td.write(ret("ZED.BKJ"), "OLD ZED");  // its return no longer exists
    EXPECT_EQ(run(restore, {' ', ' ', K_ENTER}), 1);
    EXPECT_EQ(td.read(ret("BAKER.NJ1")), "OLD BAKER");
    EXPECT_EQ(td.read(ret("ZED.NJ1")), "OLD ZED");
    EXPECT_FALSE(td.exists(ret("BAKER.BKJ")));
    EXPECT_FALSE(td.exists(ret("ZED.BKJ")));
    EXPECT_EQ(run(restore, {}), 0);  // no backups left
    EXPECT_EQ(status_text(), "No tax returns on diskette");
}

TEST_F(MaintTest, CopyToAnotherDirectory) {
    td.write("D/BAKER.NJ1", "OLDER COPY");
    EXPECT_EQ(run(copy_files, {'+', '+', K_ENTER}, "D:", {K_ENTER}), 1);
    EXPECT_EQ(td.read("D/ADAMS.NJ1"), "RETURN ADAMS");
    EXPECT_EQ(td.read("D/BAKER.NJ1"), "RETURN BAKER");
    EXPECT_FALSE(td.exists("D/CLARK.NJ1"));
    EXPECT_FALSE(td.exists("D/BAKER.$$$"));
    EXPECT_NE(row(12).find("Copying..."), std::string::npos);
    EXPECT_NE(row(12).find("C:\\NJ91\\RETURNS\\BAKER.NJ1"), std::string::npos);
    EXPECT_NE(row(13).find("D:\\BAKER.NJ1"), std::string::npos);
    // Leaving the target field with Esc copies nothing.
    EXPECT_EQ(run(copy_files, {K_END, K_ENTER}, "D:", {K_ESC}), 1);
    EXPECT_FALSE(td.exists("D/CLARK.NJ1"));
}

// The returns directory itself, however it is reached, is refused with the question and the
// target is asked again.
TEST_F(MaintTest, CopyOntoItselfIsRefused) {
    plat::drives().map('E', td.host("C/NJ91/RETURNS").string());  // the same folder as drive E:
    for (const char* same :
         {"c:\\nj91\\returns", "C:\\NJ91\\RETURNS\\", "C:\\NJ91\\.\\RETURNS", "E:"}) {
        // The question, answered either way, then the target again: this time D:.
        keys({K_ENTER});
        type_text(same);
        keys({K_ENTER, 'Y'});
        type_text("D:");
        keys({K_ENTER});
        int r = -1;
        EXPECT_FALSE(runs_dry([&] { r = copy_files(); })) << same;
        EXPECT_EQ(r, 1);
        EXPECT_EQ(td.read(ret("ADAMS.NJ1")), "RETURN ADAMS") << same;
        EXPECT_EQ(td.read("D/ADAMS.NJ1"), "RETURN ADAMS") << same;
        std::filesystem::remove(td.host("D/ADAMS.NJ1"));
    }
}

TEST_F(MaintTest, CopyFailures) {
    // A write that fails: reported, the partial target removed, the next file copied.
    {
        plat::FaultFs faults;
        keys({'+', '+', K_ENTER});
        type_text("D:");
        keys({K_ENTER});
        plat::set_fileops(&faults);
        faults.short_write(1, 3);
        int r = -1;
        EXPECT_FALSE(runs_dry([&] { r = copy_files(); }));
        plat::set_fileops(nullptr);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(status_text(), "Diskette error (probably full)");
        EXPECT_FALSE(td.exists("D/ADAMS.NJ1"));
        EXPECT_FALSE(td.exists("D/ADAMS.$$$"));
        EXPECT_EQ(td.read("D/BAKER.NJ1"), "RETURN BAKER");
    }
    // A target that cannot be created ends the operation: the second file is not copied.
    {
        std::filesystem::remove(td.host("D/BAKER.NJ1"));
        display_desc = 'N';  // the list opens no file
        plat::FaultFs faults;
        keys({'+', '+', K_ENTER});
        type_text("D:");
        keys({K_ENTER});
        plat::set_fileops(&faults);
        // The first source opens (1) and its target's directory for the lock (2), its target not.
        faults.fail_nth(plat::FsOp::Open, 3, EACCES);
        int r = -1;
        EXPECT_FALSE(runs_dry([&] { r = copy_files(); }));
        plat::set_fileops(nullptr);
        EXPECT_EQ(status_text(), "Can't create tax file");
        EXPECT_FALSE(td.exists("D/ADAMS.NJ1"));
        EXPECT_FALSE(td.exists("D/BAKER.NJ1"));
    }
    // A source that cannot be opened ends it too.
    {
        display_desc = 'N';
        plat::FaultFs faults;
        keys({'+', '+', K_ENTER});
        type_text("D:");
        keys({K_ENTER});
        plat::set_fileops(&faults);
        faults.fail_nth(plat::FsOp::Open, 1, EIO);
        int r = -1;
        EXPECT_FALSE(runs_dry([&] { r = copy_files(); }));
        plat::set_fileops(nullptr);
        EXPECT_EQ(status_text(), "Can't open tax file");
        EXPECT_FALSE(td.exists("D/BAKER.NJ1"));
    }
}

// While another copy of the program holds the target directory longer than a copy waits, the
// copy ends with message 39 and writes nothing there.
TEST_F(MaintTest, CopyIntoADirectoryAnotherCopyHolds) {
    const int other = plat::dos_lock_dir("D:\\X", 0);
    ASSERT_GT(other, 0);
    plat::dos_lock_wait_ms = 0;
    EXPECT_EQ(run(copy_files, {'+', '+', K_ENTER}, "D:", {K_ENTER}), 1);
    plat::dos_lock_wait_ms = 3000;
    EXPECT_EQ(status_text(), "Can't create tax file");
    EXPECT_TRUE(std::filesystem::is_empty(td.host("D")));
    plat::dos_close(other);
}

TEST_F(MaintTest, MenuRunsEachOperation) {
    td.write(ret("BAKER.BKJ"), "OLD BAKER");
    // "2" deletes CLARK, "3" restores BAKER, then Q leaves.
    keys({'2', K_END, K_ENTER, 'Y', '3', K_ENTER, 'Q'});
    EXPECT_FALSE(runs_dry(file_maint));
    EXPECT_FALSE(td.exists(ret("CLARK.NJ1")));
    EXPECT_EQ(td.read(ret("BAKER.NJ1")), "OLD BAKER");
    // "1" copies ADAMS to D:, Esc leaves.
    keys({'1', K_ENTER});
    type_text("D");
    keys({K_ENTER, K_ESC});
    EXPECT_FALSE(runs_dry(file_maint));
    EXPECT_EQ(td.read("D/ADAMS.NJ1"), "RETURN ADAMS");
}

}  // namespace
}  // namespace nj
