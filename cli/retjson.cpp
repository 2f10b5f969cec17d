// The return in memory as JSON or CSV, and the return built from JSON with the form handler's
// checks.
#include "cli/retjson.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/session.h"
#include "files/save.h"
#include "forms/chgdsply.h"
#include "forms/model.h"
#include "forms/tempstore.h"
#include "forms/validate.h"
#include "platform/cp437.h"
#include "screen/ctools.h"
#include "screen/editor.h"
#include "screen/loader.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "shell/taxmenu.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/globals.h"
#include "tax/njrecalc.h"

namespace nj::cli {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Mask of the low seven bits of a field's byte in actp. On a line that takes FT_LIST, add_copy
// reads a nonzero value here as a detail list already present.
constexpr unsigned char copy_bits = 0x7F;
// Characters in a form's id without the closing zero, so a buffer for it holds formid_width + 1
// bytes.
constexpr int formid_width = 20;

// The types that may stand first in a return. They have no parent, and add_copy refuses them
// anywhere else.
bool main_type(int t) {
    return t == FT_1040 || t == FT_1040NR;
}

// Makes copy `index` of form type `t` current: its screens, its values, its status bytes.
bool make_current(int t, int index) {
    set_addr(t);
    // Screens come before values: load_data runs only once load_forms has returned 1. Callers use
    // actd and actp right after this function, and those then belong to this copy.
    if (load_forms(static_cast<int16_t>(t)) != 1) return false;
    set_addr(t);
    return load_data(t, index) == 1;
}

std::string form_name(int t) {
    // The range is tested before form[] is indexed; a type out of range or without a name gives an
    // empty string.
    return t >= 0 && t < form_types && form[t].name ? trimmed(form[t].name, 20) : "";
}

// ---- Text between the code page of the screen and UTF-8 ---------------------------------------

std::string to_utf8(const char* text, int width) {
    std::string out;
    // The width counts code page bytes, not bytes of the result, which can be longer. A zero byte
    // ends the text early.
    for (int i = 0; i < width && text[i]; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            out += plat::cp437_utf8(c);
        }
    }
    return out;
}

// The code page text of a UTF-8 string; false when a character has no code (or the string is not
// UTF-8).
bool from_utf8(const std::string& s, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives its low bits and the number of bytes to follow. For C3 A9, C3 & 1F
        // is 3 with one more byte, and 3 << 6 | 29 makes E9, the letter é, which the code page
        // holds as 82.
        char32_t cp = 0;
        int more = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            more = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            more = 2;
        } else {
            // A stray continuation byte and the lead of a four-byte sequence both end up here.
            return false;
        }
        // The last byte of the sequence, at i + more, must lie inside the string; this keeps the
        // loop below from reading past a cut-off sequence.
        if (i + static_cast<std::size_t>(more) >= s.size() && more > 0) return false;
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        i += static_cast<std::size_t>(more) + 1;
        if (cp >= 0x20 && cp < 0x7F) {
            out->push_back(static_cast<char>(cp));
            continue;
        }
        int code = -1;
        // The table is searched backwards, from character to code. Code 0 is left out because it
        // would end the text, and the plain ASCII codes because they were handled above.
        for (int c = 1; c < 256 && code < 0; ++c) {
            if ((c < 0x20 || c >= 0x7F) && plat::cp437_to_unicode(static_cast<uint8_t>(c)) == cp) {
                code = c;
            }
        }
        if (code < 0) return false;
        out->push_back(static_cast<char>(code));
    }
    return true;
}

// ---- Values as the user types them -------------------------------------------------------------

bool hundredths(char letter) {
    // The field letters whose values are held as whole hundredths and typed with a decimal point;
    // the other numeric letters take whole numbers only.
    return letter == '$' || letter == '%' || letter == 'Z' || letter == '@' || letter == 'X';
}

