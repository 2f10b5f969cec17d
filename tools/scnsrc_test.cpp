/*
 * Runs the screen-source compiler, the dumper and the text encoding on small inputs held in
 * memory. Sources go through compile_text; an accepted one is judged by its bytes, some of them
 * parsed back into items with scn::parse_screen, and a refused one by a fragment of its messages.
 * The dumper is held to a round trip: bytes are dumped, the dump is compiled again, and both byte
 * strings must match. The tests share helpers and constant text but no changing state, so their
 * order does not matter.
 */
#include "tools/scnsrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nj::scntool {
namespace {

using Bytes = std::vector<unsigned char>;

// Both optional inputs stay unset unless a test passes them, so a plain call compiles with neither
// a slot-0 label limit nor a catalogue to check descriptions against.
CompileResult compile_text(const std::string& text, std::optional<std::size_t> slot0 = {},
                           std::optional<scn::Catalogue> catalogue = {}) {
    CompileInput in;
    in.name = "test.scn";
    in.text = text;
    in.slot0_labels = slot0;
    in.catalogue = std::move(catalogue);
    return compile(in);
}

// Joins the text of the whole error list, so a search for a fragment succeeds whichever error
// carries it, not just the first. The result is empty when compilation succeeded, which makes it
// harmless as a failure note.
std::string messages(const CompileResult& r) {
    std::string s;
    for (const auto& d : r.errors) s += d.str() + "\n";
    return s;
}

// Reads compiled bytes back under the menu-screen limits. A fatal ASSERT cannot be used in a
// function that returns a value, so a parse failure is recorded and an empty screen returned;
// callers must therefore assert the page or item count before they index into the result.
scn::Screen screen_of(const CompileResult& r) {
    scn::ParseError err;
    auto s = scn::parse_screen(std::span<const unsigned char>(r.bytes), scn::menu_limits, err);
    EXPECT_TRUE(s) << err.message;
    return s ? *s : scn::Screen{};
}

// A page drawn with every element of the notation.
const char* const drawn_page = R"(menu-screens
page 3
window 5 10 12 40
style 2
##|....+....1....+....2....+....3....+....4
 5|         ╔════════ Title ══════════════╗
 6|         ║ Name     {________}         ║
 7|         ║ [1  First]  [Q  Quit]       ║
 8|         ║ <<<< and é ──────           ║
 9|         ║ Amount {______}             ║
 ~|           3
10|         ║ Enter the total  {__}       ║
11|         ║                             ║
12|         ╚═════════════════════════════╝
20|{_}
name   A 8 label DIR
amount $ 6 supform 5 label 15a
code   I 2 skip
mark   B 1
)";

