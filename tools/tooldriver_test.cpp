/*
 * Tests the command line parser with a table of cases, and the handling of outputs with real files
 * in a temporary directory. The second test is one sequence: a good write, a leftover file, a
 * failed read, then the failure that must clear both outputs.
 */
#include "tools/tooldriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace nj::tools {
namespace {

namespace fs = std::filesystem;

// A command line as main receives it.
struct Argv {
    // The pointers are taken after the words have moved into words_, and words_ is not changed
    // afterwards, so they stay valid as long as this object. A copy would still point into the
    // words of the object it was copied from.
    explicit Argv(std::vector<std::string> words) : words_(std::move(words)) {
        for (auto& w : words_) ptrs_.push_back(w.data());
    }
    int argc() { return static_cast<int>(ptrs_.size()); }
    char** argv() { return ptrs_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char*> ptrs_;
};

TEST(ToolDriver, CommandLineTakesItsOptionsAndOneInput) {
    struct Case {
        std::vector<std::string> words;
        bool ok;
        const char* input;
        const char* output;
        bool verbose;
        std::size_t outputs;
    } cases[] = {
        {{"t", "a.src", "-o", "out", "-v"}, true, "a.src", "out", true, 0},
        {{"t", "-o", "out", "a.src", "--outputs", "X.P91", "Y.P91", "-v"},
         true,
         "a.src",
         "out",
         true,
         2},
        {{"t", "--outputs", "X", "a.src"}, true, "", "", false, 2},  // a list takes the words
        {{"t", "a.src", "-o"}, false, "a.src", "", false, 0},        // -o without its value
        {{"t", "a.src", "b.src"}, false, "a.src", "", false, 0},     // a second input
        {{"t", "a.src", "--unknown"}, false, "a.src", "", false, 0},
        {{"t", "-"}, false, "", "", false, 0},
        {{"t"}, true, "", "", false, 0},
    };
    // Each case gets fresh variables, because parse adds to what it is given and takes an input
    // only while that string is empty.
    for (auto& c : cases) {
        SCOPED_TRACE(c.words.size() > 1 ? c.words[1] + " " + c.words.back() : "none");
        Tool tool("t", "usage: t");
        Argv a(c.words);
        std::string input, output;
        bool verbose = false;
        std::vector<std::string> outputs;
        // The fields go by position: name, value, flag, list. A nullptr skips the kinds before the
        // one wanted.
        EXPECT_EQ(tool.parse(a.argc(), a.argv(),
                             {{"-o", &output},
                              {"-v", nullptr, &verbose},
                              {"--outputs", nullptr, nullptr, &outputs}},
                             input),
                  c.ok);
        // Checked for refused lines too: "a.src b.src" fails at the second word, yet input keeps
        // "a.src".
        EXPECT_EQ(input, c.input);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(verbose, c.verbose);
        EXPECT_EQ(outputs.size(), c.outputs);
    }
}

// A failed run answers 1 and takes away every output it was to write, whatever an earlier run
// left there; a written output is whole, with nothing beside it.
TEST(ToolDriver, FailureRemovesTheOutputsAndWritingLeavesNoWorkFile) {
    // The random number keeps runs that share the temporary directory apart.
    const fs::path dir =
        fs::temp_directory_path() / ("nj91-tooldriver-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const std::string a = (dir / "A.P91").string(), b = (dir / "B.P91").string();
    Tool tool("t", "usage: t");
    // Both paths are registered first, though only the first is written through the tool; the
    // second stands for a file left by an earlier run.
    tool.output(a);
    tool.output(b);
    ASSERT_TRUE(tool.write(a, std::string("new")));
    std::ifstream in(a, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "new");
    EXPECT_FALSE(fs::exists(a + ".tmp"));
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // failure has to remove it.
    std::ofstream(b) << "stale";

    EXPECT_FALSE(tool.read((dir / "missing.src").string()));
    EXPECT_EQ(tool.fail("no good"), 1);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(tool.usage(), 2);
    // The parent directories do not exist, and write is expected to report that rather than create
    // them.
    EXPECT_FALSE(tool.write((dir / "no" / "such" / "dir").string(), std::string("x")));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace nj::tools
