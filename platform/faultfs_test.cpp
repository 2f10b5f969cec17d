// The fault-injecting file services themselves.
#include "platform/faultfs.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "testing/drives.h"

namespace nj::plat {

using testing::TempDrives;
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

// An action runs as the chosen call begins, and the call then goes through; a kill ends the
// process there, before the call reaches the disk.
TEST(FaultFsTest, ActionsAndKillsAtTheChosenCall) {
    TempDrives td;
    const std::string path = td.host("C/x").string();
    FaultFs f;
    int fd = f.open(path, kHostWrite | kHostCreate, 0600);
    ASSERT_GE(fd, 0);
    std::string seen;
    f.on_nth(FsOp::Write, 2, [&] {
        seen = td.read("C/x");
        f.fail_nth(FsOp::Write, 1, EIO);  // an action may arm further rules
    });
    EXPECT_EQ(f.write(fd, "a", 1), 1);
    EXPECT_EQ(f.write(fd, "b", 1), 1);  // the action ran before this write reached the file
    EXPECT_EQ(seen, "a");
    EXPECT_EQ(f.write(fd, "c", 1), -EIO);
    EXPECT_DEATH(
        {
            f.kill_nth(FsOp::Any, 2);
            f.write(fd, "d", 1);
            f.write(fd, "e", 1);
        },
        "");
    EXPECT_EQ(f.close(fd), 0);
    EXPECT_EQ(td.read("C/x"), "abd");  // the dying child wrote "d", never "e"
}

}  // namespace
}  // namespace nj::plat