// Columns count from 1 just after the bar, and brackets and braces take up a column without being
// part of the item. In row 6 the opening brace is at column 21, so the field starts at 22; in row
// 7 the bracket is at 12, so the choice starts at 13. Texts and fields are each expected in
// reading order, top to bottom and left to right.
TEST(Compiler, DrawnPageBecomesTheItemsItShows) {
    const CompileResult r = compile_text(drawn_page);
    ASSERT_TRUE(r.ok()) << messages(r);
    const scn::Screen s = screen_of(r);
    ASSERT_EQ(s.pages.size(), 1u);
    const auto texts = s.pages[0].texts();
    const auto fields = s.pages[0].fields();
    ASSERT_EQ(texts.size(), 7u);
    // The window command leads, with the title drawn on the frame after it.
    EXPECT_EQ(texts[0]->row, 5);
    // The frame corner is at column 10 and eight line characters fill 11 to 18, so 19 is the blank
    // before the title. That blank is the fourteenth byte compared below, after the 13 bytes of
    // the window command.
    EXPECT_EQ(texts[0]->col, 19);
    EXPECT_EQ(texts[0]->bytes.substr(0, 14), "@ 05 10 12 40 ");
    EXPECT_EQ(texts[0]->style(), 2);
    EXPECT_EQ(texts[1]->bytes, "Name");
    EXPECT_TRUE(texts[2]->is_choice());
    EXPECT_EQ(texts[2]->col, 13);
    EXPECT_EQ(texts[3]->col, 25);
    EXPECT_EQ(texts[2]->bytes, "1  First");  // no dictionary codes in a menu choice
    EXPECT_EQ(texts[3]->bytes, "Q  Quit");
    // "<" and é (code 0x82) can only be runs; six equal characters make one run.
    EXPECT_EQ(texts[4]->bytes, std::string("<\x04<") + " \xA4 <\x01\x82 <\x06\xC4");
    EXPECT_EQ(texts[5]->bytes, "\x95");  // "Amount"
    // The digit 3 in the "~" row stands at column 12, right below the first letter of "Amount",
    // and replaces the page's style 2 for this text.
    EXPECT_EQ(texts[5]->style(), 3);
    EXPECT_EQ(texts[6]->bytes, "E\x8F \x82 \x9E");  // "Enter the total" with dictionary codes
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0]->row, 6);
    EXPECT_EQ(fields[0]->col, 22);
    EXPECT_EQ(fields[0]->len(), 8);
    EXPECT_EQ(fields[0]->dcode(), 0x40);  // inside the window
    EXPECT_EQ(fields[0]->supform_type(), 0);
    EXPECT_EQ(fields[0]->label, "DIR");
    EXPECT_EQ(fields[1]->letter(), '$');
    EXPECT_EQ(fields[1]->supform_type(), 5);
    // 0x40 comes from lying inside the window and 0x80 from the skip flag; the data letter
    // supplies the rest.
    EXPECT_EQ(fields[2]->dcode(), 0x40 | 0x80 | scn::kind_I);
    EXPECT_EQ(fields[3]->row, 20);
    EXPECT_EQ(fields[3]->dcode(), scn::kind_B);  // outside the window
}

// Declaration order decides field order. The pinned field claims the drawing at row 3, column 10,
// although it is second on the canvas; the unpinned ones then take what is left in reading order,
// 3,3 and 4,3. The widths 3, 2 and 1 differ, so a wrong pairing would also fail the width check.
TEST(Compiler, PinnedFieldsTakeTheirPlaceInFieldOrder) {
    const char* src = R"(menu-screens
page 1
 3| {__}   {___}
 4| {_}
second A 3 at 3,10
first  A 2
third  A 1
)";
    const CompileResult r = compile_text(src);
    ASSERT_TRUE(r.ok()) << messages(r);
    const scn::Screen s = screen_of(r);
    const auto fields = s.all_fields();
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0]->col, 10);
    EXPECT_EQ(fields[1]->col, 3);
    EXPECT_EQ(fields[2]->row, 4);
}

// The listed form bypasses the canvas: positions and numbers go out as written, and 0xFF closes
// each item, even a field without a label. In the raw string literal the \x01 reaches the compiler
// as four characters, and the compiler turns it into the single byte 1. With no-end-marker the
// output stops at the last item's 0xFF.
TEST(Compiler, ListedItemsAreWrittenAsGiven) {
    const char* src = R"(menu-screens
no-end-marker
page 2
raw text 3 4 0x4A "A\x01B"
raw field 3 9 0x25 0x8C supform 2
raw text 4 4 0x0B "Y"
)";
    const CompileResult r = compile_text(src);
    ASSERT_TRUE(r.ok()) << messages(r);
    const Bytes expected = {0x2D, 2,    3,    4, 0x4A, 'A', 1, 'B',  0xFF, 3,
                            9,    0x25, 0x8C, 2, 0xFF, 4,   4, 0x0B, 'Y',  0xFF};
    EXPECT_EQ(r.bytes, expected);
}

