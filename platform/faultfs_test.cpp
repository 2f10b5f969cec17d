// The fault-injecting file services themselves.
#include "platform/faultfs.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/dos_testing.h"

namespace nj::plat {
namespace {

TEST(FaultFsTest, FailsTheChosenCallsOnly) {
    TempDrives td;
    std::string path = td.host("C/x").string();
    FaultFs f;
    int fd = f.open(path, kHostWrite | kHostCreate, 0600);
    ASSERT_GE(fd, 0);
    f.fail_nth(FsOp::Write, 2, ENOSPC);
    f.fail_nth(FsOp::Any, 4, EIO);            // the 4th call of any kind from now
    EXPECT_EQ(f.write(fd, "a", 1), 1);        // write 1, any 1
    EXPECT_EQ(f.write(fd, "b", 1), -ENOSPC);  // write 2, any 2
    EXPECT_EQ(f.write(fd, "c", 1), 1);        // write 3, any 3
    EXPECT_EQ(f.seek(fd, 0, 1), -EIO);        // any 4
    EXPECT_EQ(f.seek(fd, 0, 1), 2);
    EXPECT_EQ(f.fired(), 2);
    EXPECT_EQ(f.calls(FsOp::Write), 3);
    EXPECT_EQ(f.calls(FsOp::Seek), 2);
    EXPECT_EQ(f.calls(FsOp::Any), 6);

    f.fail_from(FsOp::Write, 2, EIO);
    f.short_write(1, 0);
    EXPECT_EQ(f.write(fd, "d", 1), 0);
    EXPECT_EQ(f.write(fd, "e", 1), -EIO);
    EXPECT_EQ(f.write(fd, "f", 1), -EIO);
    f.clear();
    EXPECT_EQ(f.write(fd, "g", 1), 1);

    // A failing close still releases the descriptor.
    f.fail_nth(FsOp::Close, 1, EIO);
    EXPECT_EQ(f.close(fd), -EIO);
    EXPECT_EQ(posix_fileops().close(fd), -EBADF);
    EXPECT_EQ(td.read("C/x"), "acg");
}

}  // namespace
}  // namespace nj::plat