// Counterpart of set_value: the text made here is what set_value takes back for a field of the
// same letter.
std::string value_text(const table1a& d) {
    const char letter = decode_type(d.dcode);
    switch (letter) {
        case 'A': {
            const char* t = fld_text(d);
            return t ? to_utf8(trimmed(t, d.len).c_str(), d.len) : "";
        }
        case 'B':
        case 'Y': {
            const char* t = fld_text(d);
            // A one-character field is not trimmed, so a blank stays a blank; only a zero byte
            // gives an empty text.
            const char c[2] = {t ? *t : ' ', 0};
            return c[0] == 0 ? "" : to_utf8(c, 1);
        }
        case 'I':
            return std::to_string(fld_int(d));
        default:
            // Amounts go from hundredths to a decimal text: 12345 becomes "123.45".
            if (hundredths(letter)) return amount_text(fld_long(d));
            return std::to_string(fld_long(d));
    }
}

bool all_digits(const std::string& s, std::size_t from, std::size_t to) {
    // An empty range is no number, which is how number_text refuses both "" and a lone "-".
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
}

// Whether `s` is a number as the field of `letter` takes it: digits with an optional minus sign,
// and for amounts a point with one or two decimals.
bool number_text(const std::string& s, char letter) {
    const std::size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
    const std::size_t point = s.find('.');
    // Without a point the whole text after the sign must be digits, so "12" is also a valid
    // amount. For a whole-number letter a point fails here, since it is not a digit.
    if (!hundredths(letter) || point == std::string::npos) return all_digits(s, start, s.size());
    const std::size_t decimals = s.size() - point - 1;
    // The digits before the point may be missing, those after it may not: ".50" passes and "12."
    // fails. In "-12.5" start is 1, point is 3 and decimals is 5 - 3 - 1 = 1, which passes.
    return (point == start || all_digits(s, start, point)) && decimals >= 1 && decimals <= 2 &&
           all_digits(s, point + 1, s.size());
}

// ---- Errors of the import ----------------------------------------------------------------------

struct Refusal {
    // The full message for the user, place included; return_from_json catches it and copies it to
    // *error.
    std::string text;
};

// Never returns, so the checks in the import need no error path of their own: code after a refuse
// can rely on the condition that was tested.
[[noreturn]] void refuse(const std::string& where, const std::string& why) {
    throw Refusal{where.empty() ? why : where + ": " + why};
}

std::string copy_where(int t, int copy) {
    // A type outside the table is given by its number, because form_name would be empty for it.
    return (t >= 0 && t < form_types ? form_name(t) : "form type " + std::to_string(t)) + " copy " +
           std::to_string(copy);
}

const json& member(const json& obj, const char* key, const std::string& where) {
    // The test for an object comes first, so a parent or form that is a list or a number is
    // reported as lacking the member. The reference returned points into obj and lives no longer
    // than it.
    if (!obj.is_object() || !obj.contains(key))
        refuse(where, std::string("\"") + key + "\" is missing");
    return obj.at(key);
}

int number_member(const json& obj, const char* key, const std::string& where) {
    const json& v = member(obj, key, where);
    // A number written 1.0 or "1" is refused as well; only a JSON integer passes, and then only
    // from 0 to 255.
    if (!v.is_number_integer())
        refuse(where, std::string("\"") + key + "\" must be a whole number");
    const auto n = v.get<int64_t>();
    if (n < 0 || n > 255) refuse(where, std::string("\"") + key + "\" is out of range");
    return static_cast<int>(n);
}

// A text of at most `width` characters of the screen's code page, blank-padded into dest.
void set_text_value(char* dest, const json& v, int width, const std::string& where) {
    if (!v.is_string()) refuse(where, "must be a text");
    std::string text;
    if (!from_utf8(v.get<std::string>(), &text))
        refuse(where, "holds a character the program cannot show");
    // The length is measured after the conversion, so é counts as one character although it takes
    // two bytes in UTF-8. dest must have room for width + 1 bytes.
    if (text.size() > static_cast<std::size_t>(width)) {
        refuse(where, "is longer than its " + std::to_string(width) + " characters");
    }
    std::memset(dest, ' ', static_cast<std::size_t>(width));
    std::memcpy(dest, text.data(), text.size());
    dest[width] = '\0';
}

