#pragma once
// The DOS file and disk services of this program, over the drive table (drives.h) and the host
// file services (fileio.h).
//
// Names. A DOS path has an optional drive letter and colon, backslash-separated components (a
// forward slash is accepted too) and 8.3 names: up to 8 characters, optionally "." and up to 3
// more; longer parts are cut to 8 and 3 as DOS does. Letters are matched without regard to case
// against the host's names; a new file or directory is created with its DOS name in upper case;
// replacing or renaming onto an existing file keeps that file's host spelling. A DOS name that
// matches several host names differing only in case is refused (kErrAmbiguous) rather than
// guessed. "." and ".." are resolved within the drive and never climb above its root. Host
// entries whose names are not valid 8.3 names are invisible. A relative path starts from the
// current directory of its drive (or of the current drive).
//
// Errors. Every function reports failure DOS-style: -1 (or 0 where stated), with the DOS error
// code available from dos_error(). Repeated separators count as one. A drive that is mapped but
// whose host directory is missing, or a removable drive with nothing mounted, is "not ready": the
// installed critical-error handler (set_critical_handler) is called with error code 2 before the
// call fails with kErrFailInt24. A write-protected medium (read-only host file system) gives
// critical code 0, a host I/O error code 10 (write) or 11 (read). An unmapped drive letter is an
// ordinary failure (kErrInvalidDrive) with no critical error. A full disk is not an error: a write
// answers the bytes that fit, like DOS.
//
// Text and binary. There is no text translation on this host: writing "text" writes bytes as
// given (callers put CR LF themselves) and reading gives bytes as they are.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/dosname.h"
#include "platform/drives.h"
#include "platform/fileio.h"

