/*
 * Checks the print source compiler, the dumper that reverses it and the text helpers beneath both.
 * Most tests hand a short source string to compile_text and compare either the joined text of
 * errors_of or the exact bytes of the compiled file, sometimes parsing those bytes back into
 * sections and commands. The round-trip tests go the other way: they dump bytes to a source and
 * compile it again. The search and scanning helpers are held against plain loops written here.
 * Only the last test reads files, so it alone depends on the directory the tests run from or on
 * NJ91_TEST_SOURCE.
 */
#include "tools/printc/printsrc.h"
#include "tools/printc/printtext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace nj::printtool {
namespace {

using prt::Op;

// Copies by length through the iterator pair, so bytes 0 inside a print file survive and two files
// can be compared as strings.
std::string as_string(const std::vector<unsigned char>& b) {
    return {b.begin(), b.end()};
}

// Compiles a source under the fixed name test.prt, which is why the expected messages start with
// "test.prt:line:column". The last input, the line table, is left out, so captions are not checked
// here. The catalogue is left out unless a test passes one, and then file names are checked
// against it too.
CompileResult compile_text(const std::string& text,
                           std::optional<std::vector<std::string>> catalogue = std::nullopt) {
    return compile(CompileInput{"test.prt", text, std::move(catalogue), std::nullopt});
}

// Puts each error on its own line and returns an empty string when there are none. Comparing the
// result with an exact text therefore also proves that no further error was reported.
std::string errors_of(const CompileResult& r) {
    std::string s;
    for (const auto& d : r.errors) s += d.str() + "\n";
    return s;
}

const std::string header = "file T.P91\nform 1\nsections 1 2\npage 1 laser T1\n";

// A table of small sources the compiler must refuse, each with the words its message carries.
TEST(PrintCompiler, RefusesBadSources) {
    // The first "|" only marks a row and takes no column, so the 81 letters alone make the row one
    // column too wide.
    const std::string long_row = "|" + std::string(81, 'x') + "\n";
    // One row more than the 60 a page may hold.
    std::string many_rows;
    for (int i = 0; i < 61; ++i) many_rows += "|row\n";
    // One character past the limit of 89 that special value names and form names share.
    const std::string name90(90, 'N');
    // The message is only a part of the expected error text. Wording around it may change without
    // breaking the table, but the quoted words may not.
    struct Case {
        const char* what;
        std::string source;
        const char* message;
    };
    // Many cases stand one step past a limit: a repeat of 257, a laser name of nine characters, a
    // slot of 11 for an amount that needs 12. In the overprinting case the slot fills columns 1 to
    // 5 and "Wages" starts at column 7, so a long name runs into the caption there. In the last
    // case the text "a/" followed by the marker "//2" would give "a///2", where the marker seems
    // to begin one byte early.
    const std::vector<Case> cases = {
        {"unknown field name", header + "|~~~~~~~~~~~\n> line99\nend\n", "has no field \"line99\""},
        {"field number past the map", header + "|~~~~~~~~~~~\n> #114\nend\n",
         "field 114 is not on the NJ-1040"},
        {"field number of another form",
         "file T.P91\nform 10\nsections 1\npage 1\n|~~~\n> #5\nend\n",
         "field 5 is not on the Worksheet 2"},
        {"unknown special value", header + "|~~~~~~~~\n> !NAMES\nend\n",
         "unknown special value \"NAMES\""},
        {"special value in a stream", "file T.P91\nform 1\nsection 1\n|{!ZIP}\nend\n",
         "unknown special value \"ZIP\""},
        {"malformed column", "file T.P91\nform 1\nsection 1\n|{col}\nend\n", "takes 1 argument"},
        {"column 0", "file T.P91\nform 1\nsection 1\n|{col 0}\nend\n", "a column is 1-255"},
        {"unknown item", "file T.P91\nform 1\nsection 1\n|{frobnicate 3}\nend\n", "unknown item"},
        {"unclosed brace", header + "|Total {bold\nend\n", "'{' without '}'"},
        {"bold left on", header + "|{bold}Total\nend\n", "leaves bold on"},
        {"underline left on", header + "|{ul}Total\nend\n", "leaves underline on"},
        {"printer code in a row", header + "|{code I}Total{code J}\nend\n", "only {bold}"},
        {"check box without character", header + "|~\n> ?filstat\nend\n", "?field=c"},
        {"check box on an amount", header + "|~\n> ?line14=1\nend\n", "is a number"},
        {"value written in a row", header + "|{line14}\nend\n", "'~' slots"},
        {"row over 80 columns", header + long_row + "end\n", "81 columns wide"},
        {"page over 60 rows", header + many_rows + "end\n", "more than 60 rows"},
        {"special value name over 89", "file T.P91\nform 0\nsection 1\n|{!" + name90 + "}\nend\n",
         "longer than 89"},
        {"form name over 89", "file T.P91\nform 0\nsection 2\n|{formname " + name90 + "}\nend\n",
         "at most 89"},
        {"repeat over 256", "file T.P91\nform 1\nsection 1\n|{rep - 257}\nend\n", "1-256"},
        {"page number 0", "file T.P91\nform 1\nsections 1\npage 0\n|x\nend\n", "numbered 1-9"},
        {"laser name over 8", "file T.P91\nform 1\nsections 1 2\npage 1 laser NJ1040P12\n|x\nend\n",
         "1-8 characters"},
        {"data section without laser name", "file T.P91\nform 1\nsections 1 2\npage 1\n|x\nend\n",
         "laser form"},
        {"name printing over a caption", header + "|~~~~~ Wages\n> !NAME\nend\n",
         "draft page 1 line 1 column 7: a text prints over what is there"},
        {"amount in a short slot", header + "|~~~~~~~~~~~\n> line14\nend\n",
         "line14 prints an amount in 12 columns; its slot holds 11"},
        {"more items than slots", header + "|~~~~~~~~~~~\n> line14 line15a\nend\n",
         "more items than the row has"},
        {"slot left unbound", header + "|~~~~~~~~~~~  ~~~~~~~~~~~\n> line14\nend\n",
         "2 '~' slots and 1 items"},
        {"text field in a short slot", header + "|~~~~~~~~~~\n> addr\nend\n",
         "addr prints up to 35 characters; its slot holds 10"},
        {"map switched in a slot", "file N.P91\nform 2\nsections 1\npage 1\n|~\n> !SCHB\nend\n",
         "map line"},
        {"schedule field without its map",
         "file N.P91\nform 2\nsections 1\npage 1\n|~~~~~~~~~~~\n> schbsale.0\nend\n",
         "has no field \"schbsale.0\""},
        {"map unknown after a switch on an earlier page",
         "file N.P91\nform 2\nsections 1\npage 1\nmap SCHB\n|~~~~~~~~~~~\n> schbsale.0\nend\n"
         "page 2\n|~~~~~~~~~~~\n> scha1\nend\n",
         "the field map is not known here"},
        {"graphic pages of a schedule",
         "file N.P91\nform 2\nsections 1\ngraphic DOTNJA.P91\npage 1\n|x\nend\n",
         "only for the main forms"},
        {"file name not in DOS form", "file NJ-1040NR.P91\nform 8\n", "DOS name"},
        {"no file line", "form 1\nsection 1\n|x\nend\n", "no \"file\" line"},
        {"unknown line", header + "end\nfoo bar\n", "unknown line \"foo\""},
        {"missing end", header + "|x\n", "missing \"end\""},
        {"field names without a form", "file T.P91\nform 0\nsection 1\n|{line14}\nend\n",
         "field names need a form"},
        {"bad byte in a row", header + "|caf\xC3\xA9\nend\n", "only plain characters"},
        {"command byte written as text", "file T.P91\nform 0\nsection 1\n|{xDD}\nend\n",
         "not an ordinary byte"},
        {"a '/' before a marker", "file T.P91\nform 0\nsection 1\n:a/\nend\nsection 2\n:b\nend\n",
         "cannot be written as a print file"},
    };
    // Each source must fail as a whole: one error is enough to leave the result without files, so
    // a half-compiled print file never comes out. The search passes over other errors reported for
    // the same source.
    for (const auto& c : cases) {
        const auto r = compile_text(c.source);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.files.empty()) << c.what;
        EXPECT_NE(errors_of(r).find(c.message), std::string::npos) << c.what << ": got\n"
                                                                   << errors_of(r);
    }
}

