// The page interpreter: section markers, the commands in line and direct mode, column
// arithmetic with the adjustments, field print texts and thousands separators, Esc, damaged files.
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "print/print_testing.h"

namespace nj::testing {
namespace {

using namespace std::string_literals;

constexpr unsigned char A = 0, B = 1, Y = 2, I = 3, N = 4, M = 5, P = 6, Z = 7, AT = 8, X = 9;

// A hand-made current form: field i has data code codes[i] and width lens[i] over storage of its
// own, so that every print text can be shown.
class InterpTest : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        pr_type1 = '1';
        printer_defaults();
        pr_opt7 = 'N';
        pr_opt11 = 'N';
        pr_opt3 = 'N';
        horiz_adj = 0;
        vert_adj = 0;
        wksheet = 'Y';  // a worksheet: the page start leaves the hand-made form alone
        frminmem = FT_WS2;
        set_addr(FT_WS2);
        std::memset(dsupp, 0, sizeof dsupp);
        form[FT_WS2].dsize = 19;  // 20 fields
    }

    // Field fld of the hand-made form: code, width and the value's storage.
    void field(int fld, unsigned char code, unsigned char len) {
        dsupp[fld] = table1a{5, 5, code, len, 0, nullptr, storage[fld]};
        std::memset(storage[fld], 0, sizeof storage[fld]);
    }
    void value_text(int fld, const std::string& s) {
        std::memset(storage[fld], ' ', dsupp[fld].len);
        std::memcpy(storage[fld], s.data(), s.size());
        storage[fld][dsupp[fld].len] = 0;
    }
    void value_long(int fld, int32_t v) { std::memcpy(storage[fld], &v, sizeof v); }
    void value_int(int fld, int16_t v) { std::memcpy(storage[fld], &v, sizeof v); }

    // Interprets `bytes` reading section `wanted` in mode `mode`; answers what was sent.
    std::string run(const std::string& bytes, char mode = '1', int* result = nullptr,
                    std::size_t run_bytes = BytesReader::whole) {
        format_requested = mode;
        format_tolookfor = mode == '3' ? '2' : mode;
        file_format = 0;
        pcol = escchar_adj = lines_skipped = 0;
        clearline();
        pr_opt10 = 'Y';
        ready_prt();
        EXPECT_EQ(printer, PrintOutput::disk);
        BytesReader r(bytes, run_bytes);
        const int k = interpret_file(r, FT_WS2, 0);
        if (result) *result = k;
        end_output();
        return ldt();
    }

    // One data line: a page start, then `body`, then a line end.
    static std::string page_line(char section, const std::string& body) {
        return "//"s + section +
               "\xE4"
               "1" +
               body + "\xDD";
    }

    char storage[20][160];
};

TEST(Reformat, PutsASeparatorBetweenTheFourthDigitAndTheThreeCopied) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {
             Case{"1234567.89", "1,234,567.89"},
             Case{"-1234.56", "-1,234.56"},
             Case{"   1234.56", "   1,234.56"},
             Case{"    123.45", "     123.45"},
             Case{"      -.05", "       -.05"},
             Case{"          ", "           "},
             Case{"", " "},
             Case{"12345", "12,345"},
             Case{"1234567", "1,234,567"},
         }) {
        char buf[40];
        std::strcpy(buf, c.in);
        reformat(buf);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
    }
}

