#pragma once
// The screen loaders: the form catalogue and the offsets of the form screens at start-up, the
// screens of a form into its slot (slot 0 from the menu-screen file named by `screen`, a tax form
// from the form-screen file), parking a tax form's screens in the memory block so that it is read
// from disk only once, and resetting the values behind a form's fields.
#include <cstddef>
#include <cstdint>
#include <string>

namespace nj {

// The memory block where tax form screens are parked: its first free paragraph (a segment of
// the arena) and the paragraphs still free. Start-up (alloc_space) sets them after placing the
// supporting forms' data slots; every parked screen takes its paragraphs from the front.
extern uint16_t mem_start;
extern int16_t mem_avail;

// The catalogue's short names and long descriptions.
constexpr int name_buff_bytes = 350;
constexpr int desc_buff_bytes = 750;
extern char name_buff[name_buff_bytes];
extern char desc_buff[desc_buff_bytes];

// ' ', or 'B' once a screen had to be read from drive B: form screens are then read from B first.
extern char drive_b_flag;

// How much of the form-screen file init_forms checks: every screen stream (the interactive
// program, so that a damaged file is found at start rather than when a form is opened), or its
// index of offsets alone (a command that loads the forms of a few returns, each of whose screens
// load_screen checks whole when it loads them). A command's file is read once, at start: its
// loads take their screens from the bytes read then.
enum class FormCheck { every_screen, offsets_only };
// Reads the catalogue and the form-screen offsets (current directory, else drive B) and answers
// 1; stops the program with message 0 when either file cannot be used (the catalogue refused by
// load_catalogue, a screen stream of the form-screen file that cannot be read), naming the file
// and its fault on standard error.
int16_t init_forms(FormCheck check = FormCheck::every_screen);
// Fills the catalogue entries' names, descriptions, worksheet flags and copy limits from the
// bytes of a catalogue file; false, with the entries as they were and the reason in *why, when
// the bytes are not one: not a line for each form type, or a line without a short name or a
// description.
bool load_catalogue(const unsigned char* data, std::size_t size, std::string* why = nullptr);
// 1 when the screens of form `k` are ready in its arrays, 0 when they could not be read.
int16_t load_forms(int16_t k);
// Why the program file of the last load that failed could not be used: its name and its fault
// ("missing", "damaged at byte 12: ..."), for the line a fatal stop writes.
const std::string& load_problem();
// Makes menu-screen file `name` the screens of slot 0 (read unless they are the ones loaded) and
// answers load_forms(0): 1 when they are ready, 0 when the file could not be read.
int16_t use_screens(const char* name);
// The screens of a command, in menu-screen file `name`: true when they are ready. When they cannot
// be read, screens_refused says so and the command does nothing else.
bool command_screens(const char* name);
// A command's screens cannot be used (not readable, or fields that do not fit their values):
// message 0 stands until the next key, and the main menu screens are put back in slot 0.
void screens_refused();
// Reads the screen stream of form `k` from file `fname` (at the form's offset; slot 0 at 0) into
// the form's arrays. 1 on success; 0, with nothing changed, when the file cannot be opened or
// positioned or its contents exceed the arrays.
int16_t load_screen(int16_t k, const char* fname);
// Parks the screens of tax form `k` in the memory block when room allows.
void swap_out(int16_t k);
// Copies the parked screens of tax form `k` back into the shared arrays.
void swap_in(int16_t k);
// Since the program started: the parkings that copied a form's screens into the memory block
// (parking screens that are parked unchanged copies nothing), the screens taken back, and the
// times taking them back had to bind every field afresh.
struct ParkingCounts {
    uint64_t copied_out = 0;
    uint64_t taken_back = 0;
    uint64_t bound_afresh = 0;
};
ParkingCounts parking_counts();
// Resets every field value and status byte of the loaded form `k` (and, for the main forms, the
// main form's defaults).
void init_input(int16_t k);
// The same without the new main form's defaults: every bound field of form `k` empty, every status
// byte 0 (what a loaded return starts from).
void clear_fields(int16_t k);

// The bytes one parked field descriptor and one parked text item take in the memory block.
constexpr int parked_field_bytes = 10;
constexpr int parked_text_bytes = 4;

// Forgets every load: the catalogue entries' screen members, the label pool, the drive-B flag
// and the form in memory (for tests and a fresh start).
void reset_screens();

}  // namespace nj