// Every keyword of a stream item, alone on a stream line of a raw section: the command it
// compiles to, or the words of the message refusing it.
TEST(PrintCompiler, StreamKeywordsCompileToTheirCommands) {
    // A case either gives the command bytes or a message. The message defaults to null, which
    // marks an item that must compile.
    struct Case {
        const char* item;
        std::vector<unsigned char> command;  // the command byte and its argument bytes
        const char* message = nullptr;       // refused with these words
    };
    // A repeat stores its count less one, so "rep - 3" ends in the byte 2 and the largest count,
    // 256, still fits in a byte as 255. For "formname NJ1" only the command byte is listed,
    // because the name is kept in the bytes of the command and not among its arguments.
    const std::vector<Case> cases = {
        {"col 12", {prt::cmd_column, 12}},
        {"rep - 3", {prt::cmd_repeat, '-', 2}},
        {"ul", {prt::cmd_underline_on}},
        {"/ul", {prt::cmd_underline_off}},
        {"bold", {prt::cmd_code_E}},
        {"/bold", {prt::cmd_code_F}},
        {"code G", {prt::cmd_code_G}},
        {"code A", {prt::cmd_code_A}},
        {"setup", {prt::cmd_setup}},
        {"endpage", {prt::cmd_page_end}},
        {"sol", {prt::cmd_line_start}},
        {"eol", {prt::cmd_line_end}},
        {"nop", {prt::cmd_nop}},
        {"page 3", {prt::cmd_page, '3'}},
        {"page x41", {prt::cmd_page, 'A'}},
        {"pass F5", {0xF5}},
        {"formname NJ1", {prt::cmd_form_name}},
        {"col", {}, "\"col\" takes 1 argument"},
        {"rep -", {}, "\"rep\" takes 2 arguments"},
        {"nop 1", {}, "\"nop\" takes 0 arguments"},
        {"bold x", {}, "\"bold\" takes 0 arguments"},
        {"col 256", {}, "a column is 1-255"},
        {"rep - 0", {}, "a repeat emits 1-256 characters"},
        {"rep ab 2", {}, "bad repeat character"},
        {"code C", {}, "no command sends code \"C\""},
        {"page ab", {}, "bad page character"},
        {"pass E1", {}, "only DE, E0 and F5-FE"},
        {"formname hex:4", {}, "bad form name"},
        {"cols 1", {}, "unknown item"},
    };
    for (const auto& c : cases) {
        // Form 0 gives the source no field map, so an item here can be compiled without knowing a
        // form. The item stands in braces directly after the colon that opens a stream line.
        const auto r =
            compile_text(std::string("file T.P91\nform 0\nsection 1\n:{") + c.item + "}\nend\n");
        // A refused item has no file to look into, so the case ends after its message is checked.
        if (c.message) {
            EXPECT_NE(errors_of(r).find(c.message), std::string::npos) << c.item << ": got\n"
                                                                       << errors_of(r);
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.item << ": " << errors_of(r);
        prt::ParseError err;
        // The bytes are read back with the print file parser, which shows that the item became
        // exactly one command and not, say, a command with text beside it.
        const auto f = prt::parse_print_file(r.files.at(0).bytes, err);
        ASSERT_TRUE(f) << c.item << ": " << err.message;
        ASSERT_EQ(f->sections.size(), 1u) << c.item;
        ASSERT_EQ(f->sections[0].ops.size(), 1u) << c.item;
        const Op& op = f->sections[0].ops[0];
        std::vector<unsigned char> got = {op.code};
        // Only as many arguments are compared as the table lists. An argument missing from a table
        // entry would go unnoticed, so a new entry has to list them all.
        for (std::size_t k = 1; k < c.command.size(); ++k) got.push_back(op.args[k - 1]);
        EXPECT_EQ(op.kind, Op::command) << c.item;
        EXPECT_EQ(got, c.command) << c.item;
    }
}

// A byte that is not a plain character is refused at its own column, each one, and the plain
// characters around it are still read.
TEST(PrintCompiler, AStreamLineRefusesEachOtherByteWhereItStands) {
    // The string literals are split after \x01 and \x7F because a hex escape takes in every hex
    // digit after it, and "c", "d" and "f" are such digits.
    const auto r = compile_text(
        "file T.P91\nform 0\nsection 1\n:ab\x01"
        "cd{x41}e\x7F"
        "f{{\nend\n");
    // Columns count from 1 with the colon included and follow the source as written: after "ab"
    // the first bad byte is at 4, and {x41} takes up five columns, which puts the second at 13.
    // The whole text is compared, so neither byte may be reported twice.
    EXPECT_EQ(errors_of(r),
              "test.prt:4:4: only plain characters in a stream line; write other bytes as {xNN}\n"
              "test.prt:4:13: only plain characters in a stream line; write other bytes as "
              "{xNN}\n");
    // The same line without them compiles to one text.
    const auto ok = compile_text("file T.P91\nform 0\nsection 1\n:abcd{x41}ef{{\nend\n");
    ASSERT_TRUE(ok.ok()) << errors_of(ok);
    // The letters, the braced byte and the doubled brace join into one run of text after the
    // section marker "//1", and "{{" gives a single brace.
    EXPECT_EQ(as_string(ok.files.at(0).bytes), "//1abcdAef{");
}

// A braced run of bytes, as the dumper writes it and otherwise: the same bytes or the same
// message whichever way it is written.
TEST(PrintCompiler, ARunOfBytesReadsAlikeHoweverItIsSpaced) {
    // One of the two pointers is null in each case: the bytes when the body is refused, the
    // message when it compiles.
    struct Case {
        const char* body;
        const char* bytes;    // the text it compiles to
        const char* message;  // or the message it is refused with
    };
    // Either case of "x" and of the hex digits is read, and blanks or tabs may separate the bytes
    // or follow the last one. Once the first word has the form of a byte, a later bad word is
    // named in the error. With a comma, or with one digit too few, the body is no run of bytes at
    // all and is taken for a field name, which form 0 cannot have.
    const std::vector<Case> cases = {
        {"x41", "A", nullptr},
        {"x41 x42 x7e xB0 xdb x00", "AB~\xB0\xDB", nullptr},
        {"X41 x42", "AB", nullptr},
        {"x41  x42", "AB", nullptr},
        {"x41\tx42", "AB", nullptr},
        {"x41 x42 ", "AB", nullptr},
        {"x41 xDD", nullptr, "\"xDD\" is not an ordinary byte (00-7E, B0-DB)"},
        {"xAF x41", nullptr, "\"xAF\" is not an ordinary byte (00-7E, B0-DB)"},
        {"x41 x4G", nullptr, "\"x4G\" is not an ordinary byte (00-7E, B0-DB)"},
        {"x41 y42", nullptr, "\"y42\" is not an ordinary byte (00-7E, B0-DB)"},
        {"x41,x42", nullptr, "field names need a form; write field numbers as #n"},
        {"x4", nullptr, "field names need a form; write field numbers as #n"},
    };
    for (const auto& c : cases) {
        const auto r =
            compile_text(std::string("file T.P91\nform 0\nsection 1\n:{") + c.body + "}\nend\n");
        if (c.message) {
            // The error points at column 2, the opening brace, even when the bad word stands
            // further along in the run.
            EXPECT_EQ(errors_of(r), std::string("test.prt:4:2: ") + c.message + "\n") << c.body;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.body << ": " << errors_of(r);
        std::string want = std::string("//1") + c.bytes;
        // The expected bytes are a C string, which ends at its first byte 0. The zero that {...
        // x00} compiles to must therefore be added by hand.
        if (std::string_view(c.body).ends_with("x00")) want.push_back('\0');
        EXPECT_EQ(as_string(r.files.at(0).bytes), want) << c.body;
    }
}

// Every word of the dictionary is found as the lowest code that shows it, and a text that is no
// word (a part of one, a word and more, nothing) is not found: as a walk of every code finds.
TEST(PrintText, EachWordIsFoundAsItsLowestCode) {
    // The slow but plain answer: it walks the codes upward and returns at the first match, so a
    // text that two codes show gets the lower one. Codes without a word are passed over, so an
    // empty text is not found.
    auto lowest = [](const std::string& t) {
        for (int c = 0x7F; c <= 0xAF; ++c) {
            const std::string& w = words().of(static_cast<unsigned char>(c));
            if (!w.empty() && w == t) return c;
        }
        return -1;
    };
    int words_found = 0;
    for (int c = 0x7F; c <= 0xAF; ++c) {
        const std::string& w = words().of(static_cast<unsigned char>(c));
        if (w.empty()) continue;
        ++words_found;
        // Near misses of each word are tried as well: one letter more, the first or last letter
        // missing, the last letter changed, a blank in front. Some of these may be words
        // themselves, which is why they are compared with the walk and not simply expected to
        // fail.
        for (const std::string& t : {w, w + "x", w.substr(1), w.substr(0, w.size() - 1),
                                     w.substr(0, w.size() - 1) + "\x01", " " + w}) {
            EXPECT_EQ(words().code_of(t), lowest(t)) << "\"" << t << "\"";
        }
        EXPECT_EQ(words().code_of(w), lowest(w));
        EXPECT_GE(words().code_of(w), 0x7F) << w;
    }
    // Keeps the loop from passing on a nearly empty dictionary; the range 0x7F to 0xAF has 49
    // codes.
    EXPECT_GT(words_found, 40);
    EXPECT_EQ(words().code_of(""), -1);
}

// The run of plain characters a text starts with, at every length and with every byte ending it
// at every place, as a walk of byte by byte finds it.
TEST(PrintText, PlainRunStopsAtTheFirstOtherByteOrTheStop) {
    // One stop is the brace that opens an item, the other an ordinary letter. The filling letter
    // "b" is neither, so a run ends only where the test puts a byte.
    for (const char stop : {'{', 'a'}) {
        // The function reads eight bytes at a time, so lengths up to 19 cover no block, one block
        // and two blocks, each with tails of different lengths.
        for (std::size_t len = 0; len <= 19; ++len) {
            std::string s(len, 'b');
            // The step puts "b" back at the old place before moving on, so just one byte differs
            // from the filling at a time.
            for (std::size_t k = 0; k < len; s[k++] = 'b') {
                for (int c = 0; c < 256; ++c) {
                    s[k] = static_cast<char>(c);
                    std::size_t want = 0;
                    // Bytes from 0x80 up fail one of the two range tests whether char is signed or
                    // not: as negative numbers they are below the blank, as positive ones above
                    // "~".
                    while (want < s.size() && s[want] >= ' ' && s[want] <= '~' && s[want] != stop)
                        ++want;
                    ASSERT_EQ(plain_run(s, stop), want)
                        << "length " << len << ", byte " << c << " at " << k << ", stop " << stop;
                }
            }
            // All places hold "b" again here, so nothing ends the run before the end of the text.
            EXPECT_EQ(plain_run(s, stop), len);
        }
    }
    // A default view has a null data pointer, so this also shows that an empty text is answered
    // without reading memory.
    EXPECT_EQ(plain_run(std::string_view(), '{'), 0u);
}

TEST(PrintCompiler, NamesFilesAsTheProgramOpensThem) {
    // The position in the list is the form number: form 1 is "NJ-1040" and form 8 is "NJ-1040NR".
    const std::vector<std::string> catalogue = {"MENU",      "NJ-1040", "SCH A", "SCH B",
                                                "SCH C",     "LIST",    "WS 1",  "NJ-1040ES",
                                                "NJ-1040NR", "NJ-2450", "WS 2"};
    EXPECT_EQ(print_file_name(1, catalogue[1]), "NJ-1040.P91");
    // A schedule does not get a file named after itself: form 3, "SCH B", opens NJA.P91.
    EXPECT_EQ(print_file_name(3, catalogue[3]), "NJA.P91");
    EXPECT_EQ(print_file_name(6, catalogue[6]), "WS1.P91");
    // The base name is cut to the eight characters DOS allows, which loses the final "R". The
    // blank in "WS 1" above is dropped instead.
    EXPECT_EQ(print_file_name(8, catalogue[8]), "NJ-1040N.P91");
    // "DOT" leaves five of the eight characters for the form, so "NJ-1040" is cut to "NJ-10".
    EXPECT_EQ(graphic_file_name("NJ-1040"), "DOTNJ-10.P91");
    EXPECT_EQ(graphic_file_name("NJ1040NR"), "DOTNJ104.P91");

    // The name is a valid DOS name but belongs to form 1, and the source says form 8. Only the
    // catalogue can show the mismatch.
    const std::string src = "file NJ-1040.P91\nform 8\nsections 1\npage 1\n|x\nend\n";
    const auto r = compile_text(src, catalogue);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(errors_of(r).find("opens its print file as NJ-1040N.P91"), std::string::npos)
        << errors_of(r);
    EXPECT_TRUE(
        compile_text("file NJ-1040N.P91\nform 8\nsections 1\npage 1\n|x\nend\n", catalogue).ok());
}

// A row as the draft and the data-only sections write it: blank gaps of three or more become
// column moves, runs of four or more equal characters repeats, words dictionary codes; the data
// section places every value with a column move and names the page's laser form.
TEST(PrintCompiler, LaysOutARowInBothSections) {
    // Columns are those of the source row, with the braces counted. In the third row {bold} fills
    // columns 5 to 10, so "Total" is moved to column 11 (0x0B). With {/bold} and six blanks after
    // it the check box falls on 29 (0x1D) and the name on 32 (0x20). In the first row the amount
    // follows " 14 " at column 19, so the draft needs no move, while the data section, which has
    // no captions, moves to 0x13.
    const auto r = compile_text(header +
                                "|Wages ........ 14 ~~~~~~~~~~~~\n"
                                "> line14\n"
                                "|\n"
                                "|    {bold}Total{/bold}      ~  ~~~~~~~~~~~~~~~~~~~~~~~~~\n"
                                "> ?filstat=3 !NAME\n"
                                "|\n"
                                "end\n");
    ASSERT_TRUE(r.ok()) << errors_of(r);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].name, "T.P91");
    // "W" "age" "s " is the shortest coding of "Wages "; the bold codes take no print columns.
    const std::string want = std::string("//1") +
                             "\xE4"
                             "1"
                             "W\xACs " +
                             "\xF2."
                             "\x07" +
                             " 14 " + "\xE1\x20" + "\xDD" + "\xDD" +
                             "\xE9"
                             "\xDF\x0B"
                             "\x8E"
                             "\xEA" +
                             "\xDF\x1D" +
                             std::string(
                                 "\xE2\x0B\x20"
                                 "3",
                                 4) +
                             "\xDF\x20" +
                             "\xE3"
                             "NAME*" +
                             "\xF0" + "//2" +
                             "\xE4"
                             "1"
                             "\xF4"
                             "T1*" +
                             "\xDF\x13"
                             "\xE1\x20" +
                             "\xDD"
                             "\xDD" +
                             "\xDF\x1D" +
                             std::string(
                                 "\xE2\x0B\x20"
                                 "3",
                                 4) +
                             "\xDF\x20"
                             "\xE3"
                             "NAME*"
                             "\xF0";
    // The eight dots are written as a repeat with the byte 7. The blank row between the two
    // printed rows costs one more line feed, but the blank row at the end costs nothing: the page
    // end 0xF0 follows the name directly.
    EXPECT_EQ(as_string(r.files[0].bytes), want);
}

