#pragma once
// The readable source of the printer drivers (described in data/print/README.md): each control
// code written as the names of its control characters, numbers and quoted text, with a comment,
// compiled into the driver file the program reads; and the dumper that shows a driver file the
// same way. A dump compiles back to the same bytes.
#include <span>
#include <string>
#include <vector>

#include "formats/driverfile.h"
#include "tools/printc/printsrc.h"

namespace nj::printtool {

struct DriverResult {
    std::string name;  // DOS name from the source's "driver" line
    std::vector<unsigned char> bytes;
    drv::DriverFile driver;
    std::vector<Diagnostic> errors;
    std::string summary;
    bool ok() const { return errors.empty(); }
};

DriverResult compile_driver(const std::string& source_name, const std::string& text);

// Shows a driver file as source.
std::string dump_driver(std::span<const unsigned char> data, const std::string& name);

// The bytes of one code written in source notation, e.g. ESC "-" "1"; exposed for tests.
std::string show_code(const std::string& code);

}  // namespace nj::printtool
