/*
 * Runs the parsers, checkers and writers of the Screen-file formats on byte buffers put together
 * in memory, so no data file is needed. Small helpers join numbers and strings into streams; the
 * tests then compare the parsed result with values worked out by hand, or look for a fragment of
 * the error message. Several accepted inputs also go through the writer and back, to show that
 * nothing is lost. Functions that promise the same verdict, such as the full parse and the label
 * count, get the same input and must report the same error.
 */
#include "formats/scnfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nj::scn {
namespace {

using Bytes = std::vector<unsigned char>;

// Takes ints so that hex values, decimals and character literals can share one braced list without
// narrowing errors. Each is cut to its low eight bits.
Bytes bytes(std::initializer_list<int> list) {
    Bytes out;
    for (int b : list) out.push_back(static_cast<unsigned char>(b));
    return out;
}

// The left side is taken by value and extended, so a chain of + builds a stream piece by piece and
// leaves the named operands unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies the characters alone; the string's closing NUL is not added, which matters because a NUL
// inside a text is refused.
Bytes str(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// For tests that do not ask how many bytes were read: `used` keeps its null default.
std::optional<Screen> parse(const Bytes& data, const Limits& limits, ParseError& err) {
    return parse_screen(std::span<const unsigned char>(data), limits, err);
}

TEST(ScreenStream, DescriptorBytesBecomeTheLoadedDescriptor) {
    // page 1; field at 5,10 type 0x15 length 0x8C with supporting form 5 and label "15a";
    // field type 0x25 length 8 with only a supporting-form byte; field type 0 length 3 bare;
    // menu choice of style 3; plain text of style 1.
    const Bytes data = bytes({0x2D, 1}) + bytes({5, 10, 0x15, 0x8C, 5}) + str("15a") +
                       bytes({0xFF}) + bytes({6, 10, 0x25, 8, 2, 0xFF}) +
                       bytes({7, 10, 0x00, 3, 0xFF}) + bytes({9, 20, 0x3B}) + str("1 Work") +
                       bytes({0xFF}) + bytes({3, 2, 0x1A}) + str("Title") + bytes({0xFF, '~'});
    ParseError err;
    std::size_t used = 0;
    auto s = parse_screen(std::span<const unsigned char>(data), menu_limits, err, &used);
    ASSERT_TRUE(s) << err.message;
    EXPECT_EQ(used, data.size());
    // These are pointers into the pages held by s, in load order, so s has to outlive them.
    const auto fields = s->all_fields();
    ASSERT_EQ(fields.size(), 3u);
    // Length byte 0x8C splits into width 0x0C = 12 and bit 7, the skip mark.
    EXPECT_EQ(fields[0]->len(), 12);
    // Type 0x15 is kind 5 with modifier 1: 5 + 0x40 for the window, then 0x80 from the length
    // byte's skip bit, 0xC5 in all. The letter below depends on the low four bits alone, 5 giving
    // '$'.
    EXPECT_EQ(fields[0]->dcode(), 0x45 | 0x80);
    EXPECT_EQ(fields[0]->letter(), '$');
    EXPECT_EQ(fields[0]->supform_type(), 5);
    EXPECT_EQ(fields[0]->label, "15a");
    EXPECT_EQ(fields[1]->dcode(), 0x05);  // high bits 2 are dropped on a field
    EXPECT_EQ(fields[1]->supform_type(), 2);
    EXPECT_FALSE(fields[1]->label);
    // A bare field has no supporting-form byte at all, which the structure keeps apart from a byte
    // of 0; supform_type() reports 0 for both.
    EXPECT_FALSE(fields[2]->supform);
    EXPECT_EQ(fields[2]->supform_type(), 0);
    const auto texts = s->all_texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0]->is_choice());
    // Type 0x3B is a choice (11) of style 3, so row 9 gains 0x20 and 3 x 64 = 0xC0.
    EXPECT_EQ(texts[0]->row_byte(), 9 + 0x20 + 0xC0);
    EXPECT_EQ(texts[1]->row_byte(), 3 + 0x40);
    // "1 Work" takes 6 bytes and "Title" 5, each with one more for its NUL.
    EXPECT_EQ(s->text_bytes(), 7u + 6u);
    EXPECT_EQ(s->label_bytes(), 4u);
    // Byte equality holds even for type 0x25, whose high bits dcode() drops, because the field
    // keeps its type and length bytes as stored.
    EXPECT_EQ(write_screen(*s), data);
    // The labels alone, without the screen built: the same count.
    EXPECT_EQ(screen_label_bytes(std::span<const unsigned char>(data), menu_limits, err), 4u);
}