namespace nj::plat {

// ---- Error codes (DOS extended error numbers) -------------------------------------------------

enum DosError : int {
    kErrNone = 0,
    kErrInvalidFunction = 1,
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,  // also a malformed path or name
    kErrTooManyOpen = 4,
    kErrAccessDenied = 5,  // also: exists as a directory, read-only, rename onto an existing file
    kErrInvalidHandle = 6,
    kErrNoMemory = 8,
    kErrBadFormat = 11,      // exec: not an executable
    kErrInvalidDrive = 15,   // the letter is not mapped
    kErrNotSameDevice = 17,  // rename across drives
    kErrNoMoreFiles = 18,
    kErrSharing = 32,
    kErrLocked = 33,        // another program copy holds the file's lock
    kErrFileExists = 80,    // exclusive create of an existing name
    kErrFailInt24 = 83,     // failed after a critical error (err_code tells which)
    kErrAmbiguous = 0x100,  // several host files match the DOS name in different cases
    kErrSymlink = 0x101,    // no-follow open of a symbolic link
    kErrHostIO = 0x102,     // any other host failure
};

// The DOS error of the last failing call (unchanged by successful calls).
int dos_error();
// A short English text for a code, for diagnostics (not one of the program's messages).
const char* dos_strerror(int code);

// ---- Critical errors --------------------------------------------------------------------------

// Critical-error codes passed to the handler (the low byte of DOS's DI).
enum CriticalCode : int16_t {
    kCritWriteProtect = 0,
    kCritUnknownUnit = 1,
    kCritNotReady = 2,
    kCritWriteFault = 10,
    kCritReadFault = 11,
    kCritGeneralFailure = 12,
};

// The handler: device error word (high byte bit 0 = the failing access was a write; low byte =
// drive number, 0 = A), the error code, and a device header (always nullptr here). Whatever it
// does, the failing call then returns with kErrFailInt24: there is never an abort/retry question.
using CriticalHandler = void (*)(int16_t device_error, int16_t error_code, void* device_header);
// Installs the handler (nullptr removes it; the call still fails, silently).
void set_critical_handler(CriticalHandler handler);

// ---- Paths ------------------------------------------------------------------------------------

// Result of resolving a DOS path.
struct ResolvedPath {
    char drive = 0;       // 'A'-'Z'
    std::string dos;      // canonical DOS path, upper case: "C:\NJ91\SMITH.NJ1"
    std::string host;     // host path; for a missing last component, the upper-case new name
    bool exists = false;  // the last component names an existing host entry
    bool is_dir = false;
    bool is_file =
        false;  // the directory listing said it is a plain file (no device, pipe or link)
};

// Resolves a DOS path (see Names above). Wildcards are refused. Answers 0 and fills `out`, or a
// DosError (and calls the critical handler for a drive that is not ready). Every directory
// before the last component must exist.
int resolve_path(const char* dos_path, ResolvedPath* out);
// Resolves a DOS path that names a directory (every component, the last too, a directory) to its
// host path and the status just taken of it, for a caller that reads the directory next. 0, or a
// DosError as resolve_path gives.
int resolve_dir(const char* dos_path, std::string* host, HostStat* dir_stat);
// The canonical DOS path of `dos_path`, as resolve_path gives it, from the path's text and the
// current drive and directories alone: no drive is looked at, nothing need exist. 0, or a
// DosError for a text that is no path.
int dos_canonical(const char* dos_path, std::string* out);

// valid_dos_name, the rule of one 8.3 component, and the limits of a path are in
// platform/dosname.h.

// A file the user named by its host path (a command's argument): DOS name `dos_name` (upper
// case, "SMITH.NJ1") in the root of drive `letter` is the host file `host_name` in the drive's
// host directory `host_dir`, found by that name without reading the directory. So opening one
// return of a directory of thousands costs one status call, and the file opened is the one named,
// even where other host names differ from it only in case. Holds while the drive stays mapped to
// `host_dir`; one file at a time (a second call replaces the first). Every other name of the
// drive (a temporary, a backup) is resolved through the directory as always.
void dos_name_host_file(char letter, const std::string& host_dir, const std::string& dos_name,
                        const std::string& host_name);

// ---- Current drive and directory ---------------------------------------------------------------

int dos_getdrive();  // current drive, 0 = A
// Selects the current drive (0 = A) when it is mapped; answers the number of drive letters (26)
// like DOS, whether or not the drive changed.
int dos_setdrive(int drive);
// Writes the current directory of `drive` (0 = current, 1 = A) without drive and leading
// backslash, e.g. "NJ91" or "" at the root, into buf (at least kMaxCurDir bytes). 0 or -1.
int dos_getcwd(int drive, char* buf);
// Changes the current directory of the path's drive (not the current drive). 0 or -1.
int dos_chdir(const char* path);
// Creates a directory (upper-case name). 0 or -1.
int dos_mkdir(const char* path);

// ---- Handles ----------------------------------------------------------------------------------

// Flags of dos_open. One of the access modes, optionally combined with the others.
enum DosOpen : unsigned {
    kOpenRead = 0x0,       // DOS access code 0
    kOpenWrite = 0x1,      // 1
    kOpenReadWrite = 0x2,  // 2
    kOpenAccessMask = 0x3,
    kOpenCreate = 0x10,     // create when missing (upper-case name)
    kOpenTruncate = 0x20,   // empty an existing file
    kOpenExclusive = 0x40,  // with kOpenCreate: fail with kErrFileExists when the name exists
    kOpenNoFollow = 0x80,   // refuse (kErrSymlink) when the last component is a symbolic link
    kOpenLock = 0x100,      // take an exclusive lock; kErrLocked when another process holds it
    kOpenPrivate = 0x200,   // a created file is readable and writable by its owner only
    kOpenAppend = 0x400,    // every write goes to the end
};

// Opens a file and answers a DOS handle (5 or more), or -1. Opening a directory fails with
// kErrAccessDenied.
int dos_open(const char* path, unsigned flags);
// DOS create: read-write, created or truncated (kOpenReadWrite | kOpenCreate | kOpenTruncate).
int dos_creat(const char* path);
// Bytes read (0 at end of file), or -1.
int32_t dos_read(int handle, void* buf, uint32_t n);
// Bytes written: fewer than n when the disk is full (no error is set, as in DOS), or -1 on an
// error.
int32_t dos_write(int handle, const void* buf, uint32_t n);
// whence 0/1/2 as DOS (start, current, end). The new position, or -1.
int32_t dos_lseek(int handle, int32_t offset, int whence);
// Closes the handle; -1 when the close itself reported a failure (data may be lost).
int dos_close(int handle);
// Flushes the file to stable storage (DOS commit). 0 or -1.
int dos_commit(int handle);
// Cuts the file open as `handle` at `size` bytes, as a write of no bytes at that position does
// in DOS; the position stays where it was. 0 or -1.
int dos_truncate(int handle, int32_t size);
// Makes reading, positioning and rewriting an open read-write file cost no system call where the
// host allows it (FileOps::keep_in_memory), until the handle is closed; every call behaves as
// before and the file stays current on the disk. For a file rewritten often that only this
// program changes. Nothing happens when the host cannot do it.
void dos_keep_in_memory(int handle);

struct DosFileInfo {
    int32_t size = 0;    // bytes (capped at INT32_MAX)
    uint16_t date = 0;   // DOS date word: bits 15-9 year - 1980, 8-5 month, 4-0 day
    uint16_t time = 0;   // DOS time word: bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
    uint8_t attrib = 0;  // kAttr* bits
    unsigned mode = 0;   // host permission bits
};
// Information on an open file. 0 or -1.
int dos_fstat(int handle, DosFileInfo* info);

// ---- Whole files ------------------------------------------------------------------------------

// Deletes a file. 0 or -1.
int dos_unlink(const char* path);
// DOS rename (files, within one drive; directories may differ): fails with kErrAccessDenied when
// `to` exists, kErrNotSameDevice across drives. 0 or -1.
int dos_rename(const char* from, const char* to);
// Atomic replace: renames `from` over `to` whether or not `to` exists, in one step, so that `to`
// is at every moment either the old or the new file. When `to` exists it keeps its host spelling
// and permissions; when it is a symbolic link, the file it points to is replaced (the link stays).
// The caller has flushed `from` to stable storage (dos_commit) before; the directory is flushed
// afterwards, so that a replace costs one flush of the file and one of its directory. 0 or -1.
int dos_replace(const char* from, const char* to);
// Renames `from` over `to` in one step like dos_replace, but plainly: whatever is at `to` (a
// symbolic link too) is replaced, `to` keeps its host spelling and `from` its permissions, and
// nothing is flushed (a later dos_replace in the same directory flushes both). 0 or -1.
int dos_rename_over(const char* from, const char* to);
// A second name `to` for the existing file `from`, on the same drive (a hard link: both names are
// one file until one of them is replaced). Fails with kErrFileExists when `to` exists, and on
// file systems without hard links (the caller copies instead). 0 or -1.
int dos_link(const char* from, const char* to);

// ---- Writing a file that takes another's place -------------------------------------------------
//
// A file such as a return is written under a temporary name and then renamed over the old one.
// Two copies of the program may do that in one directory at the same moment, so:
//  - the writer first takes the directory's lock (dos_lock_dir), held from before its first write
//    to after its last rename, so that one copy's steps never mix with another's;
//  - its temporary names are its own: created exclusively (dos_create_temp, dos_link_temp), never
//    a name another writer may still be using;
//  - holding the lock, it removes what a writer that was killed left behind (dos_clear_temps).
// The temporary names of "C:\DIR\NAME.EXT" are "C:\DIR\NAME.$$$" and "NAME.$01" to "NAME.$99";
// none of them is ever a return (".NJ1") or a backup (".BKJ").

// Takes the advisory lock of the directory that holds `path` against the other copies of the
// program, waiting up to `wait_ms` milliseconds while another copy holds it. Answers a handle
// (give it to dos_close to release the lock; a kill releases it too), 0 when the directory's file
// system keeps no locks (nothing is held and there is nothing to release), or -1: kErrLocked when
// another copy still held it, or the error of a path that cannot be resolved.
int dos_lock_dir(const char* path, int wait_ms);
// Creates the first free temporary name of `path` exclusively (never through a link planted
// there), opened with `flags` (access and kOpenPrivate; creation is implied), and copies its DOS
// name into `temp` (kMaxDosPath + 1 bytes). The handle, or -1.
int dos_create_temp(const char* path, unsigned flags, char* temp);
// Gives the existing file `path` a second name (dos_link): the first free temporary name, copied
// into `temp`. 0 or -1.
int dos_link_temp(const char* path, char* temp);
// Deletes every temporary name of `path` (see above). Only a writer holding the directory's lock
// may call it: then no other writer is using one. The number of files deleted.
int dos_clear_temps(const char* path);

// How long a writer waits, in milliseconds, while another copy of the program holds the lock of
// the directory it writes into (a save takes a few milliseconds); then it gives up.
extern int dos_lock_wait_ms;

// The steps of putting a new file in place of `path`, kept apart from the other copies' and from
// the ending signals. While taken: the directory's lock is held (dos_lock_dir), the signals that
// end the program are held off (signals.h), and the temporary names of `path` that a killed writer
// left have been deleted (only when the lock is really held: on a file system without locks
// another writer may be using them). Released by release() or when it goes out of scope.
class DirLock {
  public:
    DirLock() = default;
    ~DirLock() { release(); }
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;

