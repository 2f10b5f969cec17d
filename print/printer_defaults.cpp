// The printer's control codes: reading the driver file, storing its lines, and the codes set by
// hand.
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "print/printer.h"
#include "screen/messages.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj {

namespace {

const unsigned char empty_code[1] = {0};

// Where the next code text goes in printer_command_buffer, and the next list in gbb_list.
std::size_t code_used = 0;
std::size_t list_used = 0;

// Codes A-K as set by hand: five bytes and the 0 that ends them.
unsigned char manual_codes[editable_printer_codes][code_table_bytes + 1];

int16_t* const code_table[code_table_bytes] = {printer_codea, printer_codeb, printer_codec,
                                               printer_coded, printer_codee};

void start_stores() {
    for (auto& c : printer_command) c = empty_code;
    std::memset(printer_command_buffer, 0, sizeof printer_command_buffer);
    for (auto& g : gbb) g = -1;
    std::memset(gbb_list, 0, sizeof gbb_list);
    code_used = 0;
    list_used = 0;
}

void store_code(int n, const std::string& bytes) {
    const std::size_t need = drv::stored_code_size(bytes.size());
    if (need > sizeof printer_command_buffer - code_used) {
        printer_command[n] = empty_code;  // no room left: the code is empty, the store intact
        return;
    }
    unsigned char* at = printer_command_buffer + code_used;
    std::memcpy(at, bytes.data(), bytes.size());
    std::memset(at + bytes.size(), 0, need - bytes.size());
    printer_command[n] = at;
    code_used += need;
}

void store_list(int slot, const std::vector<int16_t>& values) {
    const std::size_t need = values.size() + 1;
    if (need > drv::list_store - list_used) {
        gbb[slot] = -1;
        return;
    }
    gbb[slot] = static_cast<int16_t>(list_used);
    for (int16_t v : values) gbb_list[list_used++] = v;
    gbb_list[list_used++] = drv::list_end;
}

// Reads the lines of an open driver file: a line ends at a line feed, a last line without one is
// not a line.
void read_driver(plat::Stream& in) {
    std::string line;
    for (int c = in.getc(); c >= 0; c = in.getc()) {
        if (c == '\n') {
            save_control_code(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
}

}  // namespace

const unsigned char* printer_command[printer_codes];
unsigned char printer_command_buffer[drv::code_store];
int16_t gbb[32];
int16_t gbb_list[drv::list_store];

namespace {
// Before any driver is read every code is empty.
struct Init {
    Init() { start_stores(); }
} init;
}  // namespace

const char* driver_name(char type) {
    switch (type) {
        case '1':
            return "EPSON9.DRV";
        case '2':
            return "EPSON24.DRV";
        case '3':
            return "IBM9.DRV";
        case '4':
            return "IBM24.DRV";
        default:
            return "HP.DRV";
    }
}

bool hp_printer() {
    return pr_type1 == '5' || pr_type1 == '6';
}

int gbb_index(char key) {
    return drv::gbb_index(key);
}

void save_control_code(std::string_view text) {
    const drv::Line l = drv::parse_line(text.substr(0, text.find('\n')));
    if (l.key == '\0') return;  // an empty line stores nothing
    if (l.is_code()) {
        store_code(drv::code_of_key(l.key), l.code);
    } else {
        store_list(gbb_index(l.key), l.list);
    }
}

void printer_defaults() {
    const char* name = driver_name(pr_type1);
    plat::Stream in;
    if (!in.open(name, "r")) {
        const std::string on_b = std::string("B:") + name;
        if (!in.open(on_b.c_str(), "r")) {
            message(msg_no_driver);
            return;
        }
    }
    start_stores();
    read_driver(in);
    in.close();
    if (printer_code_override == 'D') {
        for (int i = 0; i < editable_printer_codes; ++i) {
            for (int b = 0; b < code_table_bytes; ++b) {
                // Every stored code has five defined bytes; an empty code reads as zeros.
                const unsigned char* code = printer_command[i];
                code_table[b][i] = code == empty_code ? 0 : code[b];
            }
        }
    } else {
        override_printer_codes();
    }
}

void override_printer_codes() {
    for (int i = 0; i < editable_printer_codes; ++i) {
        for (int b = 0; b < code_table_bytes; ++b) {
            manual_codes[i][b] = static_cast<unsigned char>(code_table[b][i]);
        }
        manual_codes[i][code_table_bytes] = 0;
        printer_command[i] = manual_codes[i];
    }
}

void reset_printer_codes() {
    start_stores();
}

}  // namespace nj