TEST(ScreenStream, DataCodeLettersAndStyles) {
    const struct {
        int type;
        char letter;
    } cases[] = {{0, 'A'}, {1, 'B'}, {2, 'Y'}, {3, 'I'}, {4, 'N'},  {5, '$'},
                 {6, '%'}, {7, 'Z'}, {8, '@'}, {9, 'X'}, {12, 'A'}, {0x1F, 'A'}};
    for (const auto& c : cases) {
        Field f;
        f.type = static_cast<unsigned char>(c.type);
        EXPECT_EQ(f.letter(), c.letter) << c.type;
    }
    // Kinds 12-15 become 0 in Field::dcode(), not in letter_of_dcode(). So type 0x1F above gives
    // 'A', while a raw code with low bits 13 falls through to 'X'.
    EXPECT_EQ(letter_of_dcode(0x4D), 'X');
    const struct {
        int type;
        // High bits 1, 2 and 3 are styles; anything else, such as 4 or 15, counts as style 0.
        int style;
    } styles[] = {{0x0A, 0}, {0x1A, 1}, {0x2B, 2}, {0x3A, 3}, {0x4A, 0}, {0xFB, 0}};
    for (const auto& c : styles) {
        Text t;
        t.type = static_cast<unsigned char>(c.type);
        EXPECT_EQ(t.style(), c.style) << c.type;
    }
}

TEST(ScreenStream, EndsAtTildeOrAtTheEndOfTheData) {
    const Bytes body = bytes({0x2D, 0, 2, 3, 0x0A}) + str("Hi") + bytes({0xFF});
    ParseError err;
    auto open = parse(body, menu_limits, err);
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->end_marker);
    std::size_t used = 0;
    // The page marker after "~" must not be read: the body is 8 bytes, so `used` stops at 9 of the
    // 11 and the page count stays 1.
    const Bytes followed = body + bytes({'~', 0x2D, 9});
    auto closed = parse_screen(std::span<const unsigned char>(followed), menu_limits, err, &used);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->end_marker);
    EXPECT_EQ(used, body.size() + 1);
    EXPECT_EQ(closed->pages.size(), 1u);
}

TEST(ScreenStream, PageTablesFollowTheMarkers) {
    // page 0: 1 text; page 2: 2 fields, 1 text; page 6: 1 text, 1 field.
    const Bytes data = bytes({0x2D, 0,    2, 2, 0x0A, 'a', 0xFF, 0x2D, 2, 5,    5,   0,
                              3,    0xFF, 6, 5, 0,    3,   0xFF, 4,    4, 0x0B, 'Y', 0xFF,
                              0x2D, 6,    8, 8, 0x0A, 'q', 0xFF, 9,    9, 1,    1,   0xFF});
    ParseError err;
    auto s = parse(data, menu_limits, err);
    ASSERT_TRUE(s) << err.message;
    const PageTables pt = page_tables(*s);
    EXPECT_EQ(pt.lpg, 6);
    // Entry p is where page p begins and entry p + 1 where it ends, so the single text of page 0
    // gives 0 and 1.
    EXPECT_EQ(pt.tpg[0], 0);
    EXPECT_EQ(pt.tpg[1], 1);
    EXPECT_EQ(pt.dpg[1], 0);  // page 1 is empty
    EXPECT_EQ(pt.dpg[2], 0);
    EXPECT_EQ(pt.dpg[3], 2);
    EXPECT_EQ(pt.tpg[2], 1);
    EXPECT_EQ(pt.tpg[3], 2);
    // Pages 3-5 have no marker, yet their entries must carry the running count 2 forward;
    // otherwise page 6 would begin at the wrong field.
    EXPECT_EQ(pt.dpg[6], 2);
    EXPECT_EQ(pt.dpg[7], 3);
    EXPECT_EQ(pt.tpg[6], 2);
    EXPECT_EQ(pt.tpg[7], 3);
}