    // 0, or -1 as dos_lock_dir (kErrLocked: another copy kept the lock for dos_lock_wait_ms).
    int take(const char* path);
    void release();

  private:
    int handle_ = -1;  // the lock's handle; 0 on a file system without locks
};
// DOS existence test: 1 when the path names an existing file or directory ("C:\", "C:\TAX\" and
// "C:\TAX" all work for directories), else 0.
int dos_exists(const char* path);
// Information on a named file or directory. 0 or -1.
int dos_stat(const char* path, DosFileInfo* info);

// Converts a host modification time (seconds since the epoch) to DOS date and time words in local
// time; dates before 1980 give 1 January 1980, after 2107 the last day of 2107.
void dos_datetime(int64_t mtime, uint16_t* date, uint16_t* time);

// ---- Find first / find next -------------------------------------------------------------------

enum DosAttr : uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

// The search record (DOS's DTA). The matches are gathered by dos_findfirst and handed out one by
// one, ordered by name.
struct FindData {
    char name[13] = {};  // DOS name of the match, upper case, e.g. "SMITH.NJ1"
    uint8_t attrib = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    int32_t size = 0;
    // search state
    std::string dir_host;
    std::vector<std::string> pending;  // host names still to hand out
    uint8_t want = 0;
};

// Searches the pattern's directory for names matching its last component ('*' and '?' as DOS,
// case ignored: "*.NJ1" finds smith.nj1). Normal files always match; directories only when
// `attrib` has kAttrDirectory. As DOS, "*" alone matches only names without an extension and
// "*.*" every name. 0 and the first match in `fd`, or -1 (kErrNoMoreFiles when nothing matched,
// kErrPathNotFound when the directory does not exist).
int dos_findfirst(const char* pattern, uint8_t attrib, FindData* fd);
// The next match: 0, or -1 with kErrNoMoreFiles.
int dos_findnext(FindData* fd);

// ---- Disks ------------------------------------------------------------------------------------

// Total and free bytes of a drive (0 = current drive, 1 = A), from the host file system or the
// drive's override, each capped at 2,147,450,880 (65535 clusters of 32 KB) as DOS reports. 0 or -1
// (kErrInvalidDrive, or not ready through the critical handler).
int dos_diskspace(int drive, int32_t* total_bytes, int32_t* free_bytes);

// ---- Program entry and exec -------------------------------------------------------------------

// The DOS path of the running program inside the program directory, from argv[0]: the host
// name's base, upper-cased, as an 8.3 name with extension ".EXE" when it is a valid name
// (else "NJ91.EXE"): e.g. "C:\NJ91\NJ91.EXE".
std::string program_dos_path(const char* argv0);

// Replaces the running program by the program at a DOS path, with no arguments besides its name
// (the caller restores the terminal first). Returns only on failure, with the C library's code
// of the old DOS compilers: 2 the file is missing, 8 it is not executable, 12 not enough memory
// (dos_error() gives the DOS error).
int dos_exec(const char* path);

// ---- Streams ----------------------------------------------------------------------------------

// A buffered file stream over a DOS handle, fopen-like. Modes: "r" read; "w" create/truncate and
// write; "a" append; "r+" read-write an existing file; "w+" create/truncate read-write; "a+"; each
// may carry "b" (no effect: there is no translation) and "x" (with w: fail when the file exists).
// Reads and writes may be mixed on an update stream; the buffer is flushed on seek.
class Stream {
  public:
    Stream() = default;
    ~Stream();  // closes (a failure is then ignored: call close() to see it)
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    Stream(Stream&& other) noexcept;
    Stream& operator=(Stream&& other) noexcept;

