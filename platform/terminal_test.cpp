#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <set>
#include <sstream>
#include <string>

#include "platform/cp437.h"

namespace nj::plat {
namespace {

TermCaps colours16() {
    return TermCaps{16, true, true};
}

// A screen with a hidden cursor, already shown once, so that later frames carry only changes.
struct Shown {
    ScreenBuf screen;
    TermShadow shadow;
    TermCaps caps;
    explicit Shown(TermCaps c = colours16()) : caps(c) {
        screen.cursor_start = kCursorHiddenBit;
        std::string first;
        render_frame(screen, shadow, caps, first);
    }
    std::string frame() {
        std::string out;
        render_frame(screen, shadow, caps, out);
        return out;
    }
};

TEST(AnsiWriter, FirstFrameClearsAndPaintsEveryCell) {
    ScreenBuf s;
    s.clear(0x17);
    s.put(25, 80, 'Z', 0x17);
    TermShadow shadow;
    std::string out;
    render_frame(s, shadow, colours16(), out);
    EXPECT_NE(out.find("\033[H\033[2J"), std::string::npos);
    // One colour change for the whole uniform screen, and all 2000 cells written.
    EXPECT_EQ(out.find("\033[0;37;44m"), out.rfind("\033[0;37;44m"));
    size_t blanks = 0;
    for (char ch : out) blanks += ch == ' ';
    EXPECT_EQ(blanks, 1999u);
    EXPECT_NE(out.find("Z"), std::string::npos);
    EXPECT_TRUE(shadow.valid);
}

TEST(AnsiWriter, OnlyChangedCellsAreSent) {
    Shown t;
    EXPECT_EQ(t.frame(), "");  // nothing changed: nothing sent
    t.screen.put(5, 10, 'X', 0x1F);
    EXPECT_EQ(t.frame(), "\033[5;10H\033[0;97;44mX\033[0m");
    EXPECT_EQ(t.frame(), "");
    // Two neighbours with a gap on one row: one cursor step forward, no second address.
    t.screen.put(7, 1, 'a', 0x07);
    t.screen.put(7, 4, 'b', 0x07);
    EXPECT_EQ(t.frame(), "\033[7;1H\033[0;37;40ma\033[2Cb\033[0m");
    // The same cell rewritten with the same contents is not a change.
    t.screen.put(7, 1, 'a', 0x07);
    EXPECT_EQ(t.frame(), "");
    // An attribute change alone is a change.
    t.screen.put(7, 1, 'a', 0x70);
    EXPECT_EQ(t.frame(), "\033[7;1H\033[0;30;47ma\033[0m");
}

TEST(AnsiWriter, LastColumnIsFollowedByAFreshAddress) {
    Shown t;
    t.screen.put(3, 80, 'x', 0x07);
    t.screen.put(4, 1, 'y', 0x07);
    EXPECT_EQ(t.frame(), "\033[3;80H\033[0;37;40mx\033[4;1Hy\033[0m");
}

TEST(AnsiWriter, ColourMapping) {
    struct C {
        uint8_t attr;
        TermCaps caps;
        const char* sgr;
    };
    const TermCaps c16{16, true, true}, c16noblink{16, false, true}, c8{8, true, true},
        mono{0, true, true};
    const C cases[] = {
        // BIOS blue (1) is ANSI 4 and BIOS red (4) is ANSI 1; cyan 3 <-> 6, brown 6 -> 3.
        {0x17, c16, "\033[0;37;44m"},
        {0x41, c16, "\033[0;34;41m"},
        {0x30, c16, "\033[0;30;46m"},
        {0x62, c16, "\033[0;32;43m"},
        {0x1F, c16, "\033[0;97;44m"},
        {0x1B, c16, "\033[0;96;44m"},
        {0x0E, c16, "\033[0;93;40m"},
        {0x0C, c16, "\033[0;91;40m"},
        {0x08, c16, "\033[0;90;40m"},
        {0x75, c16, "\033[0;35;47m"},
        // Bit 7 blinks; without a blink attribute it brightens the background instead.
        {0x9B, c16, "\033[0;96;44;5m"},
        {0x9B, c16noblink, "\033[0;96;104m"},
        // Eight colours: bright text is bold.
        {0x1F, c8, "\033[0;1;37;44m"},
        {0x17, c8, "\033[0;37;44m"},
        {0x9B, c8, "\033[0;1;36;44;5m"},
        // Monochrome: bold, reverse for a lighter background, blink.
        {0x07, mono, "\033[0m"},
        {0x0F, mono, "\033[0;1m"},
        {0x70, mono, "\033[0;7m"},
        {0x71, mono, "\033[0;7m"},
        {0x17, mono, "\033[0m"},
        {0x30, mono, "\033[0;7m"},
        {0x3F, mono, "\033[0;1m"},
        {0x87, mono, "\033[0;5m"},
    };
    for (const C& c : cases) {
        std::string out;
        append_sgr(out, c.attr, c.caps);
        EXPECT_EQ(out, c.sgr) << std::hex << int(c.attr) << " colors " << std::dec << c.caps.colors;
    }
}

TEST(AnsiWriter, MonochromeHidesTextInItsBackgroundColour) {
    Shown t(TermCaps{0, true, true});
    t.screen.put(2, 2, 'S', 0x00);  // c_clear on a monochrome screen
    t.screen.put(2, 3, 'T', 0x07);
    EXPECT_EQ(t.frame(), "\033[2;2H\033[0m \033[0mT\033[0m");
}

TEST(AnsiWriter, CursorFollowsTheProgram) {
    Shown t;
    t.screen.cursor_start = kCursorStartDefault;  // shown again
    t.screen.cursor_row = 12;
    t.screen.cursor_col = 40;
    EXPECT_EQ(t.frame(), "\033[12;40H\033[?25h");
    EXPECT_EQ(t.frame(), "");
    // A change elsewhere hides the cursor while writing, then puts it back.
    t.screen.put(1, 1, 'q', 0x07);
    EXPECT_EQ(t.frame(), "\033[?25l\033[1;1H\033[0;37;40mq\033[12;40H\033[?25h\033[0m");
    t.screen.cursor_start = kCursorHiddenBit;
    EXPECT_EQ(t.frame(), "\033[?25l");
    // A position off the screen is shown at the nearest edge.
    t.screen.cursor_start = kCursorStartDefault;
    t.screen.cursor_row = 30;
    t.screen.cursor_col = 95;
    EXPECT_EQ(t.frame(), "\033[25;80H\033[?25h");
}

TEST(AnsiWriter, Cp437GoesOutAsItsLookAlikes) {
    Shown t;
    const uint8_t codes[] = {0xC9, 0xCD, 0xBB, 0xB0, 0x00, 0x18, 0xE1, 0x7F};
    for (int i = 0; i < 8; ++i) t.screen.put(9, 1 + i, codes[i], 0x07);
    EXPECT_EQ(t.frame(), "\033[9;1H\033[0;37;40m╔═╗░ ↑ß⌂\033[0m");
    Shown ascii(TermCaps{16, true, false});
    for (int i = 0; i < 8; ++i) ascii.screen.put(9, 1 + i, codes[i], 0x07);
    EXPECT_EQ(ascii.frame(), "\033[9;1H\033[0;37;40m+=+# ^B^\033[0m");
}

TEST(Cp437, EveryCodeHasItsOwnPrintableLookAlike) {
    std::set<char32_t> seen;
    for (int c = 1; c < 256; ++c) {
        const char32_t u = cp437_to_unicode(static_cast<uint8_t>(c));
        EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << c;  // never a control character
        EXPECT_TRUE(seen.insert(u).second)
            << "code " << c << " repeats U+" << std::hex << static_cast<uint32_t>(u);
        const char ascii = cp437_ascii(static_cast<uint8_t>(c));
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << c;
        char buf[4];
        const int n = utf8_encode(u, buf);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), cp437_utf8(static_cast<uint8_t>(c)));
    }
    EXPECT_EQ(cp437_to_unicode(0), U' ');
    const std::pair<uint8_t, char32_t> spots[] = {
        {0x01, U'☺'}, {0x10, U'►'}, {0x1A, U'→'}, {0x80, U'Ç'}, {0x9E, U'₧'},
        {0xB3, U'│'}, {0xC4, U'─'}, {0xC5, U'┼'}, {0xDB, U'█'}, {0xE3, U'π'},
        {0xF1, U'±'}, {0xFD, U'²'}, {0xFE, U'■'}, {0x41, U'A'},
    };
    for (auto [code, u] : spots)
        EXPECT_EQ(static_cast<uint32_t>(cp437_to_unicode(code)), static_cast<uint32_t>(u))
            << int(code);
}

