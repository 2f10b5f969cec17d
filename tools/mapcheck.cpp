/*
 * Holds parsed form screens against the field maps and returns what disagrees as text messages, an
 * empty list meaning agreement. A field's running count through the pages of its form is its index
 * into the map, so the checks walk the pages in stored order. check_form_screens parses the bytes
 * and runs both per-form checks on the forms present, while placed_fields parses the same kind of
 * bytes to redraw each page as rows of characters. No state is kept between calls.
 */
#include "tools/mapcheck.h"

#include "state/fieldmap.h"
#include "tools/scnsrc.h"

namespace nj::scntool {

namespace {

// The override mark stands this many columns left of its field.
constexpr int override_mark_offset = 3;

const char* const form_names[form_types] = {
    "menu screens", "NJ-1040",      "Schedule A", "Schedule B", "Schedule C", "detail list",
    "Worksheet 1",  "ES worksheet", "NJ-1040NR",  "NJ-2450",    "Worksheet 2"};

// A negative element marks a plain member; zero and up name an array element, so schbdtsl with
// element 0 becomes "schbdtsl[0]".
std::string member_name(const FieldSpec& f) {
    std::string s = f.member;
    if (f.element >= 0) s += "[" + std::to_string(f.element) + "]";
    return s;
}

// What a screen field must be to show the member, in the words of the messages.
std::string wanted(const FieldSpec& f) {
    // Text is quoted as size - 1 characters: a member of size 16 is reported as 1-15. Keep these
    // words in step with field_fits, which makes the decision.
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
    // Not reset between pages: with two fields on page 1, the first on page 2 is checked against
    // map[2]. It also advances past a mismatch, so one field of the wrong kind does not shift
    // those after it.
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
    // Names the first absent member alone; the two counts tell how many are absent. With 5 bound
    // and 4 drawn, i is 4 and map[4] is reported.
    if (i < map.size())
        out.push_back(form + ": field " + std::to_string(i) + " (" + member_name(map[i]) +
                      ") is missing: the map binds " + std::to_string(map.size()) +
                      " fields, the screens define " + std::to_string(i));
    return out;
}

std::vector<std::string> check_mark_columns(int type, const scn::Screen& screen) {
    std::vector<std::string> out;
    const auto map = field_map(type);
    // The guard matters because check_form_screens comes here even after check_field_map has found
    // more fields than the map binds; such a field is reported by index alone.
    auto name = [&](std::size_t i) {
        return i < map.size() ? " (" + member_name(map[i]) + ")" : std::string();
    };
    std::size_t first = 0;  // index of the page's first field
    for (const scn::Page& page : screen.pages) {
        const auto fields = page.fields();
        for (std::size_t a = 0; a < fields.size(); ++a) {
            // A field at column 14 has its mark at 11, which hits a one-character field at 11 but
            // not one at 10. Columns count from 1, so a smaller result is off the screen and is
            // skipped.
            const int mark = fields[a]->col - override_mark_offset;
            if (mark < 1) continue;
            for (std::size_t b = 0; b < fields.size(); ++b) {
                const scn::Field& g = *fields[b];
                if (b == a || g.row != fields[a]->row) continue;
                if (mark >= g.col && mark < g.col + g.len()) {
                    out.push_back(
                        "form " + std::to_string(type) + ", page " + std::to_string(page.number) +
                        ", field " + std::to_string(first + a) + name(first + a) + " at row " +
                        std::to_string(g.row) + ", column " + std::to_string(fields[a]->col) +
                        ": its override mark column " + std::to_string(mark) +
                        " falls inside field " + std::to_string(first + b) + name(first + b) +
                        ", columns " + std::to_string(g.col) + "-" +
                        std::to_string(g.col + g.len() - 1));
                }
            }
        }
        first += fields.size();
    }
    return out;
}

std::vector<std::string> check_form_screens(std::span<const unsigned char> data) {
    scn::ParseError err;
    const auto file = scn::parse_form_file(data, err);
    if (!file) return {"the form-screen file cannot be read: " + err.message};
    std::vector<std::string> out;
    // Starts past slot 0, the menu screens; a form absent from the file is passed over without a
    // message.
    for (int k = 1; k < form_types; ++k) {
        const auto& screen = file->screens[static_cast<std::size_t>(k)];
        if (!screen) continue;
        auto problems = check_field_map(k, *screen);
        out.insert(out.end(), problems.begin(), problems.end());
        problems = check_mark_columns(k, *screen);
        out.insert(out.end(), problems.begin(), problems.end());
    }
    return out;
}

std::vector<captool::PlacedField> placed_fields(std::span<const unsigned char> data) {
    std::vector<captool::PlacedField> out;
    scn::ParseError err;
    const auto file = scn::parse_form_file(data, err);
    if (!file) return out;
    constexpr std::size_t columns = 80;
    for (int k = 1; k < form_types; ++k) {
        const auto& screen = file->screens[static_cast<std::size_t>(k)];
        if (!screen) continue;
        int index = 0;
        for (const scn::Page& page : screen->pages) {
            // 26 rows let row numbers 1-25 index directly; row 0 stays blank because put refuses
            // it.
            std::vector<std::string> rows(26, std::string(columns, ' '));
            auto put = [&](int row, int col, const std::string& s) {
                if (row < 1 || row > 25 || col < 1) return;
                std::string& r = rows[static_cast<std::size_t>(row)];
                for (std::size_t i = 0; i < s.size() && col - 1 + i < columns; ++i)
                    r[static_cast<std::size_t>(col - 1) + i] = s[i];
            };
            // True for the page's first text alone, and cleared even if shown_text gives nothing
            // for it.
            bool first = true;
            for (const scn::Text* t : page.texts()) {
                if (auto shown = shown_text(t->bytes, true, first)) put(t->row, t->col, *shown);
                first = false;
            }
            // All fields are drawn before any row is copied out, so a row with two fields shows
            // both runs in each entry. Coming after the texts, the tildes replace any text beneath
            // them.
            for (const scn::Field* f : page.fields())
                put(f->row, f->col, std::string(f->len(), '~'));
            for (const scn::Field* f : page.fields()) {
                // Nothing is drawn past row 25, so such a field takes blank row 0 instead of
                // indexing beyond the vector; its place text still gives the real row.
                const std::size_t r = f->row <= 25 ? f->row : 0;
                out.push_back({k, index++, rows[r], f->col,
                               "form " + std::to_string(k) + ", page " +
                                   std::to_string(page.number) + ", row " + std::to_string(f->row),
                               captool::heading_of(rows, r)});
            }
        }
    }
    return out;
}

}  // namespace nj::scntool