TEST(ScreenStream, RefusesMalformedOrUnloadableStreams) {
    // Prefix that gets a case past the page-marker check, so that the item after it is what fails.
    const Bytes page1 = bytes({0x2D, 1});
    // `message` is a fragment to be found in the error, so the rest of the wording may change
    // freely. Limits are approached closely: a field of width 7 at column 75 would cover columns
    // 75-81.
    const struct {
        const char* name;
        Bytes data;
        const char* message;
    } cases[] = {
        {"empty", {}, "no page"},
        {"item before any page", bytes({3, 3, 0x0A, 'x', 0xFF}), "page marker"},
        {"page without number", bytes({0x2D}), "page number"},
        {"page 26", bytes({0x2D, 26}), "not 0-25"},
        {"cut in item head", page1 + bytes({3, 3}), "ends inside an item"},
        {"text without end", page1 + bytes({3, 3, 0x0A, 'a', 'b'}), "0xFF end"},
        {"field without end", page1 + bytes({3, 3, 0x05, 8}), "inside a field"},
        {"label without end", page1 + bytes({3, 3, 0x05, 8, 0, 'D', 'I'}), "label"},
        {"row 0", page1 + bytes({0, 3, 0x0A, 'a', 0xFF}), "row"},
        {"row 26", page1 + bytes({26, 3, 0x00, 1, 0xFF}), "row"},
        {"column 81", page1 + bytes({3, 81, 0x0A, 'a', 0xFF}), "column"},
        {"field too wide", page1 + bytes({3, 1, 0x00, 81, 0xFF}), "width"},
        {"field past column 80", page1 + bytes({3, 75, 0x00, 7, 0xFF}), "past column 80"},
        {"supporting form 11", page1 + bytes({3, 3, 0x05, 8, 11, 0xFF}), "form type"},
        {"long label on supported line",
         page1 + bytes({3, 3, 0x05, 8, 5, 'a', 'b', 'c', 'd', 0xFF}), "longer than 3"},
        {"NUL in text", page1 + bytes({3, 3, 0x0A, 'a', 0, 'b', 0xFF}), "NUL"},
        {"cut-off run", page1 + bytes({3, 3, 0x0A, 'a', '<', 5, 0xFF}), "run"},
        {"cut-off window", page1 + bytes({3, 3, 0x0A}) + str("@ 05 10 12") + bytes({0xFF}),
         "cut off"},
        {"window without digits",
         page1 + bytes({3, 3, 0x0A}) + str("@ 05 1x 12 40") + bytes({0xFF}), "digits"},
        {"window off screen", page1 + bytes({3, 3, 0x0A}) + str("@ 05 10 26 40") + bytes({0xFF}),
         "rectangle"},
        {"window of one row", page1 + bytes({3, 3, 0x0A}) + str("@ 05 10 05 40") + bytes({0xFF}),
         "rectangle"},
    };
    for (const auto& c : cases) {
        // A new error object for each case keeps an earlier message from satisfying the search.
        ParseError err;
        EXPECT_FALSE(parse(c.data, menu_limits, err)) << c.name;
        EXPECT_NE(err.message.find(c.message), std::string::npos) << c.name << ": " << err.message;
        // Equality is allowed because data that is cut short can fail at its very end; for the
        // empty stream 0 is the one offset permitted.
        EXPECT_LE(err.offset, c.data.size()) << c.name;
        // Counting the labels alone refuses the stream with the same error.
        ParseError labels_err;
        EXPECT_FALSE(
            screen_label_bytes(std::span<const unsigned char>(c.data), menu_limits, labels_err))
            << c.name;
        EXPECT_EQ(labels_err.message, err.message) << c.name;
        EXPECT_EQ(labels_err.offset, err.offset) << c.name;
    }
}

