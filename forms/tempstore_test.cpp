// Temporary storage of the form copies: switching between copies of a multi-copy form with both
// work-file methods, single-copy forms kept in memory, failures with message 19 that leave the
// current copy as it was, and a temporary work file that belongs to one run of the program.
#include "forms/tempstore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/arena.h"
#include "platform/faultfs.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/msgtext.h"
#include "testing/screens.h"

namespace nj {
namespace {

using testing::fld;
using testing::page;
using testing::screen_of;
using testing::text;

constexpr int32_t val(int32_t v) {
    return v;
}

// Active-form entries of the test return.
constexpr int kMain = 0, kW1 = 1, kW2 = 2, kSchA = 3, kList1 = 4, kList2 = 5, kWs1 = 6;

// The NJ-2450 with its first employer (8 fields), Schedule A's first two fields, a list's
// heading, total, description and first item (5 fields).
scn::Screen nj2450() {
    return screen_of({page(
        1, {text(1, 30, "NJ-2450"), fld(2, 10, 0x01, 1, 0, "EE"), fld(3, 10, 0x00, 25),
            fld(4, 10, 0x00, 25), fld(5, 10, 0x00, 25), fld(6, 10, 0x00, 25),
            fld(7, 10, 0x05, 12, FT_LIST, "1"), fld(8, 10, 0x05, 12), fld(9, 10, 0x05, 12)})});
}
scn::Screen schedule_a() {
    return screen_of({page(
        1, {text(1, 30, "Schedule A"), fld(4, 60, 0x00, 15), fld(5, 60, 0x05, 12, FT_LIST, "1")})});
}
scn::Screen detail_list() {
    return screen_of({page(1, {text(1, 30, "List"), fld(2, 10, 0x80, 40), fld(3, 10, 0x85, 12),
                               fld(4, 10, 0x00, 40), fld(5, 10, 0x00, 30), fld(5, 50, 0x05, 12)})});
}

constexpr int kRecord2450 = sizeof(x2450) + 8;  // values and the status bytes of 8 fields
constexpr int kRecordList = sizeof(xLIST) + 5;

const char kTempHost[] = "C/TAX/TEMP!.S91";

class TempStoreTest : public testing::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        std::array<std::optional<scn::Screen>, form_types> screens;
        screens[FT_SCHA] = schedule_a();
        screens[FT_LIST] = detail_list();
        screens[FT_2450] = nj2450();
        start_forms(screens);
        // The data slots of the supporting types, as start-up places them.
        uint32_t sum = 0;
        for (int k = FT_SCHA; k < form_types; ++k) sum += form[k].fldsize;
        const uint16_t seg = plat::dos_alloc(static_cast<uint16_t>(sum / 16 + 1), nullptr);
        ASSERT_NE(seg, 0);
        uint16_t off = 0;
        for (int k = FT_SCHA; k < form_types; ++k) {
            form[k].fldseg = seg;
            form[k].fldoff = off;
            off = static_cast<uint16_t>(off + form[k].fldsize);
        }
        std::filesystem::create_directories(td.host("C/TAX"));
        std::strcpy(d_work, "C:\\TAX");
        std::strcpy(d_returns, "C:\\TAX");
        std::strcpy(tempname, "C:\\TAX\\TEMP!.S91");
        tempfl = -1;
        temp_reset();
        datainbuff = 0;
        std::memset(&u, 0, sizeof u);
        std::memset(p2450, 0, sizeof p2450);
        std::memset(pSCHA, 0, sizeof pSCHA);
        std::memset(pLIST, 0, sizeof pLIST);
        std::memset(actforms, 0, sizeof actforms);
        const unsigned char types[] = {FT_1040, FT_2450, FT_2450, FT_SCHA,
                                       FT_LIST, FT_LIST, FT_WS1};
        const unsigned char copies[] = {1, 1, 2, 1, 1, 2, 1};
        for (int i = 0; i <= kWs1; ++i) {
            actforms[i].aform = types[i];
            actforms[i].copy = copies[i];
            actforms[i].diskadr = -1;
        }
        ctr5 = kWs1;
    }

