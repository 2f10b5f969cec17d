// Switching to the federal program: the window, the settings saved before the start, the program
// named, and the messages of a start that failed (through a stand-in starter, and through the
// platform's exec on files that cannot start).
#include "federal/gofed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/files_testing.h"
#include "forms/callbacks.h"

namespace nj {
namespace {

class GoFedTest : public testing::FilesTest {
  protected:
    void SetUp() override {
        testing::FilesTest::SetUp();
        start_program = fake_start;
        register_shell_callbacks({nullptr, nullptr, save_fed_path});
        saved_fed_path.clear();
        started.clear();
        settings_at_start.clear();
        answer = 2;
        drives = &td;
    }
    void TearDown() override {
        start_program = plat::dos_exec;
        register_shell_callbacks({});
        testing::FilesTest::TearDown();
    }

    // The stand-in of the exec: remembers what it was asked to start and the federal directory
    // the settings had been saved with by then, and answers as a failed exec.
    static int fake_start(const char* path) {
        started.push_back(path);
        settings_at_start = saved_fed_path;
        return answer;
    }

    // Runs the window with these keys until it waits for another one; answers false when it
    // left on its own.
    static bool window_waits(std::initializer_list<int> k) {
        keys(k);
        return runs_dry([] { goto_fed(); });
    }

    static std::string window_text() {
        std::string s;
        for (int r = 9; r <= 16; ++r) s += row(r) + "\n";
        return s;
    }

    static inline std::vector<std::string> started;
    static inline std::string settings_at_start;
    // The stand-in of the shell's settings writer: remembers the federal directory it was given.
    static bool save_fed_path() {
        saved_fed_path = fed_path;
        return true;
    }
    static inline std::string saved_fed_path;
    static inline int answer = 2;
    static inline testing::TempDrives* drives = nullptr;
};

// A failed start leaves its message and the window, ready for another try.
TEST_F(GoFedTest, FailedStartsShowTheirMessage) {
    struct Case {
        int code;
        const char* message;
    } cases[] = {
        {2, "Orvan federal program not found"},
        {8, "Orvan federal program not found"},
        {12, "Not enough memory"},
        {99, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        started.clear();
        answer = c.code;
        pad_text(fed_path, "C:\\NJ91", 25);
        ASSERT_TRUE(window_waits({K_ENTER}));
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0], "C:\\NJ91\\ROR91.EXE");
        EXPECT_EQ(status_text(), c.message);
        EXPECT_NE(window_text().find("Go to the Federal Program"), std::string::npos);
        EXPECT_EQ(std::string(screen), "NJSCRN3.S91");
    }
}

// The directory typed is in the settings file before the start, and names the program: joined
// with a backslash, or as it is for a drive's root.
TEST_F(GoFedTest, TypedDirectoryIsSavedAndNamesTheProgram) {
    td.map('D');
    plat::dos_mkdir("C:\\ORVAN91");
    struct Case {
        const char* typed;
        const char* kept;
        const char* program;
    } cases[] = {
        {"C:\\ORVAN91", "C:\\ORVAN91", "C:\\ORVAN91\\ROR91.EXE"},
        {"C:\\ORVAN91\\", "C:\\ORVAN91\\", "C:\\ORVAN91\\ROR91.EXE"},
        {"D:\\", "D:\\", "D:\\ROR91.EXE"},
        {"D", "D:\\", "D:\\ROR91.EXE"},  // the window's check makes a lone letter a root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        started.clear();
        keys({K_CTRL_END});
        type_text(c.typed);
        ASSERT_TRUE(window_waits({K_ENTER}));
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0], c.program);
        EXPECT_EQ(settings_at_start, fed_path);  // the settings were saved before the start
        std::string kept(fed_path);
        kept.erase(kept.find_last_not_of(' ') + 1);
        EXPECT_EQ(kept, c.kept);
    }
}

// A directory that does not exist is refused by the window before anything starts.
TEST_F(GoFedTest, MissingDirectoryIsRefusedFirst) {
    keys({K_CTRL_END});
    type_text("C:\\NOWHERE");
    ASSERT_TRUE(window_waits({K_ENTER}));
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(status_text().empty());
    EXPECT_EQ(status_text().find("federal program"), std::string::npos);
}

// Esc and F10 leave the window with the main menu's screens back in slot 0; nothing starts.
TEST_F(GoFedTest, EscAndF10Leave) {
    for (int key : {K_ESC, K_F10}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(window_waits({key}));
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(std::string(screen), "NJSCRN1.S91");
        EXPECT_EQ(form[0].inuse, 1);
    }
    // After a failed start too.
    EXPECT_FALSE(window_waits({K_ENTER, K_ESC}));
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(std::string(screen), "NJSCRN1.S91");
}

// Through the platform's exec: a directory without the program, a program file without the
// execute permission, and an executable file that is no program all give message 17.
TEST_F(GoFedTest, FilesThatCannotStart) {
    start_program = plat::dos_exec;
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        const char* contents;  // nullptr: no file
        bool executable;
    } cases[] = {
        {"no program", nullptr, false},
        {"not executable", "#!/bin/sh\nexit 0\n", false},
        {"not a program", "\x7f\x45LF but nothing more", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = "FED" + std::to_string(++n);
        plat::dos_mkdir(("C:\\" + dir).c_str());
        if (c.contents) {
            td.write("C/" + dir + "/ROR91.EXE", c.contents);
            fs::permissions(td.host("C/" + dir + "/ROR91.EXE"),
                            c.executable ? fs::perms::owner_all
                                         : fs::perms::owner_read | fs::perms::owner_write);
        }
        pad_text(fed_path, ("C:\\" + dir).c_str(), 25);
        ASSERT_TRUE(window_waits({K_ENTER}));
        EXPECT_EQ(status_text(), "Orvan federal program not found");
    }
}

}  // namespace
}  // namespace nj
