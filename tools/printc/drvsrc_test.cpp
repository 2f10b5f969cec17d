/*
 * Checks the driver compiler from both sides: a good source has to give exact bytes, and bad ones
 * a fitting message. The good source goes the full circle, from source to bytes, to a parsed
 * driver, to a dump and back to the same bytes, so a change to the notation has to be made in both
 * compiler and dumper. The bad sources each carry one mistake and are matched by part of the
 * message, which leaves the rest of the wording free.
 */
#include "tools/printc/drvsrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nj::printtool {
namespace {

// Joins the messages one to a line, both for searching and for showing when a test fails.
std::string errors_of(const DriverResult& r) {
    std::string s;
    for (const auto& d : r.errors) s += d.str() + "\n";
    return s;
}

TEST(DriverCompiler, WritesCodesFromNamesNumbersAndText) {
    const auto r = compile_driver("t.driver",
                                  "# a comment\n"
                                  "driver T.DRV\n"
                                  "A  ESC \"@\"          # reset\n"
                                  "C  ESC \"-\" \"1\"\n"
                                  "K  ESC \"(10U\" ESC \"(s0p10h12v0s0b3T\"\n"
                                  "M  ESC \"A\" 12 ESC \"2\"\n"
                                  "B\n"
                                  "list P 27 75 -1\n"
                                  "blank\n"
                                  "list x23 5\n");
    ASSERT_TRUE(r.ok()) << errors_of(r);
    EXPECT_EQ(r.name, "T.DRV");
    // The 8 lines are five codes, two lists and the blank one.
    EXPECT_EQ(r.summary, "T.DRV: 8 lines, codes 44 of 200 bytes, lists 6 of 250 values");
    // Lines keep the source's order, and each list number is followed by a comma, the last one
    // too. The literal is split after \x1B because a following A or 2 would be read as another hex
    // digit.
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()),
              "A=\"\x1B@\"\nC=\"\x1B-1\"\nK=\"\x1B(10U\x1B(s0p10h12v0s0b3T\"\nM=\"\x1B"
              "A\x0C\x1B"
              "2\"\nB=\"\"\nP=27,75,-1,\n\n#=5,\n");
    const auto back = drv::parse_driver(r.bytes);
    EXPECT_EQ(back, r.driver);
    // Codes count from A as 0, so 10 is K: 5 bytes up to the U and 17 from the second ESC make 22.
    EXPECT_EQ(back.code_line(10)->code.size(), 22u);

    // The dump shows the same codes and compiles back to the same bytes.
    const std::string d = dump_driver(r.bytes, "T.DRV");
    const auto again = compile_driver("dump", d);
    ASSERT_TRUE(again.ok()) << errors_of(again) << d;
    EXPECT_EQ(again.bytes, r.bytes);
    EXPECT_EQ(show_code("\x1B-1"), "ESC \"-1\"");
    EXPECT_EQ(show_code(std::string("\x1B"
                                    "A\x0C \"",
                                    5)),
              "ESC \"A\" FF SP 34");
}

TEST(DriverCompiler, RefusesBadSources) {
    struct Case {
        const char* what;
        std::string source;
        const char* message;
    };
    // In the last case the codes have 120 and 90 bytes: each is below 200, but the 210 together
    // are not.
    const std::vector<Case> cases = {
        {"no driver line", "A ESC\n", "no \"driver\" line"},
        {"unknown token", "driver T.DRV\nA ESCAPE\n", "\"ESCAPE\" is no byte"},
        {"byte over 255", "driver T.DRV\nA 256\n", "\"256\" is no byte"},
        {"0 byte in a code", "driver T.DRV\nA ESC 0\n", "a 0 byte ends a code"},
        {"line feed in a code", "driver T.DRV\nA LF\n", "line end"},
        {"end-of-text byte", "driver T.DRV\nA SUB\n", "0x1A"},
        {"code given twice", "driver T.DRV\nA ESC\nA ESC\n", "given twice"},
        {"list under a code key", "driver T.DRV\nlist C 1\n", "keys A-O give control codes"},
        {"list number over 16 bits", "driver T.DRV\nlist P 40000\n", "16-bit"},
        {"unclosed quote", "driver T.DRV\nA \"abc\n", "quote is not closed"},
        {"key past O", "driver T.DRV\nP ESC\n", "names a code A-O"},
        {"codes over the store",
         "driver T.DRV\nA \"" + std::string(120, 'x') + "\"\nB \"" + std::string(90, 'x') + "\"\n",
         "store of 200"},
    };
    for (const auto& c : cases) {
        const auto r = compile_driver("t.driver", c.source);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_NE(errors_of(r).find(c.message), std::string::npos) << c.what << ": got\n"
                                                                   << errors_of(r);
    }
}

}  // namespace
}  // namespace nj::printtool
