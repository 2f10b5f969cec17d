// The output of printing: bytes to the printer port or the disk output file, print lines, code
// insertion, paging and the laser forms software's files.
#include "print/output.h"

#include <cstring>
#include <string>

#include "formats/dict.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/namecache.h"
#include "platform/printport.h"
#include "print/interp.h"
#include "print/pdfport.h"
#include "print/printer.h"
#include "screen/fname.h"
#include "screen/messages.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj {

PrintOutput printer = PrintOutput::none;
std::string pdf_written;
std::string pdf_warning;
plat::Stream printer_disk;
char print_file[41];
int16_t pr_row = 0;

namespace {

constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char esc = 0x1B;

// The BIOS printer number of the chosen port (LPT1 = 0).
int port() {
    return pr_connect1 - '1';
}

// The return a PDF port's run is named after: the first return of the run.
std::string g_run_name;

// The laser backgrounds this run looked for in vain, the latest few: a form's background is asked
// for at every page of it, and a name found in neither place is not looked for again until this
// program changes a file name or a current directory, the laser directory is set otherwise, or the
// run ends (the next run looks again, so a background installed meanwhile by another program is
// found then).
struct MissingBackgrounds {
    static constexpr int slots = 8;
    uint64_t name_changes = 0;
    char laser_dir[sizeof d_laser] = {};
    int count = 0;
    int next = 0;  // the slot the next name takes, the oldest once all are taken
    char names[slots][prt::max_name + 5] = {};

    void forget() { count = next = 0; }
    bool holds(const char* name) {
        if (count == 0) return false;
        if (name_changes != plat::dir_name_changes() || std::strcmp(laser_dir, d_laser) != 0) {
            forget();
            return false;
        }
        for (int k = 0; k < count; ++k) {
            if (std::strcmp(names[k], name) == 0) return true;
        }
        return false;
    }
    void note(const char* name) {
        if (std::strlen(name) >= sizeof names[0]) return;
        if (count == 0) {
            name_changes = plat::dir_name_changes();
            std::memcpy(laser_dir, d_laser, sizeof laser_dir);
        }
        std::strcpy(names[next], name);
        next = (next + 1) % slots;
        if (count < slots) ++count;
    }
};
MissingBackgrounds g_missing;

// Status bits that mean the printer cannot take the run.
constexpr uint8_t not_ready_bits =
    plat::kPrnTimeout | plat::kPrnIoError | plat::kPrnOutOfPaper | plat::kPrnAcknowledge;

}  // namespace

void ready_prt() {
    g_missing.forget();
    if (pr_opt10 == 'Y') {
        printer = PrintOutput::none;
        if (!build_fname(print_file, d_returns, cfile, ".LDT")) return;
        // The pages go to the disk in large blocks; a program stopped by a signal during the run
        // writes those still waiting before it ends.
        if (printer_disk.open(print_file, "wb", plat::Stream::kWholeFileBuffer)) {
            printer = PrintOutput::disk;
            plat::console_set_end_hook([] { printer_disk.flush(); });
        }
        return;
    }
    std::strcpy(print_file, "PRN");
    plat::printer_set_spool_dir(d_returns);
    if (plat::printer_pending(port()) == 0) g_run_name = run_name();
    printer = PrintOutput::port;
}

bool end_output() {
    g_missing.forget();
    bool ok = true;
    if (printer == PrintOutput::disk) {
        ok = printer_disk.close();
        plat::console_set_end_hook(nullptr);
    }
    printer = PrintOutput::none;
    return ok;
}

bool end_print_job() {
    pdf_written.clear();
    pdf_warning.clear();
    if (!plat::printer_is_pdf(port())) return plat::printer_end(port());
    std::string error;
    return end_pdf_job(port(), g_run_name.empty() ? run_name() : g_run_name, &pdf_written,
                       &pdf_warning, &error);
}

bool plain_text_output() {
    return printer == PrintOutput::port && plat::printer_is_text(port());
}

void write_out(unsigned char c) {
    switch (printer) {
        case PrintOutput::disk:
            printer_disk.putc(c);
            break;
        case PrintOutput::port:
            plat::printer_write(port(), c);
            break;
        case PrintOutput::none:
            break;
    }
}

namespace {

// A new line moves down by 1/12 inch on an HP printer in a graphic section, else it is CR LF.
bool moves_down() {
    return hp_printer() && file_format == '4' && !plain_text_output();
}

}  // namespace