TEST(ScreenStream, AtSignIsAWindowCommandOnlyInTheFirstTextOfAPage) {
    // "@" alone in the second text is an ordinary character; the first text of page 2 may hold a
    // window command followed by a title.
    const Bytes data =
        bytes({0x2D, 1, 3, 3, 0x0A, 'a', 0xFF, 4, 4, 0x0A, '@', 0xFF, 0x2D, 2, 5, 20, 0x0A}) +
        str("@ 05 20 18 61 Title") + bytes({0xFF});
    // Accepted because the lone "@" stands in the second text of page 1, and because the count of
    // texts starts afresh at page 2, whose first text holds a full 13-byte command and then a
    // title.
    ParseError err;
    EXPECT_TRUE(parse(data, menu_limits, err)) << err.message;
    // In a first text "@" starts a command at any position, not just the beginning; here nothing
    // follows it, so the command is cut off.
    const Bytes first = bytes({0x2D, 1, 4, 4, 0x0A, 'x', '@', 0xFF});
    EXPECT_FALSE(parse(first, menu_limits, err));
}

// Builds one page 1 with `count` copies of the same item. The copies overlap on screen, which the
// parser accepts, so only counts and storage decide the outcome.
Bytes many_items(int count, Bytes item) {
    Bytes out = bytes({0x2D, 1});
    for (int i = 0; i < count; ++i) out = out + item;
    return out;
}

TEST(ScreenStream, CapacitiesAreExactBounds) {
    ParseError err;
    const Bytes field = bytes({3, 3, 0x00, 1, 0xFF});
    const Bytes text = bytes({3, 3, 0x0A, 'a', 0xFF});
    EXPECT_TRUE(parse(many_items(255, field), menu_limits, err));
    EXPECT_FALSE(parse(many_items(256, field), menu_limits, err));
    EXPECT_NE(err.message.find("fields"), std::string::npos);
    EXPECT_TRUE(parse(many_items(255, text), menu_limits, err));
    EXPECT_FALSE(parse(many_items(256, text), menu_limits, err));
    EXPECT_NE(err.message.find("texts"), std::string::npos);

    // Text storage: 100 texts of 39 bytes and their NULs make exactly 4,000 bytes.
    Bytes long_text = bytes({3, 3, 0x0A}) + str(std::string(39, 'x')) + bytes({0xFF});
    EXPECT_TRUE(parse(many_items(100, long_text), menu_limits, err)) << err.message;
    // One more text of 1 byte and its NUL brings the total to 4,002: too much for the menu slot,
    // within the 6,000 of a form. With 101 texts the count limit of 255 plays no part.
    const Bytes over = many_items(100, long_text) + bytes({3, 3, 0x0A, 'y', 0xFF});
    EXPECT_FALSE(parse(over, menu_limits, err));
    EXPECT_NE(err.message.find("4000"), std::string::npos);
    EXPECT_TRUE(parse(over, form_limits, err));

    // Labels: "DIR" and its NUL are 4 bytes.
    const Bytes labelled = bytes({3, 3, 0x00, 5, 0, 'D', 'I', 'R', 0xFF});
    // Three labels fill the 12 bytes exactly; a fourth would need 16.
    EXPECT_TRUE(parse(many_items(3, labelled), Limits{menu_text_room, 12}, err));
    EXPECT_FALSE(parse(many_items(4, labelled), Limits{menu_text_room, 12}, err));
    EXPECT_NE(err.message.find("labels"), std::string::npos);
}

