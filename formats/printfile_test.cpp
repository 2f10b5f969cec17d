#include "formats/printfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nj::prt {
namespace {

std::vector<unsigned char> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::optional<PrintFile> parse(const std::string& s, ParseError* err_out = nullptr) {
    ParseError err;
    auto f = parse_print_file(bytes(s), err);
    if (err_out) *err_out = err;
    return f;
}

TEST(PrintFile, ReadsSectionsTextsWordsAndEveryArgumentLayout) {
    const std::string src = std::string("//1") +
                            "\xE4"
                            "1"
                            "\xF1"
                            "Total \x83"
                            "\xDF\x2F"
                            "\xE1\x20" +
                            std::string(
                                "\xE2\x0B\x00"
                                "1",
                                4) +
                            "\xE3"
                            "NAME*"
                            "\xF2-\x09"
                            "\xDD"
                            "\xF0" +
                            "//2" +
                            "\xF4"
                            "NJ40-1*"
                            "\xF3\x05";
    auto f = parse(src);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->sections.size(), 2u);
    EXPECT_EQ(f->sections[0].digit, '1');
    EXPECT_EQ(f->sections[1].digit, '2');
    const auto& ops = f->sections[0].ops;
    ASSERT_EQ(ops.size(), 10u);
    EXPECT_EQ(ops[0], Op::make_command(cmd_page, {'1'}));
    EXPECT_EQ(ops[1], Op::make_command(cmd_setup));
    EXPECT_EQ(ops[2], Op::make_text("Total \x83"));          // a dictionary byte stays in the text
    EXPECT_EQ(ops[3], Op::make_command(cmd_column, {'/'}));  // an argument '/' is no marker
    EXPECT_EQ(ops[4], Op::make_command(cmd_field, {0x20}));
    EXPECT_EQ(ops[5], Op::make_command(cmd_check, {0x0B, 0x00, '1'}));
    EXPECT_EQ(ops[6], Op::make_named(cmd_special, "NAME"));
    EXPECT_EQ(ops[7], Op::make_command(cmd_repeat, {'-', 9}));
    EXPECT_EQ(ops[8], Op::make_command(cmd_line_end));
    EXPECT_EQ(ops[9], Op::make_command(cmd_page_end));
    EXPECT_EQ(f->sections[1].ops[0], Op::make_named(cmd_form_name, "NJ40-1"));
    EXPECT_EQ(f->sections[1].ops[1], Op::make_command(cmd_field_alt, {5}));
    EXPECT_EQ(f->sections[1].ops[1].offset, src.size() - 2);

    std::string err;
    auto out = write_print_file(*f, err);
    ASSERT_TRUE(out) << err;
    EXPECT_EQ(*out, bytes(src));
}

// How the '/' rules read short streams: the text and commands of each section.
TEST(PrintFile, SlashRules) {
    struct Case {
        const char* what;
        std::string in;
        std::vector<std::pair<std::optional<unsigned char>, std::string>> texts;
    };
    const std::vector<Case> cases = {
        {"a lone slash is a character", "//1a/b", {{'1', "a/b"}}},
        {"a slash at the end is a character", "//1ab/", {{'1', "ab/"}}},
        {"the byte after a digit is taken as it stands", "//1//2", {{'1', "//2"}}},
        {"bytes in front of the first marker", "ab//2cd", {{std::nullopt, "ab"}, {'2', "cd"}}},
        {"a marker directly after a text", "//1x//2y", {{'1', "x"}, {'2', "y"}}},
        {"an empty file", "", {}},
    };
    for (const auto& c : cases) {
        auto f = parse(c.in);
        ASSERT_TRUE(f) << c.what;
        ASSERT_EQ(f->sections.size(), c.texts.size()) << c.what;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(f->sections[i].digit, c.texts[i].first) << c.what;
            ASSERT_EQ(f->sections[i].ops.size(), 1u) << c.what;
            EXPECT_EQ(f->sections[i].ops[0].bytes, c.texts[i].second) << c.what;
        }
        std::string err;
        auto out = write_print_file(*f, err);
        ASSERT_TRUE(out) << c.what << ": " << err;
        EXPECT_EQ(*out, bytes(c.in)) << c.what;
    }
}

TEST(PrintFile, MarkerFollowedByCommandStartsTheSection) {
    auto f = parse("//2\xDD");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->sections.size(), 1u);
    EXPECT_EQ(f->sections[0].ops[0], Op::make_command(cmd_line_end));
}

