#pragma once
// The line table (data/lines.txt): the line number and caption of every numbered line of a form,
// the one place they are written. The form screens and the printed pages draw the same lines,
// each in its own layout; both compilers check each field's row against this table, so a screen
// and a print file cannot caption one field differently.
//
// A row's caption is its leading text: from its first character to a dot leader (" .."), two
// blanks, a field or the end, blanks within it collapsed. A row whose caption begins with a line
// number (1-99 and a letter, "14", "26b") is a numbered row. The check:
//   - every field of the table stands on a row whose caption is its line number and caption, or
//     on a row that continues one (no line number, right below it);
//   - every amount or count of a form the table covers that stands on a numbered row is in it;
//   - a line number written right before a field (the printed form repeats it) is the field's;
//   - every field of the table is on its form's screens (a printed page may leave one out).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nj::captool {

struct LineEntry {
    int form = 0;
    int field = 0;  // index in the form's field map
    std::string line;
    std::string caption;
    int src_line = 0;  // line of the table
};

struct LineTable {
    std::string name;  // the table's file name, for messages
    std::vector<LineEntry> entries;
    bool covers(int form) const;
    const LineEntry* find(int form, int field) const;
};

// Reads the table; problems (unknown forms or members, a field listed twice) go to `errors` as
// "file:line: message" and give no table.
std::optional<LineTable> parse_line_table(std::string_view text, const std::string& name,
                                          std::vector<std::string>& errors);

// A field as a screen or a printed page places it: the row it stands on, with every field and
// value slot of the row drawn as a run of '~', and the field's first column (1-based).
struct PlacedField {
    int form = 0;
    int field = 0;
    std::string row;
    int col = 1;
    std::string where;  // the place, for messages ("form 1, page 3, row 15")
    // When the row begins with no line number: the nearest row above it, with no empty row
    // between, that does (a caption may run over several rows); else empty.
    std::string heading;
};

// The heading of the row at `index` among `rows`: the nearest row above it that begins with a
// line number, with no empty row between; empty when the row itself begins with one or none does.
std::string heading_of(const std::vector<std::string>& rows, std::size_t index);

// The leading text of a row, blanks collapsed (exposed for tests).
std::string row_caption(std::string_view row);

enum class Placement { screens, print };

// Problems of the placed fields against the table, one message each; empty when they agree.
// With Placement::screens every field of the table must be among the placed ones.
std::vector<std::string> check_lines(const LineTable& table, std::span<const PlacedField> fields,
                                     Placement placement);

}  // namespace nj::captool