    void TearDown() override {
        plat::set_fileops(nullptr);
        temp_discard();
        temp_reset();
    }

    // The work-file method; with method 2 the file is opened now, as a new return does.
    void start(char method) {
        tempmethod = method;
        if (method == 2) {
            tempfl = static_cast<int16_t>(temp_open());
            ASSERT_GT(tempfl, 0);
        }
    }

    // Opens copy `index` of `type` as the form handler does: screens, first use of the type
    // given empty values, then the copy.
    int open_copy(int type, int index) {
        if (load_forms(static_cast<int16_t>(type)) != 1) return -1;
        set_addr(type);
        if (form[type].copyinmem == 0) init_input(static_cast<int16_t>(type));
        return load_data(type, index);
    }

    // Puts recognisable values into the current NJ-2450 copy.
    void fill_2450(const char* employer, int32_t wages, unsigned char status5) {
        u.f2450.who = '1';
        std::snprintf(u.f2450.namea, sizeof u.f2450.namea, "%-25s", employer);
        u.f2450.wagesa = wages;
        p2450[5] = status5;
    }
    void expect_2450(const char* employer, int32_t wages, unsigned char status5) {
        char name[26];
        std::snprintf(name, sizeof name, "%-25s", employer);
        EXPECT_STREQ(u.f2450.namea, name);
        EXPECT_EQ(val(u.f2450.wagesa), wages);
        EXPECT_EQ(p2450[5], status5);
    }

    bool temp_file_there() const { return td.exists(kTempHost); }
    std::uintmax_t temp_size() const { return std::filesystem::file_size(td.host(kTempHost)); }

    void clear_message() {
        clear_status_line();
        errflag = 0;
    }
    bool showed_19() const {
        return errflag == 1 && row(24).find(msg_body(19)) != std::string::npos;
    }
};

class BothMethods : public TempStoreTest, public ::testing::WithParamInterface<char> {};
INSTANTIATE_TEST_SUITE_P(TempMethod, BothMethods, ::testing::Values('\1', '\2'),
                         [](const ::testing::TestParamInfo<char>& p) {
                             return std::string(p.param == 1 ? "OpenPerTransfer" : "KeptOpen");
                         });

