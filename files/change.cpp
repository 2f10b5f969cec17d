// The return directory: reading and sorting the list, the pick list, and loading the chosen
// return from the submenu.
#include "files/change.h"

#include <cstring>

#include "files/fileutil.h"
#include "files/recall.h"
#include "files/save.h"
#include "platform/dos.h"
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

namespace dirlist {
// The directory functions below share this state. get_dir fills the first dir_ctr entries of dir
// and sorts them, the pick list marks its choices in an array with the same indexes, and
// change_return loads the entry that carries a mark. Sorting moves entries but not marks, so marks
// hold only for the order they were made in; the pick list blanks them each time it starts.
dirarray dir[max_dir];
int16_t dir_ctr = 0;
char sel[max_dir];
char taxdir[list_rows][taxdir_bytes];
}  // namespace dirlist

using dirlist::dir;
using dirlist::dir_ctr;
using dirlist::sel;
using dirlist::taxdir;

namespace {

constexpr int16_t list_page = 8;
constexpr int fields_per_row = 5;
constexpr int desc_at = 0;
// The date's eight characters and terminator fill bytes 26 to 34 of a taxdir line, so the time can
// start at 35 without either overwriting the other.
constexpr int date_at = 26;
constexpr int time_at = 35;
constexpr int path_bytes = plat::kMaxDosPath + 1;

// The pattern the list in dir was read for.
char listed[path_bytes] = "";

// True when a must come after b: by name for '2', oldest first for '3', newest first for '4'. DOS
// dates and times keep their larger units in the higher bits, so comparing them as plain numbers
// is chronological. Equal keys answer false and cause no exchange.
bool out_of_order(const dirarray& a, const dirarray& b) {
    switch (sort_yn) {
        case '2':
            return std::strcmp(a.filename, b.filename) > 0;
        case '3':
            return a.udate > b.udate || (a.udate == b.udate && a.utime > b.utime);
        case '4':
            return a.udate < b.udate || (a.udate == b.udate && a.utime < b.utime);
        default:
            return false;
    }
}

// The exchange sort: every position against every later one. Entries with equal keys may change
// places, as they always did: docs/fidelity.md, "Return files: saving, the return directory, ...".
void sort_list() {
    // After pass i, dir[i] holds its final entry. Equal keys can still be reordered: with dates 5,
    // 5, 3 the first 5 trades places with the 3 and ends up behind the second 5.
    for (int i = 0; i < dir_ctr; ++i) {
        for (int j = i + 1; j < dir_ctr; ++j) {
            if (out_of_order(dir[i], dir[j])) {
                const dirarray t = dir[i];
                dir[i] = dir[j];
                dir[j] = t;
            }
        }
    }
}

// The page of form 0 that carries the heading for a mode; -1 tells build to paint none.
int heading_page(char mode) {
    switch (mode) {
        case 'C':
            return 18;
        case 'M':
            return 9;
        case 'O':
            return 19;
        case 'D':
            return 20;
        case 'R':
            return 21;
        case 'E':
            return 22;
        case 'P':
            return 23;
        default:
            return -1;
    }
}

// Modes 'C' and 'M' take a single entry, so the marking keys do nothing there and Enter takes the
// one under the cursor.
bool multi_select(char mode) {
    return mode != 'C' && mode != 'M';
}

char upper(int c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// The pick list's state and its drawing on page 8 of the main menu screens.
class PickList {
  public:
    // The caller owns marks, which must have room for max_dir characters whatever n is, because
    // run blanks that many.
    PickList(int n, char mode, char* marks) : n_(n), mode_(mode), marks_(marks) {}

    int run();

  private:
    // Each row takes five consecutive fields: mark, name, date, time, description. Row 2's name is
    // therefore 5 * 2 + 1 = 11 fields past the page's first.
    table1a& row_field(int r, int k) {
        return duser[form[0].dpg[list_page] + fields_per_row * r + k];
    }
    // Guards the indexing in row_field: both the page and form 0's field table must hold all the
    // rows. Otherwise build and show_cursor draw nothing.
    bool has_rows() const {
        return form[0].dpg[list_page + 1] - form[0].dpg[list_page] >= fields_per_row * list_rows &&
               form[0].dpg[list_page] + fields_per_row * list_rows <= field_count(0);
    }
    void build();
    void paint_values() {
        scr_attr = c_windowtext;
        scr_dsply(0, list_page, 0);
    }
    void show_cursor(bool on);
    void move_down() {
        if (next_return(&cur_, &top_, list_rows, n_ - 1)) build();
    }
    void type_ahead(int key);

    int n_;
    char mode_;
    char* marks_;
    int16_t cur_ = 0;
    int16_t top_ = 0;
};

// Binds the rows from top_ onward to their values and then paints the page. It must run after
// every change of top_, since the fields otherwise keep showing the previous page's entries.
void PickList::build() {
    if (!has_rows()) return;
    for (int r = 0; r < list_rows; ++r) {
        const int e = top_ + r;
        char* line = taxdir[r];
        if (e < n_) {
            if (display_desc == 'Y') {
                // This opens the entry's file, so descriptions are read just for the rows on the
                // page and again whenever the page is rebuilt.
                get_taxdesc(e, r, mode_);
            } else {
                fill(line + desc_at, ' ', desc_bytes);
            }
            date_str(dir[e].udate, line + date_at);
            time_str(dir[e].utime, line + time_at);
            bind_value(row_field(r, 0), value_of(marks_[e]));
            bind_value(row_field(r, 1), value_of(dir[e].filename));
            bind_value(row_field(r, 2), {line + date_at, time_at - date_at});
            bind_value(row_field(r, 3), {line + time_at, taxdir_bytes - time_at});
            bind_value(row_field(r, 4), {line + desc_at, date_at - desc_at});
        } else {
            // Rows past the last entry show nothing.
            for (int k = 0; k < fields_per_row; ++k)
                bind_value(row_field(r, k), value_of(null_fld));
        }
    }
    clear_key();
    ftbl[1] = 1;
    ftbl[3] = 3;
    ftbl[10] = 4;
    fk_dsply();
    scr_attr = c_windowtext;
    scr_dsply(0, list_page, 1);
    const int heading = heading_page(mode_);
    if (heading >= 0) scr_dsply(0, static_cast<int16_t>(heading), 1);
    scr_attr = c_windowdata;
    // These hints use the same tests as the PgUp and PgDn cases in run, so keep the two in step.
    if (top_ > 0) scr_puts(22, 11, "PGUP");
    if (top_ + list_rows < n_) scr_puts(22, 17, "PGDN");
}

// The current entry's name in the reverse-window colour with a blank on each side, or back in
// the list's colours.
void PickList::show_cursor(bool on) {
    if (!has_rows() || cur_ < top_ || cur_ >= top_ + list_rows) return;
    const table1a& d = row_field(cur_ - top_, 1);
    if (on) {
        scr_attr = c_windowreverse;
        scr_putc(d.drow, d.dcol - 1, ' ');
        const int after = put_screen_text(d.drow, d.dcol, dir[cur_].filename, false);
        scr_putc(d.drow, after, ' ');
    } else {
        scr_attr = c_windowtext;
        // The highlight reaches one cell beyond the field on either side, so len + 2 cells are
        // blanked before the values are painted again.
        scr_putcm(d.drow, d.dcol - 1, ' ', d.len + 2);
        paint_values();
    }
}

// Looks for the letter after the cursor, then from the top down to the cursor, so repeating a key
// cycles through its names. Failing that, it takes the first entry in list order whose initial is
// greater. With ADAMS, BAKER, BROWN, DAVIS and the cursor on BAKER, B goes to BROWN, B again to
// BAKER, and C to DAVIS; Z leaves the cursor alone.
void PickList::type_ahead(int key) {
    const char want = upper(key);
    int found = -1;
    for (int i = cur_ + 1; i < n_ && found < 0; ++i) {
        if (dir[i].filename[0] == want) found = i;
    }
    for (int i = 0; i <= cur_ && i < n_ && found < 0; ++i) {
        if (dir[i].filename[0] == want) found = i;
    }
    for (int i = 0; i < n_ && found < 0; ++i) {
        if (static_cast<unsigned char>(dir[i].filename[0]) > static_cast<unsigned char>(want)) {
            found = i;
        }
    }
    if (found < 0) return;
    cur_ = static_cast<int16_t>(found);
    if (cur_ < top_ || cur_ >= top_ + list_rows) {
        top_ = cur_;
        build();
    }
}

// Answers 0 when Enter has left at least one '+' in marks_, or else the key that ended the list:
// Esc, F10 or F3. It needs at least one entry, because the cursor starts on index 0.
int PickList::run() {
    for (int i = 0; i < max_dir; ++i) marks_[i] = ' ';
    scr_attr = c_clear;
    scr_scrup(0, 3, 1, 22, 80);
    cur_ = top_ = 0;
    build();
    for (;;) {
        show_cursor(true);
        const int key = read_key();
        // The highlight comes off before the key is handled, while cur_ and top_ still say where
        // it was drawn.
        show_cursor(false);
        switch (key) {
            case K_TAB:
            case K_DOWN:
                move_down();
                break;
            case K_SHIFT_TAB:
            case K_UP:
                if (prev_return(&cur_, &top_, list_rows)) build();
                break;
            case K_HOME:
                cur_ = 0;
                if (top_ != 0) {
                    top_ = 0;
                    build();
                }
                break;
            case K_END:
                cur_ = static_cast<int16_t>(n_ - 1);
                // When the last entry is below the page it becomes the top row, with empty rows
                // under it.
                if (cur_ >= top_ + list_rows) {
                    top_ = cur_;
                    build();
                }
                break;
            case K_PGUP:
                if (top_ > 0) {
                    // Cursor and page move by the same amount, each stopping at 0, so the cursor
                    // stays within the page.
                    top_ = static_cast<int16_t>(top_ >= list_rows ? top_ - list_rows : 0);
                    cur_ = static_cast<int16_t>(cur_ >= list_rows ? cur_ - list_rows : 0);
                    build();
                }
                break;
            case K_PGDN:
                if (top_ + list_rows < n_) {
                    top_ = static_cast<int16_t>(top_ + list_rows);
                    // On a short last page the cursor stops at the last entry. The test above
                    // ensures that this entry is not before the new top_.
                    cur_ = static_cast<int16_t>(cur_ + list_rows < n_ ? cur_ + list_rows : n_ - 1);
                    build();
                }
                break;
            case K_ENTER: {
                bool any = false;
                for (int i = 0; i < n_ && !any; ++i) any = marks_[i] == '+';
                // The cursor's entry is taken only if nothing is marked; with other marks present
                // it is not added to them.
                if (!any) marks_[cur_] = '+';
                return 0;
            }
            case K_ESC:
            case K_F10:
                return key;
            case K_F1:
                help();
                build();
                break;
            case K_F3:
                // Makes get_dir skip its kept list, so tax_dir reads the directory again when it
                // sees F3.
                sort_dir = 1;
                return K_F3;
            case ' ':
            case '+':
            case '-':
                if (multi_select(mode_)) {
                    if (key == ' ') {
                        marks_[cur_] = marks_[cur_] == '+' ? ' ' : '+';
                    } else {
                        marks_[cur_] = key == '+' ? '+' : ' ';
                    }
                    paint_values();
                    // Moving on after each mark lets a repeated key mark a run of entries.
                    move_down();
                }
                break;
            default:
                if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') ||
                    (key >= '0' && key <= '9')) {
                    type_ahead(key);
                }
                break;
        }
    }
}

}  // namespace

