// The New Jersey side of printing: which forms print, the name texts, the special print values and
// the attaching statements.
#include "print/njprint.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "formats/dict.h"
#include "forms/tempstore.h"
#include "print/interp.h"
#include "print/output.h"
#include "print/prtrun.h"
#include "screen/loader.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/settings.h"

namespace nj {

char j_name[100];
char y_name[50];
char s_name[50];

namespace {

constexpr unsigned char form_feed = 0x0C;
constexpr int joint_name_chars = 52;
constexpr int statement_columns = 80;

// A fixed-width text without its trailing blanks.
std::string trimmed(const char* s) {
    const std::string_view v = s;
    return std::string(v.substr(0, v.find_last_not_of(' ') + 1));  // npos + 1 is 0
}

bool not_blank(const char* s) {
    return s[std::strspn(s, " ")] != '\0';
}

// How many of the n characters at s are left without the blanks they end with: eight blanks
// are told at a time (a field's text is padded with blanks to its width), the last few one by one.
std::size_t unpadded(const char* s, std::size_t n) {
    constexpr uint64_t eight_blanks = 0x2020202020202020ULL;
    while (n >= 8) {
        uint64_t w = 0;
        std::memcpy(&w, s + n - 8, sizeof w);
        if (w != eight_blanks) break;
        n -= 8;
    }
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

// The length of a text without its trailing blanks.
std::size_t trimmed_length(const char* s) {
    return unpadded(s, std::strlen(s));
}

bool same_trimmed(const char* a, const char* b) {
    const std::size_t n = trimmed_length(a);
    return n == trimmed_length(b) && std::memcmp(a, b, n) == 0;
}

// A special value's text, built where it lies: wider than any value (the longest, a joint name,
// is some 100 characters), so nothing is ever cut but what taxval has no room for.
struct ValueText {
    char text[256];
    std::size_t n = 0;
    ValueText& add(const char* s, std::size_t k) {
        const std::size_t room = sizeof text - n;
        if (k > room) k = room;
        std::memcpy(text + n, s, k);
        n += k;
        return *this;
    }
    ValueText& add(const char* s) { return add(s, std::strlen(s)); }
    ValueText& add_trimmed(const char* s) { return add(s, trimmed_length(s)); }
    ValueText& trim_back() {
        n = unpadded(text, n);
        return *this;
    }
    void add_amount(int32_t cents) {
        char buf[32];
        amount_text(cents, buf);
        add(buf);
    }
};

void trim_back(std::string& s) {
    s.erase(s.find_last_not_of(' ') + 1);
}

// A text into a buffer of `cap` bytes, cut to fit.
void put_text(char* dest, std::size_t cap, const std::string& s) {
    const std::size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
    std::memcpy(dest, s.data(), n);
    dest[n] = '\0';
}

// The spouse's last name when it is there, else yours.
std::string spouse_last() {
    return not_blank(f40.slname) ? trimmed(f40.slname) : trimmed(f40.lname);
}

// Makes schedule `type` current for the rest of the page: its screens and field map, and its first
// copy's values. Without such a schedule its own members are emptied; a field that shows a member
// of the main form (Schedule A's line 33) keeps the return's value.
void make_schedule_current(int type) {
    load_forms(static_cast<int16_t>(type));
    const table4& f = form[type];
    if (f.inuse > 0 && f.firstcpy != 0) {
        load_data(type, f.firstcpy);
        return;
    }
    const auto map = field_map(type);
    const int n = field_count(type);
    unsigned char* status = status_array(type);
    for (int i = 0; i < n; ++i) {
        if (status) status[i] = 0;
        if (static_cast<std::size_t>(i) < map.size() && map[i].rec == Rec::main) continue;
        const table1a& d = dsupp[i];
        switch (decode_type(d.dcode)) {
            case 'A':
                if (char* s = fld_text(d)) {
                    std::memset(s, ' ', d.len);
                    s[d.len] = '\0';
                }
                break;
            case 'B':
                if (char* s = fld_text(d)) *s = ' ';
                break;
            case 'Y':
                if (char* s = fld_text(d)) *s = '_';
                break;
            case 'I':
                set_fld_int(d, 0);
                break;
            default:
                set_fld_long(d, 0);
                break;
        }
    }
}

// The first character of the current form's first field.
char first_field_char() {
    if (field_count(frminmem) == 0) return '\0';
    const char* v = static_cast<const char*>(actd[0].uval);
    return v ? v[0] : '\0';
}

// Sends `line` cut after `columns` characters, then a new line; the line is blank again.
void send_columns(int columns) {
    line[columns] = '\0';
    writeout(line, sizeof line);
    clearline();
}

void put_at(int col, const std::string& s) {
    for (std::size_t k = 0; k < s.size() && col + static_cast<int>(k) < prt::line_positions; ++k) {
        line[col + static_cast<int>(k)] = s[k];
    }
}

}  // namespace

int doiprint(int f) {
    if (f == FT_1040 || f == FT_1040NR) {
        wksheet = 'X';
    } else {
        wksheet = f > 0 && f < form_types && form[f].worksheet == 'Y' ? 'Y' : 'N';
    }
    auto printed_first = [](int type) {
        const table4& t = form[type];
        return t.inuse > 0 && t.firstcpy != 0 && copy_printed[t.firstcpy] == 'Y';
    };
    if (f == FT_SCHB && printed_first(FT_SCHA)) return 0;
    if (f == FT_SCHC && (printed_first(FT_SCHA) || printed_first(FT_SCHB))) return 0;
    return 1;
}

void set_pvalues() {
    std::string j = trimmed(f40.yname);
    if (not_blank(f40.sname)) {
        if (not_blank(f40.slname) && trimmed(f40.slname) != trimmed(f40.lname)) {
            j += " " + trimmed(f40.lname);
            trim_back(j);
        }
        j += " & " + trimmed(f40.sname) + " " + spouse_last();
        trim_back(j);
    } else {
        j += " " + trimmed(f40.lname);
        trim_back(j);
    }
    if (j.size() > joint_name_chars) j.resize(joint_name_chars);
    put_text(j_name, sizeof j_name, j);

    std::string y = trimmed(f40.yname) + " " + trimmed(f40.lname);
    trim_back(y);
    put_text(y_name, sizeof y_name, y);

    std::string s = " ";
    if (not_blank(f40.sname)) {
        s = trimmed(f40.sname) + " " + spouse_last();
        trim_back(s);
    }
    put_text(s_name, sizeof s_name, s);
}

namespace {

// A special value's name as one number, its bytes in order from the lowest (names of up to eight
// characters; a longer or empty one is 0, which names none), so that a name is told among them
// all at once.
constexpr uint64_t special_key(std::string_view name) {
    if (name.empty() || name.size() > 8) return 0;
    uint64_t k = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        k |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    }
    return k;
}

}  // namespace

void spec_pval(const char* name, int16_t i) {
    (void)i;
    const uint64_t n = special_key(name);
    ValueText v;
    switch (n) {
        case special_key("NAME"):
            v.add_trimmed(f40.lname).add("  ").add_trimmed(f40.yname).trim_back();
            if (not_blank(f40.sname)) {
                v.add(" & ").add_trimmed(f40.sname).trim_back();
                if (not_blank(f40.slname) && !same_trimmed(f40.slname, f40.lname)) {
                    v.add(" ").add_trimmed(f40.slname).trim_back();
                }
            }
            break;
        case special_key("YNAME"):
            v.add_trimmed(f40.yname).add("  ").add_trimmed(f40.lname);
            break;
        case special_key("SNAME"):
            if (not_blank(f40.sname)) {
                v.add_trimmed(f40.sname).add("  ");
                v.add_trimmed(not_blank(f40.slname) ? f40.slname : f40.lname);
            } else {
                v.add(" ");
            }
            break;
        case special_key("CITY"):
            v.add_trimmed(f40.city).add(", ").add(f40.state).add("   ").add(f40.zip);
            break;
        case special_key("ADR"):
            v.add_trimmed(f40.addr);
            break;
        case special_key("SSN"):
            v.add(f40.yssn);
            break;
        case special_key("SS2"):
            v.add(f40.sssn);
            break;
        case special_key("MFSOFF"):
            if (f40.filstat != '3') v.add(f40.sssn);
            break;
        case special_key("MFSON"):
            if (f40.filstat == '3') v.add(f40.sssn);
            break;
        case special_key("SCHA"):
        case special_key("SCHB"):
        case special_key("SCHC"):
            make_schedule_current(prt::special_value_form(name));
            break;
        case special_key("C1"):
        case special_key("C2"): {
            const char c = first_field_char();
            if (c == '1') {
                v.add(n == special_key("C1") ? y_name : f40.yssn);
            } else if (c == '2') {
                v.add(n == special_key("C1") ? s_name : f40.sssn);
            } else {
                v.add("        ");
            }
            break;
        }
        case special_key("OTH1"):
            if (f40.box3 == 'X') v.add_amount(f40.line45b);
            break;
        case special_key("OTH2"):
            if (f40.box6 == 'X') v.add_amount(f40.line45c);
            break;
        case special_key("CHKA"):
            if (f40.nr30b == 500) v.add("X");
            break;
        case special_key("CHKB"):
            if (f40.nr30b == 1000) v.add("X");
            break;
        case special_key("OTH3"):
            if (f40.nr30b != 0 && f40.nr30b != 500 && f40.nr30b != 1000) v.add_amount(f40.nr30b);
            break;
        case special_key("CHKC"):
            if (f40.nr30c == 500) v.add("X");
            break;
        case special_key("CHKD"):
            if (f40.nr30c == 1000) v.add("X");
            break;
        case special_key("OTH4"):
            if (f40.nr30c != 0 && f40.nr30c != 500 && f40.nr30c != 1000) v.add_amount(f40.nr30c);
            break;
        case special_key("P1"):
            if (self_empl == 'X') v.add("X");
            break;
        case special_key("P2"):
            v.add(prep_ssn);
            break;
        case special_key("P3"):
            v.add(self_empl == 'Y' ? prep_name : prep_firm);
            break;
        case special_key("P4"):
            v.add(prep_addr);
            break;
        case special_key("P5"):
            v.add(prep_city);
            break;
        case special_key("P6"):
            v.add(prep_zip);
            break;
        case special_key("P7"):
            v.add(prep_eid);
            break;
        case special_key("P8"):
            v.add(prep_st);
            break;
        case special_key("PT2"):
            v.add(f40.nr45 != 0 ? "See Schedule B" : "        ");
            break;
        case special_key("PT3"):
            v.add(f40.nr49 != 0 ? "See Schedule C" : "        ");
            break;
        default:
            v.add("        ");
    }
    // Cut to the room of taxval.
    const std::size_t k = v.n < sizeof taxval - 1 ? v.n : sizeof taxval - 1;
    std::memcpy(taxval, v.text, k);
    taxval[k] = '\0';
}

int list_entry_field(int entry) {
    if (entry < 15) return 3 + 2 * entry;
    if (entry < 30) return 36 + 2 * (entry - 15);
    return 69 + 2 * (entry - 30);
}

void stmt_separator() {
    clearline();
    send_columns(statement_columns);
    std::memset(line, '=', statement_columns);
    send_columns(statement_columns);
}

void stmt_headings(int oflowj) {
    (void)oflowj;  // the detail list's own headings
    newline();
    writeout(u.fLIST.ldesc);
    writeout(u.fLIST.lsupp);
}

void build_stmt_hdr(int oflowj) {
    (void)oflowj;
    safe_point(-1);  // between pages the program may stop
    if (pr_opt11 == 'Y') {
        newline();
        writeout("\\\\N91STMT1");
        for (int k = 0; k < 4; ++k) newline();
        clearline();
        put_at(70, "1991");
        writeout(line);
        newline();
        clearline();
        pr_row = 6;
    } else {
        if (pr_row != 99) write_out(form_feed);
        newline();
        writeout("(1991)  Other Supporting Detail");
        pr_row = 2;
    }
    newline();
    clearline();
    put_at(taba, j_name);
    put_at(64, std::string(f40.yssn).substr(0, 11));
    send_columns(statement_columns);
    stmt_separator();
}

int build_statement(int tbl5i, int oflowj) {
    // A list whose values cannot be brought in is left out rather than printed with another
    // list's values.
    load_forms(FT_LIST);
    if (!load_data(FT_LIST, tbl5i)) return 0;
    if (pr_row > 55) build_stmt_hdr(oflowj);
    newline();
    stmt_headings(oflowj);
    return 1;
}

void write_stmt_data(int tbl5i, int oflowj) {
    (void)tbl5i;
    for (int e = 0; e < 45; ++e) {
        if (pr_row > 57) {
            build_stmt_hdr(oflowj);
            stmt_headings(oflowj);
        }
        const int df = list_entry_field(e);
        const table1a& d = dsupp[df];
        const table1a& a = dsupp[df + 1];
        const char* desc = fld_text(d);
        bool blank = true;
        for (int k = 0; desc && k < d.len; ++k) {
            if (desc[k] != ' ') blank = false;
        }
        if (blank && fld_long(a) == 0) continue;
        clearline();
        getmovtocol(df, taba);
        getmovtocol(df + 1, tabb);
        send_columns(statement_columns);
    }
    clearline();
    send_columns(statement_columns);
    put_at(taba, "TOTAL");
    getmovtocol(1, tabb);
    send_columns(statement_columns);
    stmt_separator();
}

int statements() {
    scr_attr = c_clear;
    scr_scrup(0, 11, 1, 11, 79);
    scr_attr = c_message;
    scr_puts(11, 26, "Printing Attaching Statements");
    if (printer == PrintOutput::none) return 1;
    pr_row = 99;
    bool any = false;
    for (int k = 0; k <= ctr5 && k < max_actforms; ++k) {
        if (actforms[k].aform != FT_LIST || copy_wanted[k] != '+' || copy_printed[k] != ' ') {
            continue;
        }
        if (!build_statement(k, list_headings)) continue;
        write_stmt_data(k, list_headings);
        any = true;
    }
    if (any && pr_opt11 != 'Y') write_out(form_feed);
    return 1;
}

}  // namespace nj
