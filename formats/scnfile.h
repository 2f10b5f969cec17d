#pragma once
// Screen files: the byte formats of the form catalogue "NJFORMS.S91", of the form-screen file
// "RO91.S91" (an index of eleven offsets, then one screen stream per tax form) and of the
// menu-screen files "NJSCRN1.S91", "NJSCRN2.S91" and "NJSCRN3.S91" (one screen stream each).
//
// Pure functions over byte buffers, shared by the program's loaders, the build-time screen
// compiler (tools/scnc) and the dumper (tools/scndump). Parsing is bounded: it never reads outside
// the buffer it is given, and it refuses, with the offset and a plain reason, any file that would
// make a loader write beyond the program's tables (255 fields, 255 texts, the text storage of the
// slot, the label pool, pages 0-25, field widths of the 80-column edit buffer) or make the painter
// read past the end of a text (a cut-off run or window command).
//
// A screen stream is a sequence of items:
//   page marker  0x2D, page number 0-25
//   text         row, column, type byte, text bytes, 0xFF
//   field        row, column, type byte, length byte, then 0xFF, or a supporting-form byte and
//                then 0xFF or the label bytes and 0xFF
// ended by the end of the data or by "~" (0x7E) where an item would begin. The low four bits of a
// type byte give the kind (0-9 and 12-15 fields, 10 a plain text, 11 a menu choice), the high four
// bits a modifier (a text's style 1-3; 1 on a field marks a field inside a window). Bit 7 of a
// length byte marks a field the cursor skips; the low seven bits are the width.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace nj::scn {

// Bytes of the stream format.
inline constexpr unsigned char page_marker = 0x2D;  // "-", followed by the page number
inline constexpr unsigned char end_marker = 0x7E;   // "~" where an item would begin
inline constexpr unsigned char item_end = 0xFF;     // ends a text, a label, or a bare field
inline constexpr unsigned char run_byte = 0x3C;     // "<" count character, inside texts
inline constexpr unsigned char window_byte = 0x40;  // "@" starts a window command in a first text
inline constexpr std::size_t window_command_size = 13;  // "@" and four separated 2-digit numbers

// Capacities of the program's tables.
inline constexpr int max_fields = 255;  // duser / dsupp entries
inline constexpr int max_texts = 255;   // tuser / tsupp entries
inline constexpr int max_page = 25;     // dpg / tpg have 27 entries
inline constexpr int page_table_size = 27;
inline constexpr std::size_t menu_text_room = 4000;        // buff_scr: texts of slot 0
inline constexpr std::size_t form_text_room = 6000;        // buff_supp: texts of one tax form
inline constexpr std::size_t label_pool = 2600;            // dlabel: labels of all forms
inline constexpr int max_field_width = 80;                 // the edit buffer holds 80 characters
inline constexpr int max_supported_label = 3;              // suplabel holds 3 characters
inline constexpr int form_types = 11;                      // catalogue lines and index entries
inline constexpr std::size_t name_room = 350;              // name_buff
inline constexpr std::size_t desc_room = 750;              // desc_buff
inline constexpr std::size_t index_size = 4 * form_types;  // the offsets at the start of RO91.S91

// Kinds in the low four bits of a type byte. 12-15 are text fields, like 0.
enum Kind : unsigned char {
    kind_A = 0,  // text
    kind_B = 1,  // single character
    kind_Y = 2,  // yes/no mark
    kind_I = 3,  // 16-bit integer
    kind_N = 4,  // whole number, 32-bit
    kind_money = 5,
    kind_percent = 6,
    kind_Z = 7,   // amount shown as 0.00 when zero
    kind_at = 8,  // amount shown like Z
    kind_X = 9,   // amount in whole dollars
    kind_text = 10,
    kind_choice = 11,
};

// The letter of a data code, as the painter and the field editor name it (low four bits 0-8 give
// A B Y I N $ % Z @, anything else X).
char letter_of_dcode(unsigned char dcode);

// The kind number of a field data letter, or -1 for a character that is no data letter.
int kind_of_letter(char letter);

// A fixed text of a page: a plain text or a menu choice.
struct Text {
    unsigned char row = 1;
    unsigned char col = 1;
    unsigned char type = kind_text;
    std::string bytes;  // as stored: dictionary codes, runs and window commands unexpanded

    bool is_choice() const { return (type & 0x0F) == kind_choice; }
    // Style 0-3: the high four bits when they are 1, 2 or 3, else 0.
    int style() const;
    // The packed row byte of the loaded text item: row, 0x20 for a menu choice, style x 64.
    unsigned char row_byte() const;
    bool operator==(const Text&) const = default;
};

// An input or display field of a page.
struct Field {
    unsigned char row = 1;
    unsigned char col = 1;
    unsigned char type = kind_A;           // type byte as stored
    unsigned char length = 0;              // length byte as stored: width, and bit 7 for "skip"
    std::optional<unsigned char> supform;  // present when a supporting-form byte follows
    std::optional<std::string> label;      // present only together with supform

    unsigned char len() const { return length & 0x7F; }
    bool skip() const { return (length & 0x80) != 0; }
    bool window() const { return (type >> 4) == 1; }
    // The data code the loader stores in the descriptor: the kind (12-15 read as 0), 0x40 for a
    // window field, 0x80 for a skipped field.
    unsigned char dcode() const;
    char letter() const { return letter_of_dcode(dcode()); }
    // The supporting form type the descriptor gets (0 when none).
    unsigned char supform_type() const { return supform.value_or(0); }
    bool operator==(const Field&) const = default;
};

using Item = std::variant<Text, Field>;

