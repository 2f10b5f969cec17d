#pragma once
// Loading a saved return into memory.

namespace nj {

// Loads the return d_returns + cfile + ".NJ1" into memory. 1 when loaded; 0 after showing message
// 10, 19 or 28, with no return left in memory (cfile and cdesc blank, no main form).
int recall();
// Loads the return file `path` the same way.
int recall_from(const char* path);

}  // namespace nj
