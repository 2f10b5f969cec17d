#pragma once
// The form handler: where the user works on a return. It shows one form copy page by page, lets
// the user type into its fields, validates every entry, recalculates and repaints, and hands the
// function keys and Alt keys to the commands of the return (saving, priming, the command menu,
// the supporting form of a line, printing, the list of forms, the override mark, leaving, the
// calculator, reviewing and deleting forms, the tax summary, the options, file maintenance).
//
// The main form is edited by the handler the submenu starts on entry 0; every supporting copy by
// a nested handler started from a line, a form list or the review list. When a nested handler
// returns, the one below it reloads its own form's screens and repaints, recalculated.
#include <cstdint>

namespace nj {

// Edits the form copy of active-form entry `index` until the user leaves it. Answers 0 when the
// form cannot be opened (its screens cannot be loaded, or its values cannot be brought from the
// temporary storage, whose message has then been seen), otherwise the key of the command that
// left it: Esc, F10, F5 (a command menu's delete that removed this copy) or Alt-D.
int form_handler(int16_t index);

// The key tables and the function-key bar of the form handler, and the heading (menu screen 1).
void setup();

// The question asked on leaving the main form while the return has unsaved changes.
inline constexpr char quit_question[] = "OK to quit without saving tax return?";

// F9 on field `field` of the current form: the mark three columns left of the field flips
// between "C" (computed) and "O" (overridden) together with the field's override bit; a field
// with any other mark there is left alone. Answers whether it switched.
bool override_switch(int16_t field);

// The command menu (F5) over the form copy `copy` of `type` at entry `index`, the cursor in
// `field`. Answers 1 when the copy on screen was deleted (the handler must leave), else 0.
int choice_F5_menu(int16_t type, int16_t copy, int16_t field, int16_t index);

// Saving from within a return: recalculates copy `index`, then the save dialog. 1 when saved.
int choice_F2_save(int16_t index);

// Printing from within a return on form `type`: the print menu, then a run over the return in
// memory; `type`'s screens are loaded again afterwards.
void choice_F7_print(int16_t type);

// The list of the return's forms; the one chosen is opened in a nested form handler, and `type`'s
// screens are loaded again afterwards.
void choice_review_forms(int16_t type);

// Deleting forms while copy `copy` of `type` at entry `index` is on screen. Answers 1 when that
// copy no longer exists, else 0 (with `type`'s screens loaded again).
int choice_delete_forms(int16_t type, int16_t copy, int16_t index);

}  // namespace nj