TEST_F(InterpTest, FieldPrintTextsByType) {
    struct Case {
        unsigned char code;
        unsigned char len;
        int32_t value;
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {A, 10, 0, "JOHN Q", "JOHN Q    "},
        {B, 1, 0, "X", "X"},
        {Y, 1, 0, "Y", "YES"},
        {Y, 1, 0, "N", "NO"},
        {Y, 1, 0, " ", "  "},
        {Y, 1, 0, "_", "  "},
        {I, 4, 12, nullptr, "  12"},
        {I, 4, 0, nullptr, "    "},
        {I, 4, -3, nullptr, "  -3"},
        {N, 6, 1234, nullptr, "  1234"},
        {N, 6, 0, nullptr, "      "},
        {P, 6, 750, nullptr, "  7.50"},
        {AT, 6, 5, nullptr, "   .05"},
        {M, 10, 123456, nullptr, "   1,234.56"},
        {M, 12, 123456, nullptr, "     1,234.56"},
        {M, 10, 0, nullptr, "           "},
        {M, 10, -5, nullptr, "       -.05"},
        {M, 10, 123456789, nullptr, "1,234,567.89"},
        {M, 10, -123456789, nullptr, "-1,234,567.89"},
        {Z, 10, 0, nullptr, "       0.  "},
        {Z, 10, 123456, nullptr, "   1,234.56"},
        {X, 10, 123456, nullptr, "     1,234."},
        {X, 10, 99999, nullptr, "       999."},
        {X, 10, 0, nullptr, "           "},
        {X, 10, 12345678, nullptr, "   123,456."},
        {X, 10, -50, nullptr, "         0."},
    };
    for (const Case& c : cases) {
        field(0, c.code, c.len);
        if (c.text) {
            if (c.code == A) {
                value_text(0, c.text);
            } else {
                storage[0][0] = c.text[0];
            }
        } else if (c.code == I) {
            value_int(0, static_cast<int16_t>(c.value));
        } else {
            value_long(0, c.value);
        }
        // Made, then asked again for the same value.
        for (int again = 0; again < 2; ++again) {
            get_taxval(0);
            EXPECT_STREQ(taxval, c.want) << "code " << int(c.code) << " value " << c.value;
        }
    }
    // A field beyond the form's fields has no text.
    get_taxval(25);
    EXPECT_STREQ(taxval, "");
}

TEST_F(InterpTest, AFieldWiderThanTheValueBufferKeepsTheRightEndOfItsNumber) {
    field(0, M, 120);
    value_long(0, 123456);
    get_taxval(0);
    EXPECT_EQ(std::strlen(taxval), sizeof taxval - 1);
    EXPECT_EQ(std::string(taxval).substr(sizeof taxval - 1 - 8), "1,234.56");
}

TEST_F(InterpTest, ColumnsInEachModeWithTheAdjustments) {
    struct Case {
        char mode;
        int16_t horiz;
        int column;
        std::size_t position;  // of the value in the printed line
    };
    const Case cases[] = {
        {'1', 0, 1, 0}, {'1', 0, 10, 9}, {'1', -5, 10, 9},  // draft ignores the adjustment
        {'2', 0, 1, 0}, {'2', -5, 1, 0}, {'2', -2, 10, 7}, {'2', 3, 10, 12},
        {'3', 0, 1, 0}, {'3', 0, 4, 1},  {'3', 2, 4, 3},
    };
    for (const Case& c : cases) {
        horiz_adj = c.horiz;
        const char section = c.mode == '1' ? '1' : '2';
        const std::string out =
            run(page_line(section, "\xDF"s + static_cast<char>(c.column) + "V"), c.mode);
        EXPECT_EQ(out.find('V'), c.position) << c.mode << " " << c.horiz << " " << c.column;
        EXPECT_EQ(out.size(), 82u);  // 80 columns, CR, LF
    }
}

TEST_F(InterpTest, AnInsertedCodeTakesPositionsButNoColumns) {
    pr_opt7 = 'Y';
    const std::string code_c(reinterpret_cast<const char*>(printer_command[2]));
    ASSERT_EQ(code_c, "\x1b-1");
    const std::string out = run(page_line('1',
                                          "\xEE\xDF\x0A"
                                          "V"));
    EXPECT_EQ(out.substr(0, 3), code_c);
    EXPECT_EQ(out.find('V'), 12u);  // position 12 of the line: column 10 on paper
    EXPECT_EQ(out.size(), 83u + 2);
}