TEST(Compiler, RefusesBadSourcesWithAClearMessage) {
    // Repeats one item on a single page, to step just past a count limit: 256 items where 255 are
    // allowed.
    auto many = [](const std::string& item, int n) {
        std::string s = "menu-screens\npage 1\n";
        for (int i = 0; i < n; ++i) s += item + "\n";
        return s;
    };
    // A text of 39 characters takes 40 bytes with its closing byte, so 100 of them would fill the
    // 4000 bytes exactly and the 101 used below need 4040. Counting characters alone would give
    // 3939 and miss the limit.
    const std::string long_text = "raw text 2 2 0x0A \"" + std::string(39, 'x') + "\"";
    // Each message is a fragment, so wording may change around it. The label case is the one that
    // sets slot0: "DIR" and its NUL need 4 bytes where 3 are allowed. The euro sign does not exist
    // in code page 437, while the no-break space does, as 0xFF, the byte that ends an item, so the
    // two need different messages.
    const struct {
        const char* name;
        std::string source;
        const char* message;
        std::optional<std::size_t> slot0;
    } cases[] = {
        {"empty", "", "empty source", {}},
        {"no kind", "page 1\n", "begins with", {}},
        {"page 26", "menu-screens\npage 26\n", "0-25", {}},
        {"pages out of order", "menu-screens\npage 2\npage 1\n", "increasing order", {}},
        {"no page", "menu-screens\n", "at least one page", {}},
        {"row 26", "menu-screens\npage 1\n26|x\n", "numbered 1-25", {}},
        {"row drawn twice", "menu-screens\npage 1\n 3|x\n 3|y\n", "twice", {}},
        {"past column 80",
         "menu-screens\npage 1\n 3|" + std::string(81, 'x') + "\n",
         "column 80",
         {}},
        {"tab", "menu-screens\npage 1\n 3|a\tb\n", "tab", {}},
        {"not code page 437", "menu-screens\npage 1\n 3|price €5\n", "code page 437", {}},
        {"no-break space", "menu-screens\npage 1\n 3|a\u00A0b\n", "cannot be stored", {}},
        {"window row missing",
         "menu-screens\npage 1\nwindow 3 3 5 9\n 3|  ╔═════╗\n 5|  ╚═════╝\n",
         "not drawn",
         {}},
        {"window side missing",
         "menu-screens\npage 1\nwindow 3 3 5 9\n 3|  ╔═════╗\n 4|  ║\n 5|  ╚═════╝\n",
         "not drawn",
         {}},
        {"frame broken by a blank",
         "menu-screens\npage 1\nwindow 3 3 5 9\n 3|  ╔═════╗\n 4|        ║\n 5|  ╚═════╝\n",
         "not drawn here",
         {}},
        {"field not declared", "menu-screens\npage 1\n 3| {___}\n", "not declared", {}},
        {"field not drawn", "menu-screens\npage 1\n 3| x\nf A 3\n", "not drawn", {}},
        {"width differs", "menu-screens\npage 1\n 3| {___}\nf A 4\n", "wide", {}},
        {"unknown letter", "menu-screens\npage 1\n 3| {___}\nf Q 3\n", "data letter", {}},
        {"unknown flag", "menu-screens\npage 1\n 3| {___}\nf A 3 bold\n", "unknown field flag", {}},
        {"supform 11", "menu-screens\npage 1\n 3| {___}\nf A 3 supform 11\n", "0-10", {}},
        {"long label on a supported line",
         "menu-screens\npage 1\n 3| {___}\nf $ 3 supform 5 label 15ab\n",
         "longer than 3",
         {}},
        {"pinned where nothing is drawn",
         "menu-screens\npage 1\n 3| {___}\nf A 3 at 3,5\n",
         "no field is drawn",
         {}},
        {"choice without its bracket", "menu-screens\npage 1\n 3| [1 Open\n", "without its", {}},
        {"field not underscores", "menu-screens\npage 1\n 3| {_x_}\nf A 3\n", "underscores", {}},
        {"stray bracket", "menu-screens\npage 1\n 3| a ] b\n", "opening bracket", {}},
        {"style digit off a text", "menu-screens\npage 1\n 3| abc\n ~|  2\n", "style digit", {}},
        {"style row alone", "menu-screens\npage 1\n ~| 2\n", "right below", {}},
        {"style 4", "menu-screens\npage 1\nstyle 4\n", "0-3", {}},
        {"drawn and listed",
         "menu-screens\npage 1\n 3|x\nraw text 3 3 0x0A \"y\"\n",
         "either drawn",
         {}},
        {"end marker after pages", "menu-screens\npage 1\nno-end-marker\n", "before its pages", {}},
        {"cut-off run", "menu-screens\npage 1\nraw text 3 3 0x0A \"a<\"\n", "run", {}},
        {"256 fields", many("raw field 3 3 0x00 1", 256), "255", {}},
        {"256 texts", many("raw text 3 3 0x0A \"a\"", 256), "255", {}},
        {"over 4000 bytes of text", many(long_text, 101), "4000", {}},
        {"labels over the slot-0 room", "menu-screens\npage 1\n 3| {___}\nf A 3 label DIR\n",
         "labels", std::size_t{3}},
        {"form type 11", "form-screens\nform 11\n", "1-10", {}},
        {"page outside a form", "form-screens\npage 1\n", "belongs to a form", {}},
        {"form pages in a menu file", "menu-screens\nform 1\n", "form-screen file", {}},
    };
    // The checks do not stop at a failure, so one run reports every case that went wrong; the case
    // name identifies it.
    for (const auto& c : cases) {
        const CompileResult r = compile_text(c.source, c.slot0);
        EXPECT_FALSE(r.ok()) << c.name;
        // A refused source must give no bytes at all, so that a caller cannot write out a partial
        // file.
        EXPECT_TRUE(r.bytes.empty()) << c.name;
        EXPECT_NE(messages(r).find(c.message), std::string::npos) << c.name << ":\n" << messages(r);
    }
}