TEST(ScreenStream, CheckAgreesWithTheParser) {
    Screen s;
    s.pages.push_back(Page{3, {}});
    Field f;
    f.row = 4;
    f.col = 10;
    f.length = 25;
    // The byte must be present, even as 0, for a label to be allowed.
    f.supform = 0;
    f.label = "DIR";
    s.pages[0].items.emplace_back(f);
    Text t;
    t.row = 2;
    t.col = 2;
    t.bytes = "@ 02 02 10 40";
    // Inserted at the front, so below items[0] is the text and items[1] the field; std::get throws
    // if that order is changed.
    s.pages[0].items.insert(s.pages[0].items.begin(), t);
    EXPECT_EQ(check_screen(s, menu_limits), "");
    const Bytes data = write_screen(s);
    ParseError err;
    auto back = parse(data, menu_limits, err);
    ASSERT_TRUE(back) << err.message;
    // Equality covers the end_marker flag too: it is true by default, so the writer ends with "~"
    // and the parser sets it again.
    EXPECT_EQ(*back, s);

    // Each case starts from a fresh copy of the sound screen, so it carries a single defect.
    Screen bad = s;
    // An empty label would be written as the supporting-form byte and 0xFF, the same bytes as no
    // label, and could not be read back as it was.
    std::get<Field>(bad.pages[0].items[1]).label = std::string("");
    EXPECT_NE(check_screen(bad, menu_limits), "");
    bad = s;
    std::get<Field>(bad.pages[0].items[1]).supform.reset();
    EXPECT_NE(check_screen(bad, menu_limits).find("supporting-form byte"), std::string::npos);
    bad = s;
    // Kind 5 belongs to a field, so a reader would take the text's bytes for a length and what
    // follows it.
    std::get<Text>(bad.pages[0].items[0]).type = 0x05;
    EXPECT_NE(check_screen(bad, menu_limits), "");
    bad = s;
    bad.pages[0].number = 30;
    EXPECT_NE(check_screen(bad, menu_limits), "");
    EXPECT_NE(check_screen(Screen{}, menu_limits), "");
}

// A text's bytes are read from command to command: a command's own bytes (a window's separators,
// a run's count and character) never start another one, and the first bad byte is the one named.
TEST(ScreenStream, TextProblemsNameTheFirstBadByteAndCommandsKeepTheirOwnBytes) {
    // In "<5<<5" the first run takes positions 0-2, its repeated character being "<", so the
    // faulty run begins at 3. In "<@x@ 05" the first "@" is a run's count, and the window command
    // starts at 3. The two strings with a NUL are given explicit lengths, since a plain literal
    // would stop there.
    const struct {
        std::string bytes;
        const char* message;  // "" when the text is sound
    } cases[] = {
        {"@<05<20<18<61<5@ Title", ""},
        {"<@x@ 05 20 18 61", ""},
        {"<5<<5", "run at position 3 lacks its count or character"},
        {"<@x@ 05", "window command at position 3 is cut off"},
        {std::string("a\xff\0", 3), "text holds a 0xFF byte at position 1"},
        {std::string("ab\0\xff", 4), "text holds a NUL byte at position 2"},
    };
    for (const auto& c : cases) {
        Screen s;
        s.pages.push_back(Page{1, {}});
        Text t;
        t.row = 2;
        t.col = 2;
        t.bytes = c.bytes;
        s.pages[0].items.emplace_back(t);
        // Checked in memory rather than parsed, because in a stream a 0xFF would simply end the
        // text.
        const std::string why = check_screen(s, menu_limits);
        // Sound texts need their own branch: searching for an empty fragment succeeds in any
        // string, so a wrongly reported problem would pass.
        if (*c.message == '\0') {
            EXPECT_EQ(why, "") << c.bytes;
        } else {
            EXPECT_NE(why.find(c.message), std::string::npos) << c.bytes << ": " << why;
        }
    }
}

