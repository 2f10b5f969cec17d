// Buffered streams over DOS handles.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/dos.h"
#include "platform/faultfs.h"
#include "testing/drives.h"

namespace nj::plat {

using testing::TempDrives;
namespace {

// Collects bytes until getc() goes negative. A read error ends the loop just as the end of the
// file does, so a caller that must tell them apart checks eof() and error() afterwards, as the
// first test does.
std::string slurp(Stream& s) {
    std::string out;
    for (int c = s.getc(); c >= 0; c = s.getc()) out += static_cast<char>(c);
    return out;
}

// Opening with "w" or "rt" translates nothing: the CR LF pair, the lone LF and the 0x1A byte,
// which DOS text files use as an end mark, all come back unchanged.
TEST(StreamTest, TextIsWrittenAndReadAsBytes) {
    TempDrives td;
    ASSERT_EQ(dos_chdir("C:\\NJ91"), 0);
    Stream out;
    ASSERT_TRUE(out.open("ro91.opt", "w"));  // relative to the current directory
    EXPECT_TRUE(out.puts("A C:\\NJ91\r\n"));
    EXPECT_TRUE(out.putc('B'));
    // The literal is split because a hex escape takes in all the hex digits that follow it;
    // written in one piece, the 'e' of "end" would become part of \x1a.
    EXPECT_TRUE(
        out.puts("\n\x1a"
                 "end"));
    EXPECT_TRUE(out.close());
    EXPECT_EQ(td.read("C/NJ91/RO91.OPT"),
              "A C:\\NJ91\r\nB\n\x1a"
              "end");

    Stream in;
    ASSERT_TRUE(in.open("C:\\NJ91\\RO91.OPT", "rt"));
    EXPECT_EQ(slurp(in),
              "A C:\\NJ91\r\nB\n\x1a"
              "end");
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.error());
    EXPECT_EQ(in.getc(), -1);
    EXPECT_TRUE(in.close());
    EXPECT_TRUE(in.close());  // closing twice is harmless

