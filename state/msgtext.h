#pragma once
// The numbered messages of the status line. Each text begins with its class character, which is
// not shown: "0" is silent, any other class sounds the bell. Entries 8 and 38 are empty (no class,
// nothing shown); entry 43 is only the class character blank (nothing shown, the bell sounds).
#include <cstdint>

namespace nj {

constexpr int kMessageCount = 44;

// The message numbers, one name each, for message(), flash_msg() and abend().
enum msgno : int16_t {
    msg_not_installed = 0,       // "Program disk not in B: or not installed"
    msg_invalid_drive = 1,       // "Invalid drive for temp work file"
    msg_invalid_value = 2,       // "Invalid value"
    msg_no_temp_space = 3,       // "Not enough temp work space"
    msg_no_memory = 4,           // "Not enough memory"
    msg_disk_full = 5,           // "Diskette error (probably full)"
    msg_bad_name = 6,            // "Invalid filename"
    msg_drive_not_ready = 7,     // "Drive for temp work disk not ready"
    msg_cant_delete_main = 9,    // "Can't delete main form"
    msg_disk_error = 10,         // "Disk drive error"
    msg_cant_write = 11,         // "Can't write tax return to disk"
    msg_load_a_return = 12,      // "First load a tax return into memory"
    msg_no_returns = 13,         // "No tax returns on diskette"
    msg_printer_not_ready = 14,  // "Printer not ready. Correct and press any key."
    msg_no_support = 15,         // "No supporting detail for this line"
    msg_table_full = 16,         // "Can't support any more forms"
    msg_fed_not_found = 17,      // "Orvan federal program not found"
    msg_hp_codes = 18,           // "Can't change control codes on HP printer"
    msg_temp_storage = 19,       // "Error with temp storage file"
    msg_chain_level = 20,        // "Can't chain any more forms to this form"
    msg_not_joint = 21,          // "Not filing joint return"
    msg_all_copies = 22,         // "Max number of copies in use"
    msg_start_from_menu = 23,    // "Must start a new return from the main menu"
    msg_bad_path = 24,           // "Drive and/or path invalid."
    msg_use_f6 = 25,             // "Must access this form using F6 on specific line"
    msg_max_returns = 26,        // "Max number of returns listed"
    msg_wrong_return = 27,       // "Supporting form cannot attach to this tax return"
    msg_load_error = 28,         // "Error loading tax return"
    msg_supported_line = 29,     // "Entry not permitted. Supporting form present."
    msg_not_available = 30,      // "Form not available in this Orvan version."
    msg_bad_date = 31,           // "Bad date format. Enter as MM-DD-YY (01-01-92)"
    msg_no_driver = 32,          // "Can't find print driver (.DRV)"
    msg_no_convert_memory = 33,  // "Not enough memory to convert w/i Orvan."
    msg_no_converter = 34,       // "Conversion program not found."
    msg_before_1991 = 35,        // "Date must be 01-01-91 or later"
    msg_before_1992 = 36,        // "Date must be 01-01-92 or later"
    msg_cant_open = 37,          // "Can't open tax file"
    msg_cant_create = 39,        // "Can't create tax file"
    msg_no_print_file = 40,      // "Print file for form not found"
    msg_no_laser_software = 41,  // "Laser Forms Software not installed"
    msg_calc_limits = 42,        // "Calculator result exceeds Orvan limits"
    msg_bell_only = 43,          // nothing shown; the bell sounds
};

extern const char* const msgtext[kMessageCount];

// The text of message n without its class character ("" for an empty entry or an n outside the
// table).
const char* msg_body(int n);
// The class character of message n, or '\0' when the entry has none (or n is outside the table).
char msg_class(int n);
// True when showing message n sounds the bell: it has a class character other than "0".
bool msg_sounds_bell(int n);

}  // namespace nj