TEST(Compiler, FormScreensShareTheLabelPoolAndHoldSixThousandBytes) {
    auto form = [](int type, const std::string& items) {
        return "form " + std::to_string(type) + "\npage 1\n" + items;
    };
    std::string big;
    // 150 texts of 39 characters and a closing byte come to exactly 6000 bytes. This must still
    // fit, and the one-letter text added below, 2 bytes more, must not.
    for (int i = 0; i < 150; ++i) big += "raw text 3 3 0x0A \"" + std::string(39, 'x') + "\"\n";
    const CompileResult fits = compile_text("form-screens\n" + form(1, big));
    EXPECT_TRUE(fits.ok()) << messages(fits);
    const CompileResult over =
        compile_text("form-screens\n" + form(1, big + "raw text 3 3 0x0A \"y\"\n"));
    EXPECT_NE(messages(over).find("6000"), std::string::npos) << messages(over);

    // 650 labels "xyz" and their NULs fill the 2,600-byte pool; a form holds at most 255 fields.
    auto labelled = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "raw field 3 3 0x05 5 supform 0 label \"xyz\"\n";
        return s;
    };
    // 255 + 255 + 140 makes the 650 labels; three forms are needed because of the limit on fields
    // in one form.
    const std::string full =
        form(2, labelled(255)) + form(3, labelled(255)) + form(4, labelled(140));
    const CompileResult pool = compile_text("form-screens\n" + full);
    EXPECT_TRUE(pool.ok()) << messages(pool);
    // One byte used by the first menu-screen file leaves 2599 of the pool, so the same source that
    // just fitted is now refused.
    const CompileResult taken = compile_text("form-screens\n" + full, std::size_t{1});
    EXPECT_NE(messages(taken).find("2600"), std::string::npos) << messages(taken);
}

TEST(Compiler, ListLinesNeedAShortDescription) {
    scn::Catalogue cat;
    // The catalogue is indexed by form type, 0 to 10, so it needs 11 entries before entry 2, the
    // one for "form 2", can be set.
    cat.lines.resize(11);
    // This is 36 characters long. The limit of 31 leaves room for " Line " (6) and a label of up
    // to 3, 40 in all.
    cat.lines[2].desc = "A description longer than thirty-one";
    const std::string src = "form-screens\nform 2\npage 1\n 3| {___}\nx $ 3 supform 5 label 1\n";
    const CompileResult r = compile_text(src, std::nullopt, cat);
    EXPECT_NE(messages(r).find("31"), std::string::npos) << messages(r);
    // Only the description changes, so success here shows that it alone caused the refusal.
    cat.lines[2].desc = "Short";
    EXPECT_TRUE(compile_text(src, std::nullopt, cat).ok());
}

