#include "files/save.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "files/change.h"
#include "files/files_testing.h"
#include "files/recall.h"
#include "platform/faultfs.h"
#include "platform/namecache.h"

namespace nj {
namespace {

using testing::FilesTest;

using testing::A;
using testing::B;
using testing::data_rec;
using testing::form_rec;
using testing::header;
using testing::I;
using testing::le16;
using testing::le32;
using testing::M;
using testing::text_value;
using testing::Y;

class SaveTest : public FilesTest {
  protected:
    std::string golden() const {
        std::string f = header("12/22/91", "10:30", "SMITH FAMILY             ");
        f += form_rec(FT_1040, 1, 0, 0, 0, std::string("   \0", 4), 0, 0, -1);
        f += data_rec(0, A, 0, text_value("JOHN", 25));
        f += data_rec(1, A, 0, text_value("SMITH", 20));
        f += data_rec(11, B, 0, "2");
        f += data_rec(13, B, 0, "X");  // the new return's exemption box
        f += data_rec(29, I, 0, le16(12));
        f += data_rec(32, M, 0, le32(5000000));
        f += data_rec(34, M, 0, std::string("\xC7\xCF\xFF\xFF", 4));  // -12345
        f += data_rec(36, M, 0x80, le32(700));
        f += data_rec(58, M, 3, le32(0));
        f += data_rec(64, M, 2, le32(0));
        f += data_rec(91, Y, 0, "Y");
        f += data_rec(96, A, 0x80, "");
        // Copy 1 went to the temporary file first (position 0), copy 2 next: 598 + 40 bytes on.
        f += form_rec(FT_2450, 1, FT_1040, 1, 64, std::string("38\0\0", 4), 2, 1, 0);
        f += data_rec(0, B, 0, "1");
        f += data_rec(1, A, 0, text_value("ACME", 25));
        f += data_rec(5, M, 4, le32(3000000));
        f += form_rec(FT_2450, 2, FT_1040, 1, 64, std::string("38\0\0", 4), 2, 1, 638);
        f += data_rec(0, B, 0, "2");
        f += data_rec(1, A, 0, text_value("BETA CO", 25));
        f += data_rec(5, M, 0, le32(150000));
        f += form_rec(FT_SCHA, 1, FT_1040, 1, 58, std::string("31\0\0", 4), 3, 1, -1);
        f += data_rec(0, A, 0, text_value("NEW YORK", 15));
        f += data_rec(1, M, 0, le32(100000));
        f += form_rec(FT_LIST, 1, FT_2450, 1, 5, std::string("1a\0\0", 4), 4, 2, -1);
        for (int page = 0; page < 3; ++page) {
            f += data_rec(33 * page + 1, M, 0, le32(50000));
            f += data_rec(33 * page + 2, A, 0, text_value("BONUS", 40));
            if (page == 0) {
                f += data_rec(3, A, 0, text_value("JANUARY", 30));
                f += data_rec(4, M, 0, le32(50000));
            }
        }
        f += le16(3) + "S" + le32(111) + le32(222) + le32(-333) + le32(444) + le32(555);
        return f;
    }
};

TEST_F(SaveTest, GoldenFileAndItsLoad) {
    build_return();
    const std::vector<std::string> before = return_image();
    open(4);  // the detail list is the form on screen when the user saves

    ASSERT_EQ(save_cont(), 1);
    EXPECT_EQ(td.read("C/NJ91/RETURNS/SMITH.NJ1"), golden());
    EXPECT_FALSE(td.exists("C/NJ91/RETURNS/SMITH.$$$"));
    EXPECT_FALSE(td.exists("C/NJ91/RETURNS/SMITH.BKJ"));
    // The form and copy on screen are current again.
    EXPECT_EQ(frminmem, FT_LIST);
    EXPECT_EQ(form[FT_LIST].copyinmem, 4);

    // A fresh start: another return's leftovers everywhere, then the load.
    ASSERT_EQ(opentempfl('2'), 1);
    zap_values();
    std::memset(&f40, 0x5A, sizeof f40);
    std::memset(&u, 0x5A, sizeof u);
    std::memset(p1040, 0x11, sizeof p1040);
    std::memset(actforms, 0xEE, sizeof actforms);
    const int32_t stale[5] = {9, 9, 9, 9, 9};
    std::memcpy(fSAVE, stale, sizeof stale);
    pad_text(cfile, "SMITH", 8);
    ASSERT_EQ(recall(), 1);
    EXPECT_EQ(ctr5, 4);
    EXPECT_EQ(std::string(cdesc), "SMITH FAMILY             ");
    const int32_t results[5] = {111, 222, -333, 444, 555};
    EXPECT_EQ(std::memcmp(fSAVE, results, sizeof results), 0);
    EXPECT_EQ(form[FT_2450].inuse, 2);
    EXPECT_EQ(form[FT_2450].firstcpy, 1);
    EXPECT_EQ(form[FT_2450].lastcpy, 2);
    EXPECT_EQ(form[FT_LIST].inuse, 1);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(int{actforms[i].diskadr}, i == 1 ? 0 : -1) << i;
    EXPECT_EQ(return_image(), before);
}

// The emptiness rule, field by field: what a blank field of each kind writes with and without a
// status byte.
TEST_F(SaveTest, EmptyFieldsWriteOnlyForTheirStatusByte) {
    new_main(FT_1040);
    plat::Stream out;
    ASSERT_TRUE(out.open("C:\\NJ91\\RECS.BIN", "wb"));
    struct Case {
        int fld;
        unsigned char status;
        std::string expected;
    } cases[] = {
        {0, 0, ""},                                 // blank text
        {0, 5, data_rec(0, A, 5, "")},              // blank text on a supported line: no value
        {12, 0, ""},                                // another blank text
        {14, 0, ""},                                // blank box
        {14, 0x80, data_rec(14, B, 0x80, " ")},     // an override mark keeps the box's blank
        {30, 0, ""},                                // yes/no box holding "_"
        {15, 0, ""},                                // zero count
        {15, 1, data_rec(15, I, 1, le16(0))},       // zero count with a supporting copy
        {40, 0, ""},                                // zero amount
        {40, 0x81, data_rec(40, M, 0x81, le32(0))}  // zero amount, supported and overridden
    };
    std::string expected;
    for (const Case& c : cases) {
        p1040[c.fld] = c.status;
        EXPECT_EQ(write_dtl(out, c.fld), 255);
        expected += c.expected;
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(td.read("C/NJ91/RECS.BIN"), expected);
}

// A text field is empty when it holds only blanks up to its width or up to its end, whichever
// comes first: what lies past either is not its value.
TEST(EmptyValue, ATextIsBlankUpToItsWidthOrItsEnd) {
    struct Case {
        std::string text;
        int len;
        bool empty;
    } cases[] = {
        {"", 5, true},
        {"     ", 5, true},
        {"  x  ", 5, false},
        {"    x", 5, false},
        {"x    ", 5, false},
        {"   x", 3, true},                  // past the width
        {std::string(" \0x", 3), 3, true},  // past its end
        {std::string(127, ' '), 127, true},
        {std::string(126, ' ') + "x", 127, false},
        {std::string(127, ' ') + "x", 127, true},
    };
    for (const Case& c : cases) {
        char value[160] = {};
        std::memcpy(value, c.text.data(), c.text.size());
        table1a d{};
        d.dcode = 0x00;  // a text
        d.len = static_cast<unsigned char>(c.len);
        d.uval = value;
        EXPECT_EQ(empty_value(d), c.empty) << '"' << c.text << '"' << " width " << c.len;
    }
}

// Saving under a new name writes the file directly and asks the next listing to read afresh; the
// directory typed as a drive letter, alone or with its colon, becomes that drive's root.
TEST_F(SaveTest, NewFileFromTheDialog) {
    struct Case {
        const char* typed;
        const char* host;
    } cases[] = {{"D", "D/JONES.NJ1"}, {"D:", "D/JONES.NJ1"}, {"D:\\", "D/JONES.NJ1"}};
    td.map('D');
    for (const Case& c : cases) {
        new_main(FT_1040);
        set_text(FT_1040, 0, "MARY");
        sort_dir = 0;
        // Directory, name and description (typing at a field's start replaces it), then F2.
        type_text(c.typed);
        keys({K_TAB});
        type_text("JONES");
        keys({K_TAB});
        type_text("MARY JONES");
        keys({K_F2});
        int r = -1;
        EXPECT_FALSE(runs_dry([&] { r = save_return(); })) << c.typed;
        EXPECT_EQ(r, 1) << c.typed;
        EXPECT_EQ(sort_dir, 1);
        EXPECT_TRUE(td.exists(c.host)) << c.typed;
        EXPECT_EQ(td.read(c.host).substr(16, 25), "MARY JONES               ");
        std::filesystem::remove(td.host(c.host));
    }
}

TEST_F(SaveTest, EscapeLeavesWithoutWriting) {
    new_main(FT_1040);
    pad_text(cfile, "KEEP", 8);
    keys({K_ESC});
    int r = -1;
    EXPECT_FALSE(runs_dry([&] { r = save_return(); }));
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(td.exists("C/NJ91/RETURNS/KEEP.NJ1"));
}

// A directory typed in the dialog is checked as it is left: one that does not exist is refused
// with message 24 and the dialog stays.
TEST_F(SaveTest, DialogRefusesAMissingDirectory) {
    new_main(FT_1040);
    pad_text(cfile, "LOST", 8);
    type_text("C:\\NOWHERE");
    keys({K_TAB});
    int r = -1;
    EXPECT_TRUE(runs_dry([&] { r = save_return(); }));
    EXPECT_EQ(status_text(), "Drive and/or path invalid.");
    keys({K_ESC});
    EXPECT_FALSE(runs_dry([&] { r = save_return(); }));
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(td.exists("C/NJ91/RETURNS/LOST.NJ1"));
}

// Directories reach no further than their drives: an unmapped letter, or ".." above a drive's
// root, names nothing that can be written.
TEST_F(SaveTest, DirectoriesStayInsideTheDrives) {
    new_main(FT_1040);
    pad_text(cfile, "OUT", 8);
    for (const char* d : {"Q:\\", "C:\\..\\..\\..\\TMP", "C:\\NJ91\\..\\..\\..\\NJ91\\X"}) {
        pad_text(save_dir, d, 25);
        errflag = 0;
        EXPECT_EQ(save_cont(), 0) << d;
        EXPECT_EQ(status_text(), "Invalid filename") << d;
    }
    EXPECT_FALSE(td.exists("TMP"));
    EXPECT_FALSE(td.exists("OUT.NJ1"));
}

// Names that are not one DOS file name fail with message 6 and write nothing anywhere.
TEST_F(SaveTest, NamesDosForbidsAreRefused) {
    new_main(FT_1040);
    pad_text(save_dir, "C:\\NJ91\\RETURNS", 25);
    for (const char* name : {"A*B", "..\\X", "A/B", "A.B", "A?", "A|B", "A+B", "        "}) {
        pad_text(cfile, name, 8);
        errflag = 0;
        EXPECT_EQ(save_cont(), 0) << name;
        EXPECT_EQ(status_text(), "Invalid filename") << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(td.host("C/NJ91/RETURNS")));
    EXPECT_FALSE(td.exists("C/NJ91/X.NJ1"));
}

// ---- An existing return ----------------------------------------------------------------------

class ExistingTest : public SaveTest {
  protected:
    void SetUp() override {
        SaveTest::SetUp();
        new_main(FT_1040);
        set_text(FT_1040, 0, "NEW");
        pad_text(cfile, "SMITH", 8);
        pad_text(save_dir, "C:\\NJ91\\RETURNS", 25);
        td.write(nj1, "OLD RETURN");
        td.write(bkj, "OLD BACKUP");
    }
    // The name of the new return's first field in a file, or the file as it is.
    std::string contents(const char* rel) const {
        const std::string s = td.read(rel);
        return s.size() > 48 && s[2] == 'H' ? "new" : s;
    }
    void expect_files(const std::string& ret, const std::string& backup) const {
        EXPECT_EQ(contents(nj1), ret);
        EXPECT_EQ(contents(bkj), backup);
        EXPECT_EQ(names("C/NJ91/RETURNS"), "SMITH.BKJ SMITH.NJ1");  // no temporary file
    }
    const char* nj1 = "C/NJ91/RETURNS/SMITH.NJ1";
    const char* bkj = "C/NJ91/RETURNS/SMITH.BKJ";
};

TEST_F(ExistingTest, MenuChoices) {
    struct Case {
        int key;
        int result;
        const char* ret;
        const char* backup;
    } cases[] = {
        {'1', 1, "new", "OLD RETURN"},  // the old return becomes the backup, replacing the old one
        {'2', 1, "new", "OLD BACKUP"},
        {'3', 0, "OLD RETURN", "OLD BACKUP"},
        {K_ESC, 0, "OLD RETURN", "OLD BACKUP"},
    };
    for (const Case& c : cases) {
        td.write(nj1, "OLD RETURN");
        td.write(bkj, "OLD BACKUP");
        keys({'7', c.key});  // a key that is no choice leaves the menu as it was
        const int bells = plat::headless_bells();
        int r = -1;
        EXPECT_FALSE(runs_dry([&] { r = save_cont(); }));
        EXPECT_EQ(r, c.result) << c.key;
        expect_files(c.ret, c.backup);
        EXPECT_EQ(plat::headless_bells() - bells, c.key == K_ESC ? 1 : 0) << c.key;
    }
}

TEST_F(ExistingTest, SecondBackupSaveReplacesTheBackup) {
    keys({'1'});
    ASSERT_EQ(save_cont(), 1);
    const std::string first = td.read(nj1);
    set_text(FT_1040, 0, "NEWER");
    keys({'1'});
    ASSERT_EQ(save_cont(), 1);
    EXPECT_EQ(td.read(bkj), first);
    EXPECT_NE(td.read(nj1), first);
}

// A file that cannot be replaced is not taken for a new one: nothing is written or asked.
TEST_F(ExistingTest, ReadOnlyReturnIsNotReplaced) {
    std::filesystem::permissions(
        td.host(nj1), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_EQ(save_cont(), 0);
    EXPECT_EQ(status_text(), "Can't write tax return to disk");
    expect_files("OLD RETURN", "OLD BACKUP");
}

// A return that is a symbolic link is saved through to the file it leads to, and stays a link.
TEST_F(ExistingTest, SymbolicLinkStaysALink) {
    for (int key : {'2', '1'}) {
        td.write("C/NJ91/KEPT/REAL.NJ1", "OLD RETURN");
        std::filesystem::remove(td.host(nj1));
        std::filesystem::create_symlink(td.host("C/NJ91/KEPT/REAL.NJ1"), td.host(nj1));
        td.write(bkj, "OLD BACKUP");
        keys({key});
        ASSERT_EQ(save_cont(), 1);
        EXPECT_TRUE(std::filesystem::is_symlink(td.host(nj1)));
        EXPECT_EQ(contents("C/NJ91/KEPT/REAL.NJ1"), "new");
        EXPECT_FALSE(std::filesystem::is_symlink(td.host(bkj)));
        EXPECT_EQ(contents(bkj), key == '1' ? "OLD RETURN" : "OLD BACKUP");
    }
}

// Every failure on the way leaves the return and its backup as they were, and says why.
TEST_F(ExistingTest, FailuresKeepTheOldFiles) {
    struct Case {
        const char* what;
        int key;  // the menu's choice
        std::function<void(plat::FaultFs&)> arm;
        const char* message;
    } cases[] = {
        {"disk fills up", '2', [](plat::FaultFs& f) { f.short_write(1, 10); },
         "Diskette error (probably full)"},
        {"disk fills up, backup kept", '1', [](plat::FaultFs& f) { f.short_write(1, 0); },
         "Diskette error (probably full)"},
        {"no space left", '1', [](plat::FaultFs& f) { f.fail_from(plat::FsOp::Write, 1, ENOSPC); },
         "Diskette error (probably full)"},
        // The first open is the directory's, for its lock; the second creates the new file.
        {"directory not writable", '2',
         [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Open, 2, EACCES); }, "Invalid filename"},
        {"read-only file system", '1',
         [](plat::FaultFs& f) { f.fail_from(plat::FsOp::Open, 1, EROFS); }, "Disk drive error"},
        {"flush to disk fails", '2', [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Sync, 1, EIO); },
         "Disk drive error"},
        {"flush fails, backup kept", '1',
         [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Sync, 1, ENOSPC); },
         "Diskette error (probably full)"},
        {"replacing fails", '2',
         [](plat::FaultFs& f) { f.fail_from(plat::FsOp::Rename, 1, EACCES); },
         "Can't write tax return to disk"},
        {"replacing fails after the backup", '1',
         [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Rename, 2, EIO); },
         "Can't write tax return to disk"},
        {"backup cannot be put in place", '1',
         [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Rename, 1, EACCES); },
         "Can't write tax return to disk"},
        {"old return can be neither linked nor copied", '1',
         [](plat::FaultFs& f) {
             f.fail_from(plat::FsOp::Link, 1, EMLINK);
             f.fail_nth(plat::FsOp::Sync, 2, EIO);  // the copy's flush; the new file's is the 1st
         },
         "Can't write tax return to disk"},
        {"previous backup can be neither linked nor copied", '1',
         [](plat::FaultFs& f) {
             f.fail_nth(plat::FsOp::Link, 2, EMLINK);
             f.fail_nth(plat::FsOp::Sync, 2, EIO);
         },
         "Can't write tax return to disk"},
    };
    for (const Case& c : cases) {
        td.write(nj1, "OLD RETURN");
        td.write(bkj, "OLD BACKUP");
        plat::FaultFs faults;
        keys({c.key});
        plat::set_fileops(&faults);
        c.arm(faults);
        errflag = 0;
        const int r = save_cont();
        plat::set_fileops(nullptr);
        EXPECT_EQ(r, 0) << c.what;
        EXPECT_GT(faults.fired(), 0) << c.what;
        EXPECT_EQ(status_text(), c.message) << c.what;
        expect_files("OLD RETURN", "OLD BACKUP");
    }
}