TEST(PrintFile, RefusesTruncatedAndOverlongInput) {
    const std::string name89(89, 'N');
    ASSERT_TRUE(parse("//1\xE3" + name89 + "*"));
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"marker without digit", "//"},
        {"column without argument", "//1\xDF"},
        {"check box with two of three arguments", std::string("//1\xE2\x01\x00", 6)},
        {"repeat with one argument", "//1\xF2-"},
        {"page without page character", "//1\xE4"},
        {"special value without '*'", "//1\xE3NAME"},
        {"form name of 90 characters", "//2\xF4" + std::string(90, 'F') + "*"},
    };
    for (const auto& [what, in] : bad) {
        ParseError err;
        EXPECT_FALSE(parse(in, &err)) << what;
        EXPECT_FALSE(err.message.empty()) << what;
    }
}

// An argument byte '/' is read raw while its section is interpreted, but goes through the '/'
// test when the section is skipped: here reading section 2 would find a marker that printing
// section 1 never sees.
TEST(PrintFile, RefusesAFileThatModesReadDifferently) {
    const std::string src =
        "//1\xDF/"
        "/2x";
    const Reading r1 = read_as(bytes(src), '1', '1');
    const Reading r2 = read_as(bytes(src), '2', '1');
    EXPECT_EQ(r1.markers.size(), 1u);
    EXPECT_EQ(r2.markers.size(), 2u);
    ParseError err;
    EXPECT_FALSE(parse(src, &err));
    EXPECT_NE(err.message.find("depend on the mode"), std::string::npos) << err.message;
}

// A file is whole when every reading the interpreter can make of it (any wanted section, the
// left-over section the wanted one or another) ends cleanly and finds the same markers. Short
// files of the bytes that matter, each judged by making all of those readings, must be taken or
// refused by the parser alike.
TEST(PrintFile, AcceptsExactlyTheFilesEveryReadingReadsAlike) {
    const unsigned char alphabet[] = {
        '/', '/', '1', '2', 'x', '*', cmd_column, cmd_special, cmd_repeat, cmd_check, cmd_line_end};
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    int taken = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<unsigned char> in(next() % 13);
        for (auto& b : in) b = alphabet[next() % sizeof alphabet];
        bool whole = true;
        std::optional<Reading> first;
        for (int wanted = 0; wanted < 256 && whole; ++wanted) {
            for (int lead = 0; lead < 2 && whole; ++lead) {
                const auto w = static_cast<unsigned char>(wanted);
                const Reading r = read_as(in, w, lead ? w : static_cast<unsigned char>(w + 1));
                if (!first) first = r;
                whole = !r.truncated && r.markers == first->markers;
            }
        }
        ParseError err;
        const bool parsed = parse_print_file(in, err).has_value();
        EXPECT_EQ(parsed, whole) << std::string(in.begin(), in.end());
        if (!parsed) {
            EXPECT_FALSE(err.message.empty());
        }
        ++(parsed ? taken : refused);
    }
    EXPECT_GT(taken, 1000);
    EXPECT_GT(refused, 1000);
}

TEST(PrintFile, LeadingBytesAreReadOnlyWhenTheLeftOverSectionIsWanted) {
    const std::string src = "\xDF\x2F/1";  // column '/', then text "/1" ... or a marker "//1"
    // Interpreted, 0xDF takes the '/' and "/1" is text; skipped, "//1" is a marker.
    EXPECT_EQ(read_as(bytes(src), '2', '2').markers.size(), 0u);
    EXPECT_EQ(read_as(bytes(src), '2', '1').markers.size(), 1u);
    EXPECT_FALSE(parse(src));
}