// Builds numbered lines from type 0 on, with columns for name, flag, copies and description. Only
// the line of type 1 can be replaced, so a case has one thing wrong against valid neighbours.
std::string catalogue_source(int lines, const std::string& line1 = "NJ-1040 | N | 1 | Resident") {
    std::string s = "catalogue\n";
    for (int k = 0; k < lines; ++k)
        s += std::to_string(k) + " | " + (k == 1 ? line1 : "F | N | 1 | Form") + "\n";
    return s;
}

TEST(Compiler, CatalogueLinesAreCheckedAgainstTheBuffers) {
    const CompileResult good = compile_text(catalogue_source(11));
    ASSERT_TRUE(good.ok()) << messages(good);
    // The stored order differs from the source: the description moves up to second place, and a
    // comma follows the last value too. The fourteenth byte is the first letter of the next line's
    // name, which shows that CR LF alone separates lines.
    EXPECT_EQ(std::string(good.bytes.begin(), good.bytes.begin() + 14), "F,Form,N,1,\r\nN");
    // The ten unchanged lines count towards the totals. Names come to 341 + 10 = 351 characters.
    // Descriptions come to 701 + 10 * 4 = 741, which passes 750 only because a closing byte is
    // counted for each of the 11, giving 752.
    const struct {
        const char* name;
        std::string source;
        const char* message;
    } cases[] = {
        {"ten lines", catalogue_source(10), "11 types"},
        {"twelve lines", catalogue_source(12), "11 types"},
        {"out of order", "catalogue\n1 | F | N | 1 | D\n", "type 0"},
        {"four columns", "catalogue\n0 | F | N | 1\n", "five columns"},
        {"comma", catalogue_source(11, "NJ-1040 | N | 1 | Resident, main"), "comma"},
        {"copies 300", catalogue_source(11, "NJ-1040 | N | 300 | Resident"), "0-255"},
        {"copies not a number", catalogue_source(11, "NJ-1040 | N | two | Resident"), "0-255"},
        {"no flag", catalogue_source(11, "NJ-1040 |  | 1 | Resident"), "worksheet"},
        {"names over 350", catalogue_source(11, std::string(341, 'n') + " | N | 1 | D"), "350"},
        {"descriptions over 750", catalogue_source(11, "F | N | 1 | " + std::string(701, 'd')),
         "750"},
    };
    for (const auto& c : cases) {
        const CompileResult r = compile_text(c.source);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_NE(messages(r).find(c.message), std::string::npos) << c.name << ":\n" << messages(r);
    }
}

TEST(Encoding, ShownTextSurvivesEncoding) {
    // The inputs sit at the edges of the rules: three "<" are too few for an ordinary run yet
    // still need one, 300 dashes exceed what a single count byte can hold, and "@" is tried both
    // as first text and as a later one.
    const struct {
        std::string shown;
        bool dictionary, first;
    } cases[] = {
        {"Enter the instructions", true, false},
        {"<<<", true, false},
        {"a@b", true, true},
        {"a@b", true, false},
        {std::string(300, '-'), false, false},
        {"\x82\xAF\x7F", true, false},
        {"==> total", true, false},
        {"Spouse's social security", true, false},
    };
    for (const auto& c : cases) {
        const std::string stored = encode_text(c.shown, c.dictionary, c.first);
        EXPECT_EQ(shown_text(stored, true, c.first), c.shown) << c.shown;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            // Plain char may be signed, in which case a stored 0xFF would compare as -1 and never
            // match.
            const auto b = static_cast<unsigned char>(stored[i]);
            EXPECT_NE(b, 0xFF) << c.shown;
            // A bare "@" in the first text of a page would be taken for a window command, so it
            // may appear there only inside a run.
            if (c.first) {
                EXPECT_NE(b, '@') << c.shown;
            }
            if (b == '<') i += 2;  // a run's count and character are raw bytes
        }
    }
    EXPECT_EQ(encode_text("instruction", true, false), "\x8A");  // the longest word wins
    EXPECT_EQ(encode_text("instruction", false, false), "instruction");
    EXPECT_EQ(encode_text("a@b", true, true), "a<\x01@b");
    // The explicit length 3 keeps the NUL and the "b"; built from the literal alone, the string
    // would end after "a".
    EXPECT_FALSE(shown_text(std::string("a\0b", 3), true, false));  // a NUL cannot be shown
}

