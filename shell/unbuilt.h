#pragma once
// The parts of the program that the menus call but that are not in this build yet. Each says so
// with message 30 ("Form not available in this Orvan version.") and waits for the next key, which
// is left for the menu to read; then it answers as its part does when nothing was done. When a
// part lands, its caller calls it directly and its entry here is deleted.
#include <cstdint>

namespace nj::unbuilt {

// The form handler on active-form entry `index`: now the form handler's own (forms/formhdlr.h).
int form_handler(int16_t index);
// Loading a saved return: now the return files' own (files/change.h), answered as it answers.
int change_return();
// Printing saved returns: now the print run's own (print/prtrun.h), answered as it answers.
int print_return(char mode);
// File maintenance: now the return files' own (files/filemaint.h).
void file_maint();
// Switching to the federal program.
void goto_fed();

}  // namespace nj::unbuilt
