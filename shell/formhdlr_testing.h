#pragma once
// Fixture of the form handler's and the calculator's tests: temporary drives with the program's
// own data files in C:\NJ91 (the menu screens and the catalogue as shipped), a form-screen file
// of small forms built here from the field maps, the headless console, and a return started as
// the submenu starts one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/scnfile.h"
#include "forms/model.h"
#include "forms/support.h"
#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "platform/screenbuf.h"
#include "screen/ctools.h"
#include "screen/editor.h"
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "shell/begin1.h"
#include "shell/formhdlr.h"
#include "shell/settings.h"
#include "shell/taxmenu.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "tax/njrecalc.h"
#include "testing/drives.h"
#include "testing/screens.h"
#include "testing/startup.h"

namespace nj::testing {

// How one field of a test form differs from the plain field its member asks for.
struct FieldLook {
    char letter = 0;        // 0: A for a text, B for a box, I for a 16-bit value, $ for an amount
    int len = 0;            // 0: the member's width (texts at most 20), 4 for I, 10 for amounts
    std::string label;      // validation code or line label
    int supform = -1;       // form type that may support the line; -1 none
    bool computed = false;  // a "C" three columns to its left marks a computed line
    bool skip = false;

    FieldLook& as(char l) { return letter = l, *this; }
    FieldLook& wide(int n) { return len = n, *this; }
    FieldLook& labelled(std::string text) { return label = std::move(text), *this; }
    FieldLook& supported_by(int type) { return supform = type, *this; }
    FieldLook& marked_computed() { return computed = true, *this; }
    FieldLook& skipped() { return skip = true, *this; }
};
inline FieldLook look() {
    return FieldLook{};
}

// A form of `count` fields of `type`'s field map (from field 0), on pages that start at the given
// field indices; each page has two columns of fields (one when a field is wider than 25), with the
// member's name as text before each field.
inline scn::Screen test_form(int type, int count, const std::vector<int>& page_starts,
                             const std::map<int, FieldLook>& looks = {}) {
    const auto map = field_map(type);
    scn::Screen s;
    for (std::size_t p = 0; p < page_starts.size(); ++p) {
        const int from = page_starts[p];
        const int to = p + 1 < page_starts.size() ? page_starts[p + 1] : count;
        scn::Page page;
        page.number = static_cast<unsigned char>(p + 1);
        std::vector<scn::Text> texts;
        texts.push_back(
            scn::Text{23, 2, scn::kind_text,
                      "Test form " + std::to_string(type) + " page " + std::to_string(p + 1)});
        std::vector<FieldLook> fl;
        bool wide = false;
        for (int i = from; i < to; ++i) {
            FieldLook l = looks.count(i) ? looks.at(i) : FieldLook{};
            const FieldSpec& f = map[static_cast<std::size_t>(i)];
            if (l.letter == 0) {
                l.letter = f.store == Store::text  ? 'A'
                           : f.store == Store::box ? 'B'
                           : f.store == Store::i16 ? 'I'
                                                   : '$';
            }
            if (l.len == 0) {
                l.len = f.store == Store::text  ? std::min(f.size - 1, 20)
                        : f.store == Store::box ? 1
                        : f.store == Store::i16 ? 4
                                                : 10;
            }
            wide = wide || l.len > 25;
            fl.push_back(l);
        }
        const int columns = wide ? 1 : 2;
        std::vector<scn::Field> fields;
        for (int k = 0; k < to - from; ++k) {
            const FieldLook& l = fl[static_cast<std::size_t>(k)];
            const int row = 3 + k / columns;
            const int base = k % columns == 0 ? 2 : 41;
            const int col = base + 12;
            EXPECT_LE(row, 22) << "test form " << type << " page " << p + 1 << " is too long";
            std::string name = map[static_cast<std::size_t>(from + k)].member;
            texts.push_back(scn::Text{static_cast<unsigned char>(row),
                                      static_cast<unsigned char>(base), scn::kind_text,
                                      name.substr(0, 8)});
            if (l.computed) {
                texts.push_back(scn::Text{static_cast<unsigned char>(row),
                                          static_cast<unsigned char>(col - 3), scn::kind_text,
                                          "C"});
            }
            scn::Field fd;
            fd.row = static_cast<unsigned char>(row);
            fd.col = static_cast<unsigned char>(col);
            fd.type = static_cast<unsigned char>(scn::kind_of_letter(l.letter));
            fd.length = static_cast<unsigned char>(l.len | (l.skip ? 0x80 : 0));
            if (l.supform >= 0 || !l.label.empty()) {
                fd.supform = static_cast<unsigned char>(l.supform < 0 ? 0 : l.supform);
            }
            if (!l.label.empty()) fd.label = l.label;
            fields.push_back(fd);
        }
        // Texts first, then the fields, as the screen compiler stores a page.
        page.items.reserve(texts.size() + fields.size());
        for (const scn::Text& t : texts) page.items.emplace_back(std::in_place_type<scn::Text>, t);
        for (const scn::Field& f : fields) {
            page.items.emplace_back(std::in_place_type<scn::Field>, f);
        }
        s.pages.push_back(std::move(page));
    }
    return s;
}

// Field indices of the test NJ-1040 that the tests use.
namespace f1040 {
constexpr int yname = 0, yssn = 2, filstat = 11, exy = 13, exs = 14, resfrom = 27;
constexpr int line14 = 32, line15a = 33, line15b = 34, line16 = 35, line17 = 36, line18 = 37;
constexpr int months = 29, line26c = 49, tottax = 63;
}  // namespace f1040

// The test forms: NJ-1040 (64 fields on 3 pages), NJ-1040NR (50 fields on 2 pages), Schedule A,
// the first items of a detail list, the first employer of an NJ-2450.
inline std::array<std::optional<scn::Screen>, form_types> test_forms() {
    std::array<std::optional<scn::Screen>, form_types> forms;
    using namespace f1040;
    forms[FT_1040] = test_form(FT_1040, 64, {0, 20, 42},
                               {
                                   {yssn, look().labelled("P4")},
                                   {filstat, look().labelled("F1")},
                                   {resfrom, look().wide(8).labelled("MDY")},
                                   {line15a, look().as('Z')},
                                   {line15b, look().as('X')},
                                   {line16, look().as('N')},
                                   {line17, look().wide(6)},
                                   {line18, look().labelled("18").supported_by(FT_LIST)},
                                   {line26c, look().marked_computed()},
                                   {tottax, look().marked_computed()},
                               });
    forms[FT_1040NR] = test_form(FT_1040NR, 50, {0, 25}, {{filstat, look().labelled("F1")}});
    forms[FT_SCHA] = test_form(FT_SCHA, 7, {0});
    forms[FT_LIST] = test_form(FT_LIST, 9, {0},
                               {{0, look().wide(40)}, {1, look().skipped()}, {2, look().wide(40)}});
    forms[FT_2450] = test_form(FT_2450, 8, {0}, {{0, look().labelled("EE")}});
    return forms;
}

class HandlerTest : public ::testing::Test, public HeadlessScreen {
  protected:
    void SetUp() override {
        register_shell();
        plat::console_start_headless();
        plat::headless_on_dry(nullptr);
        plat::arena_reset();
        reset_screens();
        forget_return();
        insert_mode = 0;
        monitor = 'C';
        default_colours();
        std::string why;
        ASSERT_TRUE(install_program(&why)) << why;
        if (!shipped_forms_) {
            td.write(std::string("C/NJ91/") + formscr,
                     bytes_of(scn::write_form_file(test_forms())));
        }
        curdrive = 2;
        std::strcpy(curpath, "C:\\NJ91");
        parm_defaults();
        tempmethod = 2;
        whole_dol = 'N';
        auto_skip = 'N';
        ASSERT_EQ(init_forms(), 1);
        alloc_space();
        fill(cfile, ' ', 8);
        cfile[8] = '\0';
        fill(cdesc, ' ', 25);
        cdesc[25] = '\0';
        std::strcpy(screen, menuscr);
        ASSERT_EQ(load_forms(0), 1);
        duser[0].uval = dummyfld;
        build_fname(tempname, d_work, "TEMP!", formext);
    }
    void TearDown() override {
        plat::headless_on_dry(nullptr);
        temp_discard();
    }