// --- catalogue ---

TEST(Catalogue, ReadsLinesAsTheStartUpDoes) {
    const std::string text =
        "MENU,Menus,N,1,\r\nNJ-1040,Resident Return,N,1,\r\nNJ-2450,Wage Statement,N, 2,\r\n"
        "LAST,Not read,N,1,";
    ParseError err;
    // The temporary buffer lives until the end of this statement, which is enough because the
    // catalogue holds its own strings.
    auto cat = parse_catalogue(std::span<const unsigned char>(str(text)), err);
    ASSERT_TRUE(cat) << err.message;
    ASSERT_EQ(cat->lines.size(), 3u);  // the line without LF is not read
    EXPECT_EQ(cat->lines[1].name, "NJ-1040");
    EXPECT_EQ(cat->lines[1].desc, "Resident Return");
    EXPECT_EQ(cat->lines[1].worksheet(), 'N');
    // The field is " 2"; the leading space is skipped when the number is read but kept in
    // copies_field, so the round trip below still compares equal.
    EXPECT_EQ(cat->lines[2].maxcopy(), 2);
    EXPECT_EQ(check_catalogue(*cat), "");
    const Bytes written = write_catalogue(*cat);
    auto again = parse_catalogue(std::span<const unsigned char>(written), err);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *cat);
}

TEST(Catalogue, CopiesAreReadLikeAtoiIntoAByte) {
    const struct {
        const char* field;
        // Reading stops at the first non-digit, and the result is kept modulo 256: 300 - 256 = 44,
        // and -1 becomes 255.
        int value;
    } cases[] = {{"99", 99}, {" 7x", 7}, {"", 0}, {"abc", 0}, {"300", 44}, {"-1", 255}};
    for (const auto& c : cases) {
        CatalogueLine l;
        l.copies_field = c.field;
        EXPECT_EQ(l.maxcopy(), c.value) << c.field;
    }
    CatalogueLine empty;
    EXPECT_EQ(empty.worksheet(), '\0');
}

TEST(Catalogue, RefusesWhatOverflowsItsBuffers) {
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += "F,D,N,1,\n";
    std::string long_names;
    for (int i = 0; i < 11; ++i) long_names += std::string(33, 'n') + ",D,N,1,\n";
    std::string long_descs;
    for (int i = 0; i < 11; ++i) long_descs += "F," + std::string(69, 'd') + ",N,1,\n";
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"twelve lines", twelve, "more than 11"},
        {"short field count", "F,D,N\n", "four fields"},
        {"names over 350", long_names, "350"},
        {"descriptions over 750", long_descs, "750"},
        // The message names the line at fault.
        {"short field count on line 2", "F,D,N,1,\nF,D,N\n", "line 2: expected four fields"},
        {"names over 350 at line 11", long_names, "line 11: short names exceed"},
    };
    for (const auto& c : cases) {
        ParseError err;
        EXPECT_FALSE(parse_catalogue(std::span<const unsigned char>(str(c.text)), err)) << c.name;
        EXPECT_NE(err.message.find(c.message), std::string::npos) << c.name << ": " << err.message;
    }
    Catalogue cat;
    cat.lines.resize(12);
    EXPECT_NE(check_catalogue(cat), "");
    cat.lines.resize(2);
    // A comma ends a field, so this description would come back as two fields.
    cat.lines[1].desc = "a,b";
    EXPECT_NE(check_catalogue(cat), "");
}

// --- form-screen file ---

Screen one_page_screen(const std::string& label) {
    Screen s;
    s.pages.push_back(Page{1, {}});
    Field f;
    f.row = 5;
    f.col = 5;
    f.type = kind_money;
    f.length = 10;
    // Form type 0 means no supporting form, but the byte is needed to carry the label.
    f.supform = 0;
    f.label = label;
    s.pages[0].items.emplace_back(f);
    return s;
}