// Where the disk has no hard links the old return becomes the backup as a copy, with the same
// files in the end.
TEST_F(ExistingTest, BackupWithoutHardLinks) {
    plat::FaultFs faults;
    faults.fail_from(plat::FsOp::Link, 1, EPERM);
    keys({'1'});
    plat::set_fileops(&faults);
    const int r = save_cont();
    plat::set_fileops(nullptr);
    EXPECT_EQ(r, 1);
    EXPECT_GT(faults.fired(), 0);
    expect_files("new", "OLD RETURN");
}

// A save and another copy of the program saving the same return, and a save killed at any step.
class RivalTest : public SaveTest {
  protected:
    void SetUp() override {
        SaveTest::SetUp();
        plat::dos_lock_wait_ms = 0;  // a copy that finds the directory locked gives up at once
        // Every lookup reads its directory again, so that a save makes the same calls however
        // long the test has run (a directory that has settled is looked up without a reading).
        plat::dir_cache_set_settle(3'600'000'000'000);
        new_main(FT_1040);
        set_text(FT_1040, 0, "JOHN");
        set_long(32, 5000000);
        add_copy(FT_SCHA, 0, 58, "31");
        set_text(FT_SCHA, 0, "NEW YORK");
        set_long(1, 100000);
        open(0);
        pad_text(save_dir, "C:\\NJ91\\RETURNS", 25);
        first = bytes_as("FIRST COPY");
        second = bytes_as("SECOND COPY");
        third = bytes_as("NEXT SAVE");
        pad_text(cfile, "SMITH", 8);
        pad_text(cdesc, "FIRST COPY", 25);
    }
    void TearDown() override {
        plat::dos_lock_wait_ms = 3000;
        plat::dir_cache_set_settle(0);
        SaveTest::TearDown();
    }
    // The file the return in memory makes with the description `desc`.
    std::string bytes_as(const char* desc) {
        pad_text(cfile, "REF", 8);
        pad_text(cdesc, desc, 25);
        EXPECT_EQ(save_cont(), 1);
        const std::string b = td.read("C/NJ91/RETURNS/REF.NJ1");
        std::filesystem::remove(td.host("C/NJ91/RETURNS/REF.NJ1"));
        return b;
    }