    Stream missing;
    EXPECT_FALSE(missing.open("C:\\NJ91\\NONE.OPT", "r"));
    EXPECT_EQ(dos_error(), kErrFileNotFound);
    EXPECT_FALSE(missing.is_open());
    EXPECT_EQ(missing.getc(), -1);
}

// Closed streams give their buffers to the next ones: however many are open at once, moved or
// closed in any order, each reads its own file and writes only its own.
TEST(StreamTest, BuffersGivenBackServeTheNextStreamsAlone) {
    TempDrives td;
    constexpr int kStreams = 7;  // more than closed streams keep
    auto name = [](int k) { return "C:\\F" + std::to_string(k) + ".TXT"; };
    // Buffers of the usual size, of the whole-file size, and of a size no stream keeps; texts
    // short, and longer than a usual buffer.
    for (const std::size_t buffer :
         {Stream::kBufferSize, Stream::kWholeFileBuffer, std::size_t{100}}) {
        for (const std::size_t length : {std::size_t{5}, std::size_t{9000}}) {
            SCOPED_TRACE(std::to_string(buffer) + " " + std::to_string(length));
            for (int round = 0; round < 3; ++round) {
                // Length and letter both depend on k, so a stream given another's bytes fails the
                // comparison. With length 5, k = 2 and round = 1 this is seven 'd's. The round
                // shifts the letter, so a stream's text from the round before does not pass
                // either.
                const auto text = [&](int k) {
                    return std::string(length + k, static_cast<char>('a' + k + round));
                };
                Stream s[kStreams];
                for (int k = 0; k < kStreams; ++k) {
                    ASSERT_TRUE(s[k].open(name(k).c_str(), "w", buffer));
                    EXPECT_TRUE(s[k].puts(text(k).c_str()));
                }
                // The text of s[2] now belongs to moved, which is closed in its place below; s[2]
                // itself is then opened again from its moved-from state.
                Stream moved = std::move(s[2]);
                for (int k = kStreams - 1; k >= 0; --k)
                    EXPECT_TRUE((k == 2 ? moved : s[k]).close());
                for (int k = 0; k < kStreams; ++k) {
                    ASSERT_TRUE(s[k].open(name(k).c_str(), "r", buffer));
                    // One byte from each stream makes all seven hold read data at the same time,
                    // before some of them are closed.
                    EXPECT_EQ(s[k].getc(), 'a' + k + round) << k;
                }
                // Streams 0, 2, 4 and 6 give their buffers back while the odd ones are partly
                // read; the odd ones must still deliver the rest of their own text, without the
                // first byte already taken.
                for (int k = 0; k < kStreams; k += 2) s[k].close();
                for (int k = 1; k < kStreams; k += 2) {
                    EXPECT_EQ(slurp(s[k]), text(k).substr(1)) << k;
                }
            }
        }
    }
}

TEST(StreamTest, Modes) {
    TempDrives td;
    td.write("C/F.TXT", "abc");
    struct Case {
        const char* mode;
        bool opens;
        // "r+b" overwrites from the start without truncating, so "abc" becomes "XYc". "wx" is
        // refused because the file exists, and a refused open leaves the contents alone.
        const char* after;  // file contents after writing "XY" (when it opens for writing)
    } cases[] = {
        {"r", true, "abc"},   {"rb", true, "abc"},  {"r+b", true, "XYc"}, {"rb+", true, "XYc"},
        {"w", true, "XY"},    {"w+b", true, "XY"},  {"a", true, "abcXY"}, {"a+", true, "abcXY"},
        {"wx", false, "abc"}, {"rx", false, "abc"}, {"q", false, "abc"},  {"rz", false, "abc"},
        {"", false, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        td.write("C/F.TXT", "abc");
        Stream s;
        ASSERT_EQ(s.open("C:\\F.TXT", c.mode), c.opens);
        if (s.is_open()) {
            std::size_t n = s.write("XY", 2);
            bool writes = c.mode[0] != 'r' || std::string(c.mode).find('+') != std::string::npos;
            EXPECT_EQ(n, writes ? 2u : 0u);
            // Writing to a read-only stream sets the error flag, yet close() still succeeds, since
            // no data was lost.
            EXPECT_EQ(s.error(), !writes);
            EXPECT_EQ(s.close(), true);
        }
        EXPECT_EQ(td.read("C/F.TXT"), c.after);
    }
    Stream fresh;
    EXPECT_TRUE(fresh.open("C:\\NEW.TXT", "wxb"));
    EXPECT_TRUE(fresh.close());
    EXPECT_TRUE(td.exists("C/NEW.TXT"));
}

TEST(StreamTest, UpdateStreamsMixReadsWritesAndSeeks) {
    TempDrives td;
    std::string big(10000, '.');
    // Puts a letter at every hundredth byte, cycling through A to Z, so a misplaced seek shows.
    // Offset 5000 is mark 50, and 50 % 26 = 24 gives 'Y'.
    for (std::size_t i = 0; i < big.size(); i += 100)
        big[i] = static_cast<char>('A' + i / 100 % 26);
    td.write("C/BIG.BIN", big);
    Stream s;
    ASSERT_TRUE(s.open("C:\\BIG.BIN", "r+b"));
    EXPECT_EQ(s.getc(), 'A');
    EXPECT_EQ(s.tell(), 1);
    EXPECT_EQ(s.write("12", 2), 2u);  // lands right after what was read
    EXPECT_EQ(s.tell(), 3);
    // Reading straight after a write, with no seek between, is allowed here, though C's stdio
    // demands one. It continues at byte 3.
    EXPECT_EQ(s.getc(), '.');
    ASSERT_TRUE(s.seek(5000, 0));
    EXPECT_EQ(s.getc(), 'A' + 50 % 26);
    // Origin 1 is the current position: the getc() above moved it to 5001, so this returns to 5000
    // and the '#' replaces the 'Y'.
    ASSERT_TRUE(s.seek(-1, 1));
    EXPECT_EQ(s.write("#", 1), 1u);
    ASSERT_TRUE(s.seek(0, 2));
    EXPECT_EQ(s.tell(), 10000);
    EXPECT_EQ(s.getc(), -1);
    EXPECT_TRUE(s.eof());
    ASSERT_TRUE(s.seek(9999, 0));
    // A successful seek clears the end-of-file state set by the failed getc().
    EXPECT_FALSE(s.eof());
    char tail[8] = {};
    EXPECT_EQ(s.read(tail, sizeof tail), 1u);
    EXPECT_TRUE(s.close());
    big[1] = '1';
    big[2] = '2';
    big[5000] = '#';
    EXPECT_EQ(td.read("C/BIG.BIN"), big);

    // Reading back in large and small pieces across the buffer boundary.
    Stream r;
    ASSERT_TRUE(r.open("C:\\BIG.BIN", "rb"));
    std::string got(10000, '\0');
    EXPECT_EQ(r.read(got.data(), 4095), 4095u);
    EXPECT_EQ(r.getc(), static_cast<unsigned char>(big[4095]));
    // 4095 bytes and one getc() have been taken, so 5904 remain, and the larger request returns
    // just those.
    EXPECT_EQ(r.read(got.data() + 4096, 10000), 10000u - 4096u);
    got[4095] = big[4095];
    EXPECT_EQ(got, big);
}

TEST(StreamTest, FailedWritesAreReportedByClose) {
    TempDrives td;
    struct Case {
        const char* name;
        void (*arm)(FaultFs&);
    } cases[] = {
        {"short write", [](FaultFs& f) { f.short_write(1, 10); }},
        {"full disk", [](FaultFs& f) { f.fail_nth(FsOp::Write, 1, ENOSPC); }},
        {"I/O error", [](FaultFs& f) { f.fail_nth(FsOp::Write, 1, EIO); }},
        {"close", [](FaultFs& f) { f.fail_nth(FsOp::Close, 1, EIO); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s;
        ASSERT_TRUE(s.open("C:\\OUT.TXT", "w"));
        EXPECT_TRUE(s.puts("a line that is longer than ten bytes\r\n"));
        FaultFs faults;
        // Installed after open() and puts(), so that the first write or close counted is the one
        // made by s.close(). The text is still buffered then, which is why puts() could report
        // success.
        set_fileops(&faults);
        c.arm(faults);
        EXPECT_FALSE(s.close());
        // The hook must come out before faults goes out of scope at the end of this pass.
        set_fileops(nullptr);
        // Shows that the armed fault was really met, so close() did not fail for some other
        // reason.
        EXPECT_EQ(faults.fired(), 1);
    }
    // A failure while the buffer fills is seen at once by the writer.
    Stream s;
    ASSERT_TRUE(s.open("C:\\OUT.TXT", "w"));
    FaultFs faults;
    set_fileops(&faults);
    faults.fail_from(FsOp::Write, 1, ENOSPC);
    std::string block(5000, 'x');
    // The block is larger than the buffer, so write() has to go to the disk itself and returns a
    // short count instead of leaving the failure to close().
    EXPECT_LT(s.write(block.data(), block.size()), block.size());
    EXPECT_TRUE(s.error());
    EXPECT_FALSE(s.puts("more"));
    EXPECT_FALSE(s.close());
    set_fileops(nullptr);
}

TEST(StreamTest, ReadErrorsStopGetc) {
    TempDrives td;
    td.write("C/IN.TXT", "abc");
    Stream s;
    ASSERT_TRUE(s.open("C:\\IN.TXT", "r"));
    FaultFs faults;
    set_fileops(&faults);
    faults.fail_nth(FsOp::Read, 1, EIO);
    EXPECT_EQ(s.getc(), -1);
    // getc() returns -1 for an error and for the end alike; the two flags tell them apart.
    EXPECT_TRUE(s.error());
    EXPECT_FALSE(s.eof());
    set_fileops(nullptr);
    s.clear_error();
    // The failed read consumed nothing, so after clear_error() reading starts at the first byte.
    EXPECT_EQ(s.getc(), 'a');
}

TEST(StreamTest, MovingAStreamMovesItsFile) {
    TempDrives td;
    Stream a;
    ASSERT_TRUE(a.open("C:\\M.TXT", "w"));
    EXPECT_TRUE(a.puts("pending"));
    Stream b(std::move(a));
    EXPECT_FALSE(a.is_open());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_TRUE(b.is_open());
    Stream c;
    c = std::move(b);
    // The text written through a reaches the file through c, after one move by construction and
    // one by assignment.
    EXPECT_TRUE(c.close());
    EXPECT_EQ(td.read("C/M.TXT"), "pending");

    int h = dos_open("C:\\M.TXT", kOpenRead);
    // DOS reserves handles 0 to 4 for the standard devices, so a file's handle is at least 5.
    ASSERT_GE(h, 5);
    Stream d;
    // attach() hands the open handle over to the stream, so the caller must not close it as well.
    ASSERT_TRUE(d.attach(h, "rb"));
    EXPECT_EQ(d.getc(), 'p');
    EXPECT_TRUE(d.close());
    EXPECT_EQ(dos_close(h), -1);  // the stream closed the handle
}

}  // namespace
}  // namespace nj::plat