TEST(Dumper, DrawsWhatItCanAndListsTheRest) {
    const CompileResult drawn = compile_text(drawn_page);
    ASSERT_TRUE(drawn.ok());
    const DumpResult d =
        dump(std::span<const unsigned char>(drawn.bytes), SourceKind::menu_screens, "X.S91");
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.text.find("raw "), std::string::npos) << d.text;
    EXPECT_NE(d.text.find("╔════════ Title ══════════════╗"), std::string::npos) << d.text;
    const CompileResult again = compile_text(d.text);
    ASSERT_TRUE(again.ok()) << messages(again) << d.text;
    // Bytes are compared rather than source text, since the dump may be worded differently from
    // the source and still mean the same file.
    EXPECT_EQ(again.bytes, drawn.bytes);

    // Items the canvas cannot show: a text after a field, a text with a leading blank, a field
    // type with modifier 2, a window command with other separators, no end marker.
    const Bytes odd = {0x2D, 1, 3, 3, 0x05, 4, 0xFF, 4,    4, 0x0A, ' ', 'x', 0xFF,
                       0x2D, 2, 5, 5, 0x25, 3, 0xFF, 0x2D, 3, 2,    2,   0x0A};
    // The odd bytes break off inside the text of page 3; the command and the 0xFF complete it. Its
    // commas stand where a drawn window gets blanks, so drawing it would change the bytes.
    Bytes with_window = odd;
    const std::string cmd = "@,02,02,09,40";
    with_window.insert(with_window.end(), cmd.begin(), cmd.end());
    with_window.push_back(0xFF);
    const DumpResult o =
        dump(std::span<const unsigned char>(with_window), SourceKind::menu_screens, "ODD.S91");
    ASSERT_TRUE(o.ok()) << o.error;
    EXPECT_NE(o.text.find("raw field"), std::string::npos) << o.text;
    // Without this directive in the dump, the recompiled file would gain an end marker and no
    // longer match.
    EXPECT_NE(o.text.find("no-end-marker"), std::string::npos) << o.text;
    const CompileResult back = compile_text(o.text);
    ASSERT_TRUE(back.ok()) << messages(back) << o.text;
    EXPECT_EQ(back.bytes, with_window);
}

TEST(Dumper, ReportsUnreadableFiles) {
    // The text has no closing 0xFF, so the data ends inside an item and the dump must report an
    // error instead of guessing.
    const Bytes cut = {0x2D, 1, 3, 3, 0x0A, 'a'};
    EXPECT_FALSE(dump(std::span<const unsigned char>(cut), SourceKind::menu_screens, "A").ok());
    const Bytes short_index(10, 0);
    EXPECT_FALSE(
        dump(std::span<const unsigned char>(short_index), SourceKind::form_screens, "R").ok());
    const Bytes no_lf = {'a', ',', 'b'};
    const DumpResult c = dump(std::span<const unsigned char>(no_lf), SourceKind::catalogue, "N");
    EXPECT_TRUE(c.ok());  // a last line without LF is not read: an empty catalogue
    // A lower-case name behind a directory tests both rules at once; the last name is neither of
    // the two special ones and falls through to menu screens.
    EXPECT_EQ(kind_for_file_name("/x/njforms.s91"), SourceKind::catalogue);
    EXPECT_EQ(kind_for_file_name("RO91.S91"), SourceKind::form_screens);
    EXPECT_EQ(kind_for_file_name("NJSCRN2.S91"), SourceKind::menu_screens);
}

}  // namespace
}  // namespace nj::scntool
