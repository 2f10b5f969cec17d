#pragma once
// The names of host directories as DOS sees them, kept between calls, so that finding a name, an
// existence test or a search costs one look at the directory's status instead of a reading of
// every entry: the same in a directory of 50 files as in one of 5,000.
//
// A directory is read again when its status shows a change (modification or change time, or it
// is another directory now), when this program created, renamed or deleted something in it
// (dir_changed), and whenever its last change is so recent that a later change could carry the
// same time stamp (the settling window: two seconds and a little on a file system that keeps
// whole seconds, such as FAT; a few clock ticks where times carry fractions of a second, since
// the kernel stamps changes with a clock that moves a tick at a time). So a file that another
// program creates, renames or deletes is seen at the next
// lookup. Only host names that are valid 8.3 names are kept; host names that differ only in case
// are one entry that counts them, so that the caller can refuse such a name as ambiguous.
#include <cstdint>
#include <span>
#include <string>

#include "platform/fileio.h"

namespace nj::plat {

struct DosEntry {
    char dos[13];    // the DOS name, upper case: "SMITH.NJ1"
    char host[13];   // its host spelling (the first in byte order when several differ in case)
    uint8_t count;   // host names seen under this DOS name: 1, or 2 for several
    EntryKind kind;  // what the listing said the entry is (Unknown when it did not say)
};

// The entries of host directory `dir`, sorted by DOS name, or -errno (-ENOENT when it is missing,
// -ENOTDIR when it is not a directory). `dir_stat` is the directory's status just taken by the
// caller, or nullptr. The span stays valid until the next call of these functions.
int dir_entries(const std::string& dir, const HostStat* dir_stat, std::span<const DosEntry>* out);

// Looks up an upper-case 8.3 name in host directory `dir`: the number of host names seen under it
// (0, 1, or 2 for several), with the host spelling of a match in `host_name` and, when `kind` is
// given, what the listing said it is, or -errno. The kind is as current as the names: the entry
// cannot become something else without a change of the directory's status.
int dir_match(const std::string& dir, const std::string& dos_name, const HostStat* dir_stat,
              std::string* host_name, EntryKind* kind = nullptr);

// This program changed the names in `dir` (created, renamed or deleted an entry): the directory
// is read again at its next lookup.
void dir_changed(const std::string& dir);

// Forgets every directory (other file services installed, the DOS state reset).
void dir_cache_clear();

// A current directory moved: a relative name may now find another file.
void dir_view_changed();

// How many times this program has changed the names of a directory (dir_changed), moved a
// current directory (dir_view_changed) or forgotten every directory (dir_cache_clear): a look for a
// file that failed holds while this stays the same and no other program changes the directory.
uint64_t dir_name_changes();

// How many times a directory has been read from the host since the program started.
uint64_t dir_cache_reads();

// A fixed settling window in nanoseconds for every directory (tests use it; 0 restores the window
// sized to each directory's time stamps).
void dir_cache_set_settle(int64_t ns);

// The settling window of a directory whose status is `hs`, in nanoseconds: the step its time
// stamps show (two seconds when they have no fraction of a second) and three ticks of `tick_ns`,
// the step of the clock that stamps changes.
int64_t settle_window(const HostStat& hs, int64_t tick_ns);

// True for a character DOS admits in a file name (letters, digits, bytes from 0x80, and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~).
bool dos_name_char(unsigned char c);

// The DOS name a host entry is seen under (upper case, NUL-terminated in `out`), or false when
// its name is not a valid 8.3 name.
bool host_dos_name(const char* host, std::size_t len, char out[13]);

}  // namespace nj::plat
