// The return directory: reading and sorting the list, the pick list's keys and pages, loading
// from the submenu.
#include "files/change.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "files/files_testing.h"
#include "files/save.h"
#include "forms/model.h"

namespace nj {
namespace {

using dirlist::dir;
using dirlist::dir_ctr;
using dirlist::sel;
using testing::le16;
using testing::le32;

// Local time as host seconds.
int64_t at(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

class ChangeTest : public testing::FilesTest {
  protected:
    // A return file with a description, dated as given.
    void put_return(const std::string& name, const std::string& desc, int64_t mtime,
                    const char* ext = ".NJ1") {
        const std::string rel = "C/NJ91/RETURNS/" + name + ext;
        std::string d = desc + std::string(25 - desc.size(), ' ');
        td.write(rel,
                 testing::header("12/22/91", "10:30", d) +
                     testing::form_rec(FT_1040, 1, 0, 0, 0, std::string("   \0", 4), 0, 0, -1) +
                     le16(3) + "S" + std::string(20, '\0'));
        std::filesystem::last_write_time(
            td.host(rel),
            std::filesystem::file_time_type::clock::now() +
                std::chrono::seconds(mtime - static_cast<int64_t>(std::time(nullptr))));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < dir_ctr; ++i) out.emplace_back(dir[i].filename);
        return out;
    }
    // The row of the list that shows entry row r of the page (rows 6-21).
    static std::string list_row(int r) { return row(6 + r); }
};

TEST_F(ChangeTest, DateAndTimeTexts) {
    struct Case {
        uint16_t word;
        const char* text;
    } dates[] = {
        {(13 << 9) | (2 << 5) | 15, "02-15-93"},
        {(0 << 9) | (1 << 5) | 1, "01-01-80"},
        {(19 << 9) | (12 << 5) | 31, "12-31-99"},
        {(20 << 9) | (1 << 5) | 2, "01-02-00"},  // two digits of the year from 2000 on
        {(46 << 9) | (10 << 5) | 9, "10-09-26"},
    };
    for (const Case& c : dates) {
        char out[9];
        date_str(c.word, out);
        EXPECT_STREQ(out, c.text);
    }
    struct TimeCase {
        uint16_t word;
        const char* text;
    } times[] = {
        {(9 << 11) | (5 << 5), "09:05"}, {(23 << 11) | (59 << 5) | 29, "23:59"}, {0, "00:00"}};
    for (const TimeCase& c : times) {
        char out[6];
        time_str(c.word, out);
        EXPECT_STREQ(out, c.text);
    }
}

// The four orders of the list: as found (in name order on this machine), by name, oldest first,
// newest first; equal dates are told apart by their times.
TEST_F(ChangeTest, SortOrders) {
    put_return("DELTA", "", at(1991, 3, 1, 9, 0));
    put_return("ALPHA", "", at(1992, 1, 5, 8, 0));
    put_return("CHARLIE", "", at(1991, 3, 1, 17, 30));
    put_return("BRAVO", "", at(1990, 12, 24, 12, 0));
    struct Case {
        char order;
        std::vector<std::string> expected;
    } cases[] = {
        {'1', {"ALPHA", "BRAVO", "CHARLIE", "DELTA"}},
        {'2', {"ALPHA", "BRAVO", "CHARLIE", "DELTA"}},
        {'3', {"BRAVO", "DELTA", "CHARLIE", "ALPHA"}},
        {'4', {"ALPHA", "CHARLIE", "DELTA", "BRAVO"}},
    };
    for (const Case& c : cases) {
        sort_yn = c.order;
        sort_dir = 1;
        EXPECT_EQ(get_dir(d_returns, cext), 4) << c.order;
        EXPECT_EQ(names(), c.expected) << c.order;
    }
    char text[9];
    date_str(dir[0].udate, text);
    EXPECT_STREQ(text, "01-05-92");
    time_str(dir[0].utime, text);
    EXPECT_STREQ(text, "08:00");
}

// The list read once is kept while nothing asks for a fresh one and its first file is still
// there; otherwise it is read again.
TEST_F(ChangeTest, ListIsReusedUntilStale) {
    put_return("ONE", "", at(1991, 5, 1, 9, 0));
    sort_dir = 1;
    ASSERT_EQ(get_dir(d_returns, cext), 1);
    EXPECT_EQ(sort_dir, 0);
    put_return("TWO", "", at(1991, 5, 2, 9, 0));
    EXPECT_EQ(get_dir(d_returns, cext), 1);    // kept
    EXPECT_EQ(get_dir(d_returns, bakext), 0);  // another extension is read afresh
    EXPECT_EQ(get_dir(d_returns, cext), 2);
    std::filesystem::remove(td.host("C/NJ91/RETURNS/ONE.NJ1"));
    EXPECT_EQ(get_dir(d_returns, cext), 1);  // the first file went away
    put_return("THREE", "", at(1991, 5, 3, 9, 0));
    sort_dir = 1;
    EXPECT_EQ(get_dir(d_returns, cext), 2);
}

TEST_F(ChangeTest, EmptyAndFullDirectories) {
    EXPECT_EQ(get_dir(d_returns, cext), 0);
    EXPECT_EQ(status_text(), "No tax returns on diskette");
    for (int i = 0; i < 503; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "R%05d", i % 100000);
        td.write(std::string("C/NJ91/RETURNS/") + name + ".NJ1", "H");
    }
    sort_dir = 1;
    EXPECT_EQ(get_dir(d_returns, cext), 500);
    EXPECT_EQ(status_text(), "Max number of returns listed");
    EXPECT_STREQ(dir[499].filename, "R00499");
}

// A directory listed through a drive that is not ready reports the disk error.
TEST_F(ChangeTest, DriveNotReady) {
    td.map('D');
    std::filesystem::remove_all(td.host("D"));
    EXPECT_EQ(get_dir("D:\\", cext), 0);
    EXPECT_EQ(status_text(), "Disk drive error");
}

// ---- The pick list -------------------------------------------------------------------------

class PickTest : public ChangeTest {
  protected:
    void SetUp() override {
        ChangeTest::SetUp();
        sort_yn = '2';
    }
    // Returns named N00 ... N<n-1> (n at most 100).
    void make(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string name = std::string("N") + static_cast<char>('0' + i / 10) +
                                     static_cast<char>('0' + i % 10);
            put_return(name, "", at(1991, 4, 1, 10, 0));
        }
    }
    int pick(char mode, std::initializer_list<int> k) {
        keys(k);
        sort_dir = 1;
        const int n = get_dir(d_returns, cext);
        int r = -1;
        EXPECT_FALSE(runs_dry([&] { r = pick_ret(n, mode, sel); }));
        return r;
    }
    std::vector<std::string> marked() const {
        std::vector<std::string> out;
        for (int i = 0; i < dir_ctr; ++i)
            if (sel[i] == '+') out.emplace_back(dir[i].filename);
        return out;
    }
    // The entry the cursor rests on when the list waits: the name shown in reverse.
    std::string cursor_after(char mode, std::initializer_list<int> k) {
        keys(k);
        sort_dir = 1;
        const int n = get_dir(d_returns, cext);
        EXPECT_TRUE(runs_dry([&] { pick_ret(n, mode, sel); }));
        for (int r = 6; r <= 21; ++r) {
            if (plat::vscreen().attr(r, 9) == c_windowreverse) {
                const std::string s = row(r).substr(9, 8);
                return s.substr(0, s.find_first_of(" _"));
            }
        }
        return "";
    }
};