    // How the save starts: a new name, or an existing return and backup with menu choice `key`.
    struct Start {
        const char* what;
        int key;  // 0: a new file
    };
    static constexpr Start starts[] = {{"new file", 0}, {"keep a backup", '1'}, {"replace", '2'}};
    void lay_out(const Start& st) {
        for (int k = 0; plat::headless_pop(&k);) {
        }
        std::filesystem::remove_all(td.host("C/NJ91/RETURNS"));
        std::filesystem::create_directories(td.host("C/NJ91/RETURNS"));
        if (st.key != 0) {
            td.write(nj1, "OLD RETURN");
            td.write(bkj, "OLD BACKUP");
        }
    }
    // Lays out `st` and saves in a child process that `end` stops at the n-th call of the save,
    // ending it by `signal`. True when it ended so; false when the save was over before its n-th
    // call (it had fewer).
    bool save_ended_at(const Start& st, int n, void (plat::FaultFs::*end)(plat::FsOp, int),
                       int signal) {
        lay_out(st);
        bool ended = false;
        EXPECT_EXIT(
            {
                plat::FaultFs faults;
                plat::set_fileops(&faults);
                (faults.*end)(plat::FsOp::Any, n);
                if (st.key != 0) keys({st.key});
                save_cont();
                std::_Exit(0);
            },
            [&](int status) {
                ended = ::testing::KilledBySignal(signal)(status);
                return ended || ::testing::ExitedWithCode(0)(status);
            },
            "");
        return ended;
    }
    // The files of the returns directory, which must hold nothing but returns and backups.
    std::string files() const { return names("C/NJ91/RETURNS"); }

