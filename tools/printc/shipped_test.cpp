// The print files and printer drivers the program ships, as the build made them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "print/driverfile.h"
#include "print/printfile.h"
#include "tools/printc/drvsrc.h"
#include "tools/printc/printio.h"
#include "tools/printc/printsrc.h"

#ifndef NJ91_PRINT_DATA_DIR
#error "the build names the folder of the compiled print files"
#endif

namespace nj::printtool {
namespace {

const std::string dir = NJ91_PRINT_DATA_DIR;

std::vector<unsigned char> load(const std::string& name) {
    auto b = read_file(dir + "/" + name);
    EXPECT_TRUE(b) << "missing " << name;
    return b.value_or(std::vector<unsigned char>{});
}

std::vector<std::string> files_with(const std::string& ext) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.size() > 4 && n.substr(n.size() - 4) == ext) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ShippedFiles, DumpCompilesBackToEveryPrintFile) {
    const auto names = files_with(".P91");
    ASSERT_FALSE(names.empty());
    for (const auto& n : names) {
        const auto bytes = load(n);
        const auto d = dump(bytes, DumpOptions{n, 0});
        ASSERT_TRUE(d.ok()) << n << ": " << d.error;
        const auto r = compile(CompileInput{n, d.text, std::nullopt});
        ASSERT_TRUE(r.ok()) << n << ": " << (r.errors.empty() ? "" : r.errors[0].str());
        ASSERT_EQ(r.files.size(), 1u);
        EXPECT_EQ(r.files[0].bytes, bytes) << n;
    }
}
}  // namespace
}  // namespace nj::printtool
