#pragma once
// The tax summary: one window with the main results of the return as the last recalculation left
// them (Alt-T in a form, or the command menu). It shows them and waits for one key.
namespace nj {

// Shows the summary (menu screen 9 of the options screen file) and waits for a key; the main
// menu screens are in slot 0 again afterwards. Recalculates nothing.
void tax_summary();

}  // namespace nj