    // The other copy of the program: the same return under another description, saved with the
    // same choice. It ends with 10 when it saved and its return is the file, 11 when it showed
    // message 11 and the file is not its return, else 1.
    [[noreturn]] void second_copy(int key) {
        plat::set_fileops(nullptr);
        pad_text(cdesc, "SECOND COPY", 25);
        keys({key == 0 ? '2' : key});  // its menu's choice, should it find the file there
        const int r = save_cont();
        const bool mine = td.read(nj1) == second;
        if (r == 1 && mine) std::_Exit(10);
        if (r == 0 && !mine && status_text() == "Can't write tax return to disk") std::_Exit(11);
        std::_Exit(1);
    }

    std::string first, second, third;
    const char* nj1 = "C/NJ91/RETURNS/SMITH.NJ1";
    const char* bkj = "C/NJ91/RETURNS/SMITH.BKJ";
};

// The other copy runs a whole save while this one is held at each of its steps in turn: it either
// saves before this one takes the directory, or finds it taken and says so. Whatever the step,
// this save ends with its own complete return in the file, and nothing else is left.
TEST_F(RivalTest, TwoCopiesSavingTheSameReturn) {
    for (const Start& st : starts) {
        SCOPED_TRACE(st.what);
        int saved = 0, refused = 0;
        for (int n = 1;; ++n) {  // until the save has fewer calls
            SCOPED_TRACE(n);
            lay_out(st);
            int outcome = 0;
            plat::FaultFs faults;
            faults.on_nth(plat::FsOp::Any, n, [&] {
                EXPECT_EXIT(
                    second_copy(st.key),
                    [&](int status) {
                        outcome = ::testing::ExitedWithCode(10)(status)   ? 10
                                  : ::testing::ExitedWithCode(11)(status) ? 11
                                                                          : 1;
                        return outcome != 1;
                    },
                    "");
            });
            // A new file finds the other copy's when that came first, and is asked what to do.
            keys({st.key == 0 ? '2' : st.key});
            plat::set_fileops(&faults);
            const int r = save_cont();
            plat::set_fileops(nullptr);
            if (faults.fired() == 0) break;
            saved += outcome == 10;
            refused += outcome == 11;
            EXPECT_EQ(r, 1);
            EXPECT_EQ(td.read(nj1), first);
            if (st.key == '1') {
                // The return this save found, or the other copy's if that came in between.
                const std::string b = td.read(bkj);
                EXPECT_TRUE(b == "OLD RETURN" || b == second) << b.substr(0, 20);
            } else if (st.key == '2') {
                EXPECT_EQ(td.read(bkj), "OLD BACKUP");
            }
            EXPECT_EQ(files(), st.key == 0 ? "SMITH.NJ1" : "SMITH.BKJ SMITH.NJ1");
        }
        EXPECT_GT(saved, 0);
        EXPECT_GT(refused, 0);
    }
}

