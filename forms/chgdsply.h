#pragma once
// Copy selection: what F6 on a line opens (the copy attached to it, a list of the copies on the
// line with free rows for new ones, or a new copy made on the spot), the list of all copies of a
// form type for the catalogue, and the creation of a further copy attached to a given line of a
// given parent copy with the limits tested at that moment.
//
// All of these expect the parent copy's form to be current (its descriptors in actd, its status
// bytes in actp, its values where the field map points); they leave it current.
#include <cstdint>

namespace nj {

// The text of a free row of the copy list.
extern char unused[7];

// The copy list of the copies of form type s on line f of the copy at entry i, with one free row
// for every copy the type may still add. Answers as continue_select_copy.
int select_copy(int s, int i, int f);

// The copy list of all copies of form type s, without free rows.
int select_copy_F8(int s);

// Runs the copy list (menu screen 12, 13 rows a page): rows 0 .. fctr are the copies of formseq,
// rows after them up to last_row are "Unused". Answers the index of the copy chosen, the index of
// a copy made for an "Unused" row, -1 for Esc or F10, -2 when the new copy was refused (its
// message stands; the screen under the list is put back). The parent's form is current again
// afterwards, whatever the answer.
int continue_select_copy(int s, int i, int f, int last_row);

// formseq = the copies of s (in copy order) whose parent is the copy at entry i and that support
// line f (supl or supl2); fctr the index of the last one, -1 when there are none.
void get_supforms(int i, int s, int f);

// formseq = all copies of s in copy order; fctr as above.
void get_allcopies(int s);

// Creates a copy of s attached to line f of the copy at entry i (to the support table's lines
// when s attaches to the return through it) and answers its index; -2 after showing the message
// of the last limit it meets: 30 the form is not in the screen file, 22 the form type has all its
// copies, 3 under 20000 bytes free for the work file (multi-copy forms), 16 the table is full,
// 20 the parent is at chain level 9. Nothing changes when it refuses.
int newentry(int s, int i, int f);

}  // namespace nj
