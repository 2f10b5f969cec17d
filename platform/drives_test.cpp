// The drive table and its configuration.
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "testing/drives.h"

namespace nj::plat {

using testing::TempDrives;
namespace {

namespace fs = std::filesystem;

// Checks how entry strings become drive mappings, and how defaults, configuration file and
// environment combine. The first test feeds entries straight into a table. The second runs
// configure_drives repeatedly on one table, changing g_env between runs and using real directories
// in a temporary folder. fake_getenv reads g_env instead of the process environment, so a run sees
// just the variables set here.
std::map<std::string, std::string> g_env;
// The pointer handed out belongs to the string in g_env, so it holds good only until that entry is
// changed or removed.
const char* fake_getenv(const char* name) {
    auto it = g_env.find(name);
    return it == g_env.end() ? nullptr : it->second.c_str();
}

TEST(DrivesTest, Entries) {
    DriveTable t;
    std::string err;
    EXPECT_TRUE(
        t.apply("C=/srv/tax; b=/media/floppy/ ;B.removable\nA.total=1457664;A.free=15000;"
                " # a comment\nprogram=d:\\tax\\",
                &err))
        << err;
    EXPECT_EQ(t.get('C').host, "/srv/tax");
    EXPECT_EQ(t.get('B').host, "/media/floppy");
    EXPECT_TRUE(t.get('b').removable);
    EXPECT_FALSE(t.get('C').removable);
    // Size overrides are kept for a letter that has no host directory; setting them does not map
    // the drive.
    EXPECT_FALSE(t.is_mapped('A'));
    EXPECT_EQ(t.get('A').total_override, 1457664);
    EXPECT_EQ(t.get('A').free_override, 15000);
    EXPECT_EQ(t.program_dir(), "D:\\TAX");
    EXPECT_FALSE(t.get('1').mapped);

    // A second apply changes the table it finds: an empty path after "C=" unmaps the drive, while
    // B: keeps its directory.
    EXPECT_TRUE(t.apply("B.removable=no;C=", &err));
    EXPECT_FALSE(t.get('B').removable);
    EXPECT_FALSE(t.is_mapped('C'));

    // Bad entries are reported; the good ones around them still apply.
    for (const char* bad : {"CC=/x", "C.size=1", "A.total=12k", "program=NJ91", "program=C:\\A B",
                            "C.removable=maybe", "=/x", "C"}) {
        SCOPED_TRACE(bad);
        // A fresh table for each bad entry, so that E: and F: can only come from this round's
        // string.
        DriveTable u;
        err.clear();
        EXPECT_FALSE(u.apply(std::string("E=/e;") + bad + ";F=/f", &err));
        EXPECT_NE(err.find(bad), std::string::npos) << err;
        EXPECT_EQ(u.get('E').host, "/e");
        EXPECT_EQ(u.get('F').host, "/f");
    }
}

TEST(DrivesTest, DefaultsFileAndEnvironment) {
    TempDrives td;  // only for a private temporary folder
    fs::path home = td.host("home");
    fs::create_directories(home);
    DriveTable t;
    std::string err;

    // Drive C: is created under the data home; the program directory is C:\NJ91.
    g_env = {{"HOME", home.string()}};
    ASSERT_TRUE(configure_drives(t, fake_getenv, &err)) << err;
    EXPECT_EQ(t.get('C').host, (home / ".local/share/nj91").string());
    EXPECT_TRUE(fs::is_directory(home / ".local/share/nj91"));
    EXPECT_EQ(t.program_dir(), "C:\\NJ91");

    g_env["XDG_DATA_HOME"] = td.host("data").string();
    ASSERT_TRUE(configure_drives(t, fake_getenv, &err)) << err;
    EXPECT_EQ(t.get('C').host, td.host("data/nj91").string());

    // The file maps drives; the variable wins over it.
    td.write("home/.config/nj91/drives", "# drives\nB=" + td.host("b").string() +
                                             "\nD=~/d\nC=" + td.host("file-c").string() + "\n");
    // C: is set in both the file and the variable, B: is mapped by one and marked removable by the
    // other: this shows that entries override singly, not as a whole set.
    g_env["NJ91_DRIVES"] = "C=" + td.host("env-c").string() + ";B.removable";
    ASSERT_TRUE(configure_drives(t, fake_getenv, &err)) << err;
    EXPECT_EQ(t.get('C').host, td.host("env-c").string());
    EXPECT_FALSE(fs::exists(td.host("env-c")));  // only the default C: is created
    EXPECT_EQ(t.get('B').host, td.host("b").string());
    EXPECT_TRUE(t.get('B').removable);
    EXPECT_EQ(t.get('D').host, (home / "d").string());

    td.write("other.conf", "E=/e\nbroken line\n");
    g_env["NJ91_DRIVES_FILE"] = td.host("other.conf").string();
    EXPECT_FALSE(configure_drives(t, fake_getenv, &err));
    EXPECT_NE(err.find("broken line"), std::string::npos) << err;
    EXPECT_EQ(t.get('E').host, "/e");
    // D: came from the earlier file, so its absence shows that each configuration starts from an
    // empty table.
    EXPECT_FALSE(t.is_mapped('D'));

    g_env = {};
    EXPECT_FALSE(configure_drives(t, fake_getenv, &err));
    EXPECT_NE(err.find("HOME"), std::string::npos) << err;
    // With C: mapped explicitly no default directory is needed, so the missing HOME is no longer
    // an error.
    g_env = {{"NJ91_DRIVES", "C=/srv/tax"}};
    EXPECT_TRUE(configure_drives(t, fake_getenv, &err)) << err;
    g_env = {};
}

}  // namespace
}  // namespace nj::plat