// A save killed at each of its steps in turn: the return is the old one or the new one, the
// backup the previous one or the old return, nothing is listed that is not a return, and the next
// save clears what the killed one left.
TEST_F(RivalTest, KilledAtEveryStep) {
    for (const Start& st : starts) {
        SCOPED_TRACE(st.what);
        for (int n = 1;; ++n) {  // until the save has fewer calls
            SCOPED_TRACE(n);
            if (!save_ended_at(st, n, &plat::FaultFs::kill_nth, plat::FaultFs::kKillSignal)) break;
            const bool there = td.exists(nj1);
            const std::string ret = td.read(nj1);
            if (st.key == 0) {
                EXPECT_TRUE(!there || ret == first);
                EXPECT_FALSE(td.exists(bkj));
            } else {
                EXPECT_TRUE(ret == "OLD RETURN" || ret == first) << ret.substr(0, 20);
                const std::string b = td.read(bkj);
                if (st.key == '1') {
                    EXPECT_TRUE(b == "OLD BACKUP" || b == "OLD RETURN") << b.substr(0, 20);
                } else {
                    EXPECT_EQ(b, "OLD BACKUP");
                }
            }
            sort_dir = 1;
            EXPECT_EQ(get_dir(d_returns, cext), there ? 1 : 0);
            sort_dir = 1;
            EXPECT_EQ(get_dir(d_returns, bakext), st.key == 0 ? 0 : 1);
            if (st.key != 0) {
                EXPECT_STREQ(dirlist::dir[0].filename, "SMITH");
            }

            // The next save, keeping a backup.
            pad_text(cdesc, "NEXT SAVE", 25);
            if (there) keys({'1'});
            errflag = 0;
            EXPECT_EQ(save_cont(), 1);
            pad_text(cdesc, "FIRST COPY", 25);
            EXPECT_EQ(td.read(nj1), third);
            if (there) {
                EXPECT_EQ(td.read(bkj), ret);
            }
            EXPECT_EQ(files(), there || st.key != 0 ? "SMITH.BKJ SMITH.NJ1" : "SMITH.NJ1");
        }
    }
}

