// The page interpreter: a form copy's print file read byte by byte, its commands executed, its
// values fetched by field index.
#include "print/interp.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include "formats/dict.h"
#include "forms/tempstore.h"
#include "platform/dos.h"
#include "print/njprint.h"
#include "print/output.h"
#include "print/printer.h"
#include "print/prtrun.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj {

char line[line_bytes];
int16_t pcol = 0;
int16_t escchar_adj = 0;
int16_t lines_skipped = 0;
char underline = 'N';
char file_format = 0;
char format_requested = '1';
char format_tolookfor = '1';
char wksheet = 'N';
char pr_field[pr_field_bytes];

namespace {

constexpr unsigned char form_feed = 0x0C;
constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char dos_eof = 0x1A;

constexpr int taxval_chars = static_cast<int>(sizeof taxval) - 1;

// A print file open on a DOS stream.
class StreamReader : public PrintReader {
  public:
    explicit StreamReader(plat::Stream& s) : s_(s) {}
    int next() override {
        if (held_ >= 0) {
            const int b = held_;
            held_ = -1;
            return b;
        }
        return s_.getc();
    }
    void unread(int b) override { held_ = b; }
    const unsigned char* ahead(std::size_t* n) override {
        if (held_ >= 0) {
            *n = 0;
            return nullptr;
        }
        return s_.peek(n);
    }
    void skip(std::size_t n) override { s_.take(n); }

  private:
    plat::Stream& s_;
    int held_ = -1;
};

// The bytes of a print file as the interpreter takes them: from the run the reader holds at hand
// where it holds one (a print file read whole is one run), from the reader one at a time where it
// holds none; the byte last taken may be put back. finish() leaves the reader after the last byte
// taken. A byte from the run is one test; the reader is asked only when the run is used up.
class Cursor {
  public:
    explicit Cursor(PrintReader& file) : file_(file) {}
    [[gnu::always_inline]] int next() {
        if (at_ < n_) return p_[at_++];
        return next_run();
    }
    // A byte of the run goes back into it; one the reader gave is held (the run is then empty).
    void unread(int b) {
        if (at_ > 0) {
            --at_;
        } else {
            held_ = b;
        }
    }
    // The bytes of the run that next() gives next, one by one.
    [[gnu::always_inline]] const unsigned char* ahead(std::size_t* n) const {
        *n = n_ - at_;
        return p_ + at_;
    }
    // Takes n of the bytes ahead() gave.
    void skip(std::size_t n) { at_ += n; }
    void finish() {
        file_.skip(at_);
        p_ = nullptr;
        n_ = at_ = 0;
        if (held_ >= 0) file_.unread(held_);
        held_ = -1;
    }

  private:
    // The run used up: the byte held, else the first of the reader's next run, else a byte the
    // reader gives alone.
    int next_run() {
        if (held_ >= 0) {
            const int b = held_;
            held_ = -1;
            return b;
        }
        file_.skip(n_);
        at_ = 0;
        p_ = file_.ahead(&n_);
        if (n_ > 0) return p_[at_++];
        p_ = nullptr;
        return file_.next();
    }

