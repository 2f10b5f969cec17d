#include "tools/mapcheck.h"

#include "state/fieldmap.h"

namespace nj::scntool {

namespace {

const char* const form_names[form_types] = {
    "menu screens", "NJ-1040",      "Schedule A", "Schedule B", "Schedule C", "detail list",
    "Worksheet 1",  "ES worksheet", "NJ-1040NR",  "NJ-2450",    "Worksheet 2"};

std::string member_name(const FieldSpec& f) {
    std::string s = f.member;
    if (f.element >= 0) s += "[" + std::to_string(f.element) + "]";
    return s;
}

// What a screen field must be to show the member, in the words of the messages.
std::string wanted(const FieldSpec& f) {
    switch (f.store) {
        case Store::text:
            return "a text of 1-" + std::to_string(f.size - 1) + " characters, letter A";
        case Store::box:
            return "a one-character box, letter B or Y, width 1";
        case Store::i16:
            return "a 16-bit number, letter I, width 1-6";
        case Store::i32:
            return "a 32-bit amount or number, letter N, $, %, Z, @ or X";
    }
    return {};
}

// letter_fits, and the widths the editor and the painter need for numbers and boxes: a box shows
// one character, a 16-bit number at most six ("-32768").
bool field_fits(const FieldSpec& f, const scn::Field& s) {
    const int len = s.len();
    if (!letter_fits(f, s.letter(), len)) return false;
    switch (f.store) {
        case Store::box:
            return len == 1;
        case Store::i16:
            return len >= 1 && len <= 6;
        case Store::i32:
            return len >= 1;
        case Store::text:
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> check_field_map(int type, const scn::Screen& screen) {
    std::vector<std::string> out;
    const std::string form = "form " + std::to_string(type) + " (" +
                             (type >= 1 && type < form_types ? form_names[type] : "no tax form") +
                             ")";
    const auto map = field_map(type);
    if (map.empty()) {
        out.push_back(form + ": no field map for this form type");
        return out;
    }
    std::size_t i = 0;
    for (const scn::Page& page : screen.pages) {
        for (const scn::Field* s : page.fields()) {
            const std::string where = form + ", page " + std::to_string(page.number) + ", field " +
                                      std::to_string(i) + " at row " + std::to_string(s->row) +
                                      ", column " + std::to_string(s->col);
            if (i >= map.size()) {
                out.push_back(where + ": the map binds only " + std::to_string(map.size()) +
                              " fields; this one has no member");
            } else if (!field_fits(map[i], *s)) {
                out.push_back(where + ": the map binds " + member_name(map[i]) + ", " +
                              wanted(map[i]) + "; the screen declares " +
                              std::string(1, s->letter()) + " " + std::to_string(s->len()));
            }
            ++i;
        }
    }
    if (i < map.size())
        out.push_back(form + ": field " + std::to_string(i) + " (" + member_name(map[i]) +
                      ") is missing: the map binds " + std::to_string(map.size()) +
                      " fields, the screens define " + std::to_string(i));
    return out;
}

std::vector<std::string> check_form_screens(std::span<const unsigned char> data) {
    scn::ParseError err;
    const auto file = scn::parse_form_file(data, err);
    if (!file) return {"the form-screen file cannot be read: " + err.message};
    std::vector<std::string> out;
    for (int k = 1; k < form_types; ++k) {
        const auto& screen = file->screens[static_cast<std::size_t>(k)];
        if (!screen) continue;
        auto problems = check_field_map(k, *screen);
        out.insert(out.end(), problems.begin(), problems.end());
    }
    return out;
}

}  // namespace nj::scntool