// A hangup at any step of a save ends the program only once the save is done: the files are as
// they were or as the whole save leaves them, never anything in between, and nothing is left.
TEST_F(RivalTest, HangupNeverPartsTheSteps) {
    for (const Start& st : starts) {
        SCOPED_TRACE(st.what);
        int untouched = 0, saved = 0;
        for (int n = 1;; ++n) {  // until the save has fewer calls
            SCOPED_TRACE(n);
            if (!save_ended_at(st, n, &plat::FaultFs::hangup_nth, plat::FaultFs::kHangupSignal)) {
                break;
            }
            const std::string ret = td.read(nj1), b = td.read(bkj);
            const std::string old_ret = st.key == 0 ? "" : "OLD RETURN";
            const std::string old_bak = st.key == 0 ? "" : "OLD BACKUP";
            const std::string new_bak = st.key == '1' ? "OLD RETURN" : old_bak;
            if (ret == old_ret && b == old_bak) {
                ++untouched;
            } else {
                EXPECT_EQ(ret, first);
                EXPECT_EQ(b, new_bak);
                ++saved;
            }
            EXPECT_EQ(files(),
                      st.key == 0 ? (ret.empty() ? "" : "SMITH.NJ1") : "SMITH.BKJ SMITH.NJ1");
        }
        EXPECT_GT(untouched, 0);  // a hangup before the save began ends the program there
        EXPECT_GT(saved, 0);
    }
}