TEST_F(PickTest, EnterChoosesTheCursorEntryUnlessMarksWereMade) {
    make(5);
    EXPECT_EQ(pick('C', {K_DOWN, K_DOWN, K_ENTER}), 0);
    EXPECT_EQ(marked(), std::vector<std::string>{"N02"});
    // Marks in a multi-select mode: Space toggles, "+" marks, "-" clears; each moves down.
    EXPECT_EQ(pick('D', {' ', '+', ' ', K_UP, K_UP, '-', K_HOME, K_DOWN, K_DOWN, K_DOWN, K_DOWN,
                         K_ENTER}),
              0);
    EXPECT_EQ(marked(), (std::vector<std::string>{"N00", "N02"}));
    // Marking keys are ignored where one return is chosen.
    EXPECT_EQ(pick('C', {' ', '+', K_ENTER}), 0);
    EXPECT_EQ(marked(), std::vector<std::string>{"N00"});
    EXPECT_EQ(pick('O', {K_ESC}), K_ESC);
    EXPECT_EQ(pick('R', {K_F10}), K_F10);
    EXPECT_EQ(pick('C', {K_F3}), K_F3);
    EXPECT_EQ(sort_dir, 1);
}

TEST_F(PickTest, MovingThroughPages) {
    make(40);
    struct Case {
        std::initializer_list<int> keys;
        const char* at;
    } cases[] = {
        {{}, "N00"},
        {{K_DOWN, K_TAB}, "N02"},
        {{K_UP}, "N00"},  // nothing above the first
        {{K_END}, "N39"},
        {{K_END, K_HOME}, "N00"},
        {{K_PGDN}, "N16"},
        {{K_DOWN, K_PGDN, K_PGDN}, "N33"},
        {{K_PGDN, K_PGDN, K_PGDN}, "N32"},  // no page after the last
        {{K_PGDN, K_PGDN, K_PGUP}, "N16"},
        {{K_END, K_DOWN}, "N39"},
        {{K_SHIFT_TAB}, "N00"},
    };
    for (const Case& c : cases) {
        std::string keys_text;
        for (int k : c.keys) keys_text += std::to_string(k) + " ";
        EXPECT_EQ(cursor_after('C', c.keys), c.at) << keys_text;
    }
    // End shows the last entry as the first line of its page, with the page marker before it.
    cursor_after('C', {K_END});
    EXPECT_EQ(list_row(0).substr(9, 3), "N39");
    EXPECT_EQ(row(22).substr(10, 4), "PGUP");
    EXPECT_EQ(row(22).find("PGDN"), std::string::npos);
    // Moving down past the page's last line starts the page there.
    cursor_after('C', {K_PGDN, K_UP});
    EXPECT_EQ(list_row(0).substr(9, 3), "N15");
    cursor_after('C', {});
    EXPECT_EQ(row(22).substr(16, 4), "PGDN");
}