TEST(PrintCompiler, MapLinesSwitchTheFieldMap) {
    // Both maps are used on one page, so the switch has to be written into the stream between the
    // rows, as the special value command with the name of the map.
    const auto r = compile_text(
        "file NJA.P91\nform 2\nsections 1\npage 1\n"
        "map SCHA\n|~~~~~~~~~~~~\n> scha1\n"
        "map SCHB\n|~~~~~~~~~~~~ ~~~~~~~~~~~~\n> schbsale.0 schbtot\n"
        "end\n");
    ASSERT_TRUE(r.ok()) << errors_of(r);
    const std::string s = as_string(r.files[0].bytes);
    const std::string want = std::string("//1") +
                             "\xE4"
                             "1"
                             "\xE3"
                             "SCHA*" +
                             "\xE1\x01" + "\xDD" +
                             "\xE3"
                             "SCHB*" +
                             "\xE1\x03" +
                             "\xDF\x0E"
                             "\xE1\x3E" +
                             "\xF0";
    // The second slot starts at column 14, after twelve columns and one blank. That gap is too
    // short to become a move between texts, yet a move is written here (0x0E) because a value
    // stands before it.
    EXPECT_EQ(s, want);
}

// The graphic pages draw the rules of the draft as 9-pin bit images, two bands of six dots a row,
// and print the texts and values over them.
TEST(PrintCompiler, GraphicPagesDrawTheRules) {
    // The "graphic" line asks for a second print file from the same rows. The rows hold a
    // corner-to-corner rule, a vertical rule, an amount and a caption with a hyphen, so rules and
    // ordinary characters have to be told apart.
    const auto r = compile_text(
        "file T.P91\nform 1\nsections 1\ngraphic DOTT.P91\npage 1\n"
        "|+---+\n"
        "|| A ~~~~~~~~~~~~\n"
        "> line14\n"
        "|+---+ NJ-1040 __\n"
        "end\n");
    ASSERT_TRUE(r.ok()) << errors_of(r);
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[1].name, "DOTT.P91");
    prt::ParseError err;
    auto g = prt::parse_print_file(r.files[1].bytes, err);
    ASSERT_TRUE(g) << err.message;
    // The graphic page is in the section with digit 4, and an empty section 1 follows it.
    ASSERT_EQ(g->sections.size(), 2u);
    EXPECT_EQ(g->sections[0].digit, '4');
    EXPECT_EQ(g->sections[1].digit, '1');  // the file does not end in a graphic section
    EXPECT_TRUE(g->sections[1].ops.empty());

    // Flattening the commands back into bytes lets the checks below compare whole stretches of the
    // page, whatever way the parser divided them into texts and commands.
    std::string stream;  // the bytes of section 4, commands as their bytes
    for (const auto& op : g->sections[0].ops) {
        // Image data travels as text, so none of its bytes may be read as a command. The fullest
        // column expected below is 0x7E, which lies just under the dictionary codes that start at
        // 0x7F.
        if (op.kind == Op::text) {
            for (char c : op.bytes) {
                EXPECT_TRUE(prt::direct_sendable(static_cast<unsigned char>(c)) ||
                            prt::classify(static_cast<unsigned char>(c)) == prt::ByteClass::word);
            }
            stream += op.bytes;
        } else {
            stream.push_back(static_cast<char>(op.code));
            // The layout says how many arguments belong to the command. The rest of the argument
            // array is not part of the file and must not reach the stream.
            const auto layout = prt::command_args(op.code);
            const int n = layout == prt::Args::one     ? 1
                          : layout == prt::Args::two   ? 2
                          : layout == prt::Args::three ? 3
                                                       : 0;
            for (int k = 0; k < n; ++k)
                stream.push_back(static_cast<char>(op.args[static_cast<std::size_t>(k)]));
            // In the file a name runs up to a closing "*", which the parsed command does not keep,
            // so it is put back.
            if (layout == prt::Args::name) stream += op.bytes + "*";
        }
    }
    // Row 1: no dots in the upper band; the lower band holds the top rule from the corner's
    // middle (x 2) to the other corner's (x 26), with the corners going down.
    const std::string head = std::string(
        "\xE4"
        "1"
        "\x1B"
        "3"
        "\x12",
        5);
    // After the page command comes ESC 3 with 0x12. On a 9-pin printer that is a line feed of
    // 18/216 inch, half of a normal row, so two bands make one row.
    ASSERT_EQ(stream.substr(0, head.size()), head);
    const std::string band = std::string(
                                 "\xDD\x1B"
                                 "K"
                                 "\x1B",
                                 4) +
                             std::string(3, '\0') + "\x7E" + std::string(24, '\x40') + "\xDD";
    // ESC K is followed by the number of image columns, low byte first: 0x1B and 0 mean 27. The
    // two zeros after that are blank columns, 0x7E at x 2 is the left corner, and 24 columns of
    // 0x40 run on to x 26. The right corner has no arm down because the second row has no rule
    // beneath it.
    EXPECT_EQ(stream.substr(head.size(), band.size()), band);
    // Row 2: the vertical rule in the upper band (an image three columns wide), then the text
    // after a column move (the head stands after the image) and the value one blank further.
    const std::string row2 = std::string(
                                 "\x1B"
                                 "K"
                                 "\x03",
                                 3) +
                             std::string(3, '\0') +
                             "\x7E"
                             "\xDF\x03"
                             "A "
                             "\xE1\x20"
                             "\xDD";
    // The image count is 3, and the first of the three zeros is its high byte, so two blank
    // columns stand before the rule at x 2. The move goes to column 3, where "A" stands in the
    // row.
    EXPECT_NE(stream.find(row2), std::string::npos);
    // Row 3: the caption prints, its hyphen is no rule; the underscores are a rule at the bottom.
    EXPECT_NE(stream.find("NJ-1040"), std::string::npos);
    // The underscores must be gone from the text, or they would print over the rule drawn in their
    // place.
    EXPECT_EQ(stream.find("__"), std::string::npos);
    // The page goes back to 6 lines an inch before its form feed.
    EXPECT_EQ(stream.substr(stream.size() - 2), "\xE6\xF0");
}

