// Field validation by label code.
#include "forms/validate.h"

#include <cstdlib>
#include <cstring>

#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "state/catalog.h"
#include "state/msgtext.h"

namespace nj {

namespace {

constexpr int ssn_word_chars = 11;   // the status words an SSN field may hold instead
constexpr int blank_ssn_chars = 10;  // an SSN whose first 10 characters are blank is empty
constexpr const char* see_statement = "See Stmt";

// What a social security number field may hold instead of a number, each padded to 11 characters.
constexpr const char* ssn_words[] = {
    "APPLIED    ", "NRA        ", "DECEDENT   ", "REFUSED    ", "TAXEXEMPT  ", "EXEMPT     ",
    "UNABLE     ", "AMISH      ", "MENONITE   ", "SSA205(c)  ", "See Stmt   ",
};

// The characters of a field's value: a text up to its NUL within the field's width, the one
// character of a box, nothing for a number.
struct FieldText {
    char* p = nullptr;
    int n = 0;
    char first() const { return n > 0 ? p[0] : '\0'; }
};

FieldText text_of(int f) {
    const table1a& d = actd[f];
    FieldText t;
    t.p = fld_text(d);
    if (t.p == nullptr) return t;
    switch (decode_type(d.dcode)) {
        case 'A':
            // A text field's value holds its NUL after at most `len` characters (the screen loader
            // refuses a field wider than its member).
            while (t.n < d.len && t.p[t.n] != '\0') ++t.n;
            break;
        case 'B':
        case 'Y':
            t.n = 1;
            break;
        default:
            t.p = nullptr;
            break;
    }
    return t;
}

// The whole-number value of a field: 16-bit for an integer field, 32-bit for the others that hold
// numbers, 0 for a text or a box.
int32_t number_of(int f) {
    const table1a& d = actd[f];
    switch (decode_type(d.dcode)) {
        case 'I':
            return fld_int(d);
        case 'A':
        case 'B':
        case 'Y':
            return 0;
        default:
            return fld_long(d);
    }
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool same_ignoring_case(const char* a, const char* b, int n) {
    for (int k = 0; k < n; ++k) {
        if (upper(a[k]) != upper(b[k])) return false;
    }
    return true;
}

// The number in the two characters at `at` of a text, read as atoi reads it.
int two_digits(const FieldText& t, int at) {
    char buf[3] = {};
    for (int k = 0; k < 2 && at + k < t.n; ++k) buf[k] = t.p[at + k];
    return std::atoi(buf);
}

int refuse(int16_t n) {
    message(n);
    return 0;
}

bool is(const char* label, const char* code) {
    return std::strcmp(label, code) == 0;
}

// The "P4" check of a social security number.
int check_ssn(int f) {
    const FieldText t = text_of(f);
    if (t.n >= ssn_word_chars) {
        for (const char* word : ssn_words) {
            if (same_ignoring_case(t.p, word, ssn_word_chars)) return 1;
        }
    }
    // Ten blanks pass whatever follows: docs/fidelity.md, "The return model, ... validation".
    if (t.n >= blank_ssn_chars &&
        std::strspn(t.p, " ") >= static_cast<std::size_t>(blank_ssn_chars)) {
        return 1;
    }
    const int len = actd[f].len < t.n ? actd[f].len : t.n;
    for (int k = 0; k < len; ++k) {
        const char c = t.p[k];
        if (c != ' ' && c != '-' && !is_digit(c)) return refuse(msg_invalid_value);
    }
    return 1;
}

// The "DT1" and "DT2" checks: a valid date of `first_year` or later, or none.
int check_date_from(int f, int first_year, int16_t msg) {
    if (!check_mdy(f)) return 0;
    const int y = two_digits(text_of(f), 6);
    if (y > 0 && y < first_year) return refuse(msg);
    return 1;
}

}  // namespace

// No lower bound, as it always was: docs/fidelity.md, "The return model, ... validation".
int check_month(int f) {
    return number_of(f) > 12 ? refuse(msg_invalid_value) : 1;
}

// No lower bound, nor the month's length: docs/fidelity.md, "The return model, ... validation".
int check_day(int f) {
    return number_of(f) > 31 ? refuse(msg_invalid_value) : 1;
}

int check_mdy(int f) {
    const FieldText t = text_of(f);
    const int width = actd[f].len;
    if (t.n == static_cast<int>(std::strlen(see_statement)) &&
        std::memcmp(t.p, see_statement, static_cast<std::size_t>(t.n)) == 0) {
        return 1;
    }
    const int within = t.n < width ? t.n : width;
    int spaces = 0;
    for (int k = 0; k < within; ++k) spaces += t.p[k] == ' ';
    if (spaces == width) return 1;  // an empty date
    if (spaces > 0) return refuse(msg_bad_date);
    const int month = two_digits(t, 0);
    const int day = two_digits(t, 3);
    const int year = two_digits(t, 6);
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 99) {
        return refuse(msg_bad_date);
    }
    return 1;
}

int check_NJ40(int f) {
    const char* label = actd[f].label;
    if (label == nullptr || !is(label, "F1")) return 1;
    if (f40.filstat < '1' || f40.filstat > '5') return refuse(msg_invalid_value);
    // A later change of status leaves the mark: docs/fidelity.md, "The return model, ...".
    if (f40.filstat == '2') f40.exs = 'X';
    return 1;
}

int check_specific_form(int type, int f) {
    return type == FT_1040 || type == FT_1040NR ? check_NJ40(f) : 1;
}

int validate(int type, int f) {
    if (f < 0 || f >= max_fields) return 1;
    const char* label = actd[f].label;
    if (label == nullptr) return 1;

    // The checks of steps "EE" to "DT2" that pass go on to the last three, which accept them.
    if (is(label, "EE")) {
        FieldText t = text_of(f);
        const char c = t.first();
        if (c == ' ') {
            t.p[0] = '1';
        } else if (c != '1' && c != '2') {
            return refuse(msg_invalid_value);
        } else if (c == '2' && f40.filstat != '2') {
            return refuse(msg_not_joint);
        }
    } else if (is(label, "mm")) {
        return check_month(f);
    } else if (is(label, "dd")) {
        return check_day(f);
    } else if (is(label, "MDY")) {
        return check_mdy(f);
    } else if (is(label, "X")) {
        FieldText t = text_of(f);
        if (t.n > 0) t.p[0] = upper(t.p[0]);
        const char c = t.first();
        return c == 'X' || c == ' ' || c == '_' ? 1 : refuse(msg_invalid_value);
    } else if (is(label, "T")) {
        const char c = text_of(f).first();
        return c == ' ' || c == '_' || (c >= '1' && c <= '3') ? 1 : refuse(msg_invalid_value);
    } else if (is(label, "P4")) {
        if (!check_ssn(f)) return 0;
    } else if (is(label, "DT1")) {
        if (!check_date_from(f, 91, msg_before_1991)) return 0;
    } else if (is(label, "DT2")) {
        if (!check_date_from(f, 92, msg_before_1992)) return 0;
    }

    if (is(label, "1-2") || is(label, "1-3") || is(label, "1-4")) {
        const char c = text_of(f).first();
        return c >= '1' && c <= label[2] ? 1 : refuse(msg_invalid_value);
    }
    if (is(label, "UP")) {
        const FieldText t = text_of(f);
        for (int k = 0; k < t.n; ++k) t.p[k] = upper(t.p[k]);
        return 1;
    }
    return check_specific_form(type, f);
}

}  // namespace nj