    PrintReader& file_;
    const unsigned char* p_ = nullptr;
    std::size_t n_ = 0;
    std::size_t at_ = 0;
    int held_ = -1;
};

// Places a text at pcol (line mode) or sends it (direct mode). False when the text would go past
// the end of `line`.
bool place(const char* text, std::size_t n) {
    if (!line_mode()) {
        write_bytes(reinterpret_cast<const unsigned char*>(text), n);
        return true;
    }
    if (pcol < 0) return false;
    // What fits is placed, as one by one up to the end of the line.
    const auto room = static_cast<std::size_t>(prt::line_positions - pcol);
    const std::size_t k = n < room ? n : room;
    std::memcpy(line + pcol, text, k);
    pcol = static_cast<int16_t>(pcol + k);
    return k == n;
}

bool place_value(std::size_t n) {
    return place(taxval, n);
}

// Sends the pending line: positions 0 to 79 + escchar_adj (the inserted code bytes take positions
// but no print columns), then a new line; the line is blank again afterwards.
void send_line() {
    int cut = prt::print_columns + escchar_adj;
    if (cut > prt::line_positions) cut = prt::line_positions;
    if (cut < 0) cut = 0;
    line[cut] = '\0';
    writeout(line, sizeof line);
    clearline();
}

void end_of_line() {
    if (line_mode()) {
        const bool skip = file_format == '2' && lines_skipped < vert_adj;
        if (file_format == '2' && lines_skipped < INT16_MAX) ++lines_skipped;
        if (skip) {
            clearline();
        } else {
            send_line();
        }
    } else {
        newline();
    }
    escchar_adj = 0;
    pcol = 0;
}

bool move_to_column(int n) {
    if (!line_mode()) {
        // A carriage return and n - 1 blanks (n is a byte).
        unsigned char move[256];
        move[0] = carriage_return;
        const std::size_t blanks = n > 1 ? static_cast<std::size_t>(n - 1) : 0;
        std::memset(move + 1, ' ', blanks);
        write_bytes(move, blanks + 1);
        return true;
    }
    int p;
    if (format_requested == '3') {
        p = n + escchar_adj + horiz_adj - 3;
        if (p < 0) p = 0;
    } else if (file_format == '2') {
        p = n + escchar_adj + horiz_adj - 1;
        if (p < 0) p = 0;
    } else {
        p = n + escchar_adj - 1;
        if (p < 0) return false;
    }
    if (p > prt::line_positions) p = prt::line_positions;
    pcol = static_cast<int16_t>(p);
    return true;
}

// Reads a name ended by '*' into pr_field. False at the end of the file or for a name longer than
// the buffer.
bool read_name(Cursor& file) {
    // Among the bytes at hand the end is looked for once: a name and its end, or as many bytes as
    // the longest name and one more without an end.
    std::size_t held = 0;
    const unsigned char* at = file.ahead(&held);
    const std::size_t look = held < prt::max_name + 1 ? held : prt::max_name + 1;
    const void* end = look > 0 ? std::memchr(at, prt::name_end, look) : nullptr;
    if (end) {
        const auto k = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - at);
        std::memcpy(pr_field, at, k);
        pr_field[k] = '\0';
        file.skip(k + 1);
        return true;
    }
    if (look == prt::max_name + 1) return false;
    // Fewer bytes at hand than that: the name is read byte by byte.
    std::size_t n = 0;
    for (;;) {
        const int b = file.next();
        if (b < 0) return false;
        if (b == prt::name_end) break;
        if (n >= prt::max_name) return false;
        pr_field[n++] = static_cast<char>(b);
    }
    pr_field[n] = '\0';
    return true;
}

// The field map of the copy's own form, current again at a page start when special values of the
// page before may have switched it to a schedule.
void own_map_again(int form_type) {
    if (frminmem != form_type) {
        load_forms(static_cast<int16_t>(form_type));
    } else {
        set_addr(form_type);
    }
}

void page_start(int form_type, char page) {
    safe_point(-1);  // between pages the program may stop
    escchar_adj = 0;
    pcol = 0;
    lines_skipped = 0;
    pr_row = 1;
    scr_attr = c_clear;
    scr_scrup(0, 3, 1, 22, 80);
    scr_attr = c_message;
    if (pr_opt3 == 'Y') change_paper(form_type, page);
    scr_attr = c_message;
    scr_puts(9, 26, "Working on file:");
    scr_puts(9, 44, cfile);
    scr_puts(11, 26, pr_opt10 == 'Y' ? "Building page " : "Printing page ");
    const char p[2] = {page, '\0'};
    scr_puts(11, 40, p);
    scr_puts(11, 42, "of ");
    if (form_type >= 0 && form_type < form_types && form[form_type].longdesc) {
        scr_puts(11, 45, form[form_type].longdesc);
    }
    const bool main_data_only = form_type == FT_1040 && pr_opt2 == '2';
    const bool supporting_data_only = wksheet == 'N' && pr_opt5 == '2';
    if (main_data_only || supporting_data_only) own_map_again(form_type);
    if (pr_opt11 != 'Y' && !plain_text_output()) {
        for (const unsigned char* s = prstring; *s; ++s) write_out(*s);
    }
    if (file_format == '2' && vert_adj < 0) {
        for (int k = 0; k < -vert_adj; ++k) newline();
    }
    // A laser data file is data for other software and gets no printer codes of its own.
    if (hp_printer() && format_requested != '3' && pr_opt11 != 'Y') {
        put_printcode(0);
        put_printcode(10);
    }
}

