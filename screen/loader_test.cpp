#include "screen/loader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/arena.h"
#include "platform/embedded.h"
#include "platform/faultfs.h"
#include "state/fieldmap.h"
#include "testing/screens.h"

namespace nj {
namespace {

using testing::choice;
using testing::fld;
using testing::page;
using testing::screen_of;
using testing::text;

class LoaderTest : public testing::ScreenTest {};

using Screens = std::array<std::optional<scn::Screen>, form_types>;

// Schedule A (7 fields: the state's name, then amounts) on two pages, with two lines that lists
// support.
scn::Screen schedule_a() {
    return screen_of(
        {page(1, {text(1, 30, "Schedule A"), fld(4, 60, 0x00, 15),
                  fld(5, 60, 0x05, 12, FT_LIST, "1"), fld(6, 60, 0x05, 12, FT_LIST, "2")}),
         page(2, {text(3, 2, "Part II"), text(4, 2, "more"), fld(5, 60, 0x05, 12),
                  fld(6, 60, 0x05, 12), fld(7, 60, 0x05, 0x8C), fld(8, 60, 0x05, 0x8C)})});
}

// Schedule B: one page, the description and date of its first row.
scn::Screen schedule_b() {
    return screen_of(
        {page(1, {text(1, 30, "Schedule B"), fld(5, 10, 0x00, 25, 0, "P1"), fld(6, 10, 0x00, 8)})});
}

TEST_F(LoaderTest, ItemsBecomeDescriptorsAndTextItems) {
    // Type and length bytes as stored, and what the descriptor gets.
    struct Case {
        int type, length;
        std::optional<unsigned char> supform;
        std::optional<std::string> label;
        unsigned char dcode, len, sup;
        const char* lab;
    } cases[] = {
        {0x05, 0x8C, std::nullopt, std::nullopt, 0x85, 12, 0, nullptr},  // skipped money field
        {0x15, 10, std::nullopt, std::nullopt, 0x45, 10, 0, nullptr},    // money in a window
        {0x25, 10, std::nullopt, std::nullopt, 0x05, 10, 0, nullptr},    // high bits 2 dropped
        {0x0C, 4, std::nullopt, std::nullopt, 0x00, 4, 0, nullptr},      // 12 reads as text
        {0x09, 9, 2, std::nullopt, 0x09, 9, 2, nullptr},                 // supform, no label
        {0x03, 2, 0, std::string("MDY"), 0x03, 2, 0, "MDY"},             // a validation code
        {0x05, 12, 5, std::string("15a"), 0x05, 12, 5, "15a"},           // a supported line
    };
    std::vector<scn::Item> items;
    int row = 2;
    for (const Case& c : cases)
        items.push_back(fld(row++, 10, c.type, c.length, c.supform, c.label));
    items.push_back(choice(20, 30, "1 Work", 3));
    items.push_back(text(21, 5, "plain", 0x4A));  // style 4 is not a style: 0
    items.push_back(text(22, 5, "strong", 0x1A));
    load_menu(screen_of({page(1, items)}));

    ASSERT_EQ(field_count(0), static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(duser[i].drow, 2 + i);
        EXPECT_EQ(duser[i].dcol, 10);
        EXPECT_EQ(duser[i].dcode, c.dcode);
        EXPECT_EQ(duser[i].len, c.len);
        EXPECT_EQ(duser[i].supform, c.sup);
        if (c.lab) {
            ASSERT_NE(duser[i].label, nullptr);
            EXPECT_STREQ(duser[i].label, c.lab);
        } else {
            EXPECT_EQ(duser[i].label, nullptr);
        }
    }
    ASSERT_EQ(text_count(0), 3);
    EXPECT_EQ(tuser[0].trow, 20 + 0x20 + 0xC0);
    EXPECT_EQ(tuser[0].tcol, 30);
    EXPECT_STREQ(tuser[0].tptr, "1 Work");
    EXPECT_EQ(tuser[1].trow, 21);
    EXPECT_EQ(tuser[2].trow, 22 + 0x40);
    EXPECT_STREQ(tuser[2].tptr, "strong");
    EXPECT_EQ(tuser[1].tptr, tuser[0].tptr + 7);  // texts packed one after another
}

TEST_F(LoaderTest, PageTablesCountFieldsAndTextsPerPage) {
    start_forms({std::nullopt, std::nullopt, schedule_a()});
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    const table4& f = form[FT_SCHA];
    EXPECT_EQ(f.dpg[1], 0);
    EXPECT_EQ(f.dpg[2], 3);
    EXPECT_EQ(f.dpg[3], 7);
    EXPECT_EQ(f.tpg[1], 0);
    EXPECT_EQ(f.tpg[2], 1);
    EXPECT_EQ(f.tpg[3], 3);
    EXPECT_EQ(f.lpg, 2);
    EXPECT_EQ(f.dsize, 6);
    EXPECT_EQ(f.tsize, 2);
    EXPECT_EQ(frminmem, FT_SCHA);
    EXPECT_STREQ(tsupp[1].tptr, "Part II");
    // The descriptors are bound to the form's record members.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dsupp[i].uval, field_addr(FT_SCHA, i)) << i;
    // A descriptor that would reach past its member is never bound to it.
    dsupp[0].len = 120;
    adr_form(FT_SCHA);
    EXPECT_EQ(dsupp[0].uval, nullptr);
    EXPECT_EQ(dsupp[1].uval, field_addr(FT_SCHA, 1));
}

TEST_F(LoaderTest, CatalogueAndOffsetsAreReadAtStartUp) {
    scn::Catalogue cat;
    cat.lines = {{"MENU", "Menus", "N", "0"},           {"NJ-1040", "Resident Return", "N", "1"},
                 {"SCH A", "Schedule A", "N", "1"},     {"SCH B", "Schedule B", "N", "1"},
                 {"SCH C", "Schedule C", "N", "3"},     {"LIST", "Supporting detail", "N", "50"},
                 {"WS1", "Worksheet 1", "Yes", "1"},    {"ES", "Estimated tax", "Y", "1"},
                 {"NR", "Nonresident Return", "N", ""}, {"2450", "Wage statement", "N", "5"},
                 {"WS2", "Worksheet 2", "Y", "1"}};
    td.write(std::string("C/") + form_file, testing::bytes_of(scn::write_catalogue(cat)));
    write_forms({std::nullopt, std::nullopt, schedule_a(), std::nullopt, schedule_b()});
    ASSERT_EQ(init_forms(), 1);
    EXPECT_STREQ(form[FT_1040].name, "NJ-1040");
    EXPECT_STREQ(form[FT_1040].longdesc, "Resident Return");
    EXPECT_STREQ(form[FT_LIST].longdesc, "Supporting detail");
    EXPECT_EQ(form[FT_WS1].worksheet, 'Y');
    EXPECT_EQ(form[FT_SCHA].worksheet, 'N');
    EXPECT_EQ(form[FT_LIST].maxcopy, 50);
    EXPECT_EQ(form[FT_SCHC].maxcopy, 3);
    EXPECT_EQ(form[FT_1040NR].maxcopy, 1);  // no number: a single copy
    EXPECT_EQ(form[FT_2450].maxcopy, 2);    // only two copies' results can be kept
    EXPECT_STREQ(form[FT_WS2].name, "WS2");
    EXPECT_GT(form[FT_SCHA].scroffset, 0);
    EXPECT_GT(form[FT_SCHC].scroffset, form[FT_SCHA].scroffset);
    EXPECT_EQ(form[FT_SCHB].scroffset, 0);
    EXPECT_EQ(form[0].scroffset, 0);
    EXPECT_EQ(form[FT_SCHA].fldsize, 36);  // the record sizes are set up last
}

TEST_F(LoaderTest, StartUpStopsWithMessage0WithoutItsFiles) {
    EXPECT_EXIT(init_forms(), ::testing::ExitedWithCode(8), "");
    td.write(std::string("C/") + form_file, testing::catalogue_text());
    EXPECT_EXIT(init_forms(), ::testing::ExitedWithCode(8), "");
}

TEST_F(LoaderTest, StartUpFindsItsFilesOnDriveB) {
    td.map('B');
    td.write(std::string("B/") + form_file, testing::catalogue_text());
    write_forms({std::nullopt, std::nullopt, schedule_a()}, 'B');
    ASSERT_EQ(init_forms(), 1);
    EXPECT_STREQ(form[FT_SCHA].name, "F2");
    EXPECT_GT(form[FT_SCHA].scroffset, 0);
}

// A form's stream is read whole whatever its length: one that ends just before, at or just
// after the first page of the file read, and one that goes on well past it.
TEST_F(LoaderTest, StreamsAroundAndBeyondAReadPageLoadWhole) {
    const scn::Screen plain = schedule_a();
    const std::size_t base = scn::write_form_file({std::nullopt, std::nullopt, plain}).size();
    std::vector<std::size_t> sizes;
    for (std::size_t size = 4090; size <= 4102; ++size) sizes.push_back(size);
    sizes.push_back(5800);
    for (const std::size_t size : sizes) {
        // Texts of 60 bytes, and a last one that brings the file to `size` bytes.
        std::vector<scn::Item> texts;
        std::size_t file = base + 2;  // the page marker and number
        while (size - file > 70) {
            texts.push_back(
                text(3, 1, std::string(60, static_cast<char>('a' + texts.size() % 26))));
            file += 64;  // row, column, type, the text, its end
        }
        const std::string last(size - file - 4, 'z');
        texts.push_back(text(4, 1, last));
        scn::Screen s = plain;
        s.pages.push_back(page(3, texts));
        Screens screens{std::nullopt, std::nullopt, s};
        ASSERT_EQ(scn::write_form_file(screens).size(), size);
        reset_screens();
        start_forms(screens);
        ASSERT_EQ(load_forms(FT_SCHA), 1) << size << ": " << load_problem();
        EXPECT_STREQ(tsupp[text_count(FT_SCHA) - 1].tptr, last.c_str()) << size;
    }
}

TEST_F(LoaderTest, FormInMemoryIsNotReadAgain) {
    start_forms({std::nullopt, std::nullopt, schedule_a()});
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    td.write(std::string("C/") + formscr, "");  // the file is gone: no read may happen
    EXPECT_EQ(load_forms(FT_SCHA), 1);
    EXPECT_STREQ(tsupp[0].tptr, "Schedule A");
}

TEST_F(LoaderTest, ACommandReadsTheFormScreenFileOnceAndChecksEachScreenAsItLoads) {
    td.write(std::string("C/") + form_file, testing::catalogue_text());
    Screens screens{std::nullopt, std::nullopt, schedule_a()};
    write_forms(screens);
    ASSERT_EQ(init_forms(FormCheck::offsets_only), 1);
    td.write(std::string("C/") + formscr, "");  // the file is gone: no read may happen
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    EXPECT_STREQ(tsupp[0].tptr, "Schedule A");

    // A stream cut short is refused when its form is loaded, at the byte of the file it ends.
    std::vector<unsigned char> cut = scn::write_form_file(screens);
    cut.resize(cut.size() - 3);
    td.write(std::string("C/") + formscr, testing::bytes_of(cut));
    reset_screens();
    ASSERT_EQ(init_forms(FormCheck::offsets_only), 1);
    EXPECT_EQ(load_forms(FT_SCHA), 0);
    EXPECT_NE(load_problem().find(std::string(formscr) + ": damaged at byte "), std::string::npos)
        << load_problem();

    // The interactive program reads the file at each load.
    write_forms(screens);
    reset_screens();
    ASSERT_EQ(init_forms(), 1);
    td.write(std::string("C/") + formscr, "");
    EXPECT_EQ(load_forms(FT_SCHA), 0);
}

TEST_F(LoaderTest, FilesOnlyOnDriveBAreReadFromThereFromThenOn) {
    td.map('B');
    const scn::Screen menu = screen_of({page(0, {text(3, 5, "Help from B")})});
    write_menu(menuscr, menu, 'B');
    start_forms({});
    // The form screens on B: differ from the stale ones in the current directory.
    scn::Screen on_b = schedule_a();
    std::get<scn::Text>(on_b.pages[0].items[0]).bytes = "Schedule A on B";
    write_forms({std::nullopt, std::nullopt, schedule_a()});
    write_forms({std::nullopt, std::nullopt, on_b}, 'B');
    ASSERT_EQ(init_forms(), 1);

    EXPECT_EQ(drive_b_flag, ' ');
    ASSERT_EQ(load_forms(0), 1);
    EXPECT_EQ(form[0].inuse, 1);
    EXPECT_EQ(drive_b_flag, 'B');
    EXPECT_STREQ(tuser[0].tptr, "Help from B");
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    EXPECT_STREQ(tsupp[0].tptr, "Schedule A on B");
}

TEST_F(LoaderTest, FailedMenuLoadIsTriedAgain) {
    message(2);
    EXPECT_EQ(load_forms(0), 0);
    EXPECT_EQ(form[0].inuse, 0);  // not marked loaded: the next attempt reads again
    EXPECT_EQ(cells(24, 3, 13), "Invalid value");  // nothing was read: the status line stands
    td.write(std::string("C/") + menuscr, "-\x01junk");
    EXPECT_EQ(load_forms(0), 0);
    EXPECT_EQ(cells(24, 1, 79), std::string(79, ' '));  // the notice of the read is gone
    write_menu(menuscr, screen_of({page(0, {text(3, 5, "Help")}), page(6, {text(10, 30, "Q")})}));
    message(2);
    EXPECT_EQ(load_forms(0), 1);
    EXPECT_EQ(form[0].inuse, 1);
    EXPECT_EQ(form[0].lpg, 6);
    EXPECT_EQ(cells(24, 1, 79), std::string(79, ' '));
}

TEST_F(LoaderTest, AFileFoundNowhereDoesNotSendLaterLoadsToDriveB) {
    start_forms({std::nullopt, std::nullopt, schedule_a()});
    td.write(std::string("C/") + optscr, "damaged");
    std::strcpy(screen, optscr);
    form[0].inuse = 0;
    EXPECT_EQ(load_forms(0), 0);
    EXPECT_EQ(drive_b_flag, ' ');
    // The form screens in the current directory are still read from there.
    EXPECT_EQ(load_forms(FT_SCHA), 1);
}

TEST_F(LoaderTest, FailedFormLoadLeavesNoFormInMemory) {
    start_forms({std::nullopt, std::nullopt, schedule_a(), schedule_b()});
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    td.write(std::string("C/") + formscr, "");
    EXPECT_EQ(load_forms(FT_SCHB), 0);
    EXPECT_EQ(frminmem, 0);
    EXPECT_EQ(load_forms(FT_SCHB), 0);  // still not there: never answered 1 by mistake
}

TEST_F(LoaderTest, MenuFilesShareOneLabelAreaThatNeverReachesTheFormsLabels) {
    // The printing screens have more labels than the main menu screens.
    const scn::Screen main_menu =
        screen_of({page(0, {text(3, 5, "Help")}), page(3, {fld(5, 5, 0x10, 20, 0, "DIR")})});
    scn::Screen print_menu = screen_of({page(0, {text(3, 5, "Help")})});
    std::vector<scn::Item> many;
    for (int i = 0; i < 20; ++i) many.push_back(fld(3 + i, 5, 0x10, 2, 0, "L" + std::to_string(i)));
    print_menu.pages.push_back(page(2, many));
    write_menu(printscr, print_menu);
    start_forms({std::nullopt, std::nullopt, schedule_a()});
    load_menu(main_menu);
    char* const menu_labels = form[0].labeloff;
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    EXPECT_STREQ(dsupp[1].label, "1");
    char* const form_labels = form[FT_SCHA].labeloff;
    EXPECT_GE(form_labels - menu_labels, static_cast<std::ptrdiff_t>(print_menu.label_bytes()));

    std::strcpy(screen, printscr);
    form[0].inuse = 0;
    ASSERT_EQ(load_forms(0), 1);
    EXPECT_EQ(form[0].labeloff, menu_labels);  // written again from the same start
    EXPECT_STREQ(duser[19].label, "L19");
    EXPECT_STREQ(dsupp[1].label, "1");  // the form's labels are intact
    EXPECT_STREQ(dsupp[2].label, "2");
    EXPECT_EQ(form[FT_SCHA].labeloff, form_labels);
}

// The first menu load reads each menu-screen file once, in one host read for a small file, and
// claims the room of the file with the most labels, here the one it loaded.
TEST_F(LoaderTest, FirstMenuLoadReadsEachMenuFileOnce) {
    std::vector<scn::Item> many;
    for (int i = 0; i < 12; ++i) many.push_back(fld(3 + i, 5, 0x10, 2, 0, "M" + std::to_string(i)));
    const scn::Screen main_menu = screen_of({page(0, {text(3, 5, "Help")}), page(3, many)});
    const scn::Screen other =
        screen_of({page(0, {text(3, 5, "Help")}), page(2, {fld(5, 5, 0x10, 20, 0, "DIR")})});
    write_menu(printscr, other);
    write_menu(optscr, other);
    write_menu(menuscr, main_menu);
    start_forms({std::nullopt, std::nullopt, schedule_a()});
    std::strcpy(screen, menuscr);
    form[0].inuse = 0;
    plat::FaultFs watch;
    plat::set_fileops(&watch);
    const int16_t loaded = load_forms(0);
    plat::set_fileops(nullptr);
    ASSERT_EQ(loaded, 1);
    EXPECT_EQ(watch.calls(plat::FsOp::Open), 3);
    EXPECT_EQ(watch.calls(plat::FsOp::Read), 3);
    EXPECT_EQ(watch.calls(plat::FsOp::Seek), 0);
    EXPECT_STREQ(duser[11].label, "M11");
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    EXPECT_EQ(form[FT_SCHA].labeloff - form[0].labeloff,
              static_cast<std::ptrdiff_t>(main_menu.label_bytes()));
}

// The start-up reads only the index of a form-screen file that is byte for byte the built-in one,
// which must therefore pass the whole check that any other file gets.
TEST(BuiltInFormFile, PassesTheWholeCheck) {
    bool found = false;
    for (const plat::EmbeddedFile& f : plat::embedded_files()) {
        if (std::strcmp(f.name, formscr) != 0) continue;
        found = true;
        scn::ParseError err;
        EXPECT_TRUE(scn::check_form_file({f.data, f.size}, err).has_value())
            << err.offset << ": " << err.message;
    }
    EXPECT_TRUE(found);
}

TEST_F(LoaderTest, ParkedScreensComeBackWithoutReading) {
    start_forms({std::nullopt, std::nullopt, schedule_a(), schedule_b()});
    give_memory(100);
    const uint16_t start = mem_start;
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    ASSERT_EQ(load_forms(FT_SCHB), 1);
    // Schedule A is parked: texts, then text items, then descriptors, counted in 16-byte
    // paragraphs with 4 bytes per text item and 10 per descriptor.
    const table4& a = form[FT_SCHA];
    const std::size_t texts =
        std::strlen("Schedule A") + std::strlen("Part II") + std::strlen("more") + 3;
    EXPECT_EQ(a.buffsize, texts);
    EXPECT_EQ(a.textseg, start);
    EXPECT_EQ(a.tarrseg, start);
    EXPECT_EQ(a.dataseg, start);
    EXPECT_EQ(a.textoff, 0);
    EXPECT_EQ(a.tarroff, texts);
    EXPECT_EQ(a.dataoff, texts + 3 * 4);
    const int paras = static_cast<int>((texts + 3 * 4 + 7 * 10 + 15) / 16);
    EXPECT_EQ(mem_start, start + paras);
    EXPECT_EQ(mem_avail, 100 - paras);
    EXPECT_EQ(form[FT_SCHB].textseg, 0);

    td.write(std::string("C/") + formscr, "");  // from now on nothing can be read
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    EXPECT_EQ(frminmem, FT_SCHA);
    EXPECT_STREQ(tsupp[0].tptr, "Schedule A");
    EXPECT_STREQ(tsupp[2].tptr, "more");
    EXPECT_EQ(tsupp[1].trow, 3);
    EXPECT_EQ(dsupp[4].drow, 6);
    EXPECT_EQ(dsupp[5].dcode, 0x85);
    EXPECT_STREQ(dsupp[2].label, "2");
    EXPECT_EQ(dsupp[0].label, nullptr);
    EXPECT_EQ(dsupp[1].supform, FT_LIST);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dsupp[i].uval, field_addr(FT_SCHA, i)) << i;
    // Schedule B was parked on the way and comes back too; the space is taken once per form.
    ASSERT_EQ(load_forms(FT_SCHB), 1);
    EXPECT_STREQ(dsupp[0].label, "P1");
    const int16_t left = mem_avail;
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    ASSERT_EQ(load_forms(FT_SCHB), 1);
    EXPECT_EQ(mem_avail, left);
}

// Screens parked as they are in the arrays are not copied again, and come back bound to their own
// form's values even when the arrays were bound to another form's meanwhile.
TEST_F(LoaderTest, ScreensParkedUnchangedAreCopiedOnceAndComeBackBound) {
    start_forms({std::nullopt, std::nullopt, schedule_a(), schedule_b()});
    give_memory(100);
    const auto bound_to = [](int type) {
        for (int i = 0; i < field_count(type); ++i) {
            if (dsupp[i].uval != field_addr(type, i)) return false;
        }
        return true;
    };
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    adr_form(FT_SCHB);  // the arrays bound to another form's record before A is first parked
    const ParkingCounts start = parking_counts();
    ASSERT_EQ(load_forms(FT_SCHB), 1);
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    EXPECT_TRUE(bound_to(FT_SCHA));
    EXPECT_STREQ(dsupp[2].label, "2");
    ParkingCounts now = parking_counts();
    EXPECT_EQ(now.copied_out - start.copied_out, 2u);      // A, then B
    EXPECT_EQ(now.bound_afresh - start.bound_afresh, 1u);  // A's values were not parked with it

    adr_form(FT_SCHB);  // again: A is bound afresh once when it next comes back, then no more
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(load_forms(FT_SCHB), 1);
        EXPECT_TRUE(bound_to(FT_SCHB));
        EXPECT_STREQ(dsupp[0].label, "P1");
        ASSERT_EQ(load_forms(FT_SCHA), 1);
        EXPECT_TRUE(bound_to(FT_SCHA));
        EXPECT_STREQ(tsupp[2].tptr, "more");
        EXPECT_EQ(dsupp[5].dcode, 0x85);
    }
    const ParkingCounts end = parking_counts();
    EXPECT_EQ(end.copied_out, now.copied_out);
    EXPECT_EQ(end.taken_back - now.taken_back, 6u);
    EXPECT_EQ(end.bound_afresh - now.bound_afresh, 1u);
}