// Moves the cursor one entry down, with last the highest valid index. The answer 1 means top
// changed and the caller must redraw. With 10 rows, cursor 9 and top 0 become 10 and 10, so the
// list turns a whole page.
int next_return(int16_t* cur, int16_t* top, int page_rows, int last) {
    if (*cur >= last) return 0;
    ++*cur;
    if (*cur >= *top + page_rows || *cur < *top) {
        *top = *cur;
        return 1;
    }
    return 0;
}

// Going up past the top row scrolls by one entry instead of a page: cursor 10 and top 10 become 9
// and 9, and the answer is 1.
int prev_return(int16_t* cur, int16_t* top, int page_rows) {
    if (*cur <= 0) return 0;
    --*cur;
    if (*cur >= *top + page_rows || *cur < *top) {
        *top = *cur;
        return 1;
    }
    return 0;
}

// Writes MM-DD-YY and a terminator, so out needs 9 bytes. For 0x168F the month is 4, the day 15
// and the year 11 + 80, giving "04-15-91".
void date_str(uint16_t dos_date, char* out) {
    const int month = (dos_date >> 5) & 0x0F;
    const int day = dos_date & 0x1F;
    // Two digits of the year, also for the years from 2000 on (DOS year 20 and later).
    const int year = ((dos_date >> 9) + 80) % 100;
    const int parts[3] = {month, day, year};
    for (int k = 0; k < 3; ++k) {
        out[3 * k] = static_cast<char>('0' + parts[k] / 10 % 10);
        out[3 * k + 1] = static_cast<char>('0' + parts[k] % 10);
        if (k < 2) out[3 * k + 2] = '-';
    }
    out[8] = '\0';
}

