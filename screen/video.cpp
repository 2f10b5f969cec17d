// The text screen, the cursor and the keyboard wait, over the platform's virtual screen. Single
// characters, strings, clearing and the cursor work the way the BIOS video service did (the
// cursor is left on the last cell written); rectangle saves and restores copy the cells of the
// text page directly, two bytes a cell.
#include "screen/video.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/console.h"
#include "platform/screenbuf.h"
#include "screen/keystat.h"

namespace nj {

int16_t video_page = 0;
int16_t _nonibm = 1;
int16_t cursor_start = plat::kCursorStartDefault;
int16_t cursor_end = plat::kCursorEndDefault;
unsigned char scr_attr = 0x07;
char monitor = 'C';
char errflag = 0;
char timebuf[10] = "";
char date[9] = "";

unsigned char c_bkgd = 0x10, c_normtext = 0x17, c_hightext = 0x1F, c_message = 0x1B,
              c_status = 0x1B, c_data = 0x17, c_datareverse = 0x71, c_clear = 0x17,
              c_windowbkgd = 0x30, c_windowtext = 0x30, c_windowdata = 0x3F, c_windowbord = 0x3F,
              c_windowreverse = 0x0F;

namespace {

constexpr int kHiddenStart = 0x20;  // cursor start line of a hidden cursor
constexpr int kMessageRow = 24;
constexpr int kMessageLastCol = 53;

plat::ScreenBuf& scr() {
    return plat::vscreen();
}

void put_cell(plat::ScreenBuf& s, int index, int ch) {
    s.mem[2 * index] = static_cast<unsigned char>(ch);
    s.mem[2 * index + 1] = scr_attr;
}

// The cells that a run of `n` cells written from (row, col) lands on: a column past 80 goes on
// into the next row, a cell before column 1 or past the last cell is dropped. `skip` is the
// number of leading cells dropped, `count` the number on the page from cell index `cell`.
struct PageRun {
    int cell = 0;
    int skip = 0;
    int count = 0;
};

PageRun page_run(int row, int col, int n) {
    PageRun run;
    if (n <= 0 || row < 1 || row > plat::kScreenRows) return run;
    // Computed wide: neither a huge column nor a long run may wrap around into the page.
    const long long skip = col < 1 ? 1LL - col : 0;
    if (skip >= n) return run;
    const long long first = static_cast<long long>(row - 1) * plat::kScreenCols + col + skip - 1;
    if (first >= plat::kScreenCells) return run;
    const long long room = plat::kScreenCells - first;
    run.cell = static_cast<int>(first);
    run.skip = static_cast<int>(skip);
    run.count = static_cast<int>(n - skip < room ? n - skip : room);
    return run;
}

// Four characters (the low bytes of `four`) as four cells: each spread to an even byte of a
// word whose odd bytes hold the attribute (`attrs`, the attribute in every odd byte).
uint64_t spread_four(uint64_t four, uint64_t attrs) {
    uint64_t w = four & 0xFFFFFFFFULL;
    w = (w | (w << 16)) & 0x0000FFFF0000FFFFULL;
    w = (w | (w << 8)) & 0x00FF00FF00FF00FFULL;
    return w | attrs;
}

// Sixteen characters as sixteen cells: read in one access and written in one, so that a run
// costs the sanitizers' checks of two accesses for every sixteen cells.
void spread_sixteen(const unsigned char* from, uint64_t attrs, unsigned char* cells) {
    uint64_t in[2];
    std::memcpy(in, from, sizeof in);
    const uint64_t out[4] = {spread_four(in[0], attrs), spread_four(in[0] >> 32, attrs),
                             spread_four(in[1], attrs), spread_four(in[1] >> 32, attrs)};
    std::memcpy(cells, out, sizeof out);
}

// `count` cells from `p` set to one character and attribute: the first written, then copied
// onto the rest in doubling spans.
void fill_cells(unsigned char* p, int count, unsigned char ch, unsigned char attr) {
    if (count <= 0) return;
    p[0] = ch;
    p[1] = attr;
    const std::size_t total = 2 * static_cast<std::size_t>(count);
    for (std::size_t done = 2; done < total;) {
        const std::size_t span = done < total - done ? done : total - done;
        std::memcpy(p + done, p, span);
        done += span;
    }
}

void two_digits(char* p, int v) {
    v = ((v % 100) + 100) % 100;
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
}

}  // namespace

void default_colours() {
    // The table's monochrome set, c_clear 0x00: docs/fidelity.md, "The screen, the terminal ...".
    if (monitor == 'M') {
        c_bkgd = 0x00;
        c_normtext = 0x07;
        c_hightext = 0x0F;
        c_message = 0x07;
        c_status = 0x0F;
        c_data = 0x07;
        c_datareverse = 0x70;
        c_clear = 0x00;
        c_windowbkgd = 0x00;
        c_windowtext = 0x07;
        c_windowdata = 0x0F;
        c_windowbord = 0x0F;
        c_windowreverse = 0x70;
    } else {
        c_bkgd = 0x10;
        c_normtext = 0x17;
        c_hightext = 0x1F;
        c_message = 0x1B;
        c_status = 0x1B;
        c_data = 0x17;
        c_datareverse = 0x71;
        c_clear = 0x17;
        c_windowbkgd = 0x30;
        c_windowtext = 0x30;
        c_windowdata = 0x3F;
        c_windowbord = 0x3F;
        c_windowreverse = 0x0F;
    }
}

char bios_monitor() {
    return plat::console_monochrome() ? 'M' : 'C';
}

void settext80() {
    // The screen is always in 80 x 25 colour text on page 0, and there is no CGA whose display
    // would have to be blanked during rectangle copies.
    video_page = 0;
    _nonibm = 1;
}

namespace {

// The columns from `left` to `right` of row `r` that lie on the page, as a first and a last (the
// last before the first when none does). A row's cells are contiguous in the page, and a column
// beyond 80 runs on into the rows below it.
void page_span(int r, int left, int right, int* first, int* last) {
    *first = left < 1 ? 1 : left;
    *last = right;
    if (r < 1 || r > plat::kScreenRows) {
        *last = *first - 1;
        return;
    }
    const int on_page = plat::kScreenCells - (r - 1) * plat::kScreenCols;
    if (*last > on_page) *last = on_page;
}

}  // namespace

namespace {

// Whether rows `top` to `bottom` in full lie on the page: one span of the page, saved or
// restored at once.
bool whole_rows(int top, int left, int bottom, int right) {
    return left == 1 && right == plat::kScreenCols && top >= 1 && top <= bottom &&
           bottom <= plat::kScreenRows;
}

std::size_t rows_bytes(int top, int bottom) {
    return static_cast<std::size_t>(bottom - top + 1) * plat::kRowBytes;
}

}  // namespace

void savescreen(int top, int left, int bottom, int right, unsigned char* buf) {
    const plat::ScreenBuf& s = scr();
    if (whole_rows(top, left, bottom, right)) {
        std::memcpy(buf, &s.mem[(top - 1) * plat::kRowBytes], rows_bytes(top, bottom));
        return;
    }
    if (left > right) return;
    const size_t width = static_cast<size_t>(right - left + 1) * 2;
    for (int r = top; r <= bottom; ++r, buf += width) {
        int first = 0, last = 0;
        page_span(r, left, right, &first, &last);
        // Off the page a cell reads as a blank.
        const size_t on_from = first > last ? width : 2 * static_cast<size_t>(first - left);
        const size_t on_to = first > last ? width : 2 * static_cast<size_t>(last - left + 1);
        for (size_t k = 0; k < on_from; k += 2) {
            buf[k] = ' ';
            buf[k + 1] = 0x07;
        }
        for (size_t k = on_to; k < width; k += 2) {
            buf[k] = ' ';
            buf[k + 1] = 0x07;
        }
        if (first > last) continue;
        std::memcpy(buf + on_from, &s.mem[2 * plat::ScreenBuf::cell_index(r, first)],
                    on_to - on_from);
    }
}

void restorescreen(int top, int left, int bottom, int right, const unsigned char* buf) {
    plat::ScreenBuf& s = scr();
    if (whole_rows(top, left, bottom, right)) {
        std::memcpy(&s.mem[(top - 1) * plat::kRowBytes], buf, rows_bytes(top, bottom));
    } else if (left <= right) {
        const size_t width = static_cast<size_t>(right - left + 1) * 2;
        for (int r = top; r <= bottom; ++r, buf += width) {
            int first = 0, last = 0;
            page_span(r, left, right, &first, &last);
            if (first > last) continue;
            std::memcpy(&s.mem[2 * plat::ScreenBuf::cell_index(r, first)],
                        buf + 2 * static_cast<size_t>(first - left),
                        2 * static_cast<size_t>(last - first + 1));
        }
    }
    plat::console_wrote();
}

void scr_putc(int row, int col, int ch) {
    plat::ScreenBuf& s = scr();
    s.cursor_row = row;
    s.cursor_col = col;
    const int i = plat::ScreenBuf::cell_index(row, col);
    if (i >= 0) put_cell(s, i, ch);
    plat::console_wrote();
}

void scr_putcm(int row, int col, int ch, int count) {
    set_cursor_pos(row, col);
    const int first = plat::ScreenBuf::cell_index(row, col);
    if (first < 0) return;
    // Like the BIOS, a run longer than the row goes on at the start of the next.
    const int n = count < plat::kScreenCells - first ? count : plat::kScreenCells - first;
    fill_cells(&scr().mem[2 * first], n, static_cast<unsigned char>(ch), scr_attr);
    plat::console_wrote();
}

void scr_puts(int row, int col, const char* s) {
    scr_putn(row, col, s, static_cast<int>(std::strlen(s)));
}

void scr_putn(int row, int col, const char* s, int n) {
    // The cells scr_putc would write one by one, the cursor left on the last; the terminal is
    // told once, when the whole run is on the page.
    if (n <= 0) return;
    plat::ScreenBuf& page = scr();
    const PageRun run = page_run(row, col, n);
    unsigned char* cells = &page.mem[2 * run.cell];
    // A step of a pointer is checked by the sanitizers (each check compared under coverage): a
    // run that starts on the page takes none here.
    const auto* from = reinterpret_cast<const unsigned char*>(s);
    if (run.skip > 0) from += run.skip;
    const unsigned char attr = scr_attr;
    if constexpr (std::endian::native == std::endian::little) {
        // The first cells that do not make up sixteen through a block of sixteen of their own,
        // copied at their length, then sixteen at a time: a short run takes no step at all.
        const uint64_t attrs = 0x0100010001000100ULL * attr;
        const int first = run.count % 16;
        if (first > 0) {
            unsigned char chars[16] = {};
            unsigned char out[32];
            std::memcpy(chars, from, static_cast<std::size_t>(first));
            spread_sixteen(chars, attrs, out);
            std::memcpy(cells, out, 2 * static_cast<std::size_t>(first));
        }
        for (int i = first; i < run.count; i += 16) {
            spread_sixteen(from + i, attrs, cells + 2 * i);
        }
    } else {
        for (int i = 0; i < run.count; ++i) {
            cells[2 * i] = from[i];
            cells[2 * i + 1] = attr;
        }
    }
    page.cursor_row = row;
    page.cursor_col = col + n - 1;
    plat::console_wrote();
}

void scr_scrup(int lines, int top, int left, int bottom, int right) {
    if (top < 1) top = 1;
    if (left < 1) left = 1;
    if (bottom > plat::kScreenRows) bottom = plat::kScreenRows;
    if (right > plat::kScreenCols) right = plat::kScreenCols;
    if (top > bottom || left > right) return;
    plat::ScreenBuf& s = scr();
    const int height = bottom - top + 1;
    int n = lines & 0xFF;  // the count is one byte
    if (n == 0 || n > height) n = height;
    const size_t width_bytes = static_cast<size_t>(right - left + 1) * 2;
    if (left == 1 && right == plat::kScreenCols) {
        // Whole rows lie one after another in the page: the rows kept move as one block, and
        // the rows left behind are one run of blanks.
        unsigned char* rows = &s.mem[(top - 1) * plat::kRowBytes];
        const int kept = height - n;
        if (kept > 0) {
            std::memmove(rows, rows + static_cast<size_t>(n) * plat::kRowBytes,
                         static_cast<size_t>(kept) * plat::kRowBytes);
        }
        fill_cells(rows + static_cast<size_t>(kept) * plat::kRowBytes, n * plat::kScreenCols, ' ',
                   scr_attr);
        plat::console_wrote();
        return;
    }
    for (int r = top; r + n <= bottom; ++r) {
        unsigned char* dst = &s.mem[2 * plat::ScreenBuf::cell_index(r, left)];
        const unsigned char* src = &s.mem[2 * plat::ScreenBuf::cell_index(r + n, left)];
        std::memmove(dst, src, width_bytes);
    }
    // The rows left behind are blanked a row span at a time: the rectangle lies within the page.
    // The first span is blanked and copied to the others.
    const int first_blank = bottom - n + 1;
    unsigned char* blank = &s.mem[2 * plat::ScreenBuf::cell_index(first_blank, left)];
    fill_cells(blank, right - left + 1, ' ', scr_attr);
    for (int r = first_blank + 1; r <= bottom; ++r) {
        std::memcpy(&s.mem[2 * plat::ScreenBuf::cell_index(r, left)], blank, width_bytes);
    }
    plat::console_wrote();
}

int scr_getc(int row, int col) {
    set_cursor_pos(row, col);
    return scr().ch(row, col);
}

void orvan_draw_window(int top, int left, int bottom, int right) {
    scr_attr = c_windowtext;
    scr_scrup(0, top, left, bottom, right);
    scr_attr = c_windowbord;
    const int inner = right - left - 1;
    scr_putc(top, left, 0xC9);
    if (inner > 0) scr_putcm(top, left + 1, 0xCD, inner);
    scr_putc(top, right, 0xBB);
    for (int r = top + 1; r < bottom; ++r) {
        scr_putc(r, left, 0xBA);
        scr_putc(r, right, 0xBA);
    }
    scr_putc(bottom, left, 0xC8);
    if (inner > 0) scr_putcm(bottom, left + 1, 0xCD, inner);
    scr_putc(bottom, right, 0xBC);
}

void set_cursor(char hide) {
    plat::ScreenBuf& s = scr();
    if (hide) {
        s.cursor_start = kHiddenStart;
        s.cursor_end = 0;
    } else {
        s.cursor_start = static_cast<uint8_t>(cursor_start);
        s.cursor_end = static_cast<uint8_t>(cursor_end);
    }
}

void set_cursor_pos(int row, int col) {
    plat::ScreenBuf& s = scr();
    s.cursor_row = row;
    s.cursor_col = col;
}

void get_cursor_pos(int* row, int* col, int* start) {
    *row = scr().cursor_row;
    *col = scr().cursor_col;
    *start = scr().cursor_start;
}

void get_cursor_size() {
    cursor_start = scr().cursor_start;
    cursor_end = scr().cursor_end;
}

void get_time() {
    const plat::LocalTime t = plat::local_time();
    char now[6];
    two_digits(now, t.hour);
    now[2] = ':';
    two_digits(now + 3, t.minute);
    now[5] = '\0';
    if (std::strcmp(now, timebuf) == 0) return;
    int row = 0, col = 0, start = 0;
    get_cursor_pos(&row, &col, &start);
    set_cursor(1);
    std::memcpy(timebuf, now, sizeof now);
    two_digits(date, t.month);
    date[2] = '/';
    two_digits(date + 3, t.day);
    date[5] = '/';
    two_digits(date + 6, t.year);
    date[8] = '\0';
    const unsigned char attr = scr_attr;
    scr_attr = c_hightext;
    scr_puts(1, 66, date);
    scr_puts(1, 75, timebuf);
    scr_attr = attr;
    set_cursor_pos(row, col);
    if (start != kHiddenStart) set_cursor(0);
}

namespace {
SafePointHook safe_point_hook = nullptr;
}  // namespace

void set_safe_point_hook(SafePointHook hook) {
    safe_point_hook = hook;
}

void safe_point(int idle_ms) {
    if (safe_point_hook != nullptr) safe_point_hook(idle_ms);
}

void wait_for_keyboardhit() {
    safe_point(0);
    const int64_t since = plat::console_clock_ms();
    while (!plat::console_key_waiting()) {
        dos_keystat(0);
        get_time();
        const int64_t idle = plat::console_clock_ms() - since;
        safe_point(idle < INT32_MAX ? static_cast<int>(idle) : INT32_MAX);
        plat::console_idle(1000);
    }
    if (errflag == 1) {
        int row = 0, col = 0, start = 0;
        get_cursor_pos(&row, &col, &start);
        set_cursor(1);
        const unsigned char attr = scr_attr;
        scr_attr = c_clear;
        scr_scrup(0, kMessageRow, 1, kMessageRow, kMessageLastCol);
        scr_attr = attr;
        errflag = 0;
        set_cursor_pos(row, col);
        if (start != kHiddenStart) set_cursor(0);
    }
}

int read_key() {
    wait_for_keyboardhit();
    return plat::console_read_key();
}

bool key_waiting() {
    return plat::console_key_waiting();
}

}  // namespace nj
