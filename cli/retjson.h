#pragma once
// The return in memory as text, and back: every value of every form copy by its record name, as
// the user would type it. docs/return-json.md describes the JSON shape and
// docs/return.schema.json is its schema.
#include <nlohmann/json.hpp>
#include <string>

namespace nj::cli {

// The JSON of the return in memory (every copy made current in turn).
nlohmann::ordered_json return_to_json();
// The same values as CSV: one row per field value (and per override mark on an empty field).
std::string return_to_csv();

// Builds the return in memory from `j` with the form handler's checks: the form types and their
// lines, the copy and level limits of new copies, every value by its field's type and width and
// by its label's validation. False with the reason, naming form, copy and field, in *error; the
// return in memory is then incomplete and must not be saved.
bool return_from_json(const nlohmann::json& j, std::string* error);

// The record name of field `f` of form type `t` ("line14", "schbdesc[3]"; a field repeated on a
// later page carries "@" and its page: "ltot@2"). The form's screens must be loaded.
std::string field_name(int t, int f);
// The field of form type `t` with that name, or -1.
int find_field(int t, const std::string& name);

}  // namespace nj::cli
