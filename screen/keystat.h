#pragma once
// The Caps Lock and Num Lock indicators on the status line: "NUM" at row 24 column 56 and "CAPS"
// at column 60, in c_status. Terminals cannot report the lock keys, so outside the Linux console
// the keyboard state reads as 0 and the indicators stay blank.
#include <cstdint>

namespace nj {

// Repaints the indicators when the keyboard state changed since the last call (initially 0), or
// always when force is nonzero. The cursor keeps its place and visibility.
void dos_keystat(int16_t force);

}  // namespace nj