// Types `v` into field `f` of the current copy of form type `t` and validates it.
void set_value(int t, int f, const json& v, const std::string& where) {
    // actd describes the fields of the current copy, so the caller must have made the copy of type
    // t current first.
    const table1a& d = actd[f];
    const char letter = decode_type(d.dcode);
    if (!v.is_string()) refuse(where, "must be a text, as the field is typed");
    std::string text;
    if (!from_utf8(v.get<std::string>(), &text))
        refuse(where, "holds a character the program cannot show");
    if (d.uval == nullptr) refuse(where, "holds no value");
    if (text.size() > d.len) {
        refuse(where, "is wider than the field's " + std::to_string(d.len) + " characters");
    }
    if (letter == 'B' || letter == 'Y') {
        if (text.size() != 1) refuse(where, "takes one character");
    } else if (letter != 'A') {
        // The shape of a number is checked before it is stored; an empty text fails here, so a
        // field without a value is left out of the JSON instead.
        if (!number_text(text, letter)) {
            refuse(where, hundredths(letter)
                              ? "must be an amount (digits, a point and two decimals)"
                              : "must be a whole number");
        }
    }
    // The value is stored first and validated in place, so a refusal by validate leaves it in the
    // field.
    if (!store_typed(d, text.c_str())) refuse(where, "does not fit the field");
    // Clearing the message first makes sure that the text read after a failed validate is not left
    // over from an earlier step.
    clear_message();
    if (validate(t, f) != 1) refuse(where, message_text());
}

void set_values(int t, int index, const json& jf, const std::string& where) {
    if (jf.contains("fields")) {
        const json& fields = jf.at("fields");
        if (!fields.is_object()) refuse(where, "\"fields\" must be an object");
        // In the order of the form's fields, as the user fills a form in: a check may set a
        // later field (a joint return's spouse exemption), which the later value then replaces.
        std::vector<std::pair<int, std::string>> order;
        // A json object hands out its members sorted by name, so "line10" would come before
        // "line2"; the field numbers are gathered to sort by instead.
        for (const auto& [name, v] : fields.items()) {
            const int f = find_field(t, name);
            // f goes on to index actd and actp, so a field that the map names but that lies past
            // the form's field count is refused too.
            if (f < 0 || f >= field_count(t))
                refuse(where + ", field " + name, "no such field on this form");
            order.emplace_back(f, name);
        }
        // The pairs compare by field number first, which gives the order of the form.
        std::sort(order.begin(), order.end());
        for (const auto& [f, name] : order)
            set_value(t, f, fields.at(name), where + ", field " + name);
    }
    if (jf.contains("overrides")) {
        const json& marks = jf.at("overrides");
        if (!marks.is_array()) refuse(where, "\"overrides\" must be a list of field names");
        for (const json& m : marks) {
            if (!m.is_string()) refuse(where, "\"overrides\" must be a list of field names");
            const int f = find_field(t, m.get<std::string>());
            if (f < 0 || f >= field_count(t)) {
                refuse(where + ", field " + m.get<std::string>(), "no such field on this form");
            }
            // The mark is added with OR to keep the other bits of the status byte.
            actp[f] = static_cast<unsigned char>(actp[f] | override_bit);
        }
    }
    if (jf.contains("id")) {
        // The id is built in a local buffer and copied whole, closing zero included, so a refused
        // id leaves the entry's formid as it was.
        char id[formid_width + 1];
        set_text_value(id, jf.at("id"), formid_width, where + ", id");
        std::memcpy(actforms[index].formid, id, sizeof id);
    }
}

// Entry of copy `copy` of form type `t`, or -1.
int entry_of(int t, int copy) {
    // ctr5 is the index of the last entry in use, not a count, hence the <=; the second test keeps
    // the walk inside the table.
    for (int i = 0; i <= ctr5 && i < max_actforms; ++i) {
        if (actforms[i].aform == t && actforms[i].copy == copy) return i;
    }
    return -1;
}

