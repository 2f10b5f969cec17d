// Disk and directory queries and the critical-error handler.
#include <cstring>

#include "platform/ascii.h"
#include "platform/dos.h"
#include "screen/ctools.h"

namespace nj {

int16_t err_code = 255;

namespace {

// Drive number for the DOS calls (1 = A) from a letter in either case; 0 for anything else.
int drive_number(char drive) {
    int c = plat::ascii_upper(static_cast<unsigned char>(drive));
    return c >= 'A' && c <= 'Z' ? c - 'A' + 1 : 0;
}

}  // namespace

int32_t disksize(char drive) {
    int n = drive_number(drive);
    int32_t total = 0, avail = 0;
    if (n == 0 || plat::dos_diskspace(n, &total, &avail) < 0) return -1;
    return total;
}

int32_t diskspc(char drive) {
    int n = drive_number(drive);
    int32_t total = 0, avail = 0;
    if (n == 0 || plat::dos_diskspace(n, &total, &avail) < 0) return -1;
    return avail;
}

void get_curdir(int drive, char* buf) {
    int d = drive == 0 ? plat::dos_getdrive() + 1 : drive;
    buf[0] = static_cast<char>('A' + d - 1);
    buf[1] = ':';
    buf[2] = '\\';
    if (d < 1 || d > plat::kDriveCount || plat::dos_getcwd(d, buf + 3) < 0) buf[3] = '\0';
}

void set_curdrive(int drive) {
    plat::dos_setdrive(drive);
}

int set_curpath(const char* path) {
    return plat::dos_chdir(path);
}

void errhdlr(int16_t device_error, int16_t error_code, void* device_header) {
    (void)device_error;
    (void)device_header;
    err_code = static_cast<int16_t>(error_code & 0x0F);
}

}  // namespace nj