TEST_P(BothMethods, SwitchingCopiesKeepsValuesAndStatusBytes) {
    start(GetParam());
    // With the file opened per transfer, nothing exists before a copy first leaves memory.
    EXPECT_EQ(temp_file_there(), GetParam() == 2);

    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    fill_2450("ACME TOOL", 1234567, 0x83);
    // A single-copy schedule in between: it moves between u and its slot, never to the file.
    ASSERT_EQ(open_copy(FT_SCHA, kSchA), 1);
    u.fSCHA.scha1 = 50000;
    pSCHA[1] = 0x80;

    // Copy 1 -> 2: copy 1's record goes to the end of the (empty) file, copy 2 starts empty.
    ASSERT_EQ(open_copy(FT_2450, kW2), 1);
    EXPECT_EQ(form[FT_2450].copyinmem, kW2);
    EXPECT_EQ(val(actforms[kW1].diskadr), 0);
    EXPECT_EQ(val(actforms[kW2].diskadr), -1);
    EXPECT_EQ(temp_size(), static_cast<std::uintmax_t>(kRecord2450));
    EXPECT_EQ(u.f2450.who, ' ');
    expect_2450("", 0, 0);
    fill_2450("BETA BAKERY", 777, 0x80);

    // 2 -> 1: copy 2 appended after copy 1, copy 1 read back as it was.
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    EXPECT_EQ(val(actforms[kW2].diskadr), kRecord2450);
    expect_2450("ACME TOOL", 1234567, 0x83);

    // 1 -> 2 again: copy 1 rewritten in place, copy 2 read back.
    u.f2450.wagesa = 1234568;
    ASSERT_EQ(open_copy(FT_2450, kW2), 1);
    EXPECT_EQ(val(actforms[kW1].diskadr), 0);
    EXPECT_EQ(temp_size(), static_cast<std::uintmax_t>(2 * kRecord2450));
    expect_2450("BETA BAKERY", 777, 0x80);
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    expect_2450("ACME TOOL", 1234568, 0x83);

    // The schedule kept its values and status bytes through all of it, and has no record.
    ASSERT_EQ(open_copy(FT_SCHA, kSchA), 1);
    EXPECT_EQ(val(u.fSCHA.scha1), 50000);
    EXPECT_EQ(pSCHA[1], 0x80);
    EXPECT_EQ(val(actforms[kSchA].diskadr), -1);
    EXPECT_EQ(temp_size(), static_cast<std::uintmax_t>(2 * kRecord2450));

    // The copy that is current moves nothing at all.
    plat::FaultFs faults;
    plat::set_fileops(&faults);
    set_addr(FT_2450);
    EXPECT_EQ(load_data(FT_2450, kW1), 1);
    EXPECT_EQ(faults.calls(plat::FsOp::Any), 0);
    expect_2450("ACME TOOL", 1234568, 0x83);

    // A transfer never leaves a handle in tempfl that the run did not open for good.
    if (GetParam() == 1) {
        EXPECT_EQ(tempfl, -1);
    }
}

// A record written with one call (as loading does) is byte for byte the record temp_put writes
// with two, and a failure of that one call stores no position.
TEST_P(BothMethods, ARecordWrittenWholeIsTheRecordTempPutWrites) {
    start(GetParam());
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    fill_2450("ACME TOOL", 1234567, 0x83);
    ASSERT_EQ(temp_put_whole(kW1), 1);
    EXPECT_EQ(val(actforms[kW1].diskadr), 0);
    const std::string whole = td.read(kTempHost);
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(kRecord2450));
    actforms[kW1].diskadr = -1;
    ASSERT_EQ(temp_put(kW1), 1);
    EXPECT_EQ(val(actforms[kW1].diskadr), kRecord2450);
    EXPECT_EQ(td.read(kTempHost), whole + whole);

    actforms[kW1].diskadr = -1;
    plat::FaultFs faults;
    plat::set_fileops(&faults);
    faults.short_write(1, 100);
    clear_message();
    EXPECT_EQ(temp_put_whole(kW1), 0);
    EXPECT_TRUE(showed_19());
    EXPECT_EQ(val(actforms[kW1].diskadr), -1);
    plat::set_fileops(nullptr);
}

// Records appended in a batch (as loading does) wait until another transfer or the batch's end,
// and reach the file whole and where their positions say; a batch that cannot be written ends
// with message 19.
TEST_F(TempStoreTest, RecordsOfABatchAreWrittenBeforeAnyOtherTransfer) {
    start(2);
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    fill_2450("ACME TOOL", 1234567, 0x83);
    temp_batch_begin();
    ASSERT_EQ(temp_put_whole(kW1), 1);
    EXPECT_EQ(val(actforms[kW1].diskadr), 0);
    EXPECT_EQ(temp_size(), 0u);
    fill_2450("BETA BAKERY", 777, 0x80);
    ASSERT_EQ(temp_get(kW1), 1);  // the waiting record is written, then read back
    expect_2450("ACME TOOL", 1234567, 0x83);
    EXPECT_EQ(temp_size(), static_cast<std::uintmax_t>(kRecord2450));
    ASSERT_EQ(temp_put_whole(kW2), 1);
    EXPECT_EQ(val(actforms[kW2].diskadr), kRecord2450);
    EXPECT_EQ(temp_batch_end(), 1);
    const std::string file = td.read(kTempHost);
    ASSERT_EQ(file.size(), static_cast<std::size_t>(2 * kRecord2450));
    EXPECT_EQ(file.substr(0, kRecord2450), file.substr(kRecord2450));

    temp_batch_begin();
    actforms[kW1].diskadr = -1;
    ASSERT_EQ(temp_put_whole(kW1), 1);
    plat::FaultFs faults;
    plat::set_fileops(&faults);
    faults.short_write(1, 10);
    clear_message();
    EXPECT_EQ(temp_batch_end(), 0);
    EXPECT_TRUE(showed_19());
    plat::set_fileops(nullptr);
}