// Writes a 24-hour HH:MM and a terminator, 6 bytes in all, dropping the seconds: 0x68A0 gives
// "13:05".
void time_str(uint16_t dos_time, char* out) {
    const int hours = (dos_time >> 11) & 0x1F;
    const int minutes = (dos_time >> 5) & 0x3F;
    out[0] = static_cast<char>('0' + hours / 10 % 10);
    out[1] = static_cast<char>('0' + hours % 10);
    out[2] = ':';
    out[3] = static_cast<char>('0' + minutes / 10 % 10);
    out[4] = static_cast<char>('0' + minutes % 10);
    out[5] = '\0';
}

void get_taxdesc(int entry, int row, char mode) {
    char* desc = taxdir[row] + desc_at;
    // Blanking first means a file that can't be opened or has no proper header shows an empty
    // description, not the text of the entry this row showed before.
    fill(desc, ' ', desc_bytes);
    char path[path_bytes];
    // A backup's row shows its return's description: docs/fidelity.md, "Return files: saving, ...".
    const bool federal = mode == 'M' || mode == 'T';
    if (!build_fname(path, federal ? d_federal : d_returns, dir[entry].filename,
                     federal ? fedext : cext)) {
        return;
    }
    // 255 stands for no error; any other value after the file calls brings up the disk message
    // below.
    err_code = 255;
    const int h = plat::dos_open(path, plat::kOpenRead);
    if (h >= 0) {
        unsigned char head[header_bytes];
        int32_t got = 0;
        // A read may return fewer bytes than asked for, so it is repeated until the header is
        // complete, the file ends or an error occurs.
        while (got < header_bytes) {
            const int32_t n =
                plat::dos_read(h, head + got, static_cast<uint32_t>(header_bytes - got));
            if (n <= 0) break;
            got += n;
        }
        plat::dos_close(h);
        // The record's kind follows its two length bytes, hence index 2.
        if (got == header_bytes && head[2] == rec_header) {
            std::memcpy(desc, head + 16, desc_bytes);
            desc[desc_bytes] = '\0';
        }
    }
    if (err_code != 255) message(msg_disk_error);
}

