#pragma once
// Making a form type and a form copy current. The values of the main form are always in f40; the
// values of the current copy of a supporting form type are in u; the other supporting types wait
// in their data slots of the memory block, and the other copies of a multi-copy type in the
// temporary work file. Whoever reads or writes a supporting copy's values first makes its type
// current (set_addr) and then the copy (load_data).
#include <cstdint>

namespace nj {

// Makes active-form entry `index` the current copy of `type` (whose values set_addr has put in u).
// For a multi-copy type whose current copy is another one, that copy is written to its record of
// the temporary work file (temp_put) and copy `index` read from its record (temp_get), or given
// empty values and status bytes when it has none yet. Then copyinmem of the type = index.
// Answers the result of the last transfer, 1 when none was needed. After a failed transfer
// (message 19 shown) it answers 0 and nothing was fetched: u, the status bytes and copyinmem
// still belong to the copy that was current, so no copy's values can later be written into
// another copy's record; the caller does not open copy `index`.
int load_data(int type, int index);

// Writes copy `index`'s values and field status bytes to its record of the temporary work file
// (appending it the first time; diskadr keeps the position once the whole record is written).
// With tempmethod 1 the file is opened for the transfer and the work drive must have 20000 bytes
// free. 1 on success; 0 after showing message 19 ("Error with temp storage file").
int temp_put(int index);
// As temp_put, the record's values and status bytes written with one call: for loading a return,
// which writes every copy but the last of each type once, in a row.
int temp_put_whole(int index);
// Between these two, with the file kept open (tempmethod 2), the new records temp_put_whole
// appends wait in memory and go to the end of the file a block at a time, each copy's diskadr
// set as it waits; every other transfer writes them first. temp_batch_end writes the rest: 1, or
// 0 after message 19 (a record that could not be stored; the return is then not to be used).
void temp_batch_begin();
int temp_batch_end();

// Reads copy `index`'s record of the temporary work file into its values and status bytes; a
// record that cannot be read whole changes nothing. 1 on success; 0 after showing message 19.
int temp_get(int index);

// ---- The temporary work file ------------------------------------------------------------------
// The file is this run's own: two copies of the program may work in one work directory at once.
// The first open of a name claims it with an exclusive lock that the run holds, whichever
// tempmethod, until the file is deleted; a name another running copy holds is passed over.

// Opens this run's temporary work file (tempname) for reading and writing, creating it when
// absent; a symbolic link planted at the name is refused, never followed, and a new file is
// readable by its owner only. When another running copy of the program holds the name, the run
// takes the next free one of TEMP!1.S91 ... TEMP!99.S91 in the same directory and tempname
// becomes that name. Answers a DOS handle that the caller closes, or -1 (dos_error() and err_code
// as the failing call left them). opentempfl keeps the handle in tempfl (tempmethod 2); temp_put
// and temp_get open and close one per transfer with tempmethod 1.
int temp_open();
// Whether this run has a temporary work file (claimed and not yet deleted), whether or not a
// handle on it is open.
bool temp_exists();
// Ends the run's temporary data: closes tempfl when it holds an open handle (tempfl = -1) and
// deletes every temporary work file this run claimed. A file of that name that this run did not
// create is left alone. For opentempfl before a new or loaded return, and for end_pgm.
void temp_discard();
// Deletes the temporary work file `name` when this run claimed it and keeps the other claims (the
// old file once its contents were copied to the new work directory). Handles on it are the
// caller's to close.
void temp_unlink(const char* name);

// Forgets the claims without closing or deleting anything: the state of a program that has just
// started (tests, after the DOS state was reset under them).
void temp_reset();

// Active-form index of copy `copy` (1 and up) of form type `type`: 0 for the main form types 1
// and 8; otherwise the copy reached from firstcpy of the type by following nextcpy copy - 1
// times, so a copy number beyond the last answers the last copy. (Kept with the supporting-form
// chains.)
int track_chain(int type, int copy);

// ---- A return's temporary storage and the memory block ------------------------------------

// (Re)creates the temporary work file, discarding the previous return's temporary data, and tests
// the free space of the work drive: 20000 bytes for a new return (kind '1'), 12000 for loading or
// printing (any other kind). A file kept open (tempmethod 2) that the work directory still names
// is emptied in place, its name and lock kept; any other is deleted and made afresh where the
// work directory says. 1 when ready; 0 after message 1, 7 or 3.
int16_t opentempfl(char kind);

// Free bytes the work drive must have for a new return and for anything else.
constexpr int32_t new_return_space = 20000;
constexpr int32_t load_return_space = 12000;

// Allocates the memory block: the data slots of form types 2-10 at its start, then (when memory
// allows) 3000 paragraphs more in which form screens are parked. Ends the program with message 4
// when even the slots do not fit.
void alloc_space();

// Paragraphs the memory block gives the parked form screens when memory allows.
constexpr uint16_t parking_paragraphs = 3000;

}  // namespace nj
