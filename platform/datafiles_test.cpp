// Installing the built-in data files.
#include "platform/datafiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/dos_testing.h"
#include "platform/faultfs.h"

namespace nj::plat {
namespace {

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
    EXPECT_FALSE(td.exists("C/NJ91/INSTALL.$$$"));

    rep = install_data_files("C:\\NJ91", kFiles);
    EXPECT_EQ(rep.installed, 0);
    EXPECT_EQ(rep.kept, 2);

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
        int err;
    } cases[] = {
        {FsOp::Write, ENOSPC}, {FsOp::Write, EIO},   {FsOp::Sync, EIO},
        {FsOp::Rename, EIO},   {FsOp::Open, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        FaultFs faults;
        set_fileops(&faults);
        faults.fail_nth(c.op, 1, c.err);
        InstallReport rep = install_data_files("C:\\NJ91", std::span(kFiles, 1));
        set_fileops(nullptr);
        EXPECT_EQ(rep.failed, 1);
        EXPECT_FALSE(rep.error.empty());
        EXPECT_FALSE(td.exists("C/NJ91/NJSCRN1.S91"));
        EXPECT_FALSE(td.exists("C/NJ91/INSTALL.$$$"));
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

}  // namespace
}  // namespace nj::plat
