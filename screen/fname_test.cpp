// Tests of file-name building.
#include "screen/fname.h"

#include <gtest/gtest.h>

#include <cstring>

namespace nj {
namespace {

TEST(BuildFname, JoinsDirectoryNameAndExtension) {
    const struct {
        const char* dir;
        const char* name;
        const char* ext;
        const char* full;
    } cases[] = {
        {"C:\\ORVAN91", "TEMP!", ".S91", "C:\\ORVAN91\\TEMP!.S91"},
        {"B:", "TEMP!", ".S91", "B:TEMP!.S91"},
        {"B:\\", "TEMP!", ".S91", "B:\\TEMP!.S91"},
        {"B:\\                      ", "TEMP!", ".S91", "B:\\TEMP!.S91"},  // a padded setting
        {"C:\\TAX                   ", "TEMP!", ".S91", "C:\\TAX\\TEMP!.S91"},
        {"C:\\TAX\\", "TEMP!", ".S91", "C:\\TAX\\TEMP!.S91"},  // no doubled backslash
        {"C:\\NJRET", "SMITH   ", ".LDT", "C:\\NJRET\\SMITH.LDT"},
        {"C:\\ORVAN91", "ror91.opt", "", "C:\\ORVAN91\\ror91.opt"},
        {"C:\\ORVAN91", "ROR91.EXE", "", "C:\\ORVAN91\\ROR91.EXE"},
        {"", "RO91.OPT", "", "RO91.OPT"},
        {"C:\\MY TAX", "A B", ". NJ1", "C:\\MYTAX\\AB.NJ1"},
        {"ABC", "X", ".Y", "ABCX.Y"},
        {"ABCD", "X", ".Y", "ABCD\\X.Y"},
        {"A B C   ", "X", ".Y", "ABC\\X.Y"},  // inner blanks count toward the directory's length
        {"   ", "  X  Y ", " .Z", "XY.Z"},
    };
    for (const auto& c : cases) {
        // Eighty bytes hold the longest result here, so no row fails for want of room.
        char out[80];
        EXPECT_EQ(build_fname(out, c.dir, c.name, c.ext), 1) << c.dir;
        EXPECT_STREQ(out, c.full) << '"' << c.dir << '"';
    }
}

TEST(BuildFname, RefusesANameThatDoesNotFit) {
    char out[12];
    // The fill proves that the empty string checked below is written by the call.
    std::memset(out, 'x', sizeof out);
    // The directory takes 10 bytes and the backslash the 11th, leaving 12 - 1 - 11 = 0 for the
    // name; a terminator at out[0] then hides what was already written.
    EXPECT_EQ(build_fname(out, sizeof out, "C:\\ORVAN91", "TEMP!", ".S91"), 0);
    EXPECT_STREQ(out, "");
    char exact[21];  // C:\ORVAN91\TEMP!.S91 is 20 characters
    EXPECT_EQ(build_fname(exact, "C:\\ORVAN91", "TEMP!", ".S91"), 1);
    EXPECT_STREQ(exact, "C:\\ORVAN91\\TEMP!.S91");
    char short_by_one[20];
    // The first 16 characters fit, which leaves 20 - 1 - 16 = 3 for the four of ".S91".
    EXPECT_EQ(build_fname(short_by_one, "C:\\ORVAN91", "TEMP!", ".S91"), 0);
    char tiny[11];  // room for the directory but not its backslash
    // The backslash needs len + 1 < cap, here 11 < 11, so the call fails even with an empty name
    // and extension.
    EXPECT_EQ(build_fname(tiny, "C:\\ORVAN91", "", ""), 0);
    // A zero cap returns before anything is written, as there is no byte even for the terminator.
    EXPECT_EQ(build_fname(out, 0, "A", "B", "C"), 0);
}

}  // namespace
}  // namespace nj