// What comes back is what the memory block holds at each taking back, even after the same
// parked screens came back unchanged before: a byte written into the parked descriptors or text
// items meanwhile is read as it is now.
TEST_F(LoaderTest, ParkedScreensComeBackAsTheBlockHoldsThemNow) {
    start_forms({std::nullopt, std::nullopt, schedule_a(), schedule_b()});
    give_memory(100);
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    ASSERT_EQ(load_forms(FT_SCHB), 1);
    ASSERT_EQ(load_forms(FT_SCHA), 1);  // taken back once as parked
    ASSERT_EQ(load_forms(FT_SCHB), 1);
    const table4& a = form[FT_SCHA];
    unsigned char* items = plat::arena_ptr(a.tarrseg, a.tarroff, 3 * parked_text_bytes);
    unsigned char* descs = plat::arena_ptr(a.dataseg, a.dataoff, 7 * parked_field_bytes);
    ASSERT_NE(items, nullptr);
    ASSERT_NE(descs, nullptr);
    struct Change {
        unsigned char* at;
        unsigned char to;
    };
    const Change changes[] = {
        {descs + 4 * parked_field_bytes, 9},         // field 4's row
        {descs + 5 * parked_field_bytes + 2, 0x03},  // field 5's data code
        {descs + 2 * parked_field_bytes + 5, 0},     // field 2's label, none
        {descs + 2 * parked_field_bytes + 6, 0},
        {items + 1 * parked_text_bytes, 7},         // text 1's row
        {items + 2 * parked_text_bytes + 2, 0xFF},  // text 2 past the text storage
        {items + 2 * parked_text_bytes + 3, 0xFF},
    };
    for (const Change& c : changes) *c.at = c.to;
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    EXPECT_EQ(dsupp[4].drow, 9);
    EXPECT_EQ(dsupp[5].dcode, 0x03);
    EXPECT_EQ(dsupp[2].label, nullptr);
    EXPECT_EQ(tsupp[1].trow, 7);
    EXPECT_STREQ(tsupp[2].tptr, "");
    EXPECT_STREQ(tsupp[0].tptr, "Schedule A");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dsupp[i].uval, field_addr(FT_SCHA, i)) << i;

    // The values parked with the screens come back as they were when parked, each time.
    static char elsewhere[2][8];
    for (char* value : {elsewhere[0], elsewhere[0], elsewhere[1]}) {
        dsupp[3].uval = value;
        ASSERT_EQ(load_forms(FT_SCHB), 1);
        EXPECT_EQ(dsupp[0].uval, field_addr(FT_SCHB, 0));
        ASSERT_EQ(load_forms(FT_SCHA), 1);
        EXPECT_EQ(dsupp[3].uval, value);
        EXPECT_EQ(dsupp[4].drow, 9);
        EXPECT_EQ(dsupp[2].uval, field_addr(FT_SCHA, 2));
    }
}