void add_copy(const json& jf, std::size_t k) {
    // Until type and copy are known, a message can only name the form by its place in the list,
    // counted from 1.
    const std::string pos = "form " + std::to_string(k + 1);
    const int t = number_member(jf, "type", pos);
    const int copy = number_member(jf, "copy", pos);
    const std::string where = copy_where(t, copy);
    // This test must come before form[t] is read below, since number_member lets through types up
    // to 255.
    if (t < FT_SCHA || t >= form_types || main_type(t)) {
        refuse(where, "not a supporting form (a return has one main form, the first)");
    }
    // With two copies in use only copy 3 is accepted, so the copies of a type must be listed in
    // rising order.
    if (copy != form[t].inuse + 1) {
        refuse(where, "copies of a form come in order: the next one is copy " +
                          std::to_string(form[t].inuse + 1));
    }
    const json& parent = member(jf, "parent", where);
    const int pt = number_member(parent, "type", where + ", parent");
    const int pc = number_member(parent, "copy", where + ", parent");
    // The parent is looked up among the entries made so far, so a form must follow its parent in
    // the list.
    const int pi = entry_of(pt, pc);
    if (pi < 0)
        refuse(where, "its parent " + copy_where(pt, pc) + " comes before it in the return");
    // The parent becomes the current copy because the lookup of its line and the tests on actd and
    // actp below all read the current form.
    if (!make_current(pt, pi)) refuse(where, message_text());
    const json& line = member(parent, "line", where + ", parent");
    if (!line.is_string()) refuse(where + ", parent", "\"line\" must be a field name");
    const std::string lname = line.get<std::string>();
    const int f = find_field(pt, lname);
    const std::string at = where + ", parent line " + lname;
    if (f < 0 || f >= field_count(pt)) refuse(at, "no such field on " + form_name(pt));
    // The line itself says which form type may hang from it.
    if (actd[f].supform != t) refuse(at, "the line takes no " + form_name(t));
    if (t == FT_LIST && (actp[f] & copy_bits) != 0) refuse(at, "the line has its detail list");
    clear_message();
    // newentry returns the index of the new entry, or a negative number, in which case its message
    // is the reason given.
    const int n = newentry(t, pi, f);
    if (n < 0) refuse(where, message_text());
    // From here on the new copy is current in place of its parent, and actd and actp no longer
    // describe the parent's lines.
    if (!make_current(t, n)) refuse(where, message_text());
    // set_values touches only the fields that the JSON names, so the fields are cleared before it
    // runs.
    clear_fields(static_cast<int16_t>(t));
    set_values(t, n, jf, where);
}

void import_return(const json& j) {
    if (!j.is_object()) refuse("", "a return is a JSON object");
    const json& forms = member(j, "forms", "");
    if (!forms.is_array() || forms.empty()) refuse("", "\"forms\" must list the return's forms");
    const json& first = forms.at(0);
    const int t = number_member(first, "type", "form 1");
    if (!main_type(t)) refuse("form 1", "the first form is the main form, NJ-1040 or NJ-1040NR");
    // The main form may leave out its copy number, which then counts as 1; supporting forms must
    // give theirs.
    const int copy = first.contains("copy") ? number_member(first, "copy", "form 1") : 1;
    if (copy != 1) refuse(copy_where(t, copy), "a return has one main form, copy 1");
    if (first.contains("parent") && !first.at("parent").is_null()) {
        refuse(copy_where(t, 1), "the main form has no parent");
    }
    // The checks above run before anything is changed, so a refusal up to here leaves the return
    // in memory alone. From this line on it is taken apart and rebuilt, and a refusal leaves it
    // half built.
    zap_values();
    empty_return(static_cast<int16_t>(t));
    set_addr(t);
    clear_fields(static_cast<int16_t>(t));
    set_values(t, 0, first, copy_where(t, 1));
    // Entry 0 was the main form. The others are added in list order, each able to serve as parent
    // to those after it.
    for (std::size_t k = 1; k < forms.size(); ++k) add_copy(forms.at(k), k);

    if (j.contains("description"))
        set_text_value(cdesc, j.at("description"), desc_bytes, "description");
    // The five amounts start at zero and stay so when the JSON has no "results".
    std::memset(fSAVE, 0, sizeof(int32_t) * 5);
    if (j.contains("results")) {
        const json& r = j.at("results");
        if (!r.is_array() || r.size() != 5) refuse("results", "must list five amounts");
        for (std::size_t k = 0; k < 5; ++k) {
            const json& v = r.at(k);
            // number_text checks only the shape of the amount; one with too many digits is caught
            // by the overflow flag of stof below.
            if (!v.is_string() || !number_text(v.get<std::string>(), '$')) {
                refuse("results", "must list five amounts");
            }
            bool overflow = false;
            fSAVE[k] = stof(v.get<std::string>().c_str(), '$', &overflow);
            if (overflow) refuse("results", "an amount does not fit");
        }
    }
    // The main form is current at the end, as after loading.
    if (!make_current(t, 0)) refuse(copy_where(t, 1), message_text());
}

}  // namespace