TEST_F(TempStoreTest, OnASmallDiskAWriteNeeds20000BytesFree) {
    start(1);
    plat::drives().set_size_override('C', 1457664, 19999);
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    fill_2450("ACME TOOL", 1234567, 0x83);
    clear_message();
    EXPECT_EQ(open_copy(FT_2450, kW2), 0);
    EXPECT_TRUE(showed_19());
    // Nothing was written and copy 1 is still the one in memory.
    EXPECT_EQ(form[FT_2450].copyinmem, kW1);
    EXPECT_EQ(val(actforms[kW1].diskadr), -1);
    expect_2450("ACME TOOL", 1234567, 0x83);
    EXPECT_EQ(temp_size(), 0u);

    plat::drives().set_size_override('C', 1457664, 20000);
    clear_message();
    EXPECT_EQ(open_copy(FT_2450, kW2), 1);
    EXPECT_EQ(errflag, 0);
    EXPECT_EQ(val(actforms[kW1].diskadr), 0);
}

TEST_F(TempStoreTest, FailedWritesShowMessage19AndKeepTheCurrentCopy) {
    struct Fault {
        const char* what;
        char method;
        std::function<void(plat::FaultFs&)> arm;
    };
    const Fault faults_table[] = {
        {"values not written", 2, [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Write, 1, 5); }},
        {"values cut short", 2, [](plat::FaultFs& f) { f.short_write(1, 100); }},
        {"status bytes cut short", 2, [](plat::FaultFs& f) { f.short_write(2, 3); }},
        {"end of file not found", 2, [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Seek, 1, 5); }},
        {"file not opened", 1, [](plat::FaultFs& f) { f.fail_from(plat::FsOp::Open, 1, 5); }},
        {"file not closed", 1, [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Close, 1, 5); }},
        {"disk full", 1, [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Write, 1, 28); }},
    };
    for (const Fault& fault : faults_table) {
        SCOPED_TRACE(fault.what);
        TearDown();
        SetUp();
        start(fault.method);
        ASSERT_EQ(open_copy(FT_2450, kW1), 1);
        fill_2450("ACME TOOL", 1234567, 0x83);

        plat::FaultFs faults;
        plat::set_fileops(&faults);
        fault.arm(faults);
        clear_message();
        EXPECT_EQ(open_copy(FT_2450, kW2), 0);
        EXPECT_TRUE(showed_19());
        EXPECT_GT(faults.fired(), 0);
        // Nothing was fetched: copy 1 is current, with its values and status bytes, and has no
        // position in the file yet.
        EXPECT_EQ(form[FT_2450].copyinmem, kW1);
        expect_2450("ACME TOOL", 1234567, 0x83);
        EXPECT_EQ(val(actforms[kW1].diskadr), -1);

        // Once the disk works again the switch goes through and copy 1 comes back whole.
        faults.clear();
        plat::set_fileops(nullptr);
        ASSERT_EQ(open_copy(FT_2450, kW2), 1);
        expect_2450("", 0, 0);
        ASSERT_EQ(open_copy(FT_2450, kW1), 1);
        expect_2450("ACME TOOL", 1234567, 0x83);
    }
}

