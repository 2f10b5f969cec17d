#pragma once
// Supporting forms and their chains: the table of which form may support which line of which
// main form, attaching a form's first copy through that table, the walk along the copies of one
// form type, the list of all copies of the return in display order, the catalogue of forms (F8)
// and the list of the return's forms with its marks (reviewing, deleting, choosing forms to
// print).
//
// This is also the one header the form handler needs for its commands on supporting forms: F6
// (chg_display, forms/chgdsply.h), F8 and the command menu's "1" (choice_F8_forms), Alt-R and
// "9" (list_forms with formseq and dr), Alt-D and "2" (status, forms/status.h, with the index
// map a deletion leaves and the registry of the copies the running form handlers are editing).
#include <cstdint>

#include "forms/chgdsply.h"
#include "forms/status.h"
#include "forms/tempstore.h"
#include "state/catalog.h"

namespace nj {

// One entry of the support table: form type `form` may support field `line` (an index of the
// parent's field map) of main form type `parent`.
struct xref {
    unsigned char form;
    unsigned char parent;
    int16_t line;
};
// The support table, ended by an entry whose form is 255. Detail lists (type 5) have no entry:
// they attach to whatever line names them on its screen.
extern const xref ref[];

// The scratch lists every list of forms fills: formseq holds active-form indices (form lists and
// copy lists) or form types (the catalogue), fctr the index of its last element (-1: empty); dr
// holds the mark of each row of the form list, "+" marked or a blank.
extern int16_t formseq[max_actforms];
extern int16_t fctr;
extern char dr[max_actforms + 1];

// The text index of the catalogue's choice taken last, which it highlights when it opens again;
// 0 before the first choice (the first form is highlighted).
extern int16_t f8_choice;

// Adds a copy of form type `type` at the end of the active-form table and of its type's copy
// chain, attached to lines `line1` and `line2` of copy `supc` of form type `supf` at chain level
// `lvl` - 1, whose form is current: the parent's status bytes of the two lines point at the new
// copy. Its label is the first three characters of `label` (none for nullptr), its formid blank,
// it has no record in the temporary work file. The table must have room (ctr5 below
// max_actforms - 1). Answers the new copy's active-form index.
int append_copy(int type, int supf, int supc, int lvl, int line1, int line2, const char* label);

// 1 when entry k of ref attaches to this return: its parent is the return's main form, or a form
// that itself attaches to it.
int attach_to_mainform(int k);

// Whether form type f may be added to this return: 0 yes; 23 it is the other main form; 25 it has
// no entry in ref (the detail lists: F6 on a line); 27 its entries name only the other main form.
int ok_to_add_form(int f);

// The parent type and the first and last line through which form type f attaches to the return
// (all 0 when it does not). A non-zero line1 is what says that f attaches through the table. The
// answer is attach_to_mainform of the last entry of f examined (0 for the NJ-2450 on a resident
// return, whose last entries name the nonresident return).
int get_xref_ptr(int f, int* parent, int* line1, int* line2);

// Adds the first or a further copy of f at the end of the active-form table, attached to the
// lines get_xref_ptr gives, its parent's lines marked and the copy given empty values; the
// caller's form (frminmem) is current again afterwards. Answers the new entry's index, or 0 when
// the table is full (message 16, "Can't support any more forms", nothing changed) or f does not
// attach to the return.
int add_form(int f);

// All copies of the return in display order (the main form first, then each form type of
// display_seq along its copy chain) into `list`; answers the index of the last element.
int sort_forms(int16_t* list);

// fctr = sort_forms(formseq), and every one of the 100 marks a blank.
void reset_stat(char* marks);

// The list of the return's forms under the heading of menu screen `heading` (24 reviewing, 11
// deleting, 13 printing), with marks. Answers the key that ended it: 13 Enter (the cursor row is
// marked when no row was), 27 Esc or 190 F10 (marks left as they are). The rows are formseq[0 ..
// fctr], their marks dr[0 .. fctr].
int list_forms(int16_t heading);

// The catalogue of forms (F8) for the form handler of form type t: adding a form's first copy,
// opening a single-copy form, or choosing among the copies of a multi-copy one. Form t's
// screens are current again afterwards.
void choice_F8_forms(int16_t t);

// Edits copy 1 of form type f, then makes the caller's form type t current again.
void xferto_selected_form(int f, int t);

}  // namespace nj