TEST(PrintCompiler, DictionaryCodingIsShortestAndExact) {
    // The list mixes sentences with many words, a text with no dictionary word to be expected, and
    // the empty text, whose coding is empty as well.
    const std::vector<std::string> texts = {"Enter the total income from line 14",
                                            "Schedule A",
                                            "Spouse's social security number",
                                            "==> Amount",
                                            "xyz",
                                            ""};
    for (const auto& t : texts) {
        const std::string coded = encode_words(t);
        EXPECT_EQ(expand_words(coded), t);
        // A letter without a word costs one byte as itself, so coding can never make a text
        // longer.
        EXPECT_LE(coded.size(), t.size());
        // A command byte in the coded text would break off the text in the print file and start a
        // command.
        for (char c : coded)
            EXPECT_NE(prt::classify(static_cast<unsigned char>(c)), prt::ByteClass::command);
    }
    EXPECT_EQ(encode_words("line"), "\x80");
    EXPECT_EQ(encode_words("instruction"), "\x8A");
    EXPECT_LT(encode_words(texts[0]).size(), texts[0].size() - 10);
}

// Any print file the format accepts dumps to a source that compiles back to its bytes.
// A dumped text line takes characters while it holds at most 100 (a brace written twice), and
// compiles back to the bytes it shows.
TEST(PrintCompiler, ADumpedLineTakesAHundredAndOneCharacters) {
    // The text is long enough to be split twice, and its brace and two unprintable bytes test the
    // forms that take more characters in the source than in the file.
    const std::string in = "//1" + std::string(150, 'a') + "{" + std::string(60, 'b') + "\x01\x02" +
                           std::string(30, 'c');
    const std::vector<unsigned char> bytes(in.begin(), in.end());
    const auto d = dump(bytes, DumpOptions{"LONG.P91", 0});
    ASSERT_TRUE(d.ok()) << d.error;
    // Takes what follows the section line; 10 is the length of "section 1" with its line end.
    const std::string body = d.text.substr(d.text.find("section 1\n") + 10);
    // The first line takes 101 letters, since the one added at 100 still goes in. The second holds
    // 49 letters, the doubled brace counted as two, and 50 more, again 101. The third takes the
    // remaining 10, the two bytes in one pair of braces and the last 30.
    EXPECT_EQ(body, ":" + std::string(101, 'a') + "\n:" + std::string(49, 'a') + "{{" +
                        std::string(50, 'b') + "\n:" + std::string(10, 'b') + "{x01 x02}" +
                        std::string(30, 'c') + "\nend\n");
    const auto c = compile_text(d.text);
    ASSERT_TRUE(c.ok()) << errors_of(c);
    EXPECT_EQ(c.files.at(0).bytes, bytes);
}