TEST_F(LoaderTest, WithoutRoomScreensAreReadAgain) {
    start_forms({std::nullopt, std::nullopt, schedule_a(), schedule_b()});
    give_memory(3);  // room for Schedule B (3 paragraphs) but not for Schedule A (7)
    ASSERT_EQ(load_forms(FT_SCHA), 1);
    ASSERT_EQ(load_forms(FT_SCHB), 1);
    EXPECT_EQ(form[FT_SCHA].textseg, 0);
    EXPECT_EQ(mem_avail, 3);
    ASSERT_EQ(load_forms(FT_SCHA), 1);  // read from the file again
    EXPECT_STREQ(tsupp[0].tptr, "Schedule A");
    EXPECT_NE(form[FT_SCHB].textseg, 0);
    EXPECT_EQ(mem_avail, 0);
    td.write(std::string("C/") + formscr, "");
    ASSERT_EQ(load_forms(FT_SCHB), 1);  // parked
    EXPECT_STREQ(tsupp[0].tptr, "Schedule B");
    EXPECT_EQ(load_forms(FT_SCHA), 0);  // Schedule A needs the file
}

TEST_F(LoaderTest, OversizedScreensAreRefusedAndNothingChanges) {
    load_menu(screen_of({page(0, {text(3, 5, "Help")})}));
    const unsigned char before = form[0].tsize;
    // 256 fields; a text longer than the text storage; labels beyond the pool; page 26.
    std::vector<scn::Item> fields;
    for (int i = 0; i < 256; ++i) fields.push_back(fld(1 + i % 25, 1, 0, 1));
    std::vector<scn::Item> long_labels;
    for (int i = 0; i < 200; ++i)
        long_labels.push_back(fld(1 + i % 25, 1, 0, 1, 0, std::string(20, 'x')));
    const std::string cases[] = {
        testing::bytes_of(scn::write_screen(screen_of({page(1, fields)}))),
        testing::bytes_of(
            scn::write_screen(screen_of({page(1, {text(2, 2, std::string(4000, 'a'))})}))),
        testing::bytes_of(scn::write_screen(screen_of({page(1, long_labels)}))),
        std::string("\x2D\x1A\x02\x02\x0A"
                    "a\xFF",
                    7),
        std::string("\x02\x02\x0A"
                    "no page\xFF",
                    11),
    };
    for (const std::string& bytes : cases) {
        td.write(std::string("C/") + menuscr, bytes);
        form[0].inuse = 0;
        EXPECT_EQ(load_forms(0), 0);
        EXPECT_EQ(form[0].tsize, before);
        EXPECT_STREQ(tuser[0].tptr, "Help");
    }
}

