#pragma once
// A writer of federal return files (".R91"), the files priming reads: for tests, and for anyone
// who wants to hand this program a federal return prepared elsewhere (docs/federal-files.md; the
// tool mkfed builds one from a readable description).
//
// The file is a header record "H", then the records added, in order, then (unless left out) the
// trailer "S" with the 4,980 bytes that follow it:
//
//   every record     2 bytes length (little-endian, counting the whole record), 1 byte type,
//                    the payload
//   "H" header, 41   date MM/DD/YY (8), time HH:MM (5), description (25, blank-padded)
//   "F" form, 4      the federal form type (a signed byte) of the data records that follow
//   "D" data, 7 + n  federal field number (2), data code (1), 0 (1), the value: a text and its
//                    terminating zero, one character, a 16-bit integer or a 32-bit amount in cents
//   "I", "B", "S"    a record of 3 bytes followed by a block (3,960 bytes, or 4,980 after "S")
//                    that the record's length does not count
#include <cstdint>
#include <string>
#include <string_view>

namespace nj::fed {

constexpr int header_record_bytes = 41;
constexpr int description_bytes = 25;
constexpr int trailer_block_bytes = 4980;
constexpr int other_block_bytes = 3960;
constexpr int longest_record_bytes = 258;  // the length word and at most 256 bytes

// The data codes written into data records, as the state return file has them.
constexpr unsigned char code_text = 0x00;
constexpr unsigned char code_char = 0x01;
constexpr unsigned char code_int = 0x03;
constexpr unsigned char code_amount = 0x05;

class FedWriter {
  public:
    // A file whose header carries `description` (cut or blank-padded to 25 characters) and the
    // given date (MM/DD/YY) and time (HH:MM), each cut or blank-padded to its width.
    explicit FedWriter(std::string_view description, std::string_view date = "01/15/92",
                       std::string_view time = "09:00");

    // Data records from here on belong to federal form `type`.
    FedWriter& form(int type);
    // A text value: its characters, blank-padded to `width` when it is shorter, then a zero.
    FedWriter& text(int field, std::string_view value, int width = 0);
    // One character.
    FedWriter& character(int field, char value);
    // A 16-bit integer.
    FedWriter& integer(int field, int16_t value);
    // A 32-bit amount in cents.
    FedWriter& amount(int field, int32_t cents);
    // A data record of `code` with exactly these value bytes (any length the framing allows).
    FedWriter& data(int field, unsigned char code, std::string_view value);
    // An "I" or "B" record and the 3,960 bytes that follow it.
    FedWriter& block(char type);
    // Bytes as they are, for files that are damaged on purpose.
    FedWriter& raw(std::string_view bytes);
    // Leaves the trailer out (it is written by default).
    FedWriter& without_trailer();

    // The whole file. False in ok() after a value that does not fit in a record (longer than 251
    // bytes) or a form type outside -128..127; such a value is left out.
    std::string bytes() const;
    bool ok() const { return ok_; }

  private:
    void record(char type, std::string_view payload);

    std::string header_;
    std::string body_;
    bool trailer_ = true;
    bool ok_ = true;
};

// Builds a file from a readable description, one item a line ('#' starts a comment line):
//
//   description SMITH JOHN 1991    the header's description (the rest of the line)
//   date 01/15/92                  the header's date and time (defaults as above)
//   time 09:00
//   form 1                         federal form type of the records that follow
//   width 25                       texts from here on are blank-padded to 25 (0: not padded)
//   text 0 JOHN                    a text: the rest of the line after one blank
//   char 16 2                      one character
//   int 62 2                       a 16-bit integer
//   amount 83 1234.56              an amount in dollars, with at most two decimals
//   block I                        an "I" or "B" record and its block
//   no-trailer                     leaves the trailer out
//
// The items other than description, date, time and no-trailer are written in their order.
// Answers false with the line and the reason in *error for a line it cannot take.
bool build_from_description(std::string_view text, std::string* bytes, std::string* error);

// A little-endian 16-bit or 32-bit value as bytes.
std::string le16(unsigned value);
std::string le32(int32_t value);

}  // namespace nj::fed