TEST_F(InterpTest, AnInsertedCodeStopsAtTheLinesEnd) {
    // Three code bytes inserted at pcol `at`, of which `taken` find room.
    struct Case {
        int16_t at;
        std::size_t taken;
    };
    const int16_t last = prt::line_positions - 1;
    for (const Case c : {Case{0, 3}, Case{2, 3}, Case{static_cast<int16_t>(last - 2), 3},
                         Case{static_cast<int16_t>(last - 1), 2}, Case{last, 1},
                         Case{static_cast<int16_t>(last + 1), 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.at);
        clearline();
        for (int k = 0; k < prt::line_positions; ++k) line[k] = static_cast<char>('a' + k % 26);
        const std::string before(line, prt::line_positions);
        pcol = c.at;
        escchar_adj = 5;
        static constexpr unsigned char code[] = {'0', '1', '2'};
        putinline(code, sizeof code);
        EXPECT_EQ(pcol, c.at + static_cast<int>(c.taken));
        EXPECT_EQ(escchar_adj, 5 + static_cast<int>(c.taken));
        const std::string after(line, prt::line_positions);
        EXPECT_EQ(line[prt::line_positions], '\0');
        if (c.taken == 0) {
            EXPECT_EQ(after, before);
            continue;
        }
        // What stood from pcol on moves right by the bytes taken; the last of them are lost.
        EXPECT_EQ(after.substr(0, c.at), before.substr(0, c.at));
        EXPECT_EQ(after.substr(c.at, c.taken), std::string("012", c.taken));
        EXPECT_EQ(after.substr(c.at + c.taken),
                  before.substr(c.at, before.size() - c.at - c.taken));
    }
}

TEST_F(InterpTest, UnderlineCodesOnlyWhenAskedOrInGraphicSections) {
    struct Case {
        char underline_codes;
        char section;
        bool sent;
    };
    for (const Case& c : {Case{'N', '1', false}, Case{'Y', '1', true}, Case{'N', '4', true}}) {
        pr_opt7 = c.underline_codes;
        const std::string out = run("//"s + c.section +
                                        "\xEE"
                                        "A\xEF\xDD",
                                    c.section);
        EXPECT_EQ(out.find("\x1b-1") != std::string::npos, c.sent) << c.underline_codes;
        EXPECT_EQ(out.find("\x1b-0") != std::string::npos, c.sent) << c.underline_codes;
    }
}

TEST_F(InterpTest, RepeatsAndUnderlinedBlanks) {
    EXPECT_EQ(run(page_line('1', "\xF2-\x00"s)).substr(0, 2), "- ");
    EXPECT_EQ(run(page_line('1', "\xF2-\x09"s)).substr(0, 11), "---------- ");
    pr_opt7 = 'Y';
    EXPECT_EQ(run(page_line('1', "\xEE\xF2 \x02\xEF"s)).substr(0, 10), "\x1b-1___\x1b-0 ");
    pr_type1 = '5';  // HP printers keep blanks blank under the underline
    printer_defaults();
    const std::string hp = run(page_line('1', "\xEE\xF2 \x02\xEF"s));
    EXPECT_EQ(hp.find('_'), std::string::npos);
}

TEST_F(InterpTest, SectionMarkers) {
    int r = 0;
    // Without the wanted section nothing prints, and the file counts as printed.
    EXPECT_EQ(run("//1abc\xDD//4xyz", '2', &r), "");
    EXPECT_EQ(r, 1);
    // The command right after a marker is the section's first byte.
    EXPECT_EQ(run("//1x\xDD//2\xDF\x03"
                  "B\xDD",
                  '2'),
              "  B" + std::string(77, ' ') + "\r\n");
    // A lone '/' is a character and the byte after it is read as usual.
    EXPECT_EQ(run("//1a/b\xDF\x05"
                  "c\xDD")
                  .substr(0, 5),
              "a/b c");
    // Section 3 is read by no mode.
    for (char mode : {'1', '2', '3', '4'}) EXPECT_EQ(run("//3abc\xDD", mode), "") << mode;
    // Bytes before the first marker count for the section left over from the last file.
    file_format = '1';
    format_requested = format_tolookfor = '1';
    pr_opt10 = 'Y';
    ready_prt();
    BytesReader lead("ab\xDD");
    interpret_file(lead, FT_WS2, 0);
    end_output();
    EXPECT_EQ(ldt().substr(0, 2), "ab");
}

TEST_F(InterpTest, DirectModeSendsAtOnce) {
    const std::string out =
        run("//4\xE4"
            "1\xDF\x04"
            "ab\x1A\xDCz\xDD\xF5\xF0",
            '4');
    // The set-up string is empty; column 4 is a carriage return and three blanks; 0x1A is never
    // sent; a line end is CR LF; 0xF5 goes as it is; the page ends with a form feed.
    EXPECT_EQ(out, "\r   ab\rz\r\n\xF5\x0C");
}

TEST_F(InterpTest, LineEndsPageEndsAndTheVerticalAdjustment) {
    // Data only with vert_adj 2: the first two lines of the page are dropped.
    vert_adj = 2;
    const std::string body =
        "\xE4"
        "1"
        "a\xDD"
        "b\xDD"
        "c\xDD"
        "d\xF0";
    const std::string blank79(79, ' ');
    EXPECT_EQ(run("//2" + body, '2'), "c" + blank79 + "\r\nd" + blank79 + "\r\n\x0C");
    // A negative adjustment sends new lines before the page.
    vert_adj = -2;
    EXPECT_EQ(run("//2" + body, '2').substr(0, 6), "\r\n\r\na ");
    // Draft ignores it; a laser data file ends its page with a new line, not a form feed.
    vert_adj = 2;
    pr_opt11 = 'Y';
    const std::string d = run("//1" + body, '1');
    EXPECT_EQ(d.substr(0, 1), "a");
    EXPECT_EQ(d.substr(d.size() - 4), "\r\n\r\n");
}

TEST_F(InterpTest, PageSetUpSendsItsCodesUnlessALaserDataFileIsMade) {
    std::string want;
    for (int c : {0, 12, 3, 5, 9, 10}) want += reinterpret_cast<const char*>(printer_command[c]);
    EXPECT_EQ(run(page_line('1', "\xF1")).substr(0, want.size()), want);
    pr_opt11 = 'Y';
    EXPECT_EQ(run(page_line('1', "\xF1")).substr(0, 1), " ");
}

TEST_F(InterpTest, ThePageStartSendsTheSetUpStringAndOnHPPrintersCodesAAndK) {
    std::strcpy(pr_setup1, "\\27 E");
    setup_string();
    EXPECT_EQ(run(page_line('1', "v")).substr(0, 4),
              "\x1b"
              "E\rv");
    pr_type1 = '6';
    printer_defaults();
    const std::string a(reinterpret_cast<const char*>(printer_command[0]));
    const std::string k(reinterpret_cast<const char*>(printer_command[10]));
    EXPECT_EQ(run(page_line('1', "v")).substr(0, 3 + a.size() + k.size() + 1),
              "\x1b"
              "E\r" +
                  a + k + "v");
    // Laser mode prints over the laser form: neither the codes nor an HP move.
    const std::string laser = run(page_line('2', "v"), '3');
    EXPECT_EQ(laser.substr(0, 4),
              "\x1b"
              "E\rv");
    // A laser data file gets neither the set-up string nor the HP codes.
    pr_opt11 = 'Y';
    EXPECT_EQ(run(page_line('2', "v"), '2').substr(0, 1), "v");
    // The screen shows the page being built.
    EXPECT_NE(row(9).find("Working on file:"), std::string::npos);
    EXPECT_EQ(row(9).substr(43, 5), "SMITH");
    EXPECT_EQ(row(11).substr(25, 17), "Building page 1 o");
}

TEST_F(InterpTest, HPGraphicLinesMoveByATwelfthOfAnInch) {
    pr_type1 = '5';
    printer_defaults();
    EXPECT_EQ(run("//4a\xDD", '4'), "a\r\x1b&a+60V");
    pr_type1 = '1';
    EXPECT_EQ(run("//4a\xDD", '4'), "a\r\n");
}

TEST_F(InterpTest, ALineWrittenFromItsBufferEndsAsALineWrittenAlone) {
    // A text of n characters in a buffer of `size` bytes: sent with its new line whether or not
    // the buffer has room past it for the new line's bytes, and left a text of n characters.
    struct Case {
        char printer;
        char format;
        std::size_t n;
        std::size_t size;
        std::string ending;
    };
    for (const Case& c : {Case{'1', '1', 0, 1, "\r\n"}, Case{'1', '1', 5, 6, "\r\n"},
                          Case{'1', '1', 5, 7, "\r\n"}, Case{'1', '1', 5, 8, "\r\n"},
                          Case{'1', '4', 198, 200, "\r\n"}, Case{'1', '1', 199, 200, "\r\n"},
                          Case{'5', '4', 5, 200, "\r\x1b&a+60V"}, Case{'5', '2', 5, 200, "\r\n"}}) {
        SCOPED_TRACE(std::to_string(c.n) + " in " + std::to_string(c.size));
        pr_type1 = c.printer;
        printer_defaults();
        file_format = c.format;
        pr_opt10 = 'Y';
        ready_prt();
        std::string text(c.n, 'x');
        for (std::size_t k = 0; k < c.n; ++k) text[k] = static_cast<char>('a' + k % 26);
        std::vector<char> buffer(c.size, '#');
        std::memcpy(buffer.data(), text.c_str(), c.n + 1);
        pr_row = 3;
        writeout(buffer.data(), buffer.size());
        EXPECT_EQ(pr_row, 4);
        EXPECT_EQ(std::string(buffer.data()), text);
        end_output();
        EXPECT_EQ(ldt(), text + c.ending);
    }
}

TEST_F(InterpTest, ValuesChecksAndWords) {
    field(0, M, 10);
    value_long(0, 123456);
    field(1, B, 1);
    storage[1][0] = '3';
    std::string out = run(page_line('1',
                                    "\xE1\x00"s
                                    "|\xF3\x00"s
                                    "|\xE2\x01\x00"
                                    "3|\xE2\x01\x00"
                                    "4|"s));
    EXPECT_EQ(out.substr(0, 29), "   1,234.56|   1,234.56|X||  ");
    // A dictionary word takes its length: the byte after "instruction" is 11 columns on.
    out = run(page_line('1',
                        "\x8A"
                        "X"));
    EXPECT_EQ(out.substr(0, 12), "instructionX");
    // Special values: a name not in the table prints eight blanks.
    out = run(page_line('1', "[\xE3NOSUCH*]"));
    EXPECT_EQ(out.substr(0, 10), "[        ]");
}

TEST_F(InterpTest, PassThroughBytesGoOutAtOnceInLineMode) {
    EXPECT_EQ(run(page_line('1', "ab\xF5\xDE")).substr(0, 4),
              "\xF5\xDE"
              "ab");
}

// A reader holding its bytes at hand lets a run of plain characters, or the bytes of a section
// not printed, go at once; what is sent and the answer are those of reading byte by byte, with
// keys typed before the run (the last an Esc, read by the poll before one of the bytes).
TEST_F(InterpTest, ReadingAheadSendsWhatReadingByteByByteSends) {
    field(0, A, 10);
    value_text(0, "SMITH");
    std::vector<std::string> files = {
        page_line('1', "plain text, a lone / and an end-of-file \x1A byte"),
        "left of the marker //2 other / section //1" + page_line('1', "a") + "after",
        "//4\xE4"
        "1graphic\x1A"
        "bytes/x\xF5"
        "tail\x1A\x1A//1b\xDD",
        page_line('1', std::string(300, 'w')),  // past the end of the line
        page_line('2',
                  "ab\x80"
                  "cd\xE0\x00"
                  "ef\xDF\x30gh"),  // a word, a field, a column
    };
    for (const char* name : {"NJ-1040.P91", "WS2.P91", "NJA.P91", "DOTNJ-10.P91"}) {
        files.push_back(td.read(std::string("C/NJ91/") + name));
        ASSERT_GT(files.back().size(), 100u) << name;
    }
    for (std::size_t f = 0; f < files.size(); ++f) {
        for (const char mode : {'1', '2', '3', '4'}) {
            for (const int typed : {-1, 0, 1, 3, 8}) {
                // Byte by byte first, then with the bytes at hand in runs of a few (markers,
                // names and arguments cut between runs) and whole.
                std::string sent[2];
                int answer[2] = {0, 0};
                const std::size_t runs[] = {0, 1, 2, 3, 7, BytesReader::whole};
                for (const std::size_t run_bytes : runs) {
                    const int at = run_bytes == 0 ? 0 : 1;
                    for (int k = 0; k < typed; ++k) keys({'x'});
                    if (typed >= 0) keys({K_ESC});
                    sent[at] = run(files[f], mode, &answer[at], run_bytes);
                    while (key_waiting()) read_key();
                    if (at == 0) continue;
                    EXPECT_EQ(sent[1], sent[0]) << "file " << f << " mode " << mode << " keys "
                                                << typed << " runs of " << run_bytes;
                    EXPECT_EQ(answer[1], answer[0]) << "file " << f << " mode " << mode;
                }
            }
        }
    }
}

TEST_F(InterpTest, EscStopsAtOnceAndTheLineIsNotSent) {
    keys({'x', K_ESC});
    int r = 0;
    EXPECT_EQ(run(page_line('1', "abc"), '1', &r), "");
    EXPECT_EQ(r, K_ESC);
    keys({'x'});
    EXPECT_NE(run(page_line('1', "abc"), '1', &r), "");
    EXPECT_EQ(r, 'x');
}

// The disk output file is written in large blocks; while it is open, the program's end by a
// signal writes what waits.
TEST_F(InterpTest, PagesWaitingForTheDiskGoOutWhenTheProgramEndsByASignal) {
    pr_opt10 = 'Y';
    ready_prt();
    ASSERT_EQ(printer, PrintOutput::disk);
    writeout("A PAGE");
    EXPECT_EQ(ldt(), "");  // in memory still
    const plat::ConsoleEndHook hook = plat::console_end_hook();
    ASSERT_NE(hook, nullptr);
    hook();
    EXPECT_EQ(ldt(), "A PAGE\r\n");
    end_output();
    EXPECT_EQ(plat::console_end_hook(), nullptr);
    EXPECT_EQ(ldt(), "A PAGE\r\n");
}

TEST_F(InterpTest, APauseBeforeThePageWaitsBeforeAnythingIsSent) {
    pr_opt3 = 'Y';
    pr_opt10 = 'Y';
    format_requested = format_tolookfor = '1';
    file_format = 0;
    ready_prt();
    BytesReader r(page_line('1', "abc"));
    EXPECT_TRUE(runs_dry([&] { interpret_file(r, FT_WS2, 0); }));
    end_output();
    EXPECT_EQ(ldt(), "");
    EXPECT_NE(row(11).find("Ready to print PAGE 1 of"), std::string::npos);
    EXPECT_NE(row(13).find("Strike any when when ready..."), std::string::npos);
}

TEST_F(InterpTest, ADamagedFileStopsCleanly) {
    const std::string long_name(100, 'N');
    struct Case {
        std::string bytes;
        const char* what;
    };
    const Case cases[] = {
        {"//1ab\xDF", "ends inside a column command"},
        {"//1ab\xE2\x01", "ends inside a check box"},
        {"//1ab\xE3NAME", "ends inside a name"},
        {"//1ab\xE3" + long_name + "*d\xDD", "a name longer than its buffer"},
        {"//1\xDF\x00"
         "d\xDD"s,
         "a draft column before the line"},
        {"//1\xDF\xC0"
         "aaaaaaaaaad\xDD"s,
         "text past the end of the line"},
        {"//1" + std::string(20, '\xF2') + "d\xDD", "repeats past the end of the line"},
    };
    for (const Case& c : cases) {
        int r = 0;
        const std::string out = run(c.bytes, '1', &r);
        EXPECT_EQ(r, 1) << c.what;
        EXPECT_EQ(out, "") << c.what;  // the line is not sent, nothing after the damage is read
        EXPECT_LE(std::strlen(pr_field), prt::max_name) << c.what;
    }
}

TEST_F(InterpTest, FormNamesMakeLaserHeadersOrSendTheLaserBackground) {
    pr_opt11 = 'Y';
    EXPECT_EQ(run("//2\xF4NJ40P1*", '2'), "\\\\NJ40P1\r\n");
    pr_opt11 = 'N';
    td.write("C/NJ91/LASER/NJ40P1.HP", "<background>");
    EXPECT_EQ(run("//2\xF4NJ40P1*v\xDD", '3').substr(0, 13), "<background>v");
    EXPECT_EQ(run("//2\xF4NJ40P1*v\xDD", '2').substr(0, 2), "v ");  // other modes: nothing
    std::filesystem::remove(td.host("C/NJ91/LASER/NJ40P1.HP"));
    td.map('B');
    td.write("B/NJ40P1.HP", "<from B>");
    EXPECT_EQ(run("//2\xF4NJ40P1*", '3'), "<from B>");
    std::filesystem::remove(td.host("B/NJ40P1.HP"));
    EXPECT_EQ(run("//2\xF4NJ40P1*v\xDD", '3').substr(0, 2), "v ");
    EXPECT_EQ(status_text(), "Laser Forms Software not installed");
}

// The print file of a form: found in the current directory or on drive B:, named by the form.
class PrintFileTest : public PrintTest {};

TEST_F(PrintFileTest, AMissingPrintFileIsReportedAndEndsTheCopy) {
    new_main(FT_1040);
    std::filesystem::remove(td.host("C/NJ91/NJ-1040.P91"));
    pr_opt10 = 'Y';
    ready_prt();
    struct Case {
        char mode;
        const char* message;
    };
    for (const Case& c : {Case{'1', "Print file for form not found"},
                          Case{'3', "Laser Forms Software not installed"}}) {
        pr_opt2 = c.mode;
        wksheet = 'X';
        errflag = 0;
        EXPECT_EQ(print(0), K_ESC);
        EXPECT_EQ(row(13).substr(25, 29), "Error with    B:NJ-1040.P91  ");
        EXPECT_EQ(status_text(), c.message);
    }
    end_output();
    EXPECT_EQ(ldt(), "");
}

TEST_F(PrintFileTest, NamesByFormAndModeAndDriveB) {
    struct Case {
        int type;
        char mode;
        const char* file;
    };
    new_main(FT_1040);
    const int schb = add_copy(FT_SCHB, 0, field_index(FT_1040, "line18"), "18");
    const int ws = add_copy(FT_WS1, 0, field_index(FT_1040, "line26b"), "26b");
    td.map('B');
    for (const Case& c : {Case{FT_1040, '1', "NJ-1040.P91"}, Case{FT_1040, '4', "DOTNJ-10.P91"},
                          Case{FT_SCHB, '2', "NJA.P91"}, Case{FT_WS1, '1', "WS1.P91"}}) {
        const int copy = c.type == FT_1040 ? 0 : c.type == FT_WS1 ? ws : schb;
        pr_opt2 = pr_opt5 = c.mode;
        wksheet = c.type == FT_1040 ? 'X' : c.type == FT_WS1 ? 'Y' : 'N';
        // Only drive B: has it.
        std::filesystem::remove(td.host(std::string("C/NJ91/") + c.file));
        const std::string tag = std::string("<") + c.file + ">";
        td.write(std::string("B/") + c.file,
                 "//1" + tag + "\xDD//2" + tag + "\xDD//4" + tag + "\xDD");
        pr_opt10 = 'Y';
        ready_prt();
        EXPECT_EQ(print(static_cast<int16_t>(copy)), 1) << c.file;
        end_output();
        EXPECT_NE(ldt().find(tag), std::string::npos) << c.file;
    }
}

}  // namespace
}  // namespace nj::testing
