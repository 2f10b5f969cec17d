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

namespace nj::scntool {

// Problems of form type `type`'s screens (1-10), one message each, naming the field by its index,
// its member, its page and its place on the screen; empty when the screens match the map.
std::vector<std::string> check_field_map(int type, const scn::Screen& screen);

// Every form present in the bytes of a form-screen file ("RO91.S91"), checked against its map;
// a file that cannot be read gives one message saying why.
std::vector<std::string> check_form_screens(std::span<const unsigned char> data);

}  // namespace nj::scntool
