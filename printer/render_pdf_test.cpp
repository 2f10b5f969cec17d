// PDFs made through the render helper, against the renderer run in this process.
#include "printer/render_pdf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "printer/render_here.h"
#include "testing/drives.h"

namespace nj::emu {
namespace {

// Checks the helper's reply format by writing and reading it back, then runs the real helper and
// compares its results with the same stream rendered in this process. The second test needs the
// helper program built and the font installed.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RenderReplyTest, ReadsBackWhatTheHelperWritesAndNothingElse) {
    RenderResult r;
    r.report = {3, 7, true, false, true};
    r.bytes = 12345;
    r.error = "cannot write /x/y.pdf: No such file or directory";
    RenderResult back;
    ASSERT_TRUE(parse_render_reply(render_reply(r), &back));
    EXPECT_EQ(back.report.pages, 3);
    EXPECT_EQ(back.report.unknown_codes, 7);
    // The three limit flags are compared only through the warning text made from them.
    EXPECT_EQ(back.warning(), r.warning());
    EXPECT_EQ(back.bytes, 12345u);
    EXPECT_EQ(back.error, r.error);

    // In turn: nothing at all, no newline, five figures, seven figures, a flag above 1, a negative
    // count, a letter, and a trailing blank.
    for (const char* bad : {"", "1 2 0 0 0 5", "1 2 0 0 0\n", "1 2 0 0 0 5 6\n", "1 2 3 0 0 5\n",
                            "-1 0 0 0 0 5\n", "1 x 0 0 0 5\n", "1 2 0 0 0 5 \n"}) {
        EXPECT_FALSE(parse_render_reply(bad, &back)) << bad;
    }
}

// The stream's literals are split after some escapes because E and F are hex digits: joined, they
// would become part of the \x1b before them.
TEST(RenderHelperTest, MakesThePdfThisProcessWouldAndNamesWhatFailed) {
    ASSERT_FALSE(render_helper_path().empty()) << "the helper is built beside the tests";
    testing::TempDrives td;
    // Two pages, one code the printer does not know (ESC ~), emphasized text.
    const std::string stream =
        "\x1b@\x1b"
        "E      NJ-1040\x1b"
        "F\r\n\x0c"
        "page 2\x1b~\r\n\x0c";
    const std::string path = td.host("OUT.pdf").string();
    RenderResult got;
    ASSERT_TRUE(render_pdf(stream, Family::epson9, path, &got)) << got.error;
    std::string here;
    RenderResult want;
    ASSERT_TRUE(render_pdf_bytes(stream, Family::epson9, &here, &want)) << want.error;
    const std::string pdf = read_file(path);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // The size in the reply must be that of the file on disk.
    EXPECT_EQ(got.bytes, pdf.size());
    EXPECT_EQ(got.report.pages, want.report.pages);
    EXPECT_EQ(got.report.pages, 2);
    EXPECT_EQ(got.warning(), want.warning());
    // The unknown code in the stream must come back as a warning through the reply.
    EXPECT_FALSE(got.warning().empty());
    EXPECT_EQ(got.error, "");

    // A target that cannot be written: the message the renderer gives, nothing left behind.
    const std::string bad = td.host("no/dir/OUT.pdf").string();
    RenderResult failed;
    EXPECT_FALSE(render_pdf(stream, Family::hp, bad, &failed));
    RenderResult failed_here;
    EXPECT_FALSE(render_pdf_here(stream, Family::hp, bad, &failed_here));
    EXPECT_FALSE(failed.error.empty());
    // Equal texts show that the helper's message crosses the reply unchanged and is not replaced
    // by the general failure message.
    EXPECT_EQ(failed.error, failed_here.error);
    EXPECT_FALSE(std::filesystem::exists(bad));

    // An empty stream still makes a PDF (one blank page).
    RenderResult empty;
    EXPECT_TRUE(render_pdf("", Family::ibm24, td.host("EMPTY.pdf").string(), &empty))
        << empty.error;
    EXPECT_EQ(read_file(td.host("EMPTY.pdf")).substr(0, 5), "%PDF-");
}

}  // namespace
}  // namespace nj::emu