TEST(PrintFile, WriteRefusesWhatWouldNotReadBack) {
    auto file_of = [](std::vector<Section> s) { return PrintFile{std::move(s)}; };
    Section s1{'1', {}, 0};
    const std::vector<std::pair<const char*, PrintFile>> bad = {
        {"command byte in a text", file_of({Section{'1', {Op::make_text("a\xDD")}, 0}})},
        {"name holding '*'", file_of({Section{'1', {Op::make_named(cmd_special, "A*B")}, 0}})},
        {"name too long",
         file_of({Section{'1', {Op::make_named(cmd_special, std::string(90, 'x'))}, 0}})},
        {"text ending in '/' before a marker",
         file_of({Section{'1', {Op::make_text("x/")}, 0}, Section{'2', {}, 0}})},
        {"'//' inside a text", file_of({Section{'1', {Op::make_text("a//b")}, 0}})},
        {"leading section not first",
         file_of({s1, Section{std::nullopt, {Op::make_text("x")}, 0}})},
        {"ordinary byte as a command", file_of({Section{'1', {Op::make_command('A')}, 0}})},
    };
    for (const auto& [what, f] : bad) {
        std::string err;
        EXPECT_FALSE(write_print_file(f, err)) << what;
        EXPECT_FALSE(err.empty()) << what;
    }
    // Adjacent texts are one text once written; unused argument bytes are not written.
    PrintFile ok = file_of(
        {Section{'1',
                 {Op::make_text("ab"), Op::make_text("c"), Op::make_command(cmd_field, {7, 9, 9})},
                 0}});
    std::string err;
    auto out = write_print_file(ok, err);
    ASSERT_TRUE(out) << err;
    EXPECT_EQ(*out, bytes("//1abc\xE1\x07"));
    // An empty leading section and empty texts are nothing once written.
    PrintFile empties = file_of(
        {Section{std::nullopt, {Op::make_text("")}, 0},
         Section{
             '1', {Op::make_text(""), Op::make_named(cmd_special, "SSN"), Op::make_text("")}, 0}});
    out = write_print_file(empties, err);
    ASSERT_TRUE(out) << err;
    EXPECT_EQ(*out, bytes("//1\xE3SSN*"));
}

// A text runs to the first command or marker wherever it lies in the text, and no further; the
// bytes next to them (0xDB below the commands, a lone '/') stay in the text. Long texts are read
// several bytes at a time, so the stop is put at every place of the first words of a text.
TEST(PrintFile, ATextEndsAtTheFirstCommandOrMarkerWhereverItLies) {
    for (std::size_t at = 0; at < 20; ++at) {
        const std::string lead(at, 'a'), tail(11, 'z');
        SCOPED_TRACE(at);
        auto f = parse("//1" + lead + "\xDD" + tail);
        ASSERT_TRUE(f);
        std::vector<Op> ops;
        if (at > 0) ops.push_back(Op::make_text(lead));
        ops.push_back(Op::make_command(cmd_line_end));
        ops.push_back(Op::make_text(tail));
        EXPECT_EQ(f->sections[0].ops, ops);

        // (Right after a digit "//" is text: the byte there is taken as it stands.)
        f = parse("//1" + lead + "//2" + tail);
        ASSERT_TRUE(f);
        ASSERT_EQ(f->sections.size(), at > 0 ? 2U : 1U);
        EXPECT_EQ(f->sections.back().ops,
                  std::vector<Op>{Op::make_text(at > 0 ? tail : "//2" + tail)});

        for (const std::string kept : {"\xDB", "/", "\x83"}) {
            f = parse("//1" + lead + kept + tail);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->sections[0].ops, std::vector<Op>{Op::make_text(lead + kept + tail)});
        }

        // The writer finds a command byte in a text wherever it lies, and only a command byte.
        std::string err;
        PrintFile bad{{Section{'1', {Op::make_text(lead + "\xDC" + tail)}, 0}}};
        EXPECT_FALSE(write_print_file(bad, err));
        EXPECT_EQ(err, "a text holds the command byte 220");
        PrintFile good{{Section{'1', {Op::make_text(lead + "\xDB/" + tail)}, 0}}};
        auto out = write_print_file(good, err);
        ASSERT_TRUE(out) << err;
        EXPECT_EQ(*out, bytes("//1" + lead + "\xDB/" + tail));
    }
}

TEST(PrintFile, CommandTables) {
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        if (classify(c) != ByteClass::command) continue;
        const int code = code_of_command(c);
        if (code >= 0 && code != 2 && code != 3) {
            EXPECT_EQ(command_of_code(code), c);
        }
    }
    EXPECT_EQ(command_of_code(7), 0);   // H
    EXPECT_EQ(command_of_code(10), 0);  // K goes only with the page set-up
    EXPECT_TRUE(direct_sendable(0x1B));
    EXPECT_TRUE(direct_sendable(0xE0));
    EXPECT_TRUE(direct_sendable(0xDB));
    EXPECT_FALSE(direct_sendable(0x1A));
    EXPECT_FALSE(direct_sendable(0x80));
    EXPECT_FALSE(direct_sendable(0xDD));
    EXPECT_EQ(find_special_value("NAME"), 0);
    EXPECT_EQ(find_special_value("PT3"), 31);
    EXPECT_EQ(find_special_value("name"), -1);
    EXPECT_EQ(special_value_form("SCHB"), 3);
    EXPECT_EQ(special_value_form("SSN"), 0);
}

}  // namespace
}  // namespace nj::prt
