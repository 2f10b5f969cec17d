// Disk and directory queries and the critical-error handler, over temporary drives.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos.h"
#include "screen/ctools.h"
#include "testing/drives.h"

namespace nj {
namespace {

class DiskUtilTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::set_critical_handler(&errhdlr);
        // The handler masks its code to 0..15, so 255 can't come from it; finding 255 afterwards
        // shows that the handler did not run.
        err_code = 255;
    }
    testing::TempDrives td;
};

TEST_F(DiskUtilTest, SizesOfDrivesInEitherCase) {
    plat::drives().set_size_override('C', 1457664, 15000);
    EXPECT_EQ(disksize('C'), 1457664);
    EXPECT_EQ(disksize('c'), 1457664);
    EXPECT_EQ(diskspc('c'), 15000);
    EXPECT_EQ(diskspc('C'), 15000);
    EXPECT_EQ(err_code, 255);

    // Not ready: -1 with err_code 2.
    td.map('B', false);
    EXPECT_EQ(disksize('b'), -1);
    EXPECT_EQ(err_code, 2);
    err_code = 255;
    EXPECT_EQ(diskspc('B'), -1);
    EXPECT_EQ(err_code, 2);

    // Unmapped or no letter at all: -1, no critical error.
    err_code = 255;
    // 'Q' and 'z' become drives 17 and 26 and fail in the disk-space call; '1', NUL and ':' give
    // drive number 0 and are turned away before it.
    for (char d : {'Q', 'z', '1', '\0', ':'}) {
        EXPECT_EQ(disksize(d), -1) << d;
        EXPECT_EQ(diskspc(d), -1) << d;
    }
    EXPECT_EQ(err_code, 255);
}

TEST_F(DiskUtilTest, HandlerKeepsTheLowFourBits) {
    // 0x1C is 28, or 16 + 12; the mask drops the 16. The device error passed first has no effect
    // on err_code.
    errhdlr(0x0102, 0x1C, nullptr);
    EXPECT_EQ(err_code, 12);
    errhdlr(0, 0, nullptr);
    EXPECT_EQ(err_code, 0);
}

TEST_F(DiskUtilTest, CurrentDriveAndDirectory) {
    td.write("C/NJ91/RO91.S91", "x");
    td.map('D');
    char buf[80];
    get_curdir(3, buf);
    EXPECT_STREQ(buf, "C:\\");

    // The program's own directory becomes current, as at start-up.
    ASSERT_EQ(set_curpath("C:\\NJ91"), 0);
    get_curdir(3, buf);
    EXPECT_STREQ(buf, "C:\\NJ91");
    EXPECT_EQ(plat::dos_exists("RO91.S91"), 1);

    // set_curdrive counts drives from 0 and get_curdir from 1, so 3 here and 4 on the next line
    // both mean D.
    set_curdrive(3);
    get_curdir(4, buf);
    EXPECT_STREQ(buf, "D:\\");
    get_curdir(3, buf);
    EXPECT_STREQ(buf, "C:\\NJ91");
    EXPECT_EQ(plat::dos_exists("RO91.S91"), 0);
    // Back on C, the relative name is found again, because C kept its own current directory while
    // D was current.
    set_curdrive(2);
    EXPECT_EQ(plat::dos_exists("RO91.S91"), 1);

    EXPECT_EQ(set_curpath("C:\\NONE"), -1);
    get_curdir(3, buf);
    EXPECT_STREQ(buf, "C:\\NJ91");
    // 17 gives 'A' + 16 = 'Q'; when the directory can't be read, the buffer ends after the root
    // prefix.
    get_curdir(17, buf);  // unmapped Q:
    EXPECT_STREQ(buf, "Q:\\");
}

}  // namespace
}  // namespace nj