TEST(PrintCompiler, DumpCompilesBackToTheSameBytes) {
    // The generator starts from a fixed seed and its sequence is fixed by the standard, so a
    // failure comes back with the same file on each run. pick(n) gives 0 to n - 1.
    std::mt19937 rng(1991);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::vector<unsigned char> commands = {
        0xDC, 0xDD, 0xDE, 0xDF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA,
        0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xFA, 0xFE, 0xFF};
    int checked = 0;
    for (int n = 0; n < 400; ++n) {
        prt::PrintFile f;
        const int sections = 1 + pick(3);
        for (int s = 0; s < sections; ++s) {
            prt::Section sec;
            // About a quarter of the files start with the digit byte 0x05 in place of "1" to "4".
            // It is tried only for the first section.
            sec.digit = static_cast<unsigned char>(s == 0 && pick(4) == 0 ? 0x05 : '1' + pick(4));
            const int ops = pick(12);
            for (int k = 0; k < ops; ++k) {
                if (pick(2) == 0) {
                    std::string t;
                    for (int c = 1 + pick(6); c > 0; --c) {
                        unsigned char b;
                        // A byte is drawn again while it is a command, since in the file it would
                        // not be read as part of the text.
                        do b = static_cast<unsigned char>(rng());
                        while (prt::classify(b) == prt::ByteClass::command);
                        t.push_back(static_cast<char>(b));
                    }
                    sec.ops.push_back(Op::make_text(t));
                } else {
                    const unsigned char c =
                        commands[static_cast<std::size_t>(pick(static_cast<int>(commands.size())))];
                    if (prt::command_args(c) == prt::Args::name) {
                        std::string name;
                        for (int i = pick(8); i > 0; --i) {
                            char ch;
                            // The "*" closes a name in the file, so a name containing one would
                            // end early. Other bytes may occur, and the name may also be empty.
                            do ch = static_cast<char>(rng());
                            while (ch == '*');
                            name.push_back(ch);
                        }
                        sec.ops.push_back(Op::make_named(c, name));
                    } else {
                        // Three random arguments are handed over whatever the command takes; its
                        // layout decides how many count.
                        sec.ops.push_back(Op::make_command(c, {static_cast<unsigned char>(rng()),
                                                               static_cast<unsigned char>(rng()),
                                                               static_cast<unsigned char>(rng())}));
                    }
                }
            }
            f.sections.push_back(std::move(sec));
        }
        std::string err;
        auto bytes = prt::write_print_file(f, err);
        if (!bytes) continue;  // a random '/' next to a marker: not a print file
        const auto d = dump(*bytes, DumpOptions{"R.P91", 0});
        ASSERT_TRUE(d.ok()) << d.error;
        const auto r = compile_text(d.text);
        ASSERT_TRUE(r.ok()) << errors_of(r) << d.text;
        // Bytes are compared and not the lists of commands, because two texts drawn one after the
        // other join in the file and come back as one.
        ASSERT_EQ(r.files[0].bytes, *bytes) << d.text;
        ++checked;
    }
    // Files that could not be written are skipped above, so this makes sure that more than half of
    // the 400 were really compared.
    EXPECT_GT(checked, 200);
}

