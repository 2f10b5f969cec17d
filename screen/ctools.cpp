// Number and text utilities: amounts between cents and text, rounding and percentages,
// fixed-width texts, line reading and the fatal stop.
//
// Products with rates follow one mixed-precision rule: an integer whose magnitude is below 2^24
// enters as a float (it is exact there), a larger one as a double; constants are floats; an
// operation on two floats gives a float, any other combination a double; storing into a float
// rounds to single precision. Each step below names its type so that the reader sees where a
// float is formed. This file is compiled with -ffp-contract=off: a fused multiply-add would skip
// a rounding step.
#include "screen/ctools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/dos.h"
#include "screen/video.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj {

namespace {

// The single-precision constants of the percentage routines.
constexpr float kPercentFactor = 0.0001f;  // about 9.99999975e-05, just below 0.0001
constexpr float kPctAddend = 0.00005f;     // about 4.99999987e-05
constexpr float kTenThousand = 10000.0f;
constexpr float kHalf = 0.5f;

// True when an integer enters the floating-point arithmetic as a float (magnitude below 2^24).
constexpr bool enters_as_float(int64_t v) {
    return v > -16777216 && v < 16777216;
}

// Cuts a float toward zero to a 32-bit amount. Values beyond the range of an amount (possible
// only for absurd operands) give the nearest limit rather than an undefined conversion.
int32_t cut_to_amount(float f) {
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

// The decimal digits of a magnitude, most significant first, NUL-terminated; answers the count.
int to_digits(uint32_t magnitude, char* out) {
    char rev[10];
    int n = 0;
    do {
        rev[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    for (int i = 0; i < n; ++i) out[i] = rev[n - 1 - i];
    out[n] = '\0';
    return n;
}

uint32_t magnitude_of(int32_t v) {
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// Right-justifies `len` characters of `text` in `width` places of buf (nothing is cut when the
// text is wider).
void justify(char* buf, const char* text, int len, int width) {
    int pad = width > len ? width - len : 0;
    std::memset(buf, ' ', static_cast<std::size_t>(pad));
    std::memcpy(buf + pad, text, static_cast<std::size_t>(len));
    buf[pad + len] = '\0';
}

bool is_amount_letter(char letter) {
    return letter == '$' || letter == '%' || letter == 'Z' || letter == '@' || letter == 'X';
}

}  // namespace

// ---- Number to text ---------------------------------------------------------------------------

void ftoa(int32_t value, char* buf, int width, int decimals) {
    if (value == 0) {
        fill(buf, ' ', width);
        return;
    }
    if (decimals < 0) decimals = 0;
    if (decimals > 10) decimals = 10;  // more places than an amount has digits
    char digits[11];
    const int nd = to_digits(magnitude_of(value), digits);
    char text[24];
    int len = 0;
    if (value < 0) text[len++] = '-';
    if (decimals == 0) {
        std::memcpy(text + len, digits, static_cast<std::size_t>(nd));
        len += nd;
    } else {
        const int whole = nd - decimals;  // digits before the point; negative: zeros after it
        for (int i = 0; i < whole; ++i) text[len++] = digits[i];
        text[len++] = '.';
        for (int i = whole; i < 0; ++i) text[len++] = '0';
        for (int i = whole < 0 ? 0 : whole; i < nd; ++i) text[len++] = digits[i];
    }
    justify(buf, text, len, width);
}

// The sign is the whole part's (-99 hundredths show as "0."), as it always was: docs/fidelity.md,
// "Number utilities and the settings file".
void xftoa(int32_t value, char* buf, int width) {
    if (value == 0) {
        fill(buf, ' ', width);
        return;
    }
    const int32_t whole = value / 100;  // cut toward zero: -99 shows as 0.
    char text[16];
    int len = 0;
    if (whole < 0) text[len++] = '-';
    len += to_digits(magnitude_of(whole), text + len);
    text[len++] = '.';
    justify(buf, text, len, width);
}

void inttoa(int16_t value, char* buf, int width) {
    if (value == 0) {
        fill(buf, ' ', width);
        return;
    }
    char text[8];
    int len = 0;
    if (value < 0) text[len++] = '-';
    len += to_digits(magnitude_of(value), text + len);
    justify(buf, text, len, width);
}

// ---- Text to number ---------------------------------------------------------------------------

int32_t stof(const char* text, char letter) {
    return stof(text, letter, nullptr);
}

int32_t stof(const char* text, char letter, bool* overflow) {
    if (overflow) *overflow = false;
    // First pass: the sign, the number of digits and the scale as a power of ten. A point sets
    // the scale to 1 and every later digit multiplies it by 10; a "%" multiplies it by 100.
    bool negative = false;
    bool after_point = false;
    int64_t scale_exp = 0;
    int64_t ndigits = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '-' || c == '(') {
            negative = true;
        } else if (c >= '0' && c <= '9') {
            ++ndigits;
            if (after_point) ++scale_exp;
        } else if (c == '.') {
            after_point = true;
            scale_exp = 0;
        } else if (c == '%') {
            // A hundredth, as it always read: docs/fidelity.md, "Number utilities ...".
            scale_exp += 2;
        }
    }
    // Amounts are made hundredths: no decimals x 100, one decimal x 10, more decimals cut (value
    // divided by scale / 100, which drops the last scale_exp - 2 digits).
    int64_t multiplier = 1;
    int64_t dropped = 0;
    if (is_amount_letter(letter)) {
        if (scale_exp == 0) {
            multiplier = 100;
        } else if (scale_exp == 1) {
            multiplier = 10;
        } else {
            dropped = scale_exp - 2;
        }
    }
    // Second pass: the kept digits, in 64 bits, stopping as soon as the amount cannot fit.
    const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
    const int64_t kept = ndigits > dropped ? ndigits - dropped : 0;
    int64_t value = 0;
    int64_t taken = 0;
    for (const char* p = text; *p && taken < kept; ++p) {
        if (*p < '0' || *p > '9') continue;
        value = value * 10 + (*p - '0');
        ++taken;
        if (value * multiplier > limit) {
            if (overflow) *overflow = true;
            return 0;
        }
    }
    value *= multiplier;
    return static_cast<int32_t>(negative ? -value : value);
}

// ---- Rounding and percentages -----------------------------------------------------------------

int32_t round(int32_t amount) {
    if (whole_dol != 'Y') return amount;
    const int64_t a = amount;
    int64_t magnitude = a < 0 ? -a : a;
    const int64_t cents = magnitude % 100;
    magnitude += cents < 50 ? -cents : 100 - cents;  // 50 cents go up in magnitude
    return static_cast<int32_t>(a < 0 ? -magnitude : magnitude);
}

// Step by step, as it always was: docs/fidelity.md, "Number utilities and the settings file".
int32_t percent_of(int32_t amount, int32_t rate) {
    const int64_t product = int64_t{amount} * rate;  // exact: 32 bits would wrap
    float scaled;
    if (enters_as_float(product)) {
        const float p = static_cast<float>(product);
        scaled = p * kPercentFactor;  // float x float: a float
    } else {
        const double p = static_cast<double>(product);
        const double d = p * static_cast<double>(kPercentFactor);  // double x float: a double
        scaled = static_cast<float>(d);                            // stored as a float
    }
    float rounded;
    if (scaled > 0.0f) {
        rounded = scaled + kHalf;  // float + float, stored as a float
    } else {
        rounded = scaled - kHalf;
    }
    return round(cut_to_amount(rounded));
}

int32_t calc_pct(int32_t numerator, int32_t denominator) {
    if (denominator == 0) return 0;
    float ratio;
    if (enters_as_float(numerator) && enters_as_float(denominator)) {
        const float n = static_cast<float>(numerator);
        const float d = static_cast<float>(denominator);
        const float q = n / d;           // float / float: a float
        const float s = q + kPctAddend;  // a float
        ratio = s * kTenThousand;        // a float
    } else {
        // At least one operand is a double, so every step is a double (an operand below 2^24
        // has the same value in either precision).
        const double n = static_cast<double>(numerator);
        const double d = static_cast<double>(denominator);
        const double q = n / d;
        const double s = q + static_cast<double>(kPctAddend);
        const double t = s * static_cast<double>(kTenThousand);
        ratio = static_cast<float>(t);  // stored as a float
    }
    return cut_to_amount(ratio);
}

// ---- Fixed-width texts ------------------------------------------------------------------------

void fill(char* buf, char ch, int n) {
    if (n < 0) n = 0;
    std::memset(buf, ch, static_cast<std::size_t>(n));
    buf[n] = '\0';
}

int blanks(const char* text) {
    int n = 0;
    for (; *text; ++text)
        if (*text == ' ') ++n;
    return n;
}

void compress(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in)
        if (*in != ' ') *out++ = *in;
    *out = '\0';
}

void shrink(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    text[n] = '\0';
}

void right_jfy(char* text) {
    const std::size_t len = std::strlen(text);
    std::size_t used = len;
    while (used > 0 && text[used - 1] == ' ') --used;
    const std::size_t shift = len - used;
    if (used == 0 || shift == 0) return;
    std::memmove(text + shift, text, used);
    std::memset(text, ' ', shift);
}

int shiftl(char* text, int k) {
    const int len = static_cast<int>(std::strlen(text));
    if (k < 0) return -1;
    int lead = 0;
    while (lead < len && text[lead] == ' ') ++lead;
    if (lead < k) return -1;
    std::memmove(text, text + k, static_cast<std::size_t>(len - k));
    std::memset(text + len - k, ' ', static_cast<std::size_t>(k));
    return 1;
}

int shiftr(char* text, int k) {
    const int len = static_cast<int>(std::strlen(text));
    if (k < 0 || k > len - 1) return -1;
    std::memmove(text + k, text, static_cast<std::size_t>(len - k));
    std::memset(text, ' ', static_cast<std::size_t>(k));
    return 1;
}

int loc_char(const char* text, int start, char ch) {
    if (start < 0) return -1;
    const int len = static_cast<int>(std::strlen(text));
    for (int i = start; i < len; ++i)
        if (text[i] == ch) return i;
    return -1;
}

void new_str(char* dest, const char* src, int n) {
    // The text up to its NUL or n characters, found and copied whole rather than a character at
    // a time.
    std::size_t len = 0;
    if (n > 0) {
        const auto limit = static_cast<std::size_t>(n);
        const void* nul = std::memchr(src, '\0', limit);
        len =
            nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - src) : limit;
    }
    std::memmove(dest, src, len);
    dest[len] = '\0';
}

