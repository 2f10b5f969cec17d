#include "platform/samefile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos.h"
#include "testing/drives.h"

namespace nj::plat {

using testing::TempDrives;
namespace {

TEST(SameFile, SpellingsOfOneFileAndFilesThatDiffer) {
    TempDrives td;
    td.write("C/RET/SMITH.NJ1", "a");
    td.write("C/OTHER/SMITH.NJ1", "a");
    td.write("C/REAL/JONES.NJ1", "b");
    std::filesystem::create_directory_symlink(td.host("C/REAL"), td.host("C/VIA"));
    drives().map('E', td.host("C/RET").string());
    struct Case {
        const char* a;
        const char* b;
        int same;
    } cases[] = {
        {"C:\\RET\\SMITH.NJ1", "c:\\ret\\smith.nj1", 1},
        {"C:\\RET\\SMITH.NJ1", "C:\\RET\\.\\..\\RET\\\\SMITH.NJ1", 1},
        {"C:\\RET\\SMITH.NJ1", "E:\\SMITH.NJ1", 1},         // another drive on the same folder
        {"C:\\REAL\\JONES.NJ1", "C:\\VIA\\JONES.NJ1", 1},   // through a linked folder
        {"C:\\RET\\SMITH.NJ1", "C:\\OTHER\\SMITH.NJ1", 0},  // same name, another file
        {"C:\\RET\\SMITH.NJ1", "C:\\RET\\NEW.NJ1", 0},      // one does not exist
        {"C:\\RET\\SMITH.NJ1", "C:\\NOWHERE\\SMITH.NJ1", 0},
        {"C:\\RET\\SMITH.NJ1", "Q:\\SMITH.NJ1", -1},  // a drive that is not mapped
    };
    for (const Case& c : cases) EXPECT_EQ(dos_same_file(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace nj::plat