TEST_F(TempStoreTest, FailedReadsShowMessage19AndChangeNothing) {
    struct Fault {
        const char* what;
        char method;
        std::function<void(plat::FaultFs&)> arm;
    };
    // The switch 2 -> 1 first writes copy 2 (one seek, two writes), then reads copy 1.
    const Fault faults_table[] = {
        {"record not found", 2, [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Seek, 2, 5); }},
        {"values not read", 2, [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Read, 1, 5); }},
        {"status bytes not read", 2, [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Read, 2, 5); }},
        {"status bytes not read, per transfer", 1,
         [](plat::FaultFs& f) { f.fail_nth(plat::FsOp::Read, 2, 5); }},
    };
    for (const Fault& fault : faults_table) {
        SCOPED_TRACE(fault.what);
        TearDown();
        SetUp();
        start(fault.method);
        ASSERT_EQ(open_copy(FT_2450, kW1), 1);
        fill_2450("ACME TOOL", 1234567, 0x83);
        ASSERT_EQ(open_copy(FT_2450, kW2), 1);
        fill_2450("BETA BAKERY", 777, 0x80);

        plat::FaultFs faults;
        plat::set_fileops(&faults);
        fault.arm(faults);
        clear_message();
        EXPECT_EQ(open_copy(FT_2450, kW1), 0);
        EXPECT_TRUE(showed_19());
        EXPECT_EQ(faults.fired(), 1);
        // Copy 2 is still current and whole: none of copy 1's bytes reached it.
        EXPECT_EQ(form[FT_2450].copyinmem, kW2);
        expect_2450("BETA BAKERY", 777, 0x80);

        plat::set_fileops(nullptr);
        ASSERT_EQ(open_copy(FT_2450, kW1), 1);
        expect_2450("ACME TOOL", 1234567, 0x83);
        ASSERT_EQ(open_copy(FT_2450, kW2), 1);
        expect_2450("BETA BAKERY", 777, 0x80);
    }
}

TEST_F(TempStoreTest, ARecordThatFailedIsNeverGivenAnotherCopysPlace) {
    start(2);
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    fill_2450("ACME TOOL", 1234567, 0x83);
    {
        // Copy 1's first write stores nothing: the file stays empty.
        plat::FaultFs faults;
        plat::set_fileops(&faults);
        faults.short_write(1, 0);
        EXPECT_EQ(open_copy(FT_2450, kW2), 0);
        plat::set_fileops(nullptr);
    }
    // A list copy is then the first record of the file.
    ASSERT_EQ(open_copy(FT_LIST, kList1), 1);
    std::strcpy(u.fLIST.ldesc, "CHARITY");
    u.fLIST.lamt[0] = 11100;
    ASSERT_EQ(open_copy(FT_LIST, kList2), 1);
    EXPECT_EQ(val(actforms[kList1].diskadr), 0);

    // Copy 1 of the NJ-2450 is written after it, not over it.
    ASSERT_EQ(open_copy(FT_2450, kW2), 1);
    EXPECT_EQ(val(actforms[kW1].diskadr), kRecordList);
    ASSERT_EQ(open_copy(FT_LIST, kList1), 1);
    EXPECT_STREQ(u.fLIST.ldesc, "CHARITY");
    EXPECT_EQ(val(u.fLIST.lamt[0]), 11100);
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    expect_2450("ACME TOOL", 1234567, 0x83);
}

TEST_F(TempStoreTest, AFormWhoseScreensCannotBeLoadedIsNotTransferred) {
    start(2);
    clear_message();
    EXPECT_EQ(temp_put(kWs1), 0);  // Worksheet 1 has no screens in this form-screen file
    EXPECT_TRUE(showed_19());
    actforms[kWs1].diskadr = 0;
    clear_message();
    EXPECT_EQ(temp_get(kWs1), 0);
    EXPECT_TRUE(showed_19());
    EXPECT_EQ(temp_size(), 0u);
    // Nor is a copy that was never written read.
    clear_message();
    EXPECT_EQ(temp_get(kW1), 0);
    EXPECT_TRUE(showed_19());
}

