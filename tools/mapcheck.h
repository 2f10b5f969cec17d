#pragma once
// The field-map check of the form screens: a tax form's screens must define exactly the fields of
// the form's field map (state/fieldmap.h), in the map's order, each with a data letter and width
// that can show its record member. The field index is how the program, the return files, priming
// and printing address a value, so a screen that does not match is refused when it is built.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "formats/scnfile.h"
#include "tools/captions.h"

namespace nj::scntool {

// Problems of form type `type`'s screens (1-10), one message each, naming the field by its index,
// its member, its page and its place on the screen; empty when the screens match the map.
std::vector<std::string> check_field_map(int type, const scn::Screen& screen);

// Problems of the override mark columns of form type `type`'s screens: F9 on a line reads and
// writes the column three left of its field, so that column must not fall inside another field
// of the row (the mark would overwrite the other field's character and read it as the mark).
std::vector<std::string> check_mark_columns(int type, const scn::Screen& screen);

// Every form present in the bytes of a form-screen file ("RO91.S91"), checked against its map;
// a file that cannot be read gives one message saying why.
std::vector<std::string> check_form_screens(std::span<const unsigned char> data);

// Every field of the form screens in those bytes as the screen shows it: its row with the texts
// drawn and every field as a run of '~', for the line table's check (tools/captions.h). An
// unreadable file gives none.
std::vector<captool::PlacedField> placed_fields(std::span<const unsigned char> data);

}  // namespace nj::scntool