    // An empty return of main form `type` in entry 0, as a new return starts it.
    static void start_return(int type) {
        // A run that stopped for want of keys may have left other menu screens in slot 0.
        std::strcpy(screen, menuscr);
        form[0].inuse = 0;
        ASSERT_EQ(load_forms(0), 1);
        duser[0].uval = dummyfld;
        errflag = 0;
        insert_mode = 0;
        zap_values();
        zap_table4();
        ASSERT_TRUE(begin_main_form(type));
    }

    // Adds a copy of supporting form `type` at the end of the table, attached to line `line`
    // of the main form, whichever form is current; answers its index.
    static int add_copy(int type, int line) {
        unsigned char* const current = actp;
        actp = p1040;
        const int i = append_copy(type, actforms[0].aform, 1, 1, line, line, "   ");
        actp = current;
        return i;
    }

    // The form handler on entry `index` with these keys queued: true when it is still running
    // (waiting for the next key) once they are used; its answer in *answer when it ended.
    static bool handler_runs(int index, std::initializer_list<int> k, int* answer = nullptr) {
        plat::headless_push_keys(k);
        int got = -1;
        const bool dry = runs_dry([&] { got = form_handler(static_cast<int16_t>(index)); });
        if (answer) *answer = got;
        return dry;
    }

    static std::string message_text(int n) { return std::string(msg_body(n)); }

    // The page number shown at the right of the status row.
    static int page_number() { return std::atoi(row(24).substr(71, 2).c_str()); }
    // The field of the page shown whose place the cursor is at; -1 when none.
    static int cursor_field(int type) {
        const auto& v = plat::vscreen();
        const int p = page_number();
        if (p < 1 || p > max_page) return -1;
        for (int i = form[type].dpg[p]; i < form[type].dpg[p + 1] && i < field_count(type); ++i) {
            if (dsupp[i].drow == v.cursor_row && dsupp[i].dcol == v.cursor_col) return i;
        }
        return -1;
    }
    // The text shown in field `fld` of the loaded tax form.
    static std::string shown(int fld) {
        return cells(dsupp[fld].drow, dsupp[fld].dcol, dsupp[fld].len);
    }

    testing::TempDrives td;
    bool shipped_forms_ = false;  // true: the form screens as shipped instead of the test forms
};

}  // namespace nj::testing
