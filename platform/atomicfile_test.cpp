// Files written whole or not at all.
#include "platform/atomicfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos_testing.h"

namespace nj::plat {
namespace {

TEST(AtomicFileTest, TheFinalNameGetsTheWholeFileOnlyAtCommit) {
    TempDrives td;
    const std::string path = td.host("out.pdf").string();
    td.write("out.pdf", "old");
    {
        AtomicFile f;
        ASSERT_TRUE(f.open(path, nullptr));
        EXPECT_TRUE(f.write("new ", 4));
        EXPECT_TRUE(f.write("file", 4));
        EXPECT_EQ(td.read("out.pdf"), "old");  // not before the commit
        ASSERT_TRUE(f.commit(nullptr));
    }
    EXPECT_EQ(td.read("out.pdf"), "new file");
    {
        AtomicFile f;  // abandoned: the file stays as it was, no temporary file is left
        ASSERT_TRUE(f.open(path, nullptr));
        f.write("half", 4);
    }
    EXPECT_EQ(td.read("out.pdf"), "new file");
    for (const auto& e : std::filesystem::directory_iterator(td.host(""))) {
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
    }
}

TEST(AtomicFileTest, ADirectoryThatCannotTakeItIsAnError) {
    TempDrives td;
    std::string err;
    AtomicFile f;
    EXPECT_FALSE(f.open(td.host("no/such/dir/out.pdf").string(), &err));
    EXPECT_NE(err.find("no/such/dir/out.pdf"), std::string::npos);
    EXPECT_FALSE(f.write("x", 1));
    EXPECT_FALSE(f.commit(&err));
    td.write("sub/keep", "");
    EXPECT_FALSE(f.open(td.host("sub").string(), &err));  // a directory is no file
    EXPECT_FALSE(host_file_creatable(td.host("sub").string()));
    EXPECT_TRUE(host_file_creatable(td.host("sub/new.pdf").string()));
}

}  // namespace
}  // namespace nj::plat