TEST(FormFile, IndexPointsAtEachFormsStream) {
    std::array<std::optional<Screen>, form_types> screens;
    screens[1] = one_page_screen("1");
    screens[9] = one_page_screen("40");
    const Bytes data = write_form_file(screens);
    ParseError err;
    auto idx = parse_index(std::span<const unsigned char>(data), err);
    ASSERT_TRUE(idx);
    // The first stream follows directly after the index of 11 x 4 = 44 bytes.
    EXPECT_EQ(idx->offset(1), 44);
    EXPECT_EQ(idx->offset(2), 0);
    EXPECT_EQ(idx->offset(0), 0);
    // Form k sits in entries[k - 1], so this is the eleventh entry, which belongs to no form.
    EXPECT_EQ(idx->entries[10], 0);
    EXPECT_GT(idx->offset(9), 44);
    auto file = parse_form_file(std::span<const unsigned char>(data), err);
    ASSERT_TRUE(file) << err.message;
    EXPECT_EQ(file->screens[1], screens[1]);
    EXPECT_EQ(file->screens[9], screens[9]);
    EXPECT_FALSE(file->screens[2]);
    // The labels of every form and the room slot 0 took first share one pool.
    EXPECT_TRUE(parse_form_file(std::span<const unsigned char>(data), err, label_pool - 5));
    // "1" and "40" with their NULs take 2 + 3 = 5 bytes. Claiming all but 5 of the pool just fits;
    // claiming all but 4 leaves one byte too few.
    EXPECT_FALSE(parse_form_file(std::span<const unsigned char>(data), err, label_pool - 4));
    EXPECT_NE(err.message.find("labels"), std::string::npos);
    // The check that keeps no screen finds the same index and the same fault.
    auto checked = check_form_file(std::span<const unsigned char>(data), err, label_pool - 5);
    ASSERT_TRUE(checked) << err.message;
    EXPECT_EQ(checked->entries, file->index.entries);
    ParseError check_err;
    EXPECT_FALSE(check_form_file(std::span<const unsigned char>(data), check_err, label_pool - 4));
    // err still has to hold the failure of parse_form_file, although the successful
    // check_form_file call in between was given the same object.
    EXPECT_EQ(check_err.message, err.message);
    EXPECT_EQ(check_err.offset, err.offset);
}

TEST(FormFile, RefusesAShortIndexOrAnOffsetOutsideTheFile) {
    ParseError err;
    const Bytes short_index(43, 0);
    EXPECT_FALSE(parse_index(std::span<const unsigned char>(short_index), err));
    Bytes data(44, 0);
    // Entry 1 covers bytes 4-7, low byte first, so this sets form 2's offset to 200 in a file of
    // 44 bytes. The other entries stay 0, meaning absent, and raise no error.
    data[4] = 200;  // form 2 at offset 200, beyond the end
    EXPECT_FALSE(parse_form_file(std::span<const unsigned char>(data), err));
    EXPECT_NE(err.message.find("form 2"), std::string::npos);
    Bytes negative(44, 0);
    // Four 0xFF bytes read as a signed 32-bit number give -1.
    negative[0] = negative[1] = negative[2] = negative[3] = 0xFF;
    EXPECT_FALSE(parse_form_file(std::span<const unsigned char>(negative), err));
    Bytes inside(44, 0);
    inside[0] = 10;  // points into the index itself
    EXPECT_FALSE(parse_form_file(std::span<const unsigned char>(inside), err));
    // Both readers must refuse each buffer with the same message; pointers avoid copying the
    // buffers into the list.
    for (const Bytes* bad : std::vector<const Bytes*>{&short_index, &data, &negative, &inside}) {
        ParseError full, checked;
        EXPECT_FALSE(parse_form_file(std::span<const unsigned char>(*bad), full));
        EXPECT_FALSE(check_form_file(std::span<const unsigned char>(*bad), checked));
        EXPECT_EQ(checked.message, full.message);
    }
}

}  // namespace
}  // namespace nj::scn