void page_end() {
    if (line_mode()) send_line();
    if (pr_opt11 == 'Y') {
        newline();
    } else {
        write_out(form_feed);
    }
    escchar_adj = 0;
    lines_skipped = 0;
}

// The value text of a number, right-aligned: a text longer than taxval holds keeps its right end
// (only blanks in front are ever lost). Answers its length.
std::size_t number_to_taxval(const char* text) {
    const std::size_t n = std::strlen(text);
    const std::size_t from = n > static_cast<std::size_t>(taxval_chars) ? n - taxval_chars : 0;
    std::memcpy(taxval, text + from, n - from);
    taxval[n - from] = '\0';
    return n - from;
}

}  // namespace

bool line_mode() {
    return file_format < '3';
}

namespace {

// The characters after which the digits are counted again from none.
constexpr std::array<bool, 256> group_breaks = [] {
    std::array<bool, 256> t{};
    t[' '] = t['.'] = t['-'] = true;
    return t;
}();

}  // namespace

void reformat(char* text) {
    // Walked from the right: a separator between a fourth digit and the three already copied,
    // the count started again after a blank, a point or a sign. The blanks in front are left
    // as they are; of the rest the separators are counted first, then it is moved right into
    // place from its end and blanks fill what it left in front.
    const int n = static_cast<int>(std::strlen(text));
    const int from = static_cast<int>(std::strspn(text, " "));
    int separators = 0;
    int count = 0;
    for (int k = n - 1; k >= from; --k) {
        if (group_breaks[static_cast<unsigned char>(text[k])]) {
            count = 0;
        } else if (++count == 4) {
            ++separators;
            count = 1;
        }
    }
    const int size = separators > 1 ? n + separators : n + 1;  // one blank in front at least
    text[size] = '\0';
    int to = size - 1;
    count = 0;
    for (int k = n - 1; k >= from; --k) {
        const char c = text[k];
        if (group_breaks[static_cast<unsigned char>(c)]) {
            count = 0;
        } else if (++count == 4) {
            text[to--] = ',';
            count = 1;
        }
        text[to--] = c;
    }
    std::memset(text, ' ', static_cast<std::size_t>(to + 1));
}

void amount_text(int32_t cents, char* out) {
    ftoa(cents, out, 10, 2);
    reformat(out);
}

namespace {

// The text last made for a numeric field, by field number (a form has at most 256 fields). The
// table starts as all static data does, zero (a letter of 0: none made yet), with no initialiser
// of its own: default member values would make the compiler clear its 28 KB in a constructor
// that every process runs, printing or not.
struct NumberText {
    char letter;  // 0: none made yet
    int len;
    int32_t value;
    std::size_t size;  // the text's characters and its terminator
    char text[sizeof taxval];
};
NumberText number_texts[256];

}  // namespace