// A save flushes the new file once and its directory once, whatever the choice.
TEST_F(RivalTest, OneFlushOfTheFileAndOneOfItsDirectory) {
    for (const Start& st : starts) {
        lay_out(st);
        plat::FaultFs watch;
        plat::set_fileops(&watch);
        if (st.key != 0) keys({st.key});
        EXPECT_EQ(save_cont(), 1) << st.what;
        plat::set_fileops(nullptr);
        EXPECT_EQ(watch.calls(plat::FsOp::Sync), 1) << st.what;
        EXPECT_EQ(watch.calls(plat::FsOp::SyncDir), 1) << st.what;
        EXPECT_EQ(td.read(nj1), first) << st.what;
    }
}

// What a killed save left of this return goes when the next save of it begins; another return's
// temporary file, and names that are not temporary files, stay.
TEST_F(RivalTest, LeftoversOfAKilledSaveGoAtTheNextSave) {
    lay_out(starts[2]);
    td.write("C/NJ91/RETURNS/SMITH.$$$", "CUT SH");
    td.write("C/NJ91/RETURNS/SMITH.$01", "OLD RETURN");
    td.write("C/NJ91/RETURNS/JONES.$$$", "ANOTHER");
    td.write("C/NJ91/RETURNS/SMITH.TXT", "NOTES");
    sort_dir = 1;
    EXPECT_EQ(get_dir(d_returns, cext), 1);  // only the return is listed
    keys({'2'});
    EXPECT_EQ(save_cont(), 1);
    EXPECT_EQ(td.read(nj1), first);
    EXPECT_EQ(files(), "JONES.$$$ SMITH.BKJ SMITH.NJ1 SMITH.TXT");
}

// While another copy of the program holds the directory, the save says so and writes nothing.
TEST_F(RivalTest, DirectoryHeldByAnotherCopy) {
    lay_out(starts[2]);
    const int other = plat::dos_lock_dir("C:\\NJ91\\RETURNS\\X", 0);
    ASSERT_GT(other, 0);
    keys({'2'});
    EXPECT_EQ(save_cont(), 0);
    EXPECT_EQ(status_text(), "Can't write tax return to disk");
    EXPECT_EQ(td.read(nj1), "OLD RETURN");
    EXPECT_EQ(files(), "SMITH.BKJ SMITH.NJ1");
    plat::dos_close(other);
    keys({'2'});
    EXPECT_EQ(save_cont(), 1);
    EXPECT_EQ(td.read(nj1), first);
}

// A copy's values that cannot be brought back from the temporary file stop the save.
TEST_F(SaveTest, CopyThatCannotBeLoadedStopsTheSave) {
    build_return();
    td.write("C/NJ91/RETURNS/SMITH.NJ1", "OLD RETURN");
    open(2);
    plat::FaultFs faults;
    plat::set_fileops(&faults);
    faults.fail_from(plat::FsOp::Read, 1, EIO);  // the temporary file can no longer be read
    keys({'2'});
    const int r = save_cont();
    plat::set_fileops(nullptr);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(status_text(), "Error loading tax return");
    EXPECT_EQ(td.read("C/NJ91/RETURNS/SMITH.NJ1"), "OLD RETURN");
    EXPECT_FALSE(td.exists("C/NJ91/RETURNS/SMITH.$$$"));
}

// The program ended by a signal after the new file was written and before it took the old one's
// place: the old return is still there and loads.
class DiesOnRename : public plat::FaultFs {
  public:
    int rename(const std::string&, const std::string&) override { std::abort(); }
};

