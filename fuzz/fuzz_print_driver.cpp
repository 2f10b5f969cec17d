// Arbitrary bytes as a printer driver file in the program directory, read by the driver reader
// into the program's code and list stores, then codes A-K made from a code table. Whatever the file
// holds, every code stays inside its store with its 0 byte, every list starts inside the list
// store and ends with 9999 there, and the stores never overflow (the sanitizers watch them).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/headless.h"
#include "print/printer.h"
#include "screen/loader.h"
#include "shell/settings.h"
#include "testing/drives.h"

namespace {

using namespace nj;

nj::testing::MemDrives* g_drives = nullptr;

void start() {
    g_drives = &nj::testing::mem_drives();
    plat::console_start_headless();
    reset_screens();
    if (plat::dos_chdir("C:\\NJ91") != 0) std::abort();
    pr_type1 = '1';
    printer_code_override = 'D';
}

bool inside(const unsigned char* p, const unsigned char* begin, std::size_t size) {
    return p >= begin && p < begin + size;
}

// A code ends with its 0 byte inside the store it lives in.
void check_code(const unsigned char* c) {
    if (c == nullptr) std::abort();
    if (c[0] == 0) return;  // an empty code (the store's or the empty text)
    if (!inside(c, printer_command_buffer, sizeof printer_command_buffer)) {
        // A hand-set code: five bytes and a 0.
        for (int k = 0; k <= code_table_bytes; ++k) {
            if (c[k] == 0) return;
        }
        std::abort();
    }
    for (const unsigned char* p = c;
         inside(p, printer_command_buffer, sizeof printer_command_buffer); ++p) {
        if (*p == 0) return;
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_drives) start();
    g_drives->write("C/NJ91/EPSON9.DRV", data, size);
    reset_printer_codes();
    printer_code_override = 'D';
    printer_defaults();
    for (const unsigned char* c : printer_command) check_code(c);
    for (int16_t g : gbb) {
        if (g == -1) continue;
        if (g < 0 || g >= static_cast<int16_t>(drv::list_store)) std::abort();
        int k = g;
        while (k < static_cast<int>(drv::list_store) && gbb_list[k] != drv::list_end) ++k;
        if (k >= static_cast<int>(drv::list_store)) std::abort();
    }
    // Codes A-K by hand from a table taken from the first bytes.
    int16_t* const table[code_table_bytes] = {printer_codea, printer_codeb, printer_codec,
                                              printer_coded, printer_codee};
    for (int i = 0; i < editable_printer_codes; ++i) {
        for (int b = 0; b < code_table_bytes; ++b) {
            const std::size_t at = static_cast<std::size_t>(i * code_table_bytes + b);
            table[b][i] = at < size ? static_cast<int16_t>(data[at] * 3 - 100) : 0;
        }
    }
    override_printer_codes();
    for (const unsigned char* c : printer_command) check_code(c);
    return 0;
}
