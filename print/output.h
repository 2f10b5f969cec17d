#pragma once
// The output of printing: one byte at a time to the printer port (platform/printport.h) or to the
// disk output file, the small helpers that build and send print lines, insert printer control
// codes and end lines, the pause before a page, the laser form backgrounds and the page headers of
// a laser data file, and the check that the printer is ready.
//
// The disk output file is the returns directory, the return's file name (cfile) and ".LDT"; it is
// made afresh for every return printed and receives exactly the bytes the printer would have.
#include <cstddef>
#include <cstdint>
#include <string>

namespace nj {

namespace plat {
class Stream;
}

// Where the bytes of a print run go.
enum class PrintOutput : uint8_t {
    none,  // no output open (before a run, or the disk output file could not be made)
    port,  // the printer port pr_connect1
    disk,  // the disk output file
};
extern PrintOutput printer;
extern plat::Stream printer_disk;  // the disk output file while printer is disk
extern char print_file[41];        // "PRN", or the disk output file's path
extern int16_t pr_row;             // lines sent since the page began
extern std::string pdf_written;    // the host file the last run made, when its port makes PDFs
extern std::string pdf_warning;    // what that run's printer skipped ("" when nothing)

// Opens the output: with pr_opt10 'Y' the disk output file (printer stays none when it cannot be
// made), otherwise the printer port, whose run is then collected for one job.
void ready_prt();
// Ends the output of one return: flushes the printer port's run, or closes the disk output file.
// False when the disk output file could not be written in full.
bool end_output();
// Hands the printer port's run to the port's destination as one job (the end of a print run); a
// port that makes PDFs renders it and sets pdf_written. False when the destination refused it.
bool end_print_job();

// Sends one byte. Nothing is written while no output is open.
void write_out(unsigned char c);
// The n bytes at `bytes`, as write_out would send them one by one.
void write_bytes(const unsigned char* bytes, std::size_t n);
// Carriage return, pr_row + 1, line feed; on an HP printer in a graphic section the line feed is
// the printer's move down by 1/12 inch (ESC "&a+60V").
void newline();
// The characters of `s` up to its terminator, then newline().
void writeout(const char* s);
// As writeout(s), for a text in a buffer of `size` bytes whose bytes past the terminator the
// caller does not keep: the byte after the terminator may be changed.
void writeout(char* s, std::size_t size);
// Positions 0-198 of `line` blank, position 199 its end.
void clearline();
// Copies taxval into `line` from position col (within the line).
void move_tocol(int col);
// get_taxval(fld), then move_tocol(col).
void getmovtocol(int fld, int col);
// Printer control code n (0 = A ... 14 = O): in line mode inserted into `line` at pcol, otherwise
// sent. A printer port that takes plain text gets no codes.
void put_printcode(int n);
// Inserts the n bytes at c into `line` at pcol, as many as there is room for before the line's
// end (as many of the line's last characters are lost); pcol and escchar_adj go up by that many.
void putinline(const unsigned char* c, std::size_t n);
// True when printer control codes and set-up strings are left out of this run's output: the
// printer port takes plain text.
bool plain_text_output();

// Before a run that goes to the printer: 1 when the printer is ready or the user goes on anyway,
// 0 when the user stops with Esc (message 14 shown). Output to a file always answers 1.
int printer_online();
// The pause before a page (pr_opt3 'Y'): shows the page and the form and waits for a key.
void change_paper(int form_type, char page);
// The header line of a laser data file's page: two backslashes and the form name.
void laser_hdr(const char* formname);
// Sends the laser form background `formname` (with its ".HP") from d_laser or drive B:; message
// 41 when neither has it.
void write_laserform(const char* formname);

}  // namespace nj