void newline() {
    if (pr_row < INT16_MAX) ++pr_row;
    if (moves_down()) {
        static constexpr unsigned char move_down[] = {
            carriage_return, esc, '&', 'a', '+', '6', '0', 'V'};
        write_bytes(move_down, sizeof move_down);
    } else {
        static constexpr unsigned char crlf[] = {carriage_return, line_feed};
        write_bytes(crlf, sizeof crlf);
    }
}

void write_bytes(const unsigned char* bytes, std::size_t n) {
    switch (printer) {
        case PrintOutput::disk:
            printer_disk.write(bytes, n);
            break;
        case PrintOutput::port:
            plat::printer_write(port(), bytes, n);
            break;
        case PrintOutput::none:
            break;
    }
}

void writeout(const char* s) {
    write_bytes(reinterpret_cast<const unsigned char*>(s), std::strlen(s));
    newline();
}

void writeout(char* s, std::size_t size) {
    const std::size_t n = std::strlen(s);
    if (n + 2 > size || moves_down()) {
        writeout(s);
        return;
    }
    // The text and its CR LF go as one run from the buffer.
    if (pr_row < INT16_MAX) ++pr_row;
    s[n] = static_cast<char>(carriage_return);
    s[n + 1] = static_cast<char>(line_feed);
    write_bytes(reinterpret_cast<const unsigned char*>(s), n + 2);
    s[n] = '\0';
}

void clearline() {
    std::memset(line, ' ', prt::line_positions);
    line[prt::line_positions] = '\0';
}

void move_tocol(int col) {
    for (const char* s = taxval; *s && col >= 0 && col < prt::line_positions; ++s) line[col++] = *s;
}

void getmovtocol(int fld, int col) {
    get_taxval(fld);
    move_tocol(col);
}

void put_printcode(int n) {
    if (n < 0 || n >= printer_codes || plain_text_output()) return;
    const unsigned char* const code = printer_command[n];
    const std::size_t k = std::strlen(reinterpret_cast<const char*>(code));
    if (line_mode()) {
        putinline(code, k);
    } else {
        write_bytes(code, k);
    }
}

void putinline(const unsigned char* c, std::size_t n) {
    if (pcol < 0 || pcol >= prt::line_positions) return;
    const auto room = static_cast<std::size_t>(prt::line_positions - pcol);
    const std::size_t k = n < room ? n : room;
    std::memmove(line + pcol + k, line + pcol, room - k);
    std::memcpy(line + pcol, c, k);
    pcol = static_cast<int16_t>(pcol + static_cast<int>(k));
    escchar_adj = static_cast<int16_t>(escchar_adj + static_cast<int>(k));
}

int printer_online() {
    if (pr_opt10 != 'N' || pr_opt11 != 'N') return 1;
    // The spool file of a port goes where this run will write it: the returns directory as it
    // is now, not as the last run left it (or unnamed, before the first).
    plat::printer_set_spool_dir(d_returns);
    if ((plat::printer_status(port()) & not_ready_bits) == 0) return 1;
    message(msg_printer_not_ready);
    return read_key() == K_ESC ? 0 : 1;
}

void change_paper(int form_type, char page) {
    if (printer == PrintOutput::disk) printer_disk.flush();
    scr_attr = c_message;
    scr_puts(11, 26, "Ready to print PAGE ");
    const char p[2] = {page, '\0'};
    scr_puts(11, 46, p);
    scr_puts(11, 48, "of ");
    if (form_type >= 0 && form_type < form_types && form[form_type].longdesc) {
        scr_puts(11, 51, form[form_type].longdesc);
    }
    // The words as the program always had them: docs/fidelity.md, "Printing".
    scr_puts(13, 26, "Strike any when when ready...");
    read_key();
    scr_attr = c_clear;
    scr_scrup(0, 11, 1, 13, 80);
}

void laser_hdr(const char* formname) {
    write_out('\\');
    write_out('\\');
    writeout(formname);
}

void write_laserform(const char* formname) {
    if (g_missing.holds(formname)) {
        message(msg_no_laser_software);
        return;
    }
    char path[plat::kMaxDosPath + 1];
    char on_b[plat::kMaxDosPath + 1];
    build_fname(path, d_laser, formname, "");
    build_fname(on_b, "B:", formname, "");
    plat::Stream in;
    // A missing background is told, and the page's data still print: docs/fidelity.md, "Printing".
    if ((path[0] == '\0' || !in.open(path, "rb")) && (on_b[0] == '\0' || !in.open(on_b, "rb"))) {
        g_missing.note(formname);
        message(msg_no_laser_software);
        return;
    }
    for (int c = in.getc(); c >= 0; c = in.getc()) write_out(static_cast<unsigned char>(c));
    in.close();
}

}  // namespace nj
