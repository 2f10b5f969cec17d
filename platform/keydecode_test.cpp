#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace nj::plat {
namespace {

Decoded decode(const std::string& s, bool final, const KeyTable& t) {
    return decode_key(reinterpret_cast<const uint8_t*>(s.data()), s.size(), final, t);
}

struct Rule8 {
    std::string bytes;
    bool final;
    int key;
    int used;
};

struct Case {
    const char* family;
    std::string bytes;
    int key;
};

// Every spelling of every key the program uses, as the terminal families send them.
const std::vector<Case>& sequences() {
    static const std::vector<Case> cases = {
        // xterm and its relatives (VTE, konsole, kitty, alacritty), normal and application mode.
        {"xterm", "\033OP", K_F1},
        {"xterm", "\033OQ", K_F1 + 1},
        {"xterm", "\033OR", K_F1 + 2},
        {"xterm", "\033OS", K_F1 + 3},
        {"xterm", "\033[15~", K_F1 + 4},
        {"xterm", "\033[17~", K_F1 + 5},
        {"xterm", "\033[18~", K_F1 + 6},
        {"xterm", "\033[19~", K_F1 + 7},
        {"xterm", "\033[20~", K_F1 + 8},
        {"xterm", "\033[21~", 190},
        {"xterm", "\033[23~", 133},
        {"xterm", "\033[24~", 134},
        {"xterm", "\033[A", K_UP},
        {"xterm", "\033[B", K_DOWN},
        {"xterm", "\033[C", K_RIGHT},
        {"xterm", "\033[D", K_LEFT},
        {"xterm", "\033OA", K_UP},
        {"xterm", "\033OD", K_LEFT},
        {"xterm", "\033[H", K_HOME},
        {"xterm", "\033[F", K_END},
        {"xterm", "\033OH", K_HOME},
        {"xterm", "\033OF", K_END},
        {"xterm", "\033[2~", K_INS},
        {"xterm", "\033[3~", K_DEL},
        {"xterm", "\033[5~", K_PGUP},
        {"xterm", "\033[6~", K_PGDN},
        {"xterm", "\033[Z", 137},
        {"xterm", "\033[1;5F", 239},
        {"xterm", "\033[1;5H", K_CTRL_HOME},
        {"xterm", "\033[1;5D", K_CTRL_LEFT},
        {"xterm", "\033[1;5C", K_CTRL_RIGHT},
        {"xterm", "\033[5;5~", K_CTRL_PGUP},
        {"xterm", "\033[6;5~", K_CTRL_PGDN},
        {"xterm", "\033[1;2P", K_SHIFT_F1},
        {"xterm", "\033[1;5Q", K_CTRL_F1 + 1},
        {"xterm", "\033[1;3R", K_ALT_F1 + 2},
        {"xterm", "\033[21;2~", K_SHIFT_F1 + 9},
        {"xterm", "\033[15;3~", K_ALT_F1 + 4},
        {"xterm", "\033[1;2A", K_UP},
        {"xterm", "\033[1;2F", K_END},
        {"xterm", "\033[1;5A", K_UP},
        {"xterm", "\033[3;5~", K_DEL},
        {"xterm", "\033O5P", K_CTRL_F1},
        {"xterm", "\033[24;5~", 134},
        {"xterm keypad", "\033Op", '0'},
        {"xterm keypad", "\033Oy", '9'},
        {"xterm keypad", "\033OM", K_ENTER},
        {"xterm keypad", "\033Ok", '+'},
        {"xterm keypad", "\033Om", '-'},
        {"xterm keypad", "\033On", '.'},
        {"CSI u", "\033[9;2u", 137},
        {"CSI u", "\033[114;3u", 141},
        {"CSI u", "\033[13u", K_ENTER},
        {"CSI u", "\033[97;5u", 1},
        // tmux and screen.
        {"tmux", "\033[1~", K_HOME},
        {"tmux", "\033[4~", K_END},
        {"tmux", "\033OP", K_F1},
        {"tmux", "\033[1;5F", 239},
        // PuTTY: ESC [ n ~ function keys, and its VT100+ mode.
        {"putty", "\033[11~", K_F1},
        {"putty", "\033[12~", K_F1 + 1},
        {"putty", "\033[13~", K_F1 + 2},
        {"putty", "\033[14~", K_F1 + 3},
        {"putty", "\033OT", K_F1 + 4},
        {"putty", "\033OY", 190},
        {"putty", "\033[4;5~", 239},
        // rxvt.
        {"rxvt", "\033[7~", K_HOME},
        {"rxvt", "\033[8~", K_END},
        {"rxvt", "\033[8^", 239},
        {"rxvt", "\033[7^", K_CTRL_HOME},
        {"rxvt", "\033[5^", K_CTRL_PGUP},
        {"rxvt", "\033[6^", K_CTRL_PGDN},
        {"rxvt", "\033[11^", K_CTRL_F1},
        {"rxvt", "\033[25~", K_SHIFT_F1 + 2},
        {"rxvt", "\033[34~", K_SHIFT_F1 + 9},
        {"rxvt", "\033[23$", 133},
        {"rxvt", "\033[2$", K_INS},
        {"rxvt", "\033[a", K_UP},
        {"rxvt", "\033Od", K_CTRL_LEFT},
        {"rxvt", "\033Oc", K_CTRL_RIGHT},
        {"rxvt", "\033Oa", K_UP},
        {"rxvt", "\033[11@", K_CTRL_F1},
        // The Linux console.
        {"linux", "\033[[A", K_F1},
        {"linux", "\033[[B", K_F1 + 1},
        {"linux", "\033[[C", K_F1 + 2},
        {"linux", "\033[[D", K_F1 + 3},
        {"linux", "\033[[E", K_F1 + 4},
        {"linux", "\033[1~", K_HOME},
        {"linux", "\033[4~", K_END},
        {"linux", "\033[32~", K_SHIFT_F1 + 7},
        // Alt as an Esc prefix.
        {"alt", "\033r", 141},
        {"alt", "\033R", 141},
        {"alt", "\033t", 142},
        {"alt", "\033s", 153},
        {"alt", "\033d", 154},
        {"alt", "\033f", 155},
        {"alt", "\033q", 138},
        {"alt", "\033m", 172},
        {"alt", "\033z", 166},
        {"alt", "\0331", 242},
        {"alt", "\0339", 250},
        {"alt", "\0330", 251},
        {"alt", "\033-", 252},
        {"alt", "\033=", 253},
        // Ordinary keys.
        {"plain", "a", 'a'},
        {"plain", "\r", K_ENTER},
        {"plain", "\t", K_TAB},
        {"plain", "\x7f", K_BACKSPACE},
        {"plain", "\b", K_BACKSPACE},
        {"plain", "+", '+'},
        {"plain", " ", ' '},
        {"plain", "\x03", 3},
    };
    return cases;
}

TEST(KeyDecode, EverySpellingOfEveryKey) {
    const KeyTable t = builtin_key_table();
    for (const Case& c : sequences()) {
        for (bool final : {false, true}) {
            const Decoded d = decode(c.bytes, final, t);
            EXPECT_EQ(d.key, c.key) << c.family << " " << testing::PrintToString(c.bytes);
            EXPECT_EQ(d.used, static_cast<int>(c.bytes.size()))
                << c.family << " " << testing::PrintToString(c.bytes);
        }
    }
}

TEST(KeyDecode, PrefixOfASequenceWaitsForTheRest) {
    const KeyTable t = builtin_key_table();
    for (const Case& c : sequences()) {
        for (size_t n = 1; n < c.bytes.size(); ++n) {
            const Decoded d = decode(c.bytes.substr(0, n), false, t);
            EXPECT_EQ(d.key, kKeyIncomplete) << testing::PrintToString(c.bytes) << " cut at " << n;
            EXPECT_EQ(d.used, 0);
        }
    }
}

TEST(KeyDecode, SequenceFollowedByMoreKeysTakesOnlyItsOwnBytes) {
    const KeyTable t = builtin_key_table();
    for (const Case& c : sequences()) {
        const Decoded d = decode(c.bytes + "x\033OP", false, t);
        EXPECT_EQ(d.key, c.key) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.used, static_cast<int>(c.bytes.size())) << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecode, EscapeRules) {
    const KeyTable t = builtin_key_table();
    struct Rule {
        std::string bytes;
        bool final;
        int key;
        int used;
    };
    const Rule rules[] = {
        {"\033", false, kKeyIncomplete, 0},  // could still become Alt-x or F1
        {"\033", true, K_ESC, 1},            // the delay ran out: a lone Esc
        {"\033\033", false, K_ESC, 1},       // ESC ESC: the first is Esc at once
        {"\033\033OP", false, K_ESC, 1},     // Esc, then F1
        {"\033O", false, kKeyIncomplete, 0},
        {"\033O", true, 146, 2},             // Alt-O
        {"\033[", true, K_ESC, 1},           // Esc, then '['
        {"\033[1;5", true, kKeyNone, 5},     // a broken sequence is dropped
        {"\033\r", false, K_ESC, 1},         // Esc, then Enter
        {"\033,", false, K_ESC, 1},          // no Alt code for ','
        {"\0331", false, 242, 2},            // ESC + digit is Alt-digit, not a function key
        {"\033[200~", false, kKeyNone, 6},   // unknown sequences are swallowed whole
        {"\033[?1;2c", false, kKeyNone, 7},  // a terminal's report is not a key
        {"\033[99Z", false, kKeyNone, 5},
        {"\033[[Z", false, kKeyNone, 4},
        {"\033[1\r", false, kKeyNone, 3},  // not a sequence: drop what came before Enter
        {std::string(1, '\0'), false, kKeyNone, 1},
    };
    for (const Rule& r : rules) {
        const Decoded d = decode(r.bytes, r.final, t);
        EXPECT_EQ(d.key, r.key) << testing::PrintToString(r.bytes) << " final=" << r.final;
        EXPECT_EQ(d.used, r.used) << testing::PrintToString(r.bytes) << " final=" << r.final;
    }
}

TEST(KeyDecode, CharactersOutsideAsciiAreRefusedWhole) {
    const KeyTable t = builtin_key_table();
    // Ö (U+00D6) would otherwise arrive as CP437 0x99, the code of Alt-S... or worse.
    EXPECT_EQ(decode("\xc3\x96", false, t).key, kKeyRefused);
    EXPECT_EQ(decode("\xc3\x96", false, t).used, 2);
    EXPECT_EQ(decode("\xe2\x82\xac"
                     "a",
                     false, t)
                  .used,
              3);                                             // €
    EXPECT_EQ(decode("\xf0\x9f\x98\x80", false, t).used, 4);  // an emoji
    EXPECT_EQ(decode("\xc3", false, t).key, kKeyIncomplete);  // the rest is on its way
    EXPECT_EQ(decode("\xc3", true, t).key, kKeyRefused);
    EXPECT_EQ(decode("\xc3"
                     "a",
                     false, t)
                  .used,
              1);                                          // broken: 'a' survives
    EXPECT_EQ(decode("\x99", false, t).key, kKeyRefused);  // a stray continuation byte
    EXPECT_EQ(decode("\xff", false, t).key, kKeyRefused);
}

TEST(KeyDecode, EightBitCsiIsTakenAsEscBracket) {
    // A terminal in 8-bit mode sends 0x9B for ESC [; none of its bytes may become typed text.
    const KeyTable t = builtin_key_table();
    const Rule8 rules[] = {
        {"\x9b"
         "34~",
         false, K_SHIFT_F1 + 9, 4},  // Shift-F10 as rxvt's F20
        {"\x9b"
         "A",
         false, K_UP, 2},
        {"\x9b"
         "1;5C",
         false, K_CTRL_RIGHT, 5},
        {"\x9b"
         "[34~",
         false, kKeyNone, 5},  // ESC [ [ 3 4 ~ is no key: swallowed whole
        {"\x9b"
         "[A",
         false, K_F1, 3},  // the Linux console's F1
        {"\x9b"
         "3",
         false, kKeyIncomplete, 0},
        {"\x9b", false, kKeyIncomplete, 0},
        {"\x9b", true, kKeyNone, 1},
        {"\x9b"
         "200~x",
         false, kKeyNone, 5},
    };
    for (const Rule8& r : rules) {
        const Decoded d = decode(r.bytes, r.final, t);
        EXPECT_EQ(d.key, r.key) << testing::PrintToString(r.bytes) << " final=" << r.final;
        EXPECT_EQ(d.used, r.used) << testing::PrintToString(r.bytes) << " final=" << r.final;
    }
    // Fed in one call after another, as the terminal backend does, the bytes leave no text.
    const std::string stream =
        "\x9b[34~\x9b"
        "34~";
    std::vector<int> got;
    for (std::size_t at = 0; at < stream.size();) {
        const Decoded d = decode(stream.substr(at), true, t);
        ASSERT_GT(d.used, 0);
        if (d.key > 0) got.push_back(d.key);
        at += static_cast<std::size_t>(d.used);
    }
    EXPECT_EQ(got, std::vector<int>{K_SHIFT_F1 + 9});
}

TEST(KeyDecode, AnyBytesAlwaysMakeProgress) {
    // Whatever arrives, a final decode consumes between 1 and n bytes, and a non-final one
    // either does the same or waits with nothing consumed.
    const KeyTable t = builtin_key_table();
    std::mt19937 rng(1991);
    const std::string alphabet =
        "\033[O;0123456789~^$@ABCDHFPQRSZuabcdpyM\r\t\x7f\xc3\x96\x80"
        "\x9b";
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        const int len = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < len; ++i) s += alphabet[rng() % alphabet.size()];
        for (bool final : {false, true}) {
            const Decoded d = decode(s, final, t);
            if (d.key == kKeyIncomplete) {
                EXPECT_FALSE(final) << testing::PrintToString(s);
                EXPECT_EQ(d.used, 0);
            } else {
                EXPECT_GE(d.used, 1) << testing::PrintToString(s);
                EXPECT_LE(d.used, len) << testing::PrintToString(s);
                EXPECT_TRUE(d.key == kKeyNone || d.key == kKeyRefused || (d.key > 0 && d.key < 256))
                    << testing::PrintToString(s);
            }
        }
    }
}

