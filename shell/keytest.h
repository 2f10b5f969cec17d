#pragma once
// The key test screen (nj91 --keytest): shows the code and name of every key pressed, and the
// bytes the terminal sent for it, so that a user can check that their terminal delivers every
// key the program uses. Esc twice in a row leaves it.
#include <string>

namespace nj {

// The name of a key code: "F1", "Shift-F3", "Alt-R", "Ctrl-End", "Enter", "'a'", "Ctrl-A".
std::string key_name(int code);

// Runs the screen until Esc is pressed twice in a row.
void keytest();

}  // namespace nj