TEST_F(PickTest, TypeAhead) {
    for (const char* n : {"ADAMS", "BAKER", "SMITH", "STONE", "SUTTON", "WHITE", "9LIVES"}) {
        put_return(n, "", at(1991, 4, 1, 10, 0));
    }
    struct Case {
        std::initializer_list<int> keys;
        const char* at;
    } cases[] = {
        {{'s'}, "SMITH"},
        {{'S', 'S'}, "STONE"},
        {{'S', 'S', 'S', 'S'}, "SMITH"},  // after the last S it starts again from the top
        {{'T'}, "WHITE"},                 // no T: the first name after it
        {{'Z'}, "9LIVES"},                // nothing after Z: the cursor stays
        {{'9'}, "9LIVES"},
        {{'b', K_DOWN}, "SMITH"},
    };
    for (const Case& c : cases) EXPECT_EQ(cursor_after('C', c.keys), c.at);
}

TEST_F(PickTest, RowsShowNameDateTimeAndDescription) {
    put_return("SMITH", "SMITH FAMILY", at(1993, 2, 15, 9, 5));
    put_return("JONES", "", at(1991, 4, 1, 10, 0));
    cursor_after('C', {});
    EXPECT_NE(row(4).find("Choose the tax return to load"), std::string::npos);
    const std::string first = list_row(1);
    EXPECT_EQ(first.substr(9, 5), "SMITH");
    EXPECT_NE(first.find("02-15-93"), std::string::npos);
    EXPECT_NE(first.find("09:05"), std::string::npos);
    EXPECT_NE(first.find("SMITH FAMILY"), std::string::npos);
    // No entry on the next row: nothing but blank cells.
    EXPECT_EQ(list_row(2).substr(2, 60).find_first_not_of(std::string(" \0", 2)),
              std::string::npos);
    // Without descriptions the column stays empty.
    display_desc = 'N';
    cursor_after('D', {});
    EXPECT_EQ(list_row(1).find("SMITH FAMILY"), std::string::npos);
    EXPECT_NE(row(4).find("Mark the tax returns to delete"), std::string::npos);
}

TEST_F(PickTest, DescriptionOfAFileWithoutHeaderIsBlank) {
    td.write("C/NJ91/RETURNS/ODD.NJ1", std::string(60, 'Q'));  // no "H" as its third byte
    td.write("C/NJ91/RETURNS/SHORT.NJ1", std::string("\x29\0H", 3));
    sort_dir = 1;
    ASSERT_EQ(get_dir(d_returns, cext), 2);
    for (int e = 0; e < 2; ++e) {
        get_taxdesc(e, e, 'C');
        EXPECT_EQ(std::string(dirlist::taxdir[e], 25), std::string(25, ' ')) << e;
    }
}

// ---- Loading from the submenu -----------------------------------------------------------------

TEST_F(ChangeTest, ChangeReturn) {
    EXPECT_EQ(change_return(), 0);  // no returns
    EXPECT_EQ(status_text(), "No tax returns on diskette");

    new_main(FT_1040);
    set_text(FT_1040, 0, "PAT");
    pad_text(cfile, "PAT", 8);
    pad_text(save_dir, "C:\\NJ91\\RETURNS", 25);
    ASSERT_EQ(save_cont(), 1);
    td.write("C/NJ91/RETURNS/BROKEN.NJ1", std::string("\x02\x00", 2));

    ASSERT_EQ(opentempfl('2'), 1);
    zap_values();
    keys({'P', K_ENTER});
    int r = -1;
    EXPECT_FALSE(runs_dry([&] { r = change_return(); }));
    EXPECT_EQ(r, 1);
    EXPECT_STREQ(cfile, "PAT     ");
    EXPECT_EQ(std::string(f40.yname, 3), "PAT");
    EXPECT_EQ(status_text(), "");

    keys({'B', K_ENTER});
    EXPECT_FALSE(runs_dry([&] { r = change_return(); }));
    EXPECT_EQ(r, load_failed);
    EXPECT_EQ(status_text(), "Error loading tax return");  // the loader's message stays
    EXPECT_FALSE(return_in_memory());

    keys({K_ESC});
    EXPECT_FALSE(runs_dry([&] { r = change_return(); }));
    EXPECT_EQ(r, 27);
}

}  // namespace
}  // namespace nj
