#pragma once
// Fixture of the tests of supporting forms, copy selection and deletion: the program's own form
// catalogue and main menu screens, a form-screen file made from the field maps (every field of
// every form on pages of 18, the supported lines of the support table and a few lines that take
// detail lists, lists under lists included), the data slots, a temporary work file, and a new
// return. The copies the lists open are recorded instead of edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "forms/callbacks.h"
#include "forms/njchgdsp.h"
#include "forms/support.h"
#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/globals.h"
#include "state/settings.h"
#include "tax/njrecalc.h"
#include "testing/screens.h"
#include "testing/startup.h"

namespace nj::testing {

// A line that names a supporting form on the test screens.
struct SupportedLine {
    int type;
    int field;
    unsigned char supform;
    const char* label;
};
inline constexpr SupportedLine supported_lines[] = {
    {FT_1040, 60, FT_SCHA, "33"},   {FT_1040, 37, FT_SCHB, "18"},    {FT_1040, 42, FT_SCHC, "21"},
    {FT_1040, 48, FT_WS1, "26b"},   {FT_1040, 90, FT_ES, "ES"},      {FT_1040, 72, FT_2450, "40"},
    {FT_1040, 73, FT_2450, "41"},   {FT_1040, 39, FT_WS2, "19b"},    {FT_1040, 32, FT_LIST, "14"},
    {FT_1040, 33, FT_LIST, "15a"},  {FT_1040NR, 91, FT_SCHB, "45"},  {FT_1040NR, 95, FT_SCHC, "49"},
    {FT_1040NR, 50, FT_ES, "ES"},   {FT_1040NR, 53, FT_2450, "25"},  {FT_1040NR, 54, FT_2450, "26"},
    {FT_1040NR, 80, FT_WS2, "40b"}, {FT_1040NR, 32, FT_LIST, "14a"}, {FT_SCHA, 1, FT_LIST, "1"},
    {FT_SCHB, 3, FT_LIST, "1"},     {FT_LIST, 4, FT_LIST, "1"},      {FT_LIST, 6, FT_LIST, "2"},
    {FT_2450, 5, FT_LIST, "A"},
};

inline const SupportedLine* supported_line(int type, int field) {
    for (const SupportedLine& s : supported_lines) {
        if (s.type == type && s.field == field) return &s;
    }
    return nullptr;
}

constexpr int fields_per_page = 18;

// The screens of form `type`: every field of its map, in order, 18 to a page.
inline scn::Screen form_screen(int type) {
    const auto map = field_map(type);
    std::vector<scn::Page> pages;
    for (std::size_t i = 0; i < map.size(); ++i) {
        const int p = static_cast<int>(i) / fields_per_page;
        if (static_cast<int>(pages.size()) <= p) {
            pages.push_back(page(
                p + 1,
                {text(2, 2, "Form " + std::to_string(type) + " page " + std::to_string(p + 1))}));
        }
        int kind = scn::kind_money;
        int width = 12;
        switch (map[i].store) {
            case Store::text:
                kind = scn::kind_A;
                width = std::min(map[i].size - 1, 40);
                break;
            case Store::box:
                kind = scn::kind_B;
                width = 1;
                break;
            case Store::i16:
                kind = scn::kind_I;
                width = 5;
                break;
            case Store::i32:
                break;
        }
        const int row = 3 + static_cast<int>(i) % fields_per_page;
        if (const SupportedLine* s = supported_line(type, static_cast<int>(i))) {
            pages.back().items.push_back(fld(row, 30, kind, width, s->supform, s->label));
        } else {
            pages.back().items.push_back(fld(row, 30, kind, width));
        }
    }
    return screen_of(std::move(pages));
}

inline std::string embedded(const char* name) {
    for (const plat::EmbeddedFile& f : plat::embedded_files()) {
        if (std::strcmp(f.name, name) == 0) {
            return std::string(reinterpret_cast<const char*>(f.data), f.size);
        }
    }
    ADD_FAILURE() << name << " is not built into the program";
    return {};
}

// The copies the lists opened, in order.
inline std::vector<int> opened;
inline int record_opening(int16_t index) {
    opened.push_back(index);
    return 27;
}

// Everything a refused addition must leave as it was.
struct Snapshot {
    std::vector<unsigned char> table;
    int16_t count = 0;
    std::vector<unsigned char> counts;
    std::vector<unsigned char> status;
    bool operator==(const Snapshot&) const = default;
};

class SupportTest : public ScreenTest {
  public:
    void SetUp() override { start({}); }

