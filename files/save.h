#pragma once
// Return files and saving. A return is one file "<name>.NJ1": a header record, then for every
// active form copy in table order its form record followed by a data record for each non-empty
// field, then the trailer with the results carried between forms. Records are little-endian:
//
//   every record     2 bytes length (counting the whole record), 1 byte type, the payload
//   "H" header, 41   date MM/DD/YY (8), time HH:MM (5), description (25)
//   "F" form, 41     the active-form entry (table5) byte for byte, 38 bytes
//   "D" data, 7 + n  field number (2), data code (1), field status byte (1), the value
//   "S" trailer      length 3, then the five results (20 bytes) that the length does not count
//
// Saving writes the whole file under a temporary name of its own (".$$$", or ".$01" ... when that
// is taken) and flushes it to stable storage before it takes the place of the ".NJ1" in one
// rename, so that at every moment the return on disk is the old one or the new one; with the
// backup choice the old return is kept as ".BKJ". The directory is locked against the other copies
// of the program from before the first write to after the last rename, so that two copies saving
// the same return at once never mix their steps, and the signals that end the program wait until
// the steps are done.
#include <cstdint>

namespace nj {

namespace plat {
class Stream;
}
struct table1a;

// Record types and sizes.
constexpr unsigned char rec_header = 'H';
constexpr unsigned char rec_form = 'F';
constexpr unsigned char rec_data = 'D';
constexpr unsigned char rec_trailer = 'S';
constexpr int header_bytes = 41;
constexpr int form_rec_bytes = 41;
constexpr int data_head_bytes = 7;         // a data record's length, type, field, code and status
constexpr int trailer_bytes = 3;           // the length the trailer's length word gives
constexpr int trailer_extra_bytes = 20;    // the results after the trailer, not counted
constexpr int max_record_bytes = 2 + 256;  // length word and the longest body a reader takes
constexpr int desc_bytes = 25;             // the description in the header
constexpr int name_bytes = 8;              // a return's name, when a header carries it

// Directory the return is saved to (the save dialog's first field), 25 characters.
extern char save_dir[26];
// The record being built or read.
extern unsigned char buffer[max_record_bytes + 2];

// The form handler's save: the dialog of directory, file name and description, then the file.
// 1 when the return was saved, 0 when the user left without saving.
int save_return();
// Builds the names, asks what to do with an existing file, writes and puts the file in place.
// 1 when the return was saved; 0 otherwise (the reason shown).
int save_cont();
// Saves the return in memory as save_dir + cfile without asking: written whole and
// put in place as save_cont does; with `backup` an existing return becomes the ".BKJ". 1 when
// saved; 0 after showing the failure's message (a read-only file or a directory gives 11).
int save_quiet(bool backup);
// The menu shown when "<name>.NJ1" exists: '1' keep the old return as the backup, '2' save over
// it, '3' do not save, or Esc (27). It only asks: the old return becomes the backup once the new
// file is complete, so a save that fails leaves the return and its previous backup untouched.
int what_next();
// Writes the complete return into a new file `path` (created exclusively: a name that exists
// fails with message 6), flushed to stable storage. 1 on success; 0 after showing the failure's
// message (the file may then be partly written).
int todisk(const char* path);

// Writes the records of the return in memory to `file`: the header (carrying the return's name
// `name`, 8 characters, after the description when it is not null), every active form copy with
// its values, and the trailer. 255, or the number of the message of the failure; *shown tells
// whether a writer showed that message itself. The copies are made current in turn.
int write_records(plat::Stream& file, const char* name, bool* shown);

// Keeps the form and copy that are current (the form's screens, its values and the arrays the
// field editor works on) and makes them current again when it goes out of scope, after a writer
// has made every copy current in turn.
class KeepCurrentCopy {
  public:
    KeepCurrentCopy();
    ~KeepCurrentCopy();
    KeepCurrentCopy(const KeepCurrentCopy&) = delete;
    KeepCurrentCopy& operator=(const KeepCurrentCopy&) = delete;

  private:
    unsigned char form_;
    unsigned char copy_;
    void* actd_;
    void* actt_;
    unsigned char* actp_;
    unsigned char* dataptr_;
    int16_t databytes_;
};

// The record writers: 255 on success, or the number of the message that reports the failure.
// With `name`, the header carries the return's name after the description (header_bytes +
// name_bytes in all); readers of return files take the description and pass over the rest.
int write_hdr(plat::Stream& file, const char* name = nullptr);
// The form record of active-form entry `index`; then makes that copy current (its screens and its
// data). Shows message 11 or 28 itself when the copy cannot be made current.
int write_formid(plat::Stream& file, int index);
// The data record of field `fld` of the current copy, when the field is not empty or its status
// byte is set.
int write_dtl(plat::Stream& file, int fld);
int write_save(plat::Stream& file);
// Whether a field holds nothing a data record would keep: a text of blanks, a blank box, a
// yes/no field holding "_", an integer or amount of zero.
bool empty_value(const table1a& d);
// Starts the data record of field `fld` in `buffer` (type, field number, data code, status byte)
// and answers 7, where the value goes.
int init_save(int fld);

}  // namespace nj