    // Opens a DOS path (relative to the current drive and directory). False and dos_error() set
    // when it cannot be opened; an open stream is closed first.
    // `buffer` is the size of the stream's buffer: how many bytes one host call moves at most.
    bool open(const char* dos_path, const char* mode, std::size_t buffer = kBufferSize);
    // Takes over an open handle (from dos_open); `mode` as for open, describing the handle.
    bool attach(int handle, const char* mode, std::size_t buffer = kBufferSize);
    bool is_open() const { return handle_ >= 0; }
    int handle() const { return handle_; }

    // Next byte 0-255, or -1 at end of file or on an error.
    int getc() {
        // The common case in place: a byte of the read-ahead buffer.
        if (mode_ == Mode::Reading && pos_ < len_) return buf_[pos_++];
        return get_byte();
    }
    // Bytes read into buf (fewer at end or on an error).
    std::size_t read(void* buf, std::size_t n) {
        // The common case in place: bytes the read-ahead buffer holds.
        if (mode_ == Mode::Reading && n <= len_ - pos_) {
            std::memcpy(buf, buf_ + pos_, n);
            pos_ += n;
            return n;
        }
        return read_more(buf, n);
    }
    // The next n bytes where they lie, when the read-ahead buffer holds them all: they are then
    // read, and stay valid until the next call on the stream. Otherwise nullptr, and nothing is
    // read.
    const unsigned char* take(std::size_t n) {
        if (mode_ != Mode::Reading || n > len_ - pos_) return nullptr;
        const unsigned char* at = buf_ + pos_;
        pos_ += n;
        return at;
    }
    // The read-ahead bytes the buffer holds, without reading them: *n of them at the answer
    // (valid until the next call on the stream; take reads them). None when the buffer holds
    // none: getc or read then fill it.
    const unsigned char* peek(std::size_t* n) const {
        *n = mode_ == Mode::Reading ? len_ - pos_ : 0;
        return buf_ + pos_;
    }
    // Bytes written (fewer on an error or a full disk, which set error()).
    std::size_t write(const void* buf, std::size_t n) {
        // The common case in place: bytes added to pending writes that leave the buffer room.
        if (mode_ == Mode::Writing && n < cap_ - len_) {
            std::memcpy(buf_ + len_, buf, n);
            len_ += n;
            return n;
        }
        return write_more(buf, n);
    }
    bool putc(int ch) {
        // The common case in place: a byte added to a buffer of pending writes with room left.
        if (mode_ == Mode::Writing && len_ + 1 < cap_) {
            buf_[len_++] = static_cast<unsigned char>(ch);
            return true;
        }
        return put_byte(ch);
    }
    bool puts(const char* text);  // the text without its NUL; false on failure

