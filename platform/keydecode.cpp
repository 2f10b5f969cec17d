#include "platform/keydecode.h"

#include <cstring>

namespace nj::plat {

namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr uint8_t kCsi8 = 0x9B;  // the C1 control CSI
// A sequence that has not ended after this many bytes is not one a terminal sends: drop it.
constexpr size_t kMaxSequence = 32;

// Scan codes of the letters A-Z.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// xterm's modifier parameter is 1 + these bits.
constexpr int kXShift = 1, kXAlt = 2, kXCtrl = 4, kXMeta = 8;

// A key before its modifiers are applied, and modifiers the sequence itself implies.
struct Base {
    int key;
    int mods;
};

// ESC [ n ~ and the rxvt forms ESC [ n ^ (Ctrl), ESC [ n $ (Shift), ESC [ n @ (Ctrl-Shift).
struct TildeKey {
    int n;
    Base base;
};
constexpr TildeKey kTilde[] = {
    {1, {K_HOME, 0}},
    {2, {K_INS, 0}},
    {3, {K_DEL, 0}},
    {4, {K_END, 0}},
    {5, {K_PGUP, 0}},
    {6, {K_PGDN, 0}},
    {7, {K_HOME, 0}},
    {8, {K_END, 0}},
    {11, {K_F1, 0}},
    {12, {K_F1 + 1, 0}},
    {13, {K_F1 + 2, 0}},
    {14, {K_F1 + 3, 0}},
    {15, {K_F1 + 4, 0}},
    {17, {K_F1 + 5, 0}},
    {18, {K_F1 + 6, 0}},
    {19, {K_F1 + 7, 0}},
    {20, {K_F1 + 8, 0}},
    {21, {K_F1 + 9, 0}},
    {23, {K_F11, 0}},
    {24, {K_F12, 0}},
    // rxvt and the Linux console send Shift-F3 ... Shift-F10 as F13 ... F20.
    {25, {K_F1 + 2, kXShift}},
    {26, {K_F1 + 3, kXShift}},
    {28, {K_F1 + 4, kXShift}},
    {29, {K_F1 + 5, kXShift}},
    {31, {K_F1 + 6, kXShift}},
    {32, {K_F1 + 7, kXShift}},
    {33, {K_F1 + 8, kXShift}},
    {34, {K_F1 + 9, kXShift}},
};

// ESC [ <letter> and ESC [ 1 ; m <letter>.
struct FinalKey {
    uint8_t final;
    Base base;
};
constexpr FinalKey kCsiFinal[] = {
    {'A', {K_UP, 0}},
    {'B', {K_DOWN, 0}},
    {'C', {K_RIGHT, 0}},
    {'D', {K_LEFT, 0}},
    {'H', {K_HOME, 0}},
    {'F', {K_END, 0}},
    {'P', {K_F1, 0}},
    {'Q', {K_F1 + 1, 0}},
    {'R', {K_F1 + 2, 0}},
    {'S', {K_F1 + 3, 0}},
    {'Z', {K_SHIFT_TAB, 0}},
    // rxvt's Shift-arrows.
    {'a', {K_UP, kXShift}},
    {'b', {K_DOWN, kXShift}},
    {'c', {K_RIGHT, kXShift}},
    {'d', {K_LEFT, kXShift}},
};

// ESC O <letter> (SS3): cursor keys in application mode, F1-F4, PuTTY's F5-F10, rxvt's
// Ctrl-arrows, and the numeric keypad in application mode, which still types its characters.
constexpr FinalKey kSs3Final[] = {
    {'A', {K_UP, 0}},         {'B', {K_DOWN, 0}},      {'C', {K_RIGHT, 0}},
    {'D', {K_LEFT, 0}},       {'H', {K_HOME, 0}},      {'F', {K_END, 0}},
    {'P', {K_F1, 0}},         {'Q', {K_F1 + 1, 0}},    {'R', {K_F1 + 2, 0}},
    {'S', {K_F1 + 3, 0}},     {'T', {K_F1 + 4, 0}},    {'U', {K_F1 + 5, 0}},
    {'V', {K_F1 + 6, 0}},     {'W', {K_F1 + 7, 0}},    {'X', {K_F1 + 8, 0}},
    {'Y', {K_F1 + 9, 0}},     {'a', {K_UP, kXCtrl}},   {'b', {K_DOWN, kXCtrl}},
    {'c', {K_RIGHT, kXCtrl}}, {'d', {K_LEFT, kXCtrl}}, {'M', {K_ENTER, 0}},
    {'j', {'*', 0}},          {'k', {'+', 0}},         {'l', {',', 0}},
    {'m', {'-', 0}},          {'n', {'.', 0}},         {'o', {'/', 0}},
    {'p', {'0', 0}},          {'q', {'1', 0}},         {'r', {'2', 0}},
    {'s', {'3', 0}},          {'t', {'4', 0}},         {'u', {'5', 0}},
    {'v', {'6', 0}},          {'w', {'7', 0}},         {'x', {'8', 0}},
    {'y', {'9', 0}},
};

// Ctrl forms of the cursor-pad keys; keys not listed keep their code under Ctrl (Ctrl-Up, for
// instance, has no code below 255 that would not collide with another key).
struct Pair {
    int from, to;
};
constexpr Pair kCtrlPad[] = {
    {K_HOME, K_CTRL_HOME},   {K_END, K_CTRL_END},   {K_LEFT, K_CTRL_LEFT},
    {K_RIGHT, K_CTRL_RIGHT}, {K_PGUP, K_CTRL_PGUP}, {K_PGDN, K_CTRL_PGDN},
};

bool is_fkey(int key) {
    return key >= K_F1 && key <= K_F1 + 9;
}

// A key with xterm-style modifier bits. The PC keyboard gives Alt precedence over Ctrl over
// Shift. Modified F11 and F12 stay F11 and F12: their PC codes would collide with other keys.
int with_mods(int key, int xmods) {
    const bool alt = (xmods & (kXAlt | kXMeta)) != 0;
    const bool ctrl = (xmods & kXCtrl) != 0;
    const bool shift = (xmods & kXShift) != 0;
    if (is_fkey(key)) {
        const int i = key - K_F1;
        if (alt) return K_ALT_F1 + i;
        if (ctrl) return K_CTRL_F1 + i;
        if (shift) return K_SHIFT_F1 + i;
        return key;
    }
    if (ctrl) {
        for (const Pair& p : kCtrlPad)
            if (p.from == key) return p.to;
    }
    if (key == K_TAB && shift) return K_SHIFT_TAB;
    return key;
}

// Parses "n;m;..." (digits and semicolons only). Answers false for anything else (private
// parameters such as "?1" or ">0" that no key uses).
bool parse_params(const uint8_t* p, size_t len, int* out, int cap, int* count) {
    int n = 0;
    int value = -1;  // -1 = empty parameter
    for (size_t i = 0; i <= len; ++i) {
        if (i == len || p[i] == ';') {
            if (n < cap) out[n] = value;
            ++n;
            value = -1;
            continue;
        }
        if (p[i] < '0' || p[i] > '9') return false;
        value = (value < 0 ? 0 : value);
        if (value < 100000) value = value * 10 + (p[i] - '0');
    }
    *count = len == 0 ? 0 : n;
    return true;
}

// The xterm modifier bits of a parameter (1 + bits); 0 when absent or out of range.
int xmods_of(int param) {
    return param >= 1 && param <= 16 ? param - 1 : 0;
}

// The code of a CSI u (fixterms) key: a character code point with modifiers.
Decoded csi_u(int cp, int xmods, int used) {
    const bool alt = (xmods & (kXAlt | kXMeta)) != 0;
    const bool ctrl = (xmods & kXCtrl) != 0;
    if (cp == K_TAB) return {with_mods(K_TAB, xmods), used};
    if (cp == K_ENTER || cp == kEscByte || cp == K_BACKSPACE) return {cp, used};
    if (cp == 127) return {K_BACKSPACE, used};
    if (cp >= 32 && cp < 127) {
        if (alt) {
            const int k = alt_key(static_cast<uint8_t>(cp));
            return {k ? k : kKeyNone, used};
        }
        if (ctrl && ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')))
            return {cp & 0x1F, used};
        return {cp, used};
    }
    return {cp > 127 ? kKeyRefused : kKeyNone, used};
}

Decoded decode_csi(const uint8_t* b, size_t n, bool final) {
    if (n == 2) return final ? Decoded{K_ESC, 1} : Decoded{kKeyIncomplete, 0};
    size_t i = 2;
    bool no_key = false;
    if (b[2] == '[') {
        // The Linux console's ESC [ [ A ... E (F1-F5) are in the exact table; any other letter
        // after ESC [ [ is dropped with it, and so is anything else up to its final byte.
        if (n == 3) return final ? Decoded{kKeyNone, 3} : Decoded{kKeyIncomplete, 0};
        if (b[3] >= 0x40 && b[3] <= 0x7E) return {kKeyNone, 4};
        no_key = true;
        i = 3;
    }
    for (; i < n; ++i) {
        const uint8_t x = b[i];
        if (x == '$' || (x >= 0x40 && x <= 0x7E)) break;  // '$' ends rxvt's Shift forms
        if (x >= 0x20 && x <= 0x3F) continue;             // parameters, intermediates
        return {kKeyNone, static_cast<int>(i)};           // not a sequence: drop what came
    }
    if (i >= n) {
        if (!final && n < kMaxSequence) return {kKeyIncomplete, 0};
        return {kKeyNone, static_cast<int>(n)};
    }
    const int used = static_cast<int>(i + 1);
    if (no_key) return {kKeyNone, used};
    const uint8_t f = b[i];
    int p[4] = {-1, -1, -1, -1};
    int count = 0;
    if (!parse_params(b + 2, i - 2, p, 4, &count)) return {kKeyNone, used};
    const int xmods = count >= 2 ? xmods_of(p[1]) : 0;

    if (f == '~' || f == '^' || f == '$' || f == '@') {
        int extra = 0;
        if (f == '^') extra = kXCtrl;
        if (f == '$') extra = kXShift;
        if (f == '@') extra = kXCtrl | kXShift;
        for (const TildeKey& t : kTilde)
            if (t.n == p[0]) return {with_mods(t.base.key, t.base.mods | xmods | extra), used};
        return {kKeyNone, used};
    }
    if (f == 'u' && p[0] >= 0) return csi_u(p[0], xmods, used);
    if (p[0] > 1) return {kKeyNone, used};  // ESC [ 1 ; m X or ESC [ X only
    for (const FinalKey& k : kCsiFinal)
        if (k.final == f) return {with_mods(k.base.key, k.base.mods | xmods), used};
    return {kKeyNone, used};
}

Decoded decode_ss3(const uint8_t* b, size_t n, bool final) {
    size_t i = 2;
    while (i < n && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) ++i;
    if (i >= n) {
        if (!final && n < kMaxSequence) return {kKeyIncomplete, 0};
        return {i == 2 ? alt_key('O') : kKeyNone, static_cast<int>(i == 2 ? 2 : n)};
    }
    const uint8_t f = b[i];
    if (f < 0x40 || f > 0x7E) {
        if (i == 2) return {alt_key('O'), 2};  // Alt-O, then whatever was typed
        return {kKeyNone, static_cast<int>(i)};
    }
    const int used = static_cast<int>(i + 1);
    // Old xterms put the modifier straight after O (ESC O 5 P), newer ones as ESC O 1 ; 5 P.
    int last = -1;
    for (size_t j = 2; j < i; ++j) {
        if (b[j] == ';') {
            last = -1;
        } else {
            last = (last < 0 ? 0 : last);
            if (last < 1000) last = last * 10 + (b[j] - '0');
        }
    }
    const int xmods = xmods_of(last);
    for (const FinalKey& k : kSs3Final)
        if (k.final == f) return {with_mods(k.base.key, k.base.mods | xmods), used};
    return {kKeyNone, used};
}

Decoded decode_plain(const uint8_t* b, size_t n, bool final) {
    const uint8_t c = b[0];
    if (c == 0) return {kKeyNone, 1};
    if (c == 0x7F) return {K_BACKSPACE, 1};
    if (c < 0x80) return {c, 1};
    // UTF-8: consume the whole character, then refuse it.
    size_t len = 0;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    if (c >= 0xE0 && c <= 0xEF) len = 3;
    if (c >= 0xF0 && c <= 0xF4) len = 4;
    if (len == 0) return {kKeyRefused, 1};
    for (size_t j = 1; j < len; ++j) {
        if (j >= n)
            return final ? Decoded{kKeyRefused, static_cast<int>(j)} : Decoded{kKeyIncomplete, 0};
        if ((b[j] & 0xC0) != 0x80) return {kKeyRefused, static_cast<int>(j)};
    }
    return {kKeyRefused, static_cast<int>(len)};
}

}  // namespace

int alt_key(uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') return kExtended + kLetterScan[ch - 'a'];
    if (ch >= 'A' && ch <= 'Z') return kExtended + kLetterScan[ch - 'A'];
    if (ch >= '1' && ch <= '9') return K_ALT_1 + (ch - '1');
    if (ch == '0') return K_ALT_1 + 9;
    if (ch == '-') return K_ALT_MINUS;
    if (ch == '=') return K_ALT_EQUALS;
    return 0;
}

KeyTable builtin_key_table() {
    KeyTable t;
    // The Linux console's F1-F5.
    for (int i = 0; i < 5; ++i)
        t.strings.push_back({std::string("\x1b[[") + static_cast<char>('A' + i), K_F1 + i});
    return t;
}

bool add_key_string(KeyTable& table, std::string_view bytes, int key) {
    if (bytes.size() < 3 || bytes.size() > 16 || bytes[0] != '\x1b') return false;
    for (KeyString& e : table.strings) {
        if (e.bytes == bytes) {
            e.key = key;
            return true;
        }
    }
    table.strings.push_back({std::string(bytes), key});
    return true;
}

Decoded decode_key(const uint8_t* b, size_t n, bool final, const KeyTable& table) {
    if (n == 0) return {kKeyIncomplete, 0};
    if (b[0] == kCsi8) {
        // The 8-bit CSI stands for ESC [: decode it so spelled, and count its one byte.
        uint8_t spelled[kMaxSequence + 1] = {kEscByte, '['};
        const size_t m = n - 1 < kMaxSequence - 1 ? n - 1 : kMaxSequence - 1;
        std::memcpy(spelled + 2, b + 1, m);
        const Decoded d = decode_key(spelled, m + 2, final || m + 1 < n, table);
        if (d.key == kKeyIncomplete) return d;
        if (d.used <= 2) return {d.used == 2 ? d.key : kKeyNone, 1};  // a lone CSI is no key
        return {d.key, d.used - 1};
    }
    if (b[0] != kEscByte) return decode_plain(b, n, final);

    size_t best = 0;
    int best_key = kKeyNone;
    bool longer = false;  // the bytes so far begin a longer exact string
    for (const KeyString& e : table.strings) {
        const size_t len = e.bytes.size();
        if (len <= n) {
            if (len > best && std::memcmp(e.bytes.data(), b, len) == 0) {
                best = len;
                best_key = e.key;
            }
        } else if (std::memcmp(e.bytes.data(), b, n) == 0) {
            longer = true;
        }
    }
    if (longer && !final) return {kKeyIncomplete, 0};
    if (best > 0) return {best_key, static_cast<int>(best)};

    if (n == 1) return final ? Decoded{K_ESC, 1} : Decoded{kKeyIncomplete, 0};
    const uint8_t d = b[1];
    if (d == '[') return decode_csi(b, n, final);
    if (d == 'O') {
        if (n == 2) return final ? Decoded{alt_key('O'), 2} : Decoded{kKeyIncomplete, 0};
        return decode_ss3(b, n, final);
    }
    if (const int k = alt_key(d)) return {k, 2};
    return {K_ESC, 1};  // ESC ESC, or Esc typed just before another key
}

int apply_console_modifiers(int key, int mods) {
    int xmods = 0;
    if (mods & kModCtrl) xmods |= kXCtrl;
    if (mods & kModShift) xmods |= kXShift;
    // Shift-F1 and Shift-F2 send the bytes of F11 and F12. Alt with a function key switches
    // consoles and never reaches us; Alt-letters come as an Esc prefix.
    if ((key == K_F11 || key == K_F12) && (xmods & kXShift)) return K_SHIFT_F1 + (key - K_F11);
    if (is_fkey(key) || key == K_TAB) return with_mods(key, xmods & (kXCtrl | kXShift));
    if (xmods & kXCtrl) return with_mods(key, kXCtrl);
    return key;
}

namespace {

// kEND5 and the like are xterm's names for the Ctrl forms.
constexpr CapKey kCapKeys[] = {
    {"kf1", K_F1},          {"kf2", K_F1 + 1},      {"kf3", K_F1 + 2},       {"kf4", K_F1 + 3},
    {"kf5", K_F1 + 4},      {"kf6", K_F1 + 5},      {"kf7", K_F1 + 6},       {"kf8", K_F1 + 7},
    {"kf9", K_F1 + 8},      {"kf10", K_F1 + 9},     {"kf11", K_F11},         {"kf12", K_F12},
    {"khome", K_HOME},      {"kend", K_END},        {"kcuu1", K_UP},         {"kcud1", K_DOWN},
    {"kcub1", K_LEFT},      {"kcuf1", K_RIGHT},     {"kpp", K_PGUP},         {"knp", K_PGDN},
    {"kich1", K_INS},       {"kdch1", K_DEL},       {"kcbt", K_SHIFT_TAB},   {"kEND5", K_CTRL_END},
    {"kHOM5", K_CTRL_HOME}, {"kLFT5", K_CTRL_LEFT}, {"kRIT5", K_CTRL_RIGHT}, {"kNXT5", K_CTRL_PGDN},
    {"kPRV5", K_CTRL_PGUP},
};

}  // namespace

std::span<const CapKey> terminfo_keys() {
    return kCapKeys;
}

}  // namespace nj::plat