std::size_t get_taxval(int fld) {
    taxval[0] = '\0';
    const int type = frminmem;
    if (fld < 0 || fld >= field_count(type)) return 0;
    const table1a& d = actd[fld];
    const char letter = decode_type(d.dcode);
    const int len = d.len;
    // Wide enough for the widest field (127) with its separators.
    char buf[2 * field_buffer_bytes + 8];
    // A number's text depends on its kind, width and value alone: the text last made for the
    // field is used again while those are the same.
    const bool number = letter != 'A' && letter != 'B' && letter != 'Y';
    const int32_t value = !number ? 0 : letter == 'I' ? fld_int(d) : fld_long(d);
    NumberText& made = number_texts[fld];
    if (number && made.letter == letter && made.len == len && made.value == value) {
        std::memcpy(taxval, made.text, made.size);
        return made.size - 1;
    }
    switch (letter) {
        case 'A': {
            const char* s = fld_text(d);
            std::size_t n = 0;
            if (s) {
                n = strnlen(s, static_cast<std::size_t>(taxval_chars));
                std::memcpy(taxval, s, n);
            }
            taxval[n] = '\0';
            return n;
        }
        case 'B': {
            const char* s = fld_text(d);
            taxval[0] = s ? s[0] : '\0';
            taxval[1] = '\0';
            return taxval[0] != '\0' ? 1 : 0;
        }
        case 'Y': {
            const char* s = fld_text(d);
            const char c = s ? s[0] : ' ';
            std::strcpy(taxval, c == 'Y' ? "YES" : c == 'N' ? "NO" : "  ");
            return c == 'Y' ? 3 : 2;
        }
        case 'I':
            inttoa(fld_int(d), buf, len);
            break;
        case 'N':
            ftoa(fld_long(d), buf, len, 0);
            break;
        case '%':
        case '@':
            ftoa(fld_long(d), buf, len, 2);
            break;
        case 'Z':
            if (fld_long(d) == 0) {
                const int lead = len > 3 ? len - 3 : 0;
                fill(buf, ' ', lead);
                std::strcpy(buf + lead, "0.  ");
                break;
            }
            [[fallthrough]];
        case '$':
            ftoa(fld_long(d), buf, len, 2);
            reformat(buf);
            break;
        default: {  // X: whole dollars with a point, a separator before the last three digits
            const int32_t v = fld_long(d);
            if (v == 0) {
                fill(buf, ' ', len + 1);
                break;
            }
            xftoa(v, buf, len);
            const int n = static_cast<int>(std::strlen(buf));
            const int at = n >= 4 ? n - 4 : 0;
            std::memmove(buf + at + 1, buf + at, static_cast<std::size_t>(n - at) + 1);
            buf[at] = v > 99999 ? ',' : ' ';
            break;
        }
    }
    const std::size_t n = number_to_taxval(buf);
    made.letter = letter;
    made.len = len;
    made.value = value;
    made.size = n + 1;
    std::memcpy(made.text, taxval, made.size);
    return n;
}

// Worksheets print their draft page whatever the modes, the estimated-tax worksheet by the
// supporting-form mode: docs/fidelity.md, "Printing".
void choose_format(int type) {
    if (wksheet == 'X') {
        format_requested = pr_opt2;
    } else if (wksheet == 'N' || type == FT_ES) {
        format_requested = pr_opt5;
    } else {
        format_requested = '1';
    }
    format_tolookfor = format_requested == '3' ? '2' : format_requested;
}

