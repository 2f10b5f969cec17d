/*
 * Copies a file by streaming it into a temporary work file that replaces the target only after
 * every byte is written, committed and closed, and reselects the main menu screens.
 */
#include "files/fileutil.h"

#include "platform/dos.h"
#include "screen/ctools.h"
#include "screen/loader.h"
#include "screen/paint.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"

namespace nj {

namespace {

// Relies on err_code having been set to 255 before the copy: still 255 means a short write with no
// recorded error, reported as a full disk.
int write_failure() {
    return err_code != 255 ? msg_disk_error : msg_disk_full;
}

}  // namespace

int use_menu_screens() {
    return use_screens(menuscr);
}

int copy_into(plat::Stream& in, int h) {
    err_code = 255;
    plat::Stream out;
    if (!out.attach(h, "wb")) {
        plat::dos_close(h);
        return msg_cant_create;
    }
    int result = 0;
    unsigned char chunk[4096];
    for (;;) {
        const std::size_t n = in.read(chunk, sizeof chunk);
        if (n > 0 && out.write(chunk, n) != n) {
            result = write_failure();
            break;
        }
        // A short read ends the loop; an 8192-byte source takes three reads, the last returning 0
        // and writing nothing.
        if (n < sizeof chunk) {
            // A source that cannot be read to its end is not copied as if it were shorter.
            if (in.error()) result = msg_disk_error;
            break;
        }
    }
    if (result == 0 && (!out.flush() || plat::dos_commit(out.handle()) != 0)) {
        result = write_failure();
    }
    // Closes after a failure too, but keeps the first failure's message.
    if (!out.close() && result == 0) result = write_failure();
    return result;
}

// copy_into has closed h on every path before the work file is renamed or deleted.
int copy_file(const char* src, const char* dst) {
    err_code = 255;
    plat::Stream in;
    if (!in.open(src, "rb")) return msg_cant_open;
    plat::DirLock lock;
    if (lock.take(dst) != 0) return msg_cant_create;
    char work[plat::kMaxDosPath + 1];
    const int h = plat::dos_create_temp(dst, plat::kOpenWrite, work);
    if (h < 0) return msg_cant_create;
    int result = copy_into(in, h);
    if (result == 0 && plat::dos_replace(work, dst) != 0) result = write_failure();
    if (result != 0) plat::dos_unlink(work);
    return result;
}

}  // namespace nj
