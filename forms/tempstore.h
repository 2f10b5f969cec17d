#pragma once
// Making a form type and a form copy current. The values of the main form are always in f40; the
// values of the current copy of a supporting form type are in u; the other supporting types wait
// in their data slots of the memory block, and the other copies of a multi-copy type in the
// temporary work file. Whoever reads or writes a supporting copy's values first makes its type
// current (set_addr) and then the copy (load_data).
#include <cstdint>

namespace nj {

// Makes form type `type` current: actd/actt at the form's descriptor and text arrays, actp at its
// field status array, dataptr at f40 (types 1 and 8) or u (types 2-10), databytes its record size.
// Type 0 selects the menu arrays and leaves dataptr as it was. For types 2-10 it ends with
// swap_data(type), so that u holds that type's values from then on. A type above 10 only sets
// the supporting arrays and databytes.
void set_addr(int type);

// Makes `type` the type whose values are in u: when another supporting type's values are there
// (datainbuff not 0 and not `type`), they go back to that type's slot and `type`'s slot comes into
// u. Then datainbuff = type. With datainbuff 0 nothing is copied.
void swap_data(int type);

// Makes active-form entry `index` the current copy of `type` (whose values set_addr has put in u).
// For a multi-copy type whose current copy is another one, that copy is written to its record of
// the temporary work file (temp_put) and copy `index` read from its record (temp_get), or given
// empty values and status bytes when it has none yet. Then copyinmem of the type = index.
// Answers the result of the last transfer, 1 when none was needed; after a failure (message 19
// shown) the values in u are not those of copy `index`.
int load_data(int type, int index);

// Writes copy `index`'s values and field status bytes to its record of the temporary work file
// (appending it the first time and keeping the position in diskadr). 1 on success; 0 after
// showing message 19 ("Error with temp storage file").
int temp_put(int index);

// Reads copy `index`'s record of the temporary work file into its values and status bytes.
// 1 on success; 0 after showing message 19.
int temp_get(int index);

// Active-form index of copy `copy` (1 and up) of form type `type`: 0 for the main form types 1
// and 8; otherwise the copy reached from firstcpy of the type by following nextcpy copy - 1
// times, so a copy number beyond the last answers the last copy. (Kept with the supporting-form
// chains.)
int track_chain(int type, int copy);

}  // namespace nj