namespace {

// Executes command byte `command` of a form copy of form type `form_type` (entry `copy`), reading
// its arguments from `file`. False when the command is cut short or places text outside
// `line`: the file is read no further.
bool interpret(Cursor& file, int form_type, int16_t copy, unsigned char command) {
    using namespace prt;
    switch (command) {
        case cmd_line_start:
            if (!line_mode()) write_out(carriage_return);
            pcol = 0;
            return true;
        case cmd_line_end:
            end_of_line();
            return true;
        case cmd_column: {
            const int n = file.next();
            if (n < 0) return false;
            return move_to_column(n);
        }
        case cmd_field:
        case cmd_field_alt: {
            const int f = file.next();
            if (f < 0) return false;
            return place_value(get_taxval(f));
        }
        case cmd_check: {
            const int f = file.next();
            const int spare = file.next();
            const int c = file.next();
            if (f < 0 || spare < 0 || c < 0) return false;
            if (f >= field_count(frminmem)) return true;
            const char* v = static_cast<const char*>(actd[f].uval);
            if (v && static_cast<unsigned char>(v[0]) == c) {
                return place("X", 1);
            }
            return true;
        }
        case cmd_special:
            if (!read_name(file)) return false;
            spec_pval(pr_field, copy);
            return place_value(std::strlen(taxval));
        case cmd_repeat: {
            const int c = file.next();
            const int n = file.next();
            if (c < 0 || n < 0) return false;
            const char ch =
                underline == 1 && c == ' ' && !hp_printer() ? '_' : static_cast<char>(c);
            // The character and its n repeats (n is a byte), placed as one run as one by one.
            char run[256];
            const auto count = static_cast<std::size_t>(n) + 1;
            std::memset(run, ch, count);
            return place(run, count);
        }
        case cmd_underline_on:
        case cmd_underline_off:
            if (pr_opt7 == 'Y' || !line_mode()) {
                put_printcode(code_of_command(command));
                underline = command == cmd_underline_on ? 1 : 0;
            }
            return true;
        case cmd_setup:
            if (pr_opt11 != 'Y') {
                for (int code : {0, 12, 3, 5, 9, 10}) put_printcode(code);  // A M D F J K
            }
            return true;
        case cmd_page: {
            const int p = file.next();
            if (p < 0) return false;
            page_start(form_type, static_cast<char>(p));
            return true;
        }
        case cmd_page_end:
            page_end();
            return true;
        case cmd_form_name: {
            if (!read_name(file)) return false;
            if (pr_opt11 == 'Y') {
                laser_hdr(pr_field);
            } else if (format_requested == '3') {
                char name[pr_field_bytes + 4];
                std::strcpy(name, pr_field);
                std::strcat(name, ".HP");
                write_laserform(name);
            }
            return true;
        }
        case cmd_nop:
            return true;
        default:
            if (is_pass_through(command)) {
                write_out(command);
            } else if (code_of_command(command) >= 0) {
                put_printcode(code_of_command(command));
            }
            return true;
    }
}

// The plain characters, each placed (in line mode) or sent (in direct mode) as it stands:
// ordinary bytes other than a marker's, and in direct mode other than the end-of-file byte, which
// is dropped there. A table for each mode holds 1 for a plain byte, 0 for the others (a table
// chosen once, rather than a bit of one table shifted out for every byte).
struct PlainBytes {
    unsigned char is[256];
};
constexpr PlainBytes plain_bytes(bool sent) {
    PlainBytes t{};
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        const bool placed = c != prt::section_lead && prt::classify(c) == prt::ByteClass::ordinary;
        t.is[b] = placed && (!sent || c != dos_eof) ? 1 : 0;
    }
    return t;
}
constexpr PlainBytes plain_placed = plain_bytes(false);
constexpr PlainBytes plain_sent = plain_bytes(true);

// Of the eight bytes of `w` (the first in its lowest byte), a mask of those plain by `plain`, the
// first byte's in bit 0.
unsigned plain_mask(uint64_t w, const PlainBytes& plain) {
    unsigned mask = 0;
    for (unsigned k = 0; k < 8; ++k) {
        const unsigned at = std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
        mask |= static_cast<unsigned>(plain.is[(w >> at) & 0xFFu]) << k;
    }
    return mask;
}

// How many of the n bytes at p are plain by `plain` before the first that is not. Eight bytes at
// a time, their kinds gathered into one mask: a block of plain bytes is passed with one test, and
// the first other byte is found by counting the mask's low ones. The last bytes are taken into a
// block whose other bytes are a command's, so that the count stops at them.
std::size_t plain_count(const unsigned char* p, std::size_t n, const PlainBytes& plain) {
    std::size_t i = 0;
    for (;; i += 8) {
        uint64_t w = ~uint64_t{0};
        if (n - i >= 8) {
            std::memcpy(&w, p + i, 8);
        } else if (n != i) {
            std::memcpy(&w, p + i, n - i);
        }
        const unsigned mask = plain_mask(w, plain);
        if (mask != 0xFFu) return i + static_cast<std::size_t>(std::countr_one(mask));
    }
}