    // Starts with every form in the screen file except those in `missing`.
    void start(const std::set<int>& missing) {
        ScreenTest::SetUp();
        td.write(std::string("C/") + form_file, embedded("NJFORMS.S91"));
        td.write(std::string("C/") + menuscr, embedded("NJSCRN1.S91"));
        std::array<std::optional<scn::Screen>, form_types> screens;
        for (int t = FT_1040; t < form_types; ++t) {
            if (!missing.count(t)) screens[t] = form_screen(t);
        }
        write_forms(screens);
        ASSERT_EQ(init_forms(), 1);
        std::strcpy(screen, menuscr);
        form[0].inuse = 0;
        ASSERT_EQ(load_forms(0), 1);

        // The data slots of the supporting types, then room to park form screens.
        ASSERT_NE(place_data_slots(), nullptr);
        give_memory(3000);

        std::filesystem::create_directories(td.host("C/TAX"));
        std::strcpy(d_work, "C:\\TAX");
        std::strcpy(d_returns, "C:\\TAX");
        std::strcpy(tempname, "C:\\TAX\\TEMP!.S91");
        temp_reset();
        tempmethod = 2;
        tempfl = static_cast<int16_t>(temp_open());
        ASSERT_GT(tempfl, 0);

        std::memset(&u, 0, sizeof u);
        std::memset(&f40, 0, sizeof f40);
        for (int t = 0; t < form_types; ++t) {
            if (unsigned char* s = status_array(t)) std::memset(s, 0, status_bytes);
        }
        std::memset(actforms, 0, sizeof actforms);
        std::memset(fSAVE, 0, sizeof fSAVE);
        unwatch_all();
        opened.clear();
        register_shell_callbacks({record_opening, nullptr, nullptr});
        menufld = 0;
        f8_choice = 0;
    }

    void TearDown() override {
        register_shell_callbacks(saved_callbacks);
        temp_discard();
        temp_reset();
    }

    // A new, empty return of main form `type`, as the main menu starts one.
    void new_return(int type) {
        for (int k = FT_1040; k < form_types; ++k) {
            form[k].inuse = form[k].firstcpy = form[k].lastcpy = form[k].copyinmem = 0;
        }
        ASSERT_TRUE(begin_main_form(type));
    }

    // Opens the copy at `index` as the form handler does; false when its values cannot be had.
    static bool open(int index) {
        const int t = actforms[index].aform;
        if (load_forms(static_cast<int16_t>(t)) != 1) return false;
        set_addr(t);
        if (form[t].copyinmem == 0 && t != FT_1040 && t != FT_1040NR) {
            init_input(static_cast<int16_t>(t));
        }
        return load_data(t, index) == 1;
    }

    // F6 on `field` of the copy at `index`, with `keys` queued for a copy list.
    static int f6(int index, int field, std::initializer_list<int> keys = {}) {
        EXPECT_TRUE(open(index));
        plat::headless_push_keys(keys);
        return chg_display(static_cast<int16_t>(index), static_cast<int16_t>(field));
    }

    static Snapshot snapshot() {
        Snapshot s;
        const auto* t = reinterpret_cast<const unsigned char*>(actforms);
        s.table.assign(t, t + sizeof actforms);
        s.count = ctr5;
        for (int k = 0; k < form_types; ++k) {
            s.counts.insert(s.counts.end(), {form[k].inuse, form[k].firstcpy, form[k].lastcpy});
        }
        for (int k = 0; k < form_types; ++k) {
            if (const unsigned char* a = status_array(k))
                s.status.insert(s.status.end(), a, a + status_bytes);
        }
        return s;
    }

    // Adds n detail lists on line 14 of the main form.
    static void add_lists(int n) {
        for (int k = 0; k < n; ++k) {
            ASSERT_TRUE(open(0));
            ASSERT_GT(newentry(FT_LIST, 0, 32), 0);
        }
    }

    // n characters of the screen from (row, col), as the program wrote them (code page 437).
    static std::string chars(int row, int col, int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += static_cast<char>(scr_getc(row, col + k));
        return s;
    }
    // The painted text of field `fld` of slot 0.
    static std::string shown(int fld) {
        const table1a& d = duser[fld];
        return chars(d.drow, d.dcol, d.len);
    }

    // Rows of the screen holding `text`.
    static int rows_with(const std::string& text) {
        int n = 0;
        for (int r = 1; r <= 25; ++r) n += row(r).find(text) != std::string::npos;
        return n;
    }

  protected:
    shell_callbacks saved_callbacks = registered_shell_callbacks();
};

}  // namespace nj::testing