// Reads a whole file in binary mode, so line ends stay as they are on disk. A file that cannot be
// opened gives an empty string and no error; the caller has to check for that. Without
// NJ91_TEST_SOURCE the path is taken from the current directory.
std::string source_file(const std::string& rel) {
    const char* root = std::getenv("NJ91_TEST_SOURCE");
    std::ifstream in(std::string(root ? root : ".") + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped resident return against the shipped line table, then with the caption line 22
// carried before the lines were settled: the compile fails, naming the field and both captions.
TEST(LineTableCheck, APrintFileCaptioningAFieldOtherwiseFailsToCompile) {
    std::vector<std::string> errors;
    const auto lines =
        captool::parse_line_table(source_file("data/lines.txt"), "lines.txt", errors);
    // The list of errors is tested before its first entry is taken, because front() on an empty
    // vector is undefined.
    ASSERT_TRUE(lines) << (errors.empty() ? "" : errors.front());
    std::string src = source_file("data/print/nj1040.prt");
    ASSERT_FALSE(src.empty());
    // The unchanged source must compile with the table first. Otherwise the failure below could
    // have another cause than the new caption.
    EXPECT_EQ(errors_of(compile(CompileInput{"nj1040.prt", src, std::nullopt, lines})), "");

    const std::string right = "| 22  Net gambling winnings ...................................  22";
    const std::string wrong = "| 22  Net pro rata share of S corporation income ..............  22";
    // If the caption in the data file is ever reworded, the test stops here instead of compiling
    // an unchanged source.
    const auto at = src.find(right);
    ASSERT_NE(at, std::string::npos);
    src.replace(at, right.size(), wrong);
    const auto r = compile(CompileInput{"nj1040.prt", src, std::nullopt, lines});
    // Exactly one error: the changed caption touches one field and must not upset the rest of the
    // form.
    ASSERT_EQ(r.errors.size(), 1u) << errors_of(r);
    // The caption is quoted in a tidied form: the two blanks after "22" are one, and the dots and
    // the number at the end of the row are left out. The message goes on with the place in
    // lines.txt.
    EXPECT_NE(r.errors[0].message.find(
                  "line22 is captioned \"22 Net pro rata share of S corporation income\"; "
                  "lines.txt:"),
              std::string::npos)
        << r.errors[0].message;
    EXPECT_TRUE(r.files.empty());
    // Without the table the same source compiles: the table is what holds the two together.
    EXPECT_TRUE(compile(CompileInput{"nj1040.prt", src, std::nullopt, std::nullopt}).ok());
}

}  // namespace
}  // namespace nj::printtool