std::string field_name(int t, int f) {
    const auto map = field_map(t);
    if (f < 0 || static_cast<std::size_t>(f) >= map.size()) return "";
    const FieldSpec& s = map[static_cast<std::size_t>(f)];
    std::string n = s.member;
    if (s.element >= 0) n += "[" + std::to_string(s.element) + "]";
    // field_index gives one field for a member and element. Any other field that bears the same
    // pair gets its page added, as in "ltot@2", so that the two names differ.
    if (field_index(t, s.member, s.element) != f) {
        n += "@" + std::to_string(setpage(static_cast<int16_t>(t), static_cast<int16_t>(f)));
    }
    return n;
}

int find_field(int t, const std::string& name) {
    // A name begins with its member, which holds neither '[' nor '@': only the fields of that
    // member, and of that element when the name gives one, can bear it, so the names of no
    // others are made.
    const std::size_t member_end = std::min(name.find_first_of("[@"), name.size());
    const std::string_view member(name.data(), member_end);
    // -1 stands for a name without an element, the same mark the field map uses.
    int element = -1;
    if (member_end < name.size() && name[member_end] == '[') {
        element = 0;
        for (std::size_t k = member_end + 1; k < name.size() && name[k] != ']'; ++k) {
            // The limit keeps a long number from overflowing: "[99999999]" reaches 9999 after four
            // digits and is given up at the fifth.
            if (name[k] < '0' || name[k] > '9' || element > 1000) return -1;
            element = element * 10 + (name[k] - '0');
        }
    }
    const auto map = field_map(t);
    for (std::size_t f = 0; f < map.size(); ++f) {
        if (map[f].element != element || member != map[f].member) continue;
        // The full name has the last word, as the parse above is loose: "[01]" gives element 1,
        // but the field's name has "[1]", so it does not match. A wrong page or a missing bracket
        // fails in the same way.
        if (field_name(t, static_cast<int>(f)) == name) return static_cast<int>(f);
    }
    return -1;
}

