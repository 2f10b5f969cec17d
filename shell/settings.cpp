// The settings file "RO91.OPT": a text file of CR LF lines, each a record letter followed by the
// record's contents. The federal program's "ror91.opt" has the same records.
#include "shell/settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "print/printer.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/video.h"
#include "state/globals.h"

namespace nj {

plat::Stream parmfl;

namespace {

constexpr int kRecordSize = 400;
constexpr int32_t kSmallDisk = 2000000;  // below this a disk counts as a diskette

// While the settings are being composed, the records go here instead of to parmfl.
std::string* composing = nullptr;

// A text setting: its array and its width (the array's size less the NUL).
struct TextSetting {
    char letter;
    char* text;
    std::size_t width;
};

template <std::size_t N>
constexpr TextSetting text_setting(char letter, char (&text)[N]) {
    return {letter, text, N - 1};
}

// The records that carry one text setting, in the order they are written.
const TextSetting kTextRecords[] = {
    text_setting('A', d_federal), text_setting('B', d_returns),  text_setting('C', d_work),
    text_setting('G', pr_setup1), text_setting('H', horiz_in),   text_setting('I', vert_in),
    text_setting('K', prep_ssn),  text_setting('L', prep_name),  text_setting('M', prep_addr),
    text_setting('N', prep_city), text_setting('O', prep_zip),   text_setting('P', prep_eid),
    text_setting('Q', prep_efid), text_setting('R', prep_phone), text_setting('T', prep_st),
    text_setting('U', prep_firm), text_setting('X', fed_path),
};

// The place of each text record's letter in kTextRecords, -1 for the other letters.
const std::array<int8_t, 256> kTextIndex = [] {
    std::array<int8_t, 256> index;
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(kTextRecords); ++i)
        index[static_cast<unsigned char>(kTextRecords[i].letter)] = static_cast<int8_t>(i);
    return index;
}();

char* const kPrintOptions[] = {&pr_opt1,  &pr_opt2,  &pr_opt3, &pr_opt4, &pr_opt5,
                               &pr_opt6,  &pr_opt7,  &pr_opt8, &pr_opt9, &pr_opt10,
                               &pr_opt11, &pr_opt12, &pr_opt13};
char* const kEntryPreferences[] = {&whole_dol, &sort_yn, &display_desc, &auto_skip};
char* const kPrinterChoice[] = {&pr_type1, &pr_connect1};

// Record E's order.
// The colour numbers a new settings file starts with: monochrome, colour.
const char* const kDefaultColours[10][2] = {
    {"00", "01"}, {"07", "07"}, {"15", "15"}, {"07", "07"}, {"07", "11"},
    {"15", "11"}, {"00", "03"}, {"07", "00"}, {"15", "15"}, {"15", "15"},
};

char* const kColourNumbers[] = {str_bkgd,       str_normtext,  str_hightext,   str_data,
                                str_message,    str_status,    str_windowbkgd, str_windowtext,
                                str_windowdata, str_windowbord};

int16_t* const kPrinterCodes[] = {printer_codea, printer_codeb, printer_codec, printer_coded,
                                  printer_codee};

// The value of a short number text as atoi reads it: leading blanks skipped, an optional sign,
// then digits up to the first other character. At most `n` characters are looked at.
int number_of(const char* s, std::size_t n) {
    std::size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int v = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9' && v < 10000; ++i) v = v * 10 + (s[i] - '0');
    return negative ? -v : v;
}

int number_of(const char* s) {
    return number_of(s, std::strlen(s));
}

// Whether atoi would find digits in a colour code (after blanks and a sign), not just stop.
bool is_number(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    if (*s == '-' || *s == '+') ++s;
    return *s >= '0' && *s <= '9';
}

// Colour code i of record E's order as it is by default on this monitor.
const char* colour_default(std::size_t i) {
    return kDefaultColours[i][monitor == 'M' ? 0 : 1];
}

unsigned char attr(int v) {
    return static_cast<unsigned char>(v & 0xFF);
}

// Takes the characters of a fixed-length record into one-character settings; a record cut
// short leaves the settings it does not reach as they were.
template <std::size_t N>
void take_chars(char* const (&settings)[N], const char* body, std::size_t len) {
    for (std::size_t i = 0; i < N && i < len; ++i) *settings[i] = body[i];
}

void take_colours(const char* body, std::size_t len) {
    for (std::size_t i = 0; i < 10 && 2 * i < len; ++i) {
        const std::size_t n = len - 2 * i < 2 ? len - 2 * i : 2;
        std::memcpy(kColourNumbers[i], body + 2 * i, n);
        kColourNumbers[i][n] = '\0';
    }
}

void take_printer_codes(const char* body, std::size_t len) {
    if (len == 0) return;
    printer_code_override = body[0];
    for (std::size_t i = 0; i < 55 && 1 + 2 * i < len; ++i) {
        const std::size_t left = len - 1 - 2 * i;
        const int v = number_of(body + 1 + 2 * i, left < 2 ? left : 2);
        kPrinterCodes[i % 5][i / 5] = static_cast<int16_t>(v);
    }
}

// One record of a settings file; answers true when it was record V. `colours` is set when it was
// record E: the colours are derived once, after the last record (a code that is not a number takes
// its default whichever record left it so, and nothing else reads them meanwhile).
bool take_record(const char* rec, bool& colours) {
    const std::size_t len = std::strlen(rec);
    if (len == 0) return false;
    const char letter = rec[0];
    const char* body = rec + 1;
    const std::size_t blen = len - 1;
    if (const int8_t at = kTextIndex[static_cast<unsigned char>(letter)]; at >= 0) {
        const TextSetting& t = kTextRecords[at];
        set_text(t.text, t.width, body);
        if (letter == 'H') horiz_adj = static_cast<int16_t>(number_of(horiz_in));
        if (letter == 'I') vert_adj = static_cast<int16_t>(number_of(vert_in));
        return false;
    }
    switch (letter) {
        case 'D':
            take_chars(kPrintOptions, body, blen);
            break;
        case 'E':
            take_colours(body, blen);
            colours = true;
            break;
        case 'F':
            take_chars(kEntryPreferences, body, blen);
            break;
        case 'J':
            if (blen > 0) self_empl = body[0];
            break;
        case 'S':
            take_chars(kPrinterChoice, body, blen);
            break;
        case 'V':
            take_printer_codes(body, blen);
            return true;
        default:
            break;  // "W" and any other line are ignored
    }
    return false;
}

// A one-character setting as written: a setting never set (NUL) is written as a blank, so that
// the fixed-length records keep their length.
char shown(char c) {
    return c == '\0' ? ' ' : c;
}

// A printer code in exactly two characters: right-justified, 0 and any value that two
// characters cannot hold as two blanks.
void put_code(char* out, int16_t v) {
    out[0] = ' ';
    out[1] = ' ';
    if (v == 0 || v < -9 || v > 99) return;
    if (v < 0) {
        out[0] = '-';
        out[1] = static_cast<char>('0' - v);
    } else {
        if (v >= 10) out[0] = static_cast<char>('0' + v / 10);
        out[1] = static_cast<char>('0' + v % 10);
    }
}

bool write_record(char letter, const char* contents) {
    char rec[kRecordSize];
    rec[0] = letter;
    new_str(rec + 1, contents, kRecordSize - 2);
    return write_parm(rec);
}

template <std::size_t N>
bool write_chars(char letter, char* const (&settings)[N]) {
    char body[N + 1];
    for (std::size_t i = 0; i < N; ++i) body[i] = shown(*settings[i]);
    body[N] = '\0';
    return write_record(letter, body);
}

bool write_colours() {
    char body[21];
    for (std::size_t i = 0; i < 10; ++i) {
        const char* s = kColourNumbers[i];
        body[2 * i] = shown(s[0]);
        body[2 * i + 1] = s[0] == '\0' ? ' ' : shown(s[1]);
    }
    body[20] = '\0';
    return write_record('E', body);
}

bool write_printer_codes() {
    char body[112];
    body[0] = shown(printer_code_override);
    for (std::size_t i = 0; i < 55; ++i) put_code(body + 1 + 2 * i, kPrinterCodes[i % 5][i / 5]);
    body[111] = '\0';
    return write_record('V', body);
}

const TextSetting& text_record(char letter) {
    const int8_t at = kTextIndex[static_cast<unsigned char>(letter)];
    return kTextRecords[at >= 0 ? at : 0];  // every caller names a text record
}

bool write_text(char letter) {
    return write_record(letter, text_record(letter).text);
}

// Every record in the order the program writes them: A to V, then X.
bool write_all_records() {
    bool ok = write_text('A') && write_text('B') && write_text('C');
    ok = ok && write_chars('D', kPrintOptions) && write_colours();
    ok = ok && write_chars('F', kEntryPreferences);
    ok = ok && write_text('G') && write_text('H') && write_text('I');
    const char mark[2] = {shown(self_empl), '\0'};
    ok = ok && write_record('J', mark);
    for (char letter = 'K'; ok && letter <= 'R'; ++letter) ok = write_text(letter);
    ok = ok && write_chars('S', kPrinterChoice) && write_text('T') && write_text('U');
    ok = ok && write_printer_codes() && write_text('X');
    return ok;
}

char drive_letter(const char* dir) {
    const char c = dir[0];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

void derive_colours() {
    // A code that is not a number (left blank, or edited by hand) would be black: it takes its
    // default instead.
    for (std::size_t i = 0; i < 10; ++i) {
        if (!is_number(kColourNumbers[i])) std::memcpy(kColourNumbers[i], colour_default(i), 3);
    }
    int b = number_of(str_bkgd);
    if (b > 7) b -= 8;
    c_bkgd = attr(b * 16);
    c_normtext = attr(number_of(str_normtext) + c_bkgd);
    c_hightext = attr(number_of(str_hightext) + c_bkgd);
    c_data = attr(number_of(str_data) + c_bkgd);
    c_message = attr(number_of(str_message) + c_bkgd);
    c_status = attr(number_of(str_status) + c_bkgd);
    c_clear = attr(c_bkgd + 7);

    int w = number_of(str_windowbkgd);
    if (w > 7) w -= 8;
    c_windowbkgd = attr(w * 16);
    c_windowtext = attr(number_of(str_windowtext) + c_windowbkgd);
    c_windowdata = attr(number_of(str_windowdata) + c_windowbkgd);
    c_windowbord = attr(number_of(str_windowbord) + c_windowbkgd);

    // The data colour becomes the background and the screen background the foreground.
    int d = c_data - c_bkgd;
    if (d >= 8) d -= 8;
    c_datareverse = attr(d * 16 + c_bkgd / 16);
    // The window data colour on black; black on grey when the window itself is black.
    c_windowreverse = c_windowbkgd == 0 ? 0x70 : attr(c_windowdata - c_windowbkgd);
}

bool apply_no_color(const char* no_color) {
    if (no_color == nullptr || *no_color == '\0') return false;
    for (std::size_t i = 0; i < 10; ++i) {
        if (std::strcmp(kColourNumbers[i], kDefaultColours[i][1]) != 0) return false;
    }
    // The screen takes the monochrome set; the numbers kept in the settings stay as they are.
    char kept[10][3];
    for (std::size_t i = 0; i < 10; ++i) {
        std::memcpy(kept[i], kColourNumbers[i], 3);
        std::memcpy(kColourNumbers[i], kDefaultColours[i][0], 3);
    }
    derive_colours();
    for (std::size_t i = 0; i < 10; ++i) std::memcpy(kColourNumbers[i], kept[i], 3);
    return true;
}

void set_tempmethod() {
    const char work = drive_letter(d_work);
    const bool same_drive = work == drive_letter(d_returns);
    tempmethod = same_drive && disksize(work) < kSmallDisk ? 1 : 2;
}

void load_parms(bool with_driver) {
    char rec[kRecordSize];
    bool printer_record = false;
    bool colours = false;
    while (read_rec(rec, kRecordSize, parmfl)) {
        if (take_record(rec, colours)) printer_record = true;
    }
    if (colours) derive_colours();
    set_tempmethod();
    parmfl.close();
    // The driver is read once, after every record, whichever order S and V came in.
    if (printer_record && with_driver) printer_defaults();
}

void parm_defaults(bool with_driver) {
    settings_defaults();

    const int mono = monitor == 'M' ? 0 : 1;
    for (std::size_t i = 0; i < 10; ++i)
        std::memcpy(kColourNumbers[i], kDefaultColours[i][mono], 3);
    default_colours();

    if (with_driver) printer_defaults();
    disk_defaults(with_driver);
}

void disk_defaults(bool with_driver) {
    const char drive = static_cast<char>('A' + curdrive);
    const char program_dir[] = {drive, ':', '\\', 'O', 'R', 'V', 'A', 'N', '9', '1', '\0'};
    set_text(fed_path, program_dir);

    char name[path_size];
    if (build_fname(name, fed_path, "ror91.opt", "") && parmfl.open(name, "r")) {
        // The federal program's settings, taken over on the first run.
        load_parms(with_driver);
        if (pr_opt2 > '3') pr_opt2 = '1';
        set_text(d_federal, d_returns);
    } else {
        set_text(d_federal, curpath);
        set_text(fed_path, curpath);
    }

    const char* here = curdrive == 0 ? "B:\\" : curpath;
    set_text(d_returns, here);
    set_text(d_work, here);
    set_text(d_laser, here);

    // A size that cannot be read counts as small: docs/fidelity.md, "Number utilities and ...".
    tempmethod = disksize(drive) >= kSmallDisk ? 2 : 1;
}

bool write_parm(const char* text) {
    if (composing != nullptr) {
        composing->append(text).append("\r\n");
        return true;
    }
    return parmfl.puts(text) && parmfl.puts("\r\n");
}

// Whether the settings file holds exactly `bytes` now. A file that cannot be read counts as
// different.
bool file_holds(const std::string& bytes) {
    plat::Stream present;
    if (!present.open(opt_file, "rb")) return false;
    std::string now(bytes.size() + 1, '\0');
    const std::size_t got = present.read(now.data(), now.size());
    return !present.error() && got == bytes.size() && now.compare(0, got, bytes) == 0;
}

bool save_parms() {
    std::string bytes;
    bytes.reserve(2 * kRecordSize);  // the whole file, in one allocation
    composing = &bytes;
    write_all_records();
    composing = nullptr;
    // A run that changed nothing leaves the file as it is: no write, no flush.
    if (file_holds(bytes)) return true;
    // The new file is written under a temporary name of its own and put in place of the old one
    // only once it is complete, so that a full or failing disk never leaves a cut-off settings
    // file; the directory is locked meanwhile, so that two copies of the program ending at once
    // leave one of them's settings, whole.
    plat::DirLock lock;
    if (lock.take(opt_file) != 0) return false;
    char work[plat::kMaxDosPath + 1];
    const int h = plat::dos_create_temp(opt_file, plat::kOpenWrite, work);
    if (h < 0) return false;
    if (!parmfl.attach(h, "w")) {
        plat::dos_close(h);
        plat::dos_unlink(work);
        return false;
    }
    bool ok = parmfl.write(bytes.data(), bytes.size()) == bytes.size() && parmfl.flush() &&
              plat::dos_commit(parmfl.handle()) == 0;
    ok = parmfl.close() && ok;
    ok = ok && plat::dos_replace(work, opt_file) == 0;
    if (!ok) plat::dos_unlink(work);
    return ok;
}

}  // namespace nj
