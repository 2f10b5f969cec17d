// The command line that renders a printer stream to a PDF.
#include "cli/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/drives.h"

namespace nj {
namespace {

int render(std::vector<std::string> args) {
    // The program name goes in before the pointers are taken, because an insertion may move the
    // strings. The by-value vector keeps them alive until render_main returns.
    args.insert(args.begin(), "nj91");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return cli::render_main(static_cast<int>(argv.size()), argv.data(), cli::runners());
}

TEST(RenderCliTest, AStreamBecomesAPdfAndMistakesAreNamed) {
    testing::TempDrives td;
    // The literal is split after each \x1b because E and F are hex digits: unsplit, the escape
    // would take them in.
    td.write("TAX.LDT",
             "\x1bP\x1b"
             "E      NJ-1040\x1b"
             "F\r\n\x0c");
    const std::string ldt = td.host("TAX.LDT").string();
    const std::string pdf = td.host("TAX.pdf").string();
    EXPECT_TRUE(cli::render_requested(
        3,
        std::vector<char*>{nullptr, const_cast<char*>("x"), const_cast<char*>("--render")}.data()));
    // ASSERT stops the test here on failure, as the lines below read the PDF this run writes.
    ASSERT_EQ(render({"--render", ldt, "--printer", "epson9", "-o", pdf}), 0);
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    EXPECT_EQ(render({"--render", ldt, "--printer", "laser", "-o", pdf}), 2);  // no such printer
    EXPECT_EQ(render({"--render", ldt, "--printer", "hp"}), 2);                // no output
    // Status 1 is for files: first an input that does not exist, then an output in a missing
    // directory.
    EXPECT_EQ(render({"--render", td.host("none.LDT").string(), "--printer", "hp", "-o", pdf}), 1);
    EXPECT_EQ(render({"--render", ldt, "--printer", "hp", "-o", td.host("no/dir/x.pdf").string()}),
              1);
}

}  // namespace
}  // namespace nj