// Answers the number of entries now in dir, at most max_dir. A pattern that can't be built counts
// as an empty directory.
int get_dir(const char* path, const char* ext) {
    char pattern[path_bytes];
    if (!build_fname(pattern, path, "*", ext)) pattern[0] = '\0';
    // The kept list is reused only if no new sort was asked for, the pattern is the same and its
    // first file still exists, which catches a changed diskette or a deleted first entry.
    if (sort_dir == 0 && dir_ctr > 0 && std::strcmp(pattern, listed) == 0) {
        char first[path_bytes];
        if (build_fname(first, path, dir[0].filename, ext) && plat::dos_exists(first)) {
            return dir_ctr;
        }
    }
    flash_msg("Reading directory...");
    err_code = 255;
    dir_ctr = 0;
    std::memcpy(listed, pattern, sizeof listed);
    plat::FindData fd;
    for (int r = pattern[0] ? plat::dos_findfirst(pattern, 0, &fd) : -1;
         r == 0 && dir_ctr < max_dir; r = plat::dos_findnext(&fd)) {
        dirarray& e = dir[dir_ctr++];
        // Keeps the name without its extension, at most 8 characters: "BAKER.R91" becomes "BAKER".
        // Callers add the extension again through build_fname.
        int i = 0;
        for (; i < 8 && fd.name[i] && fd.name[i] != '.'; ++i) e.filename[i] = fd.name[i];
        e.filename[i] = '\0';
        e.udate = fd.date;
        e.utime = fd.time;
    }
    // Only sorting clears sort_dir, so "as found" reads the directory afresh for every list:
    // docs/fidelity.md, "Return files: saving, the return directory, ...".
    if (sort_yn != '1') {
        flash_msg("Sorting directory...");
        sort_dir = 0;
        sort_list();
    }
    clear_status_line();
    // A disk error is reported ahead of an empty list, so a failed read isn't announced as having
    // no returns. The count is still answered, and may be 0.
    if (err_code != 255) {
        message(msg_disk_error);
    } else if (dir_ctr == 0) {
        message(msg_no_returns);
        return 0;
    } else if (dir_ctr == max_dir) {
        // Also when exactly 500 are there: docs/fidelity.md, "Return files: saving, ...".
        message(msg_max_returns);
    }
    return dir_ctr;
}

