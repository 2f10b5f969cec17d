// The printer-port configuration from arbitrary bytes: the first byte splits the rest into the
// text of the printers file and the value of NJ91_PRINTERS. Reading the configuration never
// crashes, starts nothing and touches no host file; every port ends with a known kind, a port
// with a command, device or file has its target, and the same configuration read twice gives the
// same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/printport.h"
#include "testing/drives.h"

namespace {

using nj::plat::PortTable;
using nj::plat::PrinterPort;

std::string g_variable;

const char* fake_getenv(const char* name) {
    if (std::strcmp(name, "NJ91_PRINTERS") == 0) return g_variable.c_str();
    if (std::strcmp(name, "NJ91_PRINTERS_FILE") == 0) return "/mem/printers";
    if (std::strcmp(name, "HOME") == 0) return "/mem/home";
    if (std::strcmp(name, "PATH") == 0) return "/nonexistent";  // no lp: LPT1 is the spool file
    return nullptr;
}

void check(const PortTable& t) {
    for (int k = 0; k < nj::plat::kPrinterPorts; ++k) {
        const PrinterPort& p = t.get(k);
        switch (p.kind) {
            case PrinterPort::Kind::none:
            case PrinterPort::Kind::spool:
            case PrinterPort::Kind::pdf:  // no target: NAME.PDF in the returns directory
                break;
            case PrinterPort::Kind::command:
            case PrinterPort::Kind::text:
            case PrinterPort::Kind::device:
            case PrinterPort::Kind::file:
                if (p.target.empty()) std::abort();
                break;
            default:
                std::abort();
        }
    }
    if (t.get(-1).kind != PrinterPort::Kind::none) std::abort();
    if (t.get(nj::plat::kPrinterPorts).kind != PrinterPort::Kind::none) std::abort();
}

bool same(const PortTable& a, const PortTable& b) {
    for (int k = 0; k < nj::plat::kPrinterPorts; ++k) {
        if (a.get(k).kind != b.get(k).kind || a.get(k).target != b.get(k).target) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nj::testing::MemDrives& drives = nj::testing::mem_drives();
    if (size == 0) return 0;
    const std::size_t split = data[0] % size;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::size_t n = size - 1;
    const std::size_t at = split < n ? split : n;
    drives.fs().put("/mem/printers", std::string(text, at));
    g_variable.assign(text + at, n - at);
    g_variable.resize(std::strlen(g_variable.c_str()));  // a variable ends at its first NUL

    PortTable a, b;
    std::string error;
    const bool ok = nj::plat::configure_printer_ports(a, fake_getenv, &error);
    if (!ok && error.empty()) std::abort();
    check(a);
    std::string again;
    if (nj::plat::configure_printer_ports(b, fake_getenv, &again) != ok || again != error)
        std::abort();
    if (!same(a, b)) std::abort();

    // The entries alone, as the file gives them, over an empty table.
    PortTable c;
    c.apply(std::string(text, n), &error);
    check(c);
    return 0;
}