TEST_F(LoaderTest, FormScreensMustFitTheFormsRecord) {
    // An amount where Schedule A keeps a text; a text wider than its member; a field too many.
    scn::Screen amount_for_text = schedule_a();
    std::get<scn::Field>(amount_for_text.pages[0].items[1]).type = 0x05;
    scn::Screen too_wide = schedule_b();
    std::get<scn::Field>(too_wide.pages[0].items[1]).length = 26;
    scn::Screen too_many = schedule_a();
    too_many.pages[1].items.push_back(fld(9, 60, 0x05, 12));
    start_forms({std::nullopt, std::nullopt, amount_for_text, too_wide});
    EXPECT_EQ(load_forms(FT_SCHA), 0);
    EXPECT_EQ(load_forms(FT_SCHB), 0);
    EXPECT_EQ(drive_b_flag, ' ');  // looked for on drive B as well, and not found there
    write_forms({std::nullopt, std::nullopt, too_many, schedule_b()});
    ASSERT_EQ(init_forms(), 1);
    EXPECT_EQ(load_forms(FT_SCHB), 1);
    EXPECT_EQ(load_forms(FT_SCHA), 0);
}

TEST_F(LoaderTest, InitInputEmptiesEveryFieldByItsLetter) {
    // A menu screen bound to values of each kind.
    load_menu(screen_of(
        {page(3, {fld(3, 5, 0x00, 6), fld(4, 5, 0x01, 1), fld(5, 5, 0x02, 1), fld(6, 5, 0x03, 3),
                  fld(7, 5, 0x04, 6), fld(8, 5, 0x05, 9), fld(9, 5, 0x09, 9)})}));
    char a[7] = "abcdef";
    char b = 'x';
    char y = 'Y';
    int16_t i = 5;
    int32_t n = 7, m = 8, x = 9;
    void* values[] = {a, &b, &y, &i, &n, &m, &x};
    for (int k = 0; k < 7; ++k) {
        duser[k].uval = values[k];
        puser[k] = static_cast<unsigned char>(0x80 + k);
    }
    init_input(0);
    EXPECT_STREQ(a, "      ");
    EXPECT_EQ(b, ' ');
    EXPECT_EQ(y, '_');
    EXPECT_EQ(i, 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(x, 0);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(puser[k], 0) << k;
}

}  // namespace
}  // namespace nj
