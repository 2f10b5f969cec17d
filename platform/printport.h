#pragma once
// The printer ports LPT1-LPT4, the way the drive table stands for the drives: each port goes to a
// destination the user configures (see README.md, "Printers"):
//
//   LPT1=command lp -d Office -o raw   a print command that gets the raw bytes of a run on its
//                                      standard input
//   LPT1=text lp -d Office             a print command that gets a run as plain UTF-8 text: the
//                                      line and box characters as their Unicode look-alikes,
//                                      control codes left out (the program sends no printer codes
//                                      to such a port)
//   LPT2=device /dev/usb/lp0           a device file, written as it stands
//   LPT3=file ~/lpt3.prn               a file, every run appended to it
//   LPT2=pdf ~/Returns/%n-%d.pdf       a PDF of the pages the chosen printer would print, one
//                                      file per run (%n the return's name, %d the date, %t the
//                                      time); the printing layer renders it (printer_take)
//   LPT4=                              nothing on LPT4 (never ready)
//
// Entries are separated by ';' in the variable NJ91_PRINTERS and by lines in the file
// $XDG_CONFIG_HOME/nj91/printers (normally ~/.config/nj91/printers) or the file named by
// NJ91_PRINTERS_FILE ('#' starts a comment); the variable's entries win. Without an entry, LPT1
// goes to the system's default print queue in raw mode ("lp -o raw") when the lp command exists,
// else to a PDF per run in the returns directory (a pdf destination without a path: NAME.PDF);
// LPT2-LPT4 have nothing on them.
//
// The bytes of a run are collected and go to the destination as one job at its end, so that a
// queue receives the run whole. A print command is the only program this layer starts; its words
// come from the configuration alone (split at blanks, with '...' and "..." quoting; no shell).
#include <cstddef>
#include <cstdint>
#include <string>

namespace nj::plat {

constexpr int kPrinterPorts = 4;

// The status bits of a port, as the BIOS printer service reports them.
enum PrinterStatus : uint8_t {
    kPrnTimeout = 0x01,   // nothing answers: no destination
    kPrnIoError = 0x08,   // the destination cannot take a run (command missing, not writable)
    kPrnSelected = 0x10,  // on line
    kPrnOutOfPaper = 0x20,
    kPrnAcknowledge = 0x40,
    kPrnNotBusy = 0x80,
};
constexpr uint8_t kPrnReady = kPrnNotBusy | kPrnSelected;

struct PrinterPort {
    enum class Kind : uint8_t {
        none,     // nothing on the port
        command,  // a print command taking raw bytes
        text,     // a print command taking plain text
        device,   // a device file
        file,     // a host file, appended
        spool,    // the file LPTn.PRN in the directory given by printer_set_spool_dir
        pdf,      // a PDF per run: the host path template `target`, or (empty) NAME.PDF in the
                  // directory given by printer_set_spool_dir
    };
    Kind kind = Kind::none;
    std::string target;  // the command line, or the host path
};

class PortTable {
  public:
    // Port 0-3 (LPT1-LPT4); a port outside is always none.
    const PrinterPort& get(int port) const;
    void set(int port, PrinterPort p);
    // Every port without a destination.
    void clear();
    // Applies configuration entries (the syntax above, separated by ';' or newlines). False and a
    // message naming the first bad entry when one is malformed; the good ones still apply.
    bool apply(const std::string& entries, std::string* error);

  private:
    PrinterPort ports_[kPrinterPorts];
};

// The table the printer service uses. On first use it is configured from the defaults, the
// configuration file and NJ91_PRINTERS (an entry that cannot be read is passed over).
PortTable& printer_ports();
// Builds a table from the defaults, the configuration file and the variable, reading the
// environment through `getenv_fn` (tests pass their own); a leading "~/" of a path is the home
// directory. False with a message when an entry is malformed.
bool configure_printer_ports(PortTable& table, const char* (*getenv_fn)(const char*),
                             std::string* error);

// The status of a port: kPrnReady when its destination can take a run, otherwise the bits of
// what is wrong (kPrnTimeout for nothing on the port, kPrnIoError for a command that is not found
// or a file, device or spool directory that cannot be written; for a pdf destination, a directory
// that cannot be written).
uint8_t printer_status(int port);
// True when the port takes plain text.
bool printer_is_text(int port);
// True when the port makes a PDF of each run; its run is then taken with printer_take and
// rendered by the printing layer (printer_end refuses it).
bool printer_is_pdf(int port);
// The bytes of the port's run, which is then forgotten.
std::string printer_take(int port);
// The DOS directory of the spool file (the returns directory).
void printer_set_spool_dir(const char* dos_dir);
// Adds one byte to the port's run (the first byte begins it).
void printer_write(int port, uint8_t byte);
// Adds `n` bytes to the port's run, as n calls of the one above would.
void printer_write(int port, const uint8_t* bytes, std::size_t n);
// Hands the run to the destination as one job and forgets it. True when there was nothing to send
// or the destination took it (a command that ended with status 0, every byte written).
bool printer_end(int port);
// Bytes collected for the port so far.
std::size_t printer_pending(int port);

// The plain text of a run: CP437 characters as UTF-8; carriage returns and the other control
// bytes left out except line feeds and form feeds, an ESC together with the byte after it.
std::string printer_plain_text(const std::string& raw);

}  // namespace nj::plat