TEST_F(SaveTest, SignalBeforeTheRenameKeepsTheOldReturn) {
    build_return();
    ASSERT_EQ(save_cont(), 1);
    const std::string old = td.read("C/NJ91/RETURNS/SMITH.NJ1");
    set_text(FT_LIST, 3, "FEBRUARY");
    EXPECT_DEATH(
        {
            DiesOnRename dies;
            plat::set_fileops(&dies);
            keys({'2'});
            save_cont();
        },
        "");
    EXPECT_EQ(td.read("C/NJ91/RETURNS/SMITH.NJ1"), old);
    EXPECT_TRUE(td.exists("C/NJ91/RETURNS/SMITH.$$$"));  // the new file, never put in place
    ASSERT_EQ(opentempfl('2'), 1);
    zap_values();
    pad_text(cfile, "SMITH", 8);
    EXPECT_EQ(recall(), 1);
    EXPECT_EQ(ctr5, 4);
    // The next save clears what the interrupted one left.
    keys({'2'});
    EXPECT_EQ(save_cont(), 1);
    EXPECT_FALSE(td.exists("C/NJ91/RETURNS/SMITH.$$$"));
}

// A drive whose directory has gone away is not ready: message 10, and the return is there again
// once the drive is back.
TEST_F(SaveTest, VanishedDrive) {
    td.map('D');
    new_main(FT_1040);
    pad_text(cfile, "AWAY", 8);
    pad_text(save_dir, "D:\\", 25);
    ASSERT_EQ(save_cont(), 1);
    const std::string saved_file = td.read("D/AWAY.NJ1");
    std::filesystem::rename(td.host("D"), td.host("D-gone"));
    EXPECT_EQ(save_cont(), 0);
    EXPECT_EQ(status_text(), "Disk drive error");
    std::filesystem::rename(td.host("D-gone"), td.host("D"));
    EXPECT_EQ(td.read("D/AWAY.NJ1"), saved_file);
}

// Every field of every form on the program's own screens comes back as it was saved.
class RealScreensTest : public SaveTest {
  protected:
    bool own_form_screens() const override { return false; }
    // A value of the field's kind that is not empty, different from field to field.
    static void fill_fields(int type) {
        const int n = field_count(type);
        for (int i = 0; i < n; ++i) {
            const table1a& d = dsupp[i];
            switch (decode_type(d.dcode)) {
                case 'A': {
                    char t[16];
                    std::snprintf(t, sizeof t, "%c%d", 'A' + type, i);
                    if (std::strlen(t) > d.len) t[d.len] = 0;
                    set_text(type, i, t);
                    break;
                }
                case 'B':
                    set_char(i, static_cast<char>('A' + i % 26));
                    break;
                case 'Y':
                    set_char(i, i % 2 ? 'Y' : 'N');
                    break;
                case 'I':
                    set_int(i, static_cast<int16_t>(i + 1));
                    break;
                default:
                    set_long(i, (i % 2 ? -1 : 1) * (1000 * type + i + 1));
                    break;
            }
            if (i % 7 == 3) actp[i] = override_bit;
        }
    }
};

TEST_F(RealScreensTest, EveryFieldRoundTrips) {
    for (int main : {FT_1040, FT_1040NR}) {
        new_main(main);
        fill_fields(main);
        for (int t : {FT_SCHA, FT_SCHB, FT_SCHC, FT_LIST, FT_WS1, FT_ES, FT_2450, FT_WS2}) {
            add_copy(t, 0, 40 + t, "L");
            fill_fields(t);
        }
        add_copy(FT_2450, 0, 40 + FT_2450, "L");
        fill_fields(FT_2450);
        add_copy(FT_LIST, 7, 5, "1a");  // a list under the first NJ-2450
        fill_fields(FT_LIST);
        pad_text(cfile, "EVERY", 8);
        pad_text(save_dir, "C:\\NJ91\\RETURNS", 25);
        const std::vector<std::string> before = return_image();
        plat::dos_unlink("C:\\NJ91\\RETURNS\\EVERY.NJ1");
        ASSERT_EQ(save_cont(), 1);
        ASSERT_EQ(opentempfl('2'), 1);
        zap_values();
        std::memset(&f40, 0, sizeof f40);
        pad_text(cfile, "EVERY", 8);
        ASSERT_EQ(recall(), 1) << status_text();
        EXPECT_EQ(ctr5, 10);
        EXPECT_EQ(return_image(), before) << main;
    }
}

}  // namespace
}  // namespace nj