// The plain characters of the mode at the start of the bytes the file holds ahead (*at): none
// while a key waits, which the poll before the next byte reads. No key comes between two polls
// such a run would have made but in the time it takes to look at its bytes.
std::size_t plain_ahead(const Cursor& file, bool lined, const unsigned char** at) {
    std::size_t n = 0;
    const unsigned char* const p = file.ahead(&n);
    const std::size_t k = plain_count(p, n, lined ? plain_placed : plain_sent);
    if (k == 0 || key_waiting()) return 0;
    *at = p;
    return k;
}

// What a byte read is to the loop over the sections, by the byte read + 1 (-1 is the end), in the
// section looked for and in the others: the kinds of the format with the section lead apart, and
// in another section every byte but the lead passed over. A byte is told by one look and one
// switch, in place of a chain of tests.
enum class Kind : uint8_t { end, lead, skip, ordinary, word, command };
using KindTable = std::array<Kind, 257>;
constexpr KindTable kinds_in = [] {
    KindTable t{};
    t[0] = Kind::end;
    for (int b = 0; b < 256; ++b) {
        const prt::ByteClass c = prt::classify(static_cast<unsigned char>(b));
        t[b + 1] = c == prt::ByteClass::command ? Kind::command
                   : c == prt::ByteClass::word  ? Kind::word
                                                : Kind::ordinary;
    }
    t[prt::section_lead + 1] = Kind::lead;
    return t;
}();
constexpr KindTable kinds_out = [] {
    KindTable t{};
    t.fill(Kind::skip);
    t[0] = Kind::end;
    t[prt::section_lead + 1] = Kind::lead;
    return t;
}();

// The keyboard polled before a byte: true for Esc; any other key is read and dropped
// (docs/fidelity.md, "Printing"), and *last is the last of them.
bool esc_pressed(int* last) {
    if (!key_waiting()) return false;
    const int k = read_key();
    if (k == K_ESC) return true;
    *last = k > 127 ? 0 : k;  // an extended key counts as 0
    return false;
}

int read_sections(Cursor& file, int form_type, int16_t copy, bool* sound) {
    int last = 1;
    bool read_any = false;  // a byte of the section looked for was interpreted
    if (sound) *sound = false;
    // Bytes before the first marker belong to the section the last file left: docs/fidelity.md,
    // "Printing". The table of kinds changes at each marker.
    const KindTable* kinds = file_format == format_tolookfor ? &kinds_in : &kinds_out;
    if (esc_pressed(&last)) return K_ESC;
    int b = file.next();
    Kind kind = (*kinds)[static_cast<std::size_t>(b + 1)];
    for (;;) {
        switch (kind) {
            case Kind::end:
                if (sound) *sound = read_any;
                return last;
            case Kind::lead: {
                // A marker, or a '/' that is an ordinary byte; either way the byte after it is
                // told next, with no poll between.
                const Kind plain = kinds == &kinds_in ? Kind::ordinary : Kind::skip;
                const int b2 = file.next();
                if (b2 != prt::section_lead) {
                    if (b2 >= 0) file.unread(b2);
                    kind = plain;
                    continue;
                }
                const int d = file.next();
                if (d < 0) {
                    kind = Kind::end;
                    continue;
                }
                file_format = static_cast<char>(d);
                kinds = file_format == format_tolookfor ? &kinds_in : &kinds_out;
                b = file.next();  // taken as it stands, even a '/'
                kind = (*kinds)[static_cast<std::size_t>(b + 1)];
                if (kind == Kind::lead) kind = kinds == &kinds_in ? Kind::ordinary : Kind::skip;
                continue;
            }
            case Kind::skip: {
                // The bytes up to the next marker are passed over at once, unless a key waits.
                std::size_t n = 0;
                const unsigned char* at = file.ahead(&n);
                const void* lead = n > 0 ? std::memchr(at, prt::section_lead, n) : nullptr;
                if (lead)
                    n = static_cast<std::size_t>(static_cast<const unsigned char*>(lead) - at);
                if (n > 0 && !key_waiting()) file.skip(n);
                break;
            }
            case Kind::command:
                read_any = true;
                if (!interpret(file, form_type, copy, static_cast<unsigned char>(b))) return last;
                break;
            case Kind::word:
                read_any = true;
                expand_str(static_cast<unsigned char>(b));
                if (!place_value(std::strlen(taxval))) return last;
                break;
            case Kind::ordinary: {
                read_any = true;
                const auto byte = static_cast<unsigned char>(b);
                const bool lined = line_mode();
                if (lined) {
                    if (pcol < 0 || pcol >= prt::line_positions) return last;
                    line[pcol++] = static_cast<char>(byte);
                } else if (byte != dos_eof) {
                    write_out(byte);
                }
                // The plain characters that follow go as one run.
                const unsigned char* at = nullptr;
                const std::size_t k = plain_ahead(file, lined, &at);
                if (k == 0) break;
                file.skip(k);
                if (!place(reinterpret_cast<const char*>(at), k)) return last;
                break;
            }
        }
        if (esc_pressed(&last)) return K_ESC;
        b = file.next();
        kind = (*kinds)[static_cast<std::size_t>(b + 1)];
    }
}

}  // namespace