    bool flush();
    bool seek(int32_t offset, int whence);
    int32_t tell();
    bool eof() const { return eof_; }
    bool error() const { return error_; }
    void clear_error() {
        error_ = false;
        eof_ = false;
    }

    // Flushes and closes. False when anything written since opening was not stored in full or the
    // close failed. Closing a closed stream answers true.
    bool close();

    static constexpr std::size_t kBufferSize = 4096;
    // For a file read or written whole in one go (a return file): a few host calls move it.
    static constexpr std::size_t kWholeFileBuffer = 32768;

  private:
    std::size_t read_more(void* buf, std::size_t n);
    std::size_t write_more(const void* buf, std::size_t n);
    int get_byte();
    bool put_byte(int ch);
    bool fill_buffer();
    bool flush_writes();
    void reset();

    int handle_ = -1;
    bool can_read_ = false;
    bool can_write_ = false;
    bool error_ = false;
    bool eof_ = false;
    bool write_failed_ = false;
    // One buffer, either holding read-ahead bytes [pos_, len_) or pending writes [0, len_).
    enum class Mode { Idle, Reading, Writing } mode_ = Mode::Idle;
    unsigned char* buf_ = nullptr;
    std::size_t cap_ = kBufferSize;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

// ---- Set-up -----------------------------------------------------------------------------------

// Resets the DOS state for a fresh start (tests): every handle closed, current drive C: (or the
// first mapped drive), every drive's current directory the root, no critical handler.
void dos_reset();

}  // namespace nj::plat
