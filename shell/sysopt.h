#pragma once
// The system options: a menu of three windows that edit the settings (directories and entry
// preferences, screen colours, the paid preparer's particulars), and the move of the temporary
// work file when its directory changes. Changes take effect at once; the settings file is written
// at the next save.
#include <cstdint>

namespace nj {

// The screen area a window covers (rows 4-22, columns 7-74), saved while it is open: a character
// and an attribute byte per cell.
constexpr int window_top = 4, window_left = 7, window_bottom = 22, window_right = 74;
constexpr int window_bytes =
    (window_bottom - window_top + 1) * (window_right - window_left + 1) * 2;
extern unsigned char window[window_bytes];

// Runs the options menu until the user leaves it; the main menu screens are in slot 0 again
// afterwards.
void sys_options();
// The directories and entry preferences window.
void drive_settings();
// The colours window; the new colours show from the next repaint on.
void screen_colors();
// The preparer window.
void preparer_info();

// Moves the temporary work file into d_work. The old file and name stay as they are when the new
// file cannot be created or the copy falls short, so the return's temporary data always exists in
// one place.
void move_tempfile();

}  // namespace nj