int interpret_file(PrintReader& file, int form_type, int16_t copy, bool* sound) {
    Cursor bytes(file);
    const int r = read_sections(bytes, form_type, copy, sound);
    bytes.finish();
    return r;
}

namespace {

// Names a print file that could not be used, on the row under the run's notices.
void error_with(const char* fname) {
    scr_attr = c_message;
    scr_puts(13, 26, "Error with    ");
    scr_puts(13, 40, fname);
}

}  // namespace

int print(int16_t copy) {
    clearline();
    if (copy < 0 || copy > ctr5) return K_ESC;
    const int type = actforms[copy].aform;
    if (type <= 0 || type >= form_types) return K_ESC;
    // The copy's values must be the ones printed: a copy that cannot be brought in stops the run.
    if (!load_forms(static_cast<int16_t>(type))) return K_ESC;
    if (!load_data(type, copy)) return K_ESC;
    choose_format(type);

    char base[16];
    const char* name = type == FT_SCHA || type == FT_SCHB || type == FT_SCHC ? "NJA"
                       : form[type].name                                     ? form[type].name
                                                                             : "";
    // Opened by the catalogue name, which DOS cuts to eight: docs/fidelity.md, "Print files ...".
    std::snprintf(base, sizeof base, "%s%.10s", format_requested == '4' ? "DOT" : "", name);
    char fname[plat::kMaxDosPath + 1];
    char on_b[plat::kMaxDosPath + 1];
    build_fname(fname, "", base, pext);
    build_fname(on_b, "B:", base, pext);
    plat::Stream in;
    const char* opened = fname;
    // A print file is read whole, a few host calls for each copy of the form.
    constexpr std::size_t whole = plat::Stream::kWholeFileBuffer;
    if (!in.open(fname, "rb", whole)) opened = in.open(on_b, "rb", whole) ? on_b : nullptr;
    if (opened == nullptr) {
        error_with(on_b);
        message(format_requested == '3' ? msg_no_laser_software : msg_no_print_file);
        return K_ESC;
    }
    StreamReader reader(in);
    bool sound = false;
    const int r = interpret_file(reader, type, copy, &sound);
    in.close();
    if (r == K_ESC || sound) return r;
    // A damaged print file printed nothing of this form: said so, naming it, until a key; then
    // the run goes on with its other forms (Esc stops it).
    error_with(opened);
    message(msg_no_print_file);
    return read_key() == K_ESC ? K_ESC : 1;
}

}  // namespace nj