// A second copy of the program started on the same work directory, in a process of its own:
// it makes its temporary work file, stores records in it and deletes it at its end, while the
// first program holds its own file (open, or closed between transfers).
TEST_P(BothMethods, ASecondProgramCannotTouchTheFirstOnesTemporaryData) {
    start(GetParam());
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    fill_2450("ACME TOOL", 1234567, 0x83);
    ASSERT_EQ(open_copy(FT_2450, kW2), 1);
    fill_2450("BETA BAKERY", 777, 0x80);
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    const std::uintmax_t before = temp_size();
    ASSERT_EQ(before, static_cast<std::uintmax_t>(2 * kRecord2450));

    EXPECT_EXIT(
        {
            // What the second program does: it starts with nothing claimed, opens its work file
            // for a new return, writes copies and ends.
            temp_reset();
            tempfl = -1;
            std::strcpy(tempname, "C:\\TAX\\TEMP!.S91");
            temp_discard();
            if (GetParam() == 2) tempfl = static_cast<int16_t>(temp_open());
            for (int i = kW1; i <= kW2; ++i) actforms[i].diskadr = -1;
            fill_2450("INTRUDER", 999, 0x7F);
            const bool wrote = temp_put(kW1) == 1 && temp_put(kW2) == 1 && temp_put(kW1) == 1;
            const bool own_name = std::strcmp(tempname, "C:\\TAX\\TEMP!1.S91") == 0;
            temp_discard();
            std::_Exit(wrote && own_name ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // The first program's file is where it was, as it was, and the second one's is gone.
    EXPECT_TRUE(temp_file_there());
    EXPECT_EQ(temp_size(), before);
    EXPECT_FALSE(td.exists("C/TAX/TEMP!1.S91"));
    EXPECT_STREQ(tempname, "C:\\TAX\\TEMP!.S91");
    ASSERT_EQ(open_copy(FT_2450, kW2), 1);
    expect_2450("BETA BAKERY", 777, 0x80);
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    expect_2450("ACME TOOL", 1234567, 0x83);
}

TEST_F(TempStoreTest, AFileLeftByAnEndedRunIsTakenOverAndDeletedAtTheEnd) {
    td.write(kTempHost, "left over by a run that did not end");
    start(2);
    EXPECT_STREQ(tempname, "C:\\TAX\\TEMP!.S91");
    EXPECT_TRUE(temp_exists());
    temp_discard();
    EXPECT_EQ(tempfl, -1);
    EXPECT_FALSE(temp_exists());
    EXPECT_FALSE(temp_file_there());
}

TEST_F(TempStoreTest, ALinkPlantedAtTheNameIsNotFollowed) {
    td.write("C/TAX/VICTIM.NJ1", "a return");
    std::filesystem::create_symlink(td.host("C/TAX/VICTIM.NJ1"), td.host(kTempHost));
    EXPECT_EQ(temp_open(), -1);
    EXPECT_EQ(plat::dos_error(), plat::kErrSymlink);

    start(1);
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    fill_2450("ACME TOOL", 1234567, 0x83);
    clear_message();
    EXPECT_EQ(open_copy(FT_2450, kW2), 0);
    EXPECT_TRUE(showed_19());
    expect_2450("ACME TOOL", 1234567, 0x83);
    temp_discard();
    EXPECT_EQ(td.read("C/TAX/VICTIM.NJ1"), "a return");
    EXPECT_TRUE(td.exists(kTempHost));  // the link was not the run's to delete
}

TEST_F(TempStoreTest, DiscardingClosesOnlyAHandleThatIsOpen) {
    // Opened per transfer, the file is closed in between: the handle number it had may belong
    // to another file by the time the return is discarded.
    start(1);
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    ASSERT_EQ(open_copy(FT_2450, kW2), 1);
    ASSERT_TRUE(temp_exists());
    const int other =
        plat::dos_open("C:\\TAX\\SMITH.NJ1", plat::kOpenReadWrite | plat::kOpenCreate);
    ASSERT_GT(other, 0);
    temp_discard();
    EXPECT_FALSE(temp_file_there());
    EXPECT_FALSE(temp_exists());
    EXPECT_EQ(plat::dos_write(other, "HNJ", 3), 3);
    EXPECT_EQ(plat::dos_close(other), 0);
    EXPECT_EQ(td.read("C/TAX/SMITH.NJ1"), "HNJ");
}

// With the file kept open, the next return's storage is the same file emptied: its name, its
// handle and its lock stay, what it held is gone, and records start again at its beginning.
// When the work directory names another place, the file is made there and the old one deleted.
TEST_F(TempStoreTest, TheNextReturnEmptiesTheFileKeptOpenInItsPlace) {
    start(2);
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    fill_2450("OLD RETURN", 1111, 0x81);
    ASSERT_EQ(open_copy(FT_2450, kW2), 1);
    ASSERT_GT(temp_size(), 0u);
    const int16_t handle = tempfl;

    ASSERT_EQ(opentempfl('2'), 1);
    EXPECT_EQ(tempfl, handle);
    EXPECT_STREQ(tempname, "C:\\TAX\\TEMP!.S91");
    EXPECT_EQ(temp_size(), 0u);
    EXPECT_EQ(ctr5, 0);
    EXPECT_EQ(plat::dos_open(tempname, plat::kOpenReadWrite | plat::kOpenLock), -1);
    EXPECT_EQ(plat::dos_error(), plat::kErrLocked);  // still this run's alone

    // The next return's copies.
    for (int i = 0; i <= kWs1; ++i) actforms[i].diskadr = -1;
    ctr5 = kWs1;
    form[FT_2450].copyinmem = 0;
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    fill_2450("ACME TOOL", 1234567, 0x83);
    ASSERT_EQ(open_copy(FT_2450, kW2), 1);
    EXPECT_EQ(actforms[kW1].diskadr, 0);
    EXPECT_EQ(temp_size(),
              form[FT_2450].fldsize + static_cast<std::uintmax_t>(form[FT_2450].dsize) + 1);
    ASSERT_EQ(open_copy(FT_2450, kW1), 1);
    expect_2450("ACME TOOL", 1234567, 0x83);

    std::filesystem::create_directories(td.host("C/WORK"));
    std::strcpy(d_work, "C:\\WORK");
    ASSERT_EQ(opentempfl('2'), 1);
    EXPECT_STREQ(tempname, "C:\\WORK\\TEMP!.S91");
    EXPECT_TRUE(td.exists("C/WORK/TEMP!.S91"));
    EXPECT_FALSE(temp_file_there());
}

TEST_F(TempStoreTest, MovingToAnotherWorkDirectoryKeepsBothFilesUntilTheOldOneIsDeleted) {
    start(2);
    std::filesystem::create_directories(td.host("C/WORK"));
    const int old_handle = tempfl;
    std::strcpy(tempname, "C:\\WORK\\TEMP!.S91");
    const int moved = temp_open();
    ASSERT_GT(moved, 0);
    EXPECT_TRUE(td.exists("C/WORK/TEMP!.S91"));
    EXPECT_TRUE(temp_file_there());
    plat::dos_close(old_handle);
    temp_unlink("C:\\TAX\\TEMP!.S91");
    tempfl = static_cast<int16_t>(moved);
    EXPECT_FALSE(temp_file_there());
    EXPECT_TRUE(temp_exists());
    temp_unlink("C:\\TAX\\OTHER.S91");  // not the run's: nothing happens
    temp_discard();
    EXPECT_FALSE(td.exists("C/WORK/TEMP!.S91"));
}

}  // namespace
}  // namespace nj