std::vector<std::string> lines_of(const std::string& out) {
    std::string text = out.substr(out.find("\033[2J") + 4);
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else {
            line += text[i];
        }
    }
    lines.push_back(line);
    return lines;
}

TEST(AnsiWriter, SmallTerminalNotice) {
    std::string out;
    render_small_notice(20, 70, out);
    EXPECT_NE(out.find("\033[2J"), std::string::npos);
    EXPECT_NE(out.find("at least 80 columns and 25 lines"), std::string::npos);
    EXPECT_NE(out.find("This window has 70 columns and 20 lines."), std::string::npos);
    // A very narrow window: the words wrap within its width and nothing is lost.
    std::string narrow;
    render_small_notice(24, 20, narrow);
    std::string joined;
    for (const std::string& l : lines_of(narrow)) {
        EXPECT_LE(l.size(), 20u) << l;
        joined += l + " ";
    }
    EXPECT_NE(joined.find("This window has 20 columns and 24 lines."), std::string::npos);
    // A window too short for the whole notice gets what fits.
    std::string shortwin;
    render_small_notice(2, 20, shortwin);
    EXPECT_EQ(lines_of(shortwin).size(), 2u);
}

// The character set is the environment's locale's (installed or only named), asked without
// changing the program's own locale.
TEST(Terminal, LocaleIsUtf8GoesByTheEnvironmentsLocale) {
    struct Case {
        const char* lc_all;
        const char* lang;
        bool utf8;
    };
    const Case cases[] = {
        {"C.UTF-8", "", true},                             // installed
        {"C", "C.UTF-8", false},                           // LC_ALL wins over LANG
        {"", "C.UTF-8", true},                             // an empty LC_ALL does not count
        {"xx_YY.UTF-8", "", true},                         // not installed: by its name
        {"xx_YY.ISO-8859-1", "", false}, {"", "", false},  // nothing named: the C locale
    };
    const char* saved_all = std::getenv("LC_ALL");
    const char* saved_lang = std::getenv("LANG");
    const std::string all = saved_all ? saved_all : "", lang = saved_lang ? saved_lang : "";
    ::unsetenv("LC_CTYPE");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lc_all) + " / " + c.lang);
        ::setenv("LC_ALL", c.lc_all, 1);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(locale_is_utf8(), c.utf8);
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    }
    saved_all ? ::setenv("LC_ALL", all.c_str(), 1) : ::unsetenv("LC_ALL");
    saved_lang ? ::setenv("LANG", lang.c_str(), 1) : ::unsetenv("LANG");
}