// One page marker and the items after it, in stream order.
struct Page {
    unsigned char number = 0;
    std::vector<Item> items;

    std::vector<const Text*> texts() const;
    std::vector<const Field*> fields() const;
    bool operator==(const Page&) const = default;
};

// One screen stream: a menu-screen file, or one tax form's screens in RO91.S91.
struct Screen {
    std::vector<Page> pages;  // in stream order
    bool end_marker = true;   // "~" after the last item (false: the data just ends)

    int field_count() const;
    int text_count() const;
    // Bytes of text storage the loaded texts take: every text and its NUL.
    std::size_t text_bytes() const;
    // Bytes of label storage the loaded labels take: every label and its NUL.
    std::size_t label_bytes() const;
    // The first page with that number, or null.
    const Page* page(int number) const;
    // Every field / text in load order (their index is the program's field / text index).
    std::vector<const Field*> all_fields() const;
    std::vector<const Text*> all_texts() const;
    bool operator==(const Screen&) const = default;
};

// The page tables a load of the stream produces: dpg[p] is the index of the first field of page
// p and dpg[p + 1] one past its last; tpg the same for texts; lpg the last page marker read.
struct PageTables {
    std::array<unsigned char, page_table_size> dpg{};
    std::array<unsigned char, page_table_size> tpg{};
    unsigned char lpg = 0;
};
PageTables page_tables(const Screen& screen);

// Room the loader has for one stream: its slot's text storage and the labels it may still claim.
struct Limits {
    std::size_t text_room = menu_text_room;
    std::size_t label_room = label_pool;
};
inline constexpr Limits menu_limits{menu_text_room, label_pool};
inline constexpr Limits form_limits{form_text_room, label_pool};

struct ParseError {
    std::size_t offset = 0;  // byte offset in the buffer given to the parser
    std::string message;
};

// Reads one screen stream from the start of `data`, up to "~" or the end of the data. `used`, when
// given, receives the bytes read, the "~" included. On failure `err` says where and why.
std::optional<Screen> parse_screen(std::span<const unsigned char> data, const Limits& limits,
                                   ParseError& err, std::size_t* used = nullptr);

// The bytes the labels of a stream take (each with its NUL), read under every rule of
// parse_screen without building the screen; nothing, with the error parse_screen gives, when the
// stream breaks one.
std::optional<std::size_t> screen_label_bytes(std::span<const unsigned char> data,
                                              const Limits& limits, ParseError& err);
// Every rule parse_screen enforces, checked on a screen built in memory: the empty string when the
// screen can be written and loaded, else the first problem found, naming the page and item.
std::string check_screen(const Screen& screen, const Limits& limits);

// The bytes of a screen stream. The screen should pass check_screen.
std::vector<unsigned char> write_screen(const Screen& screen);

// --- The form catalogue "NJFORMS.S91" -----------------------------------------------------------
// A text file: line k describes form type k, four fields each ended by a comma (the last one too):
// short name, long description, worksheet flag, maximum copies. Lines end at LF; CRs are dropped; a
// last line without LF is not read.

struct CatalogueLine {
    std::string name;
    std::string desc;
    std::string flag_field;    // the third field as written
    std::string copies_field;  // the fourth field as written

    // First character of the third field ("Y" marks a worksheet); NUL when the field is empty.
    char worksheet() const { return flag_field.empty() ? '\0' : flag_field[0]; }
    // The fourth field read as a decimal number (atoi) and kept in a byte.
    unsigned char maxcopy() const;
    bool operator==(const CatalogueLine&) const = default;
};

struct Catalogue {
    std::vector<CatalogueLine> lines;  // index = form type
    bool operator==(const Catalogue&) const = default;
};

std::optional<Catalogue> parse_catalogue(std::span<const unsigned char> data, ParseError& err);
// The empty string when the catalogue fits the program's buffers and can be written unchanged.
std::string check_catalogue(const Catalogue& catalogue);
// Each line as name, desc, flag, copies, each ended by a comma, then CR LF.
std::vector<unsigned char> write_catalogue(const Catalogue& catalogue);

// --- The form-screen file "RO91.S91" ------------------------------------------------------------
// Eleven 32-bit little-endian offsets: the k-th (k = 1-10) is where form k's screen stream starts,
// 0 when the form is not in the file; the eleventh belongs to no form. The streams follow.

struct FormIndex {
    std::array<std::int32_t, form_types> entries{};

    // Offset of form k's stream (k = 1-10); 0 for anything else.
    std::int32_t offset(int form) const;
    void set_offset(int form, std::int32_t offset);
};

std::optional<FormIndex> parse_index(std::span<const unsigned char> data, ParseError& err);

struct FormFile {
    FormIndex index;
    std::array<std::optional<Screen>, form_types> screens;  // [k] for form k; [0] is never set
};

// Reads the index and every stream it names. Each stream must fit `form_text_room`; all labels
// together must fit the label pool less `claimed_labels` (the room slot 0 takes first).
std::optional<FormFile> parse_form_file(std::span<const unsigned char> data, ParseError& err,
                                        std::size_t claimed_labels = 0);
// The same checks without keeping the screens (each is dropped once read): the index of a file
// whose every stream can be read, or nothing with the error parse_form_file gives.
std::optional<FormIndex> check_form_file(std::span<const unsigned char> data, ParseError& err,
                                         std::size_t claimed_labels = 0);

// The index and the streams of forms 1-10 laid out in form order; absent forms get offset 0.
std::vector<unsigned char> write_form_file(
    const std::array<std::optional<Screen>, form_types>& screens);

}  // namespace nj::scn
