/*
 * Paints feedback on the bottom two rows and holds the key tables behind it. The numbers in ftbl
 * index one fixed table, so the same number gives fk_dsply a label and help() an explanation.
 * message and note clear their part of row 24, write from column 3 and set errflag, while
 * flash_msg just writes over what stands there. A screen must fill ftbl before fk_dsply, which
 * paints the table as it stands at that moment. The painters leave scr_attr changed.
 */
#include "screen/messages.h"

#include "platform/console.h"
#include "screen/loader.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/msgtext.h"

namespace nj {

int16_t ftbl[11];
int16_t ekey[20];
int16_t eop_key = 0;
char page_adv = 0;
int16_t last_message = -1;

namespace {

struct fk_entry {
    const char* label;
    const char* help;
};

// The position is the label number, so entries cannot be reordered without changing what callers
// store in ftbl; prompt, for one, stores 11 and 12 for Yes and No. Labels are six characters wide
// to fill their slot in the bar.
constexpr fk_entry fk_table[fk_labels] = {
    {"      ", " "},
    {" Help ", "Display function key HELP screen"},
    {"  Go  ", "Process screen input"},
    {"NewDir", "Display tax returns on the default drive"},
    {"Return", "Return to the previous screen"},
    {" Save ", "Write the tax return to a disk"},
    {"Forms ", "Get list of all tax forms supported by Orvan"},
    {" Supp ", "Access the tax form that supports the highlighted line"},
    {"Recalc", "Recalculate the tax return"},
    {" Menu ", "Select features from menu"},
    {"Ovride", "Turn 'override' feature on / off"},
    {"  Yes ", "Answer 'YES' to the question"},
    {"  No  ", "Answer 'NO' to the question"},
    {"C Ent.", "Clear the entry line of the calculator"},
    {"C Mem ", "Clear the entry in the calculator memory"},
    {"C All ", "Reset the calculator"},
    {"Mem + ", "Add the result to the calculator memory"},
    {"Mem - ", "Subtract result from the calculator memory"},
    {"R Mem ", "Recall the value in the calculator memory"},
    {"Save R", "Transfer result to tax form"},
    {"NoSave", "Do NOT transfer result to tax form"},
    {"Print ", "Print the tax return"},
    {"Prime ", "Prime state forms from a federal tax return"},
    {" View ", "View the highlighted form"},
};

// The message area is row 24, columns 1-53; the status line runs on to column 79.
constexpr int status_row = 24;
constexpr int message_text_col = 3;
constexpr int message_last_col = 53;
constexpr int status_last_col = 79;
constexpr int fk_row = 25;

// Leaves scr_attr at c_clear, so a caller has to set its own colour before it writes.
void clear_cells(int row, int left, int right) {
    scr_attr = c_clear;
    scr_scrup(0, row, left, row, right);
}

}  // namespace

const char* fk_label(int n) {
    return n >= 0 && n < fk_labels ? fk_table[n].label : "";
}
const char* fk_help(int n) {
    return n >= 0 && n < fk_labels ? fk_table[n].help : "";
}

void bell() {
    plat::console_bell();
}

void message(int16_t n) {
    clear_cells(status_row, 1, message_last_col);
    scr_attr = c_message;
    scr_puts(status_row, message_text_col, msg_body(n));
    if (msg_sounds_bell(n)) bell();
    errflag = 1;
    last_message = n;
}

void note(const std::string& text) {
    // Columns 3 to 79 give 77 characters; a text of 100 is shown as "..." and its last 74.
    constexpr std::size_t room = status_last_col - message_text_col + 1;
    const std::string shown =
        text.size() <= room ? text : "..." + text.substr(text.size() - (room - 3));
    clear_cells(status_row, 1, status_last_col);
    scr_attr = c_message;
    scr_puts(status_row, message_text_col, shown.c_str());
    errflag = 1;
}

void flash_msg(const char* text) {
    scr_attr = static_cast<unsigned char>(c_message + 0x80);
    scr_puts(status_row, message_text_col, text);
}

void clear_status_line() {
    clear_cells(status_row, 1, status_last_col);
}

void fk_dsply() {
    for (int i = 1; i <= 10; ++i) {
        // Ten slots of eight columns: F1 starts at column 1, F10 at column 73 with its label
        // ending at column 80.
        const int col = 8 * (i - 1) + 1;
        scr_attr = c_status;
        // F10 becomes "F0", so that it also takes two cells. The array has no NUL, hence the write
        // by length.
        const char key[2] = {'F', static_cast<char>('0' + i % 10)};
        scr_putn(fk_row, col, key, 2);
        scr_attr = c_datareverse;
        const char* label = fk_label(ftbl[i]);
        // An out-of-range number gives an empty label; blank entry 0 is painted instead, so that
        // an older label does not remain.
        if (*label == 0) label = fk_label(0);
        scr_puts(fk_row, col + 2, label);
    }
}

void help() {
    set_addr(0);
    scr_attr = c_clear;
    scr_scrup(0, 3, 1, 22, 80);
    scr_attr = c_normtext;
    scr_dsply(0, 0, 1);
    for (int i = 1; i <= 10; ++i) {
        scr_attr = c_normtext;
        // F1 lands on row 3, F10 on row 12.
        scr_puts(i + 2, 17, fk_help(ftbl[i]));
    }
    read_key();
}

void clear_key() {
    for (int16_t& k : ekey) k = 0;
    for (int i = 1; i <= 10; ++i) ftbl[i] = 0;
}

}  // namespace nj
