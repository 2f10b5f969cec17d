// Tests of the recovery file: it holds the whole return as the save writes it (with the return's
// name in its header) and loads back; a snapshot of an unchanged return writes nothing; a failed
// snapshot leaves the previous one and the saved return as they were and shows nothing; and
// snapshots come when the user pauses, not while the work is saved or let go.
#include "files/recovery.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "files/files_testing.h"
#include "files/recall.h"
#include "files/save.h"
#include "platform/faultfs.h"

namespace nj {
namespace {

using testing::FilesTest;
using testing::le16;

constexpr const char* kRecovery = "C/NJ91/TEMP!.RCV";
constexpr const char* kRecoveryTemp = "C/NJ91/TEMP!.RC$";
constexpr const char* kSaved = "C/NJ91/RETURNS/SMITH.NJ1";

class RecoveryTest : public FilesTest {
  protected:
    void SetUp() override {
        FilesTest::SetUp();
        ::unsetenv("NJ91_SNAPSHOT_SECONDS");
        recovery_take_up();
        build_return();
        saved = 0;
    }
    void TearDown() override {
        set_safe_point_hook(nullptr);
        plat::console_hold_stop_signals(false);
        FilesTest::TearDown();
    }
    std::string kept() const { return td.read(kRecovery); }
    // A change typed into the main form's first name.
    void change_name(const char* name) {
        open(0);
        set_text(FT_1040, 0, name);
        saved = 0;
    }
};

TEST_F(RecoveryTest, HoldsTheWholeReturnAsTheSaveWritesIt) {
    open(4);  // the detail list is on screen
    const std::vector<std::string> before = return_image();
    open(4);
    ASSERT_EQ(recovery_write(false), 1);
    EXPECT_EQ(frminmem, FT_LIST);  // the copy on screen is current again
    EXPECT_EQ(form[FT_LIST].copyinmem, 4);
    ASSERT_EQ(save_cont(), 1);

    const std::string file = kept();
    const std::string saved_file = td.read(kSaved);
    ASSERT_GT(file.size(), 49u);
    // The header: its length takes the name, the date and time are the snapshot's (the test
    // clock's), the description is the return's.
    EXPECT_EQ(file.substr(0, 3), le16(49) + "H");
    EXPECT_EQ(file.substr(3, 13), "04/15/9210:30");
    EXPECT_EQ(file.substr(16, 25), saved_file.substr(16, 25));
    EXPECT_EQ(file.substr(41, 8), "SMITH   ");
    // Every record after it is the save's, byte for byte.
    EXPECT_EQ(file.substr(49), saved_file.substr(41));
    EXPECT_FALSE(td.exists(kRecoveryTemp));

    // It loads as a return file, giving back every copy, value and status byte.
    ASSERT_EQ(opentempfl('2'), 1);
    zap_values();
    ASSERT_EQ(recall_from("C:\\NJ91\\TEMP!.RCV"), 1);
    EXPECT_EQ(return_image(), before);
}

TEST_F(RecoveryTest, UnchangedReturnIsNotWrittenAgain) {
    ASSERT_EQ(recovery_write(true), 1);
    const std::string first = kept();
    const int64_t writes = recovery_writes();
    plat::FaultFs faults;
    plat::set_fileops(&faults);
    EXPECT_EQ(recovery_write(true), 1);
    EXPECT_EQ(faults.calls(plat::FsOp::Sync), 0);
    EXPECT_EQ(faults.calls(plat::FsOp::Rename), 0);
    EXPECT_EQ(recovery_writes(), writes);
    EXPECT_EQ(kept(), first);
    EXPECT_FALSE(td.exists(kRecoveryTemp));

    change_name("JANE");
    EXPECT_EQ(recovery_write(true), 1);
    EXPECT_EQ(faults.calls(plat::FsOp::Rename), 1);
    EXPECT_EQ(recovery_writes(), writes + 1);
    plat::set_fileops(nullptr);
    EXPECT_NE(kept().find("JANE"), std::string::npos);
}

TEST_F(RecoveryTest, AFailedSnapshotLeavesThePreviousAndShowsNothing) {
    ASSERT_EQ(save_cont(), 1);
    const std::string saved_file = td.read(kSaved);
    saved = 0;
    ASSERT_EQ(recovery_write(true), 1);
    const std::string previous = kept();

    struct Fault {
        const char* what;
        plat::FsOp op;
        int err;      // 0: a write cut short with no room left
        bool sticky;  // every call from the first on fails (a close also fails for the reads)
    } faults_to_try[] = {
        {"disk full", plat::FsOp::Write, 0, false},
        {"write error", plat::FsOp::Write, EIO, false},
        {"failed flush", plat::FsOp::Sync, EIO, false},
        {"failed open", plat::FsOp::Open, EIO, false},
        {"failed close", plat::FsOp::Close, EIO, true},
        {"failed rename", plat::FsOp::Rename, EIO, false},
    };
    change_name("JANE");
    for (const Fault& f : faults_to_try) {
        const std::vector<std::string> image = return_image();
        open(0);
        const std::string screen = plat::headless_dump();
        const char errflag_before = errflag;
        plat::FaultFs faults;
        plat::set_fileops(&faults);
        if (f.err == 0) {
            faults.short_write(1, 0);
        } else if (f.sticky) {
            faults.fail_from(f.op, 1, f.err);
        } else {
            faults.fail_nth(f.op, 1, f.err);
        }
        EXPECT_EQ(recovery_write(true), 0) << f.what;
        EXPECT_GE(faults.fired(), 1) << f.what;
        plat::set_fileops(nullptr);
        EXPECT_EQ(kept(), previous) << f.what;
        EXPECT_FALSE(td.exists(kRecoveryTemp)) << f.what;
        EXPECT_EQ(td.read(kSaved), saved_file) << f.what;
        EXPECT_EQ(plat::headless_dump(), screen) << f.what;
        EXPECT_EQ(errflag, errflag_before) << f.what;
        EXPECT_EQ(return_image(), image) << f.what;
    }
    // The session goes on: the next snapshot holds the change.
    EXPECT_EQ(recovery_write(true), 1);
    EXPECT_NE(kept().find("JANE"), std::string::npos);
}

TEST_F(RecoveryTest, SnapshotsComeWhenTheUserPauses) {
    recovery_start();
    struct Step {
        const char* what;
        int idle_ms;
        bool file_after;
    };
    const auto run = [&](std::initializer_list<Step> steps) {
        for (const Step& s : steps) {
            safe_point(s.idle_ms);
            EXPECT_EQ(td.exists(kRecovery), s.file_after) << s.what;
        }
    };
    run({
        {"a key wait begins", 0, false},
        {"a second of it", 1000, false},
        {"two seconds idle", snapshot_idle_ms + 100, true},
    });
    const int64_t writes = recovery_writes();
    change_name("JANE");
    run({{"later in the same wait", snapshot_idle_ms + 1100, true}});
    EXPECT_EQ(recovery_writes(), writes);  // once a wait
    run({{"the next wait", 0, true}, {"its pause", snapshot_idle_ms, true}});
    EXPECT_EQ(recovery_writes(), writes + 1);
    EXPECT_NE(kept().find("JANE"), std::string::npos);
    // Printing pauses between pages take no snapshot.
    change_name("JOAN");
    safe_point(-1);
    EXPECT_EQ(recovery_writes(), writes + 1);

    // Saved: nothing to keep; the save removes the file.
    ASSERT_EQ(save_cont(), 1);
    saved = 1;
    recovery_remove();
    run({{"saved, a new wait", 0, false}, {"saved, a pause", snapshot_idle_ms, false}});
    // Let go through the leaving question: nothing kept until the form handler takes it up.
    change_name("JUNE");
    recovery_let_go();
    run({{"let go, a new wait", 0, false}, {"let go, a pause", snapshot_idle_ms, false}});
    recovery_take_up();
    run({{"taken up, a new wait", 0, false}, {"taken up, a pause", snapshot_idle_ms, true}});
}

// Typing on without a pause: a key wait that begins once a stretch of work has passed since the
// last snapshot writes one at once.
TEST_F(RecoveryTest, SnapshotsComeAfterAStretchOfWorkWithoutAPause) {
    recovery_start();
    struct Step {
        const char* what;
        int64_t later_ms;  // since the step before
        bool file_after;
    } steps[] = {
        {"a key wait soon after the start", 10, false},
        {"just short of the stretch", snapshot_seconds * 1000 - 100, false},
        {"the stretch passed", 200, true},
    };
    for (const Step& s : steps) {
        plat::headless_advance_clock(s.later_ms);
        safe_point(0);
        EXPECT_EQ(td.exists(kRecovery), s.file_after) << s.what;
    }
    const int64_t writes = recovery_writes();
    change_name("JANE");
    plat::headless_advance_clock(1000);
    safe_point(0);
    EXPECT_EQ(recovery_writes(), writes);  // the next stretch has only begun
    // Due, but a key is already typed: it is taken first, and the next wait writes.
    plat::headless_advance_clock(snapshot_seconds * 1000);
    plat::headless_push_key('X');
    safe_point(0);
    EXPECT_EQ(recovery_writes(), writes);
    int key = 0;
    ASSERT_TRUE(plat::headless_pop(&key));
    safe_point(0);
    EXPECT_EQ(recovery_writes(), writes + 1);
    EXPECT_NE(kept().find("JANE"), std::string::npos);
}

}  // namespace
}  // namespace nj