// ---- Files ------------------------------------------------------------------------------------

namespace {

// Adds the bytes [at, at + k) but their CRs to the line in buf, which holds n of at most room
// characters; the rest of a line too long is dropped. Answers the new length.
std::size_t add_without_cr(char* buf, std::size_t n, std::size_t room, const unsigned char* at,
                           std::size_t k) {
    while (k > 0 && n < room) {
        const void* cr = std::memchr(at, '\r', k);
        const std::size_t run =
            cr != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - at)
                          : k;
        const std::size_t m = run < room - n ? run : room - n;
        std::memcpy(buf + n, at, m);
        n += m;
        if (cr == nullptr) break;
        at += run + 1;
        k -= run + 1;
    }
    return n;
}

}  // namespace

int read_rec(char* buf, int cap, plat::Stream& stream) {
    // The line is looked for in the bytes the stream holds, a buffer at a time, rather than
    // taken a byte at a time.
    const std::size_t room = cap > 1 ? static_cast<std::size_t>(cap - 1) : 0;
    std::size_t n = 0;
    for (;;) {
        std::size_t held = 0;
        const unsigned char* at = stream.peek(&held);
        if (held == 0) {
            const int c = stream.getc();  // fills the buffer, or ends
            if (c < 0) {  // end of file or a read error: a last line without LF is not delivered
                if (cap > 0) buf[n] = '\0';
                return 0;
            }
            if (c == '\n') {
                if (cap > 0) buf[n] = '\0';
                return 1;
            }
            if (c != '\r' && n < room) buf[n++] = static_cast<char>(c);
            continue;
        }
        const void* lf = std::memchr(at, '\n', held);
        const std::size_t k =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - at)
                          : held;
        n = add_without_cr(buf, n, room, at, k);
        stream.take(lf != nullptr ? k + 1 : k);
        if (lf != nullptr) {
            if (cap > 0) buf[n] = '\0';
            return 1;
        }
    }
}

// ---- The fatal stop ---------------------------------------------------------------------------

void abend(int16_t n) {
    abend(n, std::string());
}

void abend(int16_t n, const std::string& why) {
    // The message as the status line shows it: columns 1-53 of row 24 cleared, the text from
    // column 3, the bell unless the message is silent.
    scr_attr = c_clear;
    scr_putcm(24, 1, ' ', 53);
    scr_attr = c_message;
    scr_puts(24, 3, msg_body(n));
    if (msg_sounds_bell(n)) plat::console_bell();
    set_cursor(0);
    plat::console_restore();
    if (!why.empty()) std::fprintf(stderr, "nj91: %s\n", why.c_str());
    std::exit(8);
}

}  // namespace nj