TEST(Terminfo, ColoursBlinkAndKeyStringsOfRealEntries) {
    struct T {
        const char* term;
        int colors;
        bool blink;
        const char* bytes;  // a key string its entry adds
        int key;
    };
    const T cases[] = {
        {"linux", 8, true, "\033[[A", K_F1},
        {"xterm", 8, true, "\033OH", K_HOME},
        {"xterm-256color", 256, true, "\033[1;5F", K_CTRL_END},
        {"rxvt", 8, true, "\033[8~", K_END},
        {"vt100", 0, true, "\033OP", K_F1},
        {"xterm-mono", 0, false, "\033[11~", K_F1},
    };
    for (const T& c : cases) {
        TermCaps caps{-5, false, true};
        KeyTable keys;
        bool addressable = false;
        ASSERT_TRUE(read_terminfo(c.term, &caps, &keys, &addressable)) << c.term;
        EXPECT_TRUE(addressable) << c.term;
        EXPECT_EQ(caps.colors, c.colors) << c.term;
        EXPECT_EQ(caps.blink, c.blink) << c.term;
        bool found = false;
        for (const KeyString& k : keys.strings) found |= k.bytes == c.bytes && k.key == c.key;
        EXPECT_TRUE(found) << c.term << " lacks " << testing::PrintToString(std::string(c.bytes));
    }
    TermCaps caps;
    KeyTable keys;
    bool addressable = true;
    EXPECT_FALSE(read_terminfo("no-such-terminal-here", &caps, &keys, &addressable));
    EXPECT_TRUE(read_terminfo("dumb", &caps, &keys, &addressable));
    EXPECT_FALSE(addressable);
}

}  // namespace
}  // namespace nj::plat