// The walk makes the copies current one after another and does not return to the one that was
// current before. Import reads back only part of the result: the index, form name, level and
// summary are there for the reader.
ordered_json return_to_json() {
    ordered_json j;
    j["format"] = "nj91 return";
    j["version"] = 1;
    j["file"] = trimmed(cfile, 8);
    j["description"] = to_utf8(trimmed(cdesc, desc_bytes).c_str(), desc_bytes);
    ordered_json forms = ordered_json::array();
    for (int i = 0; i <= ctr5 && i < max_actforms; ++i) {
        const table5& e = actforms[i];
        const int t = e.aform;
        ordered_json jf;
        jf["index"] = i;
        jf["form"] = form_name(t);
        jf["type"] = t;
        jf["copy"] = e.copy;
        jf["level"] = e.lvl;
        std::string parent_line;
        if (!main_type(t)) {
            // The parent's line by its name: the parent's screens are loaded for it.
            const int pi = entry_of(e.supf, e.supc);
            // The parent's screens are loaded before make_current below, which then loads this
            // form's own again; the other way round, actd would describe the parent when the
            // values are read.
            if (pi >= 0 && load_forms(static_cast<int16_t>(e.supf)) == 1) {
                parent_line = field_name(e.supf, e.supl);
            }
            jf["parent"] = {{"form", form_name(e.supf)},
                            {"type", e.supf},
                            {"copy", e.supc},
                            {"line", parent_line}};
        }
        jf["id"] = to_utf8(trimmed(e.formid, formid_width).c_str(), formid_width);
        ordered_json fields = ordered_json::object();
        ordered_json marks = ordered_json::array();
        if (make_current(t, i)) {
            // f indexes both the loaded fields and the field map, so the shorter of the two sets
            // the end.
            const int n = std::min(field_count(t), static_cast<int>(field_map(t).size()));
            for (int f = 0; f < n; ++f) {
                const table1a& d = actd[f];
                const std::string name = field_name(t, f);
                // A name with a page belongs to a field that repeats another, so its value is not
                // written again. Its override mark still is.
                const bool repeated = name.find('@') != std::string::npos;
                if (!repeated && d.uval != nullptr && !empty_value(d)) fields[name] = value_text(d);
                if (actp[f] & override_bit) marks.push_back(name);
            }
        }
        jf["fields"] = fields;
        jf["overrides"] = marks;
        forms.push_back(jf);
    }
    // The amounts keep the order of fSAVE, which is the order import_return stores them in.
    ordered_json results = ordered_json::array();
    for (int k = 0; k < 5; ++k) results.push_back(amount_text(fSAVE[k]));
    j["results"] = results;
    j["summary"] = {{"tax", amount_text(f40.tottax)},
                    {"balance_due", amount_text(f40.balancedue)},
                    {"overpaid", amount_text(f40.overpaid)}};
    j["forms"] = forms;
    return j;
}

std::string return_to_csv() {
    const ordered_json j = return_to_json();
    std::string out = "form,type,copy,parent_form,parent_copy,parent_line,field,value,override\n";
    for (const auto& jf : j["forms"]) {
        // The first six columns are the same for every row of a form, so they are made once and
        // put before each field.
        std::string head = csv_cell(jf["form"].get<std::string>()) + "," +
                           std::to_string(jf["type"].get<int>()) + "," +
                           std::to_string(jf["copy"].get<int>()) + ",";
        if (jf.contains("parent")) {
            const auto& p = jf["parent"];
            head += csv_cell(p["form"].get<std::string>()) + "," +
                    std::to_string(p["copy"].get<int>()) + "," +
                    csv_cell(p["line"].get<std::string>()) + ",";
        } else {
            // The main form has no parent, and its three parent columns stay empty to keep the
            // rows aligned.
            head += ",,,";
        }
        std::vector<std::string> marked;
        for (const auto& m : jf["overrides"]) marked.push_back(m.get<std::string>());
        const auto is_marked = [&](const std::string& n) {
            return std::find(marked.begin(), marked.end(), n) != marked.end();
        };
        for (const auto& [name, v] : jf["fields"].items()) {
            out += head + csv_cell(name) + "," + csv_cell(v.get<std::string>()) + "," +
                   (is_marked(name) ? "O" : "") + "\n";
        }
        // A marked field without a value had no row above; it gets one here with an empty value,
        // so no mark is lost.
        for (const std::string& n : marked) {
            if (!jf["fields"].contains(n)) out += head + csv_cell(n) + ",,O\n";
        }
    }
    return out;
}

bool return_from_json(const json& j, std::string* error) {
    // Both kinds of failure end as false with a text: a Refusal from the checks here, or an
    // exception of the JSON library itself.
    try {
        import_return(j);
        return true;
    } catch (const Refusal& r) {
        *error = r.text;
    } catch (const json::exception& e) {
        *error = e.what();
    }
    return false;
}

}  // namespace nj::cli