int pick_ret(int n, char mode, char* marks) {
    if (n > max_dir) n = max_dir;
    // An empty list answers as if Esc had been pressed, which keeps run from using an entry that
    // isn't there.
    if (n <= 0) return K_ESC;
    PickList list(n, mode, marks);
    return list.run();
}

// Answers 0 for no entries, 27 when the user leaves, and 1 when marks holds the choice. F3 goes
// round the loop for a fresh list.
int tax_dir(const char* path, const char* ext, char mode, char* marks) {
    for (;;) {
        const int n = get_dir(path, ext);
        if (n == 0) return 0;
        const int r = pick_ret(n, mode, marks);
        if (r == K_ESC || r == K_F10) return 27;
        if (r != K_F3) return 1;
    }
}

int change_return() {
    // The list is drawn on form 0's pages, so without the menu screens there is nothing to choose
    // from and the answer is the same as for leaving.
    if (use_menu_screens() != 1) return 27;
    const int r = tax_dir(d_returns, cext, 'C', sel);
    if (r == 0) return 0;
    if (r == 1) {
        for (int k = 0; k < dir_ctr; ++k) {
            if (sel[k] != '+') continue;
            // The name must be in cfile, padded to 8 characters, before recall is called. Mode 'C'
            // leaves one mark, so the first one found is the choice.
            pad_copy(cfile, dir[k].filename, 8);
            flash_msg("Loading tax return...");
            if (recall() == 1) {
                clear_status_line();
                return 1;
            }
            // The loader's message stays on the status line.
            return load_failed;
        }
    }
    clear_status_line();
    return 27;
}

}  // namespace nj