TEST(KeyDecode, TerminalStringsAreMergedButCannotTakeAltDigits) {
    KeyTable t = builtin_key_table();
    EXPECT_TRUE(add_key_string(t, "\033[M", K_F1));       // cons25 and "ansi" send F1 so
    EXPECT_TRUE(add_key_string(t, "\033[[A", K_F1 + 1));  // a terminal's own meaning wins
    EXPECT_FALSE(add_key_string(t, "\0331", K_F1));       // ESC + digit stays Alt-digit
    EXPECT_FALSE(add_key_string(t, "\x7f", K_DEL));       // single bytes are not merged
    EXPECT_FALSE(add_key_string(t, "x1", K_DEL));
    EXPECT_EQ(decode("\033[M", false, t).key, K_F1);
    EXPECT_EQ(decode("\033[[A", false, t).key, K_F1 + 1);
    EXPECT_EQ(decode("\0331", false, t).key, 242);
    EXPECT_EQ(decode("\033[", false, t).key, kKeyIncomplete);  // may still be ESC [ M
}

TEST(KeyDecode, LinuxConsoleModifiers) {
    struct M {
        int key, mods, expect;
    };
    const M cases[] = {
        {K_END, kModCtrl, 239},
        {K_HOME, kModCtrl, K_CTRL_HOME},
        {K_LEFT, kModCtrl, K_CTRL_LEFT},
        {K_PGDN, kModCtrl, K_CTRL_PGDN},
        {K_F1 + 9, kModCtrl, K_CTRL_F1 + 9},
        {K_TAB, kModShift, 137},
        {K_END, 0, K_END},
        {K_END, kModShift, K_END},
        {'a', kModCtrl, 'a'},
        {K_UP, kModCtrl, K_UP},
        {K_F1, kModAlt, K_F1},
        {K_F11, kModShift, K_SHIFT_F1},
    };
    for (const M& m : cases)
        EXPECT_EQ(apply_console_modifiers(m.key, m.mods), m.expect) << m.key << " " << m.mods;
}

}  // namespace
}  // namespace nj::plat
