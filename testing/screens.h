#pragma once
// What the tests of every folder from screen/ up share about the screen: small screen streams
// built with the screen-file writer (so that each test shows its own case), reading the headless
// screen and feeding its keyboard, the supporting types' data slots, and the fixture of the
// screen toolkit's own tests (temporary drives, the headless console, fresh screen state).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "formats/scnfile.h"
#include "platform/arena.h"
#include "platform/headless.h"
#include "platform/screenbuf.h"
#include "screen/ctools.h"
#include "screen/loader.h"
#include "screen/messages.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/settings.h"
#include "testing/drives.h"

namespace nj::testing {

// Items of a screen stream.
inline scn::Item text(int row, int col, const std::string& bytes, int type = scn::kind_text) {
    return scn::Text{static_cast<unsigned char>(row), static_cast<unsigned char>(col),
                     static_cast<unsigned char>(type), bytes};
}
inline scn::Item choice(int row, int col, const std::string& bytes, int style = 2) {
    return text(row, col, bytes, scn::kind_choice | (style << 4));
}
inline scn::Item fld(int row, int col, int type, int length,
                     std::optional<unsigned char> supform = std::nullopt,
                     std::optional<std::string> label = std::nullopt) {
    return scn::Field{static_cast<unsigned char>(row),
                      static_cast<unsigned char>(col),
                      static_cast<unsigned char>(type),
                      static_cast<unsigned char>(length),
                      supform,
                      label};
}
inline scn::Page page(int number, std::vector<scn::Item> items) {
    return scn::Page{static_cast<unsigned char>(number), std::move(items)};
}
inline scn::Screen screen_of(std::vector<scn::Page> pages) {
    scn::Screen s;
    s.pages = std::move(pages);
    return s;
}
inline std::string bytes_of(const std::vector<unsigned char>& v) {
    return {v.begin(), v.end()};
}

// A catalogue of the eleven form types, form k named "F<k>" and described "Form <k>".
inline std::string catalogue_text() {
    scn::Catalogue cat;
    for (int k = 0; k < form_types; ++k) {
        cat.lines.push_back({"F" + std::to_string(k), "Form " + std::to_string(k), "N",
                             k == FT_LIST ? "50" : (k == FT_2450 ? "2" : "1")});
    }
    return bytes_of(scn::write_catalogue(cat));
}

// A packed record member as a plain value, for comparisons.
inline constexpr int32_t val(int32_t v) {
    return v;
}
// The bytes of a record.
inline unsigned char* bytes(void* p) {
    return static_cast<unsigned char*>(p);
}

// The screen as the user sees it and the keys the user types, for any fixture.
struct HeadlessScreen {
    static std::string row(int r) { return plat::vscreen().row_text(r); }
    // `n` characters of a row from a column.
    static std::string cells(int r, int col, int n) { return row(r).substr(col - 1, n); }
    static unsigned char attr_at(int r, int col) { return plat::vscreen().attr(r, col); }
    // The message area of the status line (columns 1-53) without the blanks around its text.
    static std::string status_text() {
        const std::string s = row(24).substr(0, 53);
        const std::size_t a = s.find_first_not_of(' ');
        if (a == std::string::npos) return "";
        return s.substr(a, s.find_last_not_of(' ') - a + 1);
    }

    static void keys(std::initializer_list<int> k) { plat::headless_push_keys(k); }
    static void type_text(const std::string& text) {
        for (char c : text) plat::headless_push_key(static_cast<unsigned char>(c));
    }
    // Runs `body` until it waits for a key that is not queued; false when it ended by itself.
    static bool runs_dry(const std::function<void()>& body) {
        try {
            body();
        } catch (const plat::HeadlessDry&) {
            return true;
        }
        return false;
    }
};

// The data slots of the supporting types, one after another in one block of the arena as
// start-up places them (form[k].fldseg and fldoff set, the sizes those of form[k].fldsize).
// Answers the block, or nullptr when the arena has no room.
inline unsigned char* place_data_slots(std::size_t* size = nullptr) {
    uint32_t sum = 0;
    for (int k = FT_SCHA; k < form_types; ++k) sum += form[k].fldsize;
    const uint16_t seg = plat::dos_alloc(static_cast<uint16_t>(sum / 16 + 1), nullptr);
    if (seg == 0) return nullptr;
    uint16_t off = 0;
    for (int k = FT_SCHA; k < form_types; ++k) {
        form[k].fldseg = seg;
        form[k].fldoff = off;
        off = static_cast<uint16_t>(off + form[k].fldsize);
    }
    if (size) *size = sum;
    return plat::arena_ptr(seg, 0, sum);
}

// Temporary drives (C: current, at its root), the headless console, colour defaults and every
// screen table forgotten.
class ScreenTest : public ::testing::Test, public HeadlessScreen {
  protected:
    void SetUp() override {
        plat::console_start_headless();
        monitor = 'C';
        default_colours();
        reset_screens();
        plat::arena_reset();
        mem_start = 0;
        mem_avail = 0;
        for (int k = 0; k < form_types; ++k) std::memset(&form[k], 0, sizeof form[k]);
        std::memset(duser, 0, sizeof duser);
        std::memset(dsupp, 0, sizeof dsupp);
        std::memset(tuser, 0, sizeof tuser);
        std::memset(tsupp, 0, sizeof tsupp);
        std::memset(puser, 0, sizeof puser);
        clear_key();
        eop_key = 0;
        page_adv = 0;
        errflag = 0;
        whole_dol = 'N';
        auto_skip = 'N';
        std::strcpy(screen, menuscr);
    }

    // A memory block of `paragraphs` for parked screens.
    void give_memory(uint16_t paragraphs) {
        const uint16_t seg = plat::dos_alloc(paragraphs, nullptr);
        ASSERT_NE(seg, 0);
        mem_start = seg;
        mem_avail = static_cast<int16_t>(paragraphs);
    }

    // Writes a menu-screen file into the current directory of C: (or another drive's root).
    void write_menu(const char* name, const scn::Screen& s, char drive = 'C') {
        td.write(std::string(1, drive) + "/" + name, bytes_of(scn::write_screen(s)));
    }
    // Writes the form-screen file with the given screens (index k = form k).
    void write_forms(const std::array<std::optional<scn::Screen>, form_types>& screens,
                     char drive = 'C') {
        td.write(std::string(1, drive) + "/" + formscr, bytes_of(scn::write_form_file(screens)));
    }
    // Writes the catalogue and a form-screen file, then reads them as start-up does.
    void start_forms(const std::array<std::optional<scn::Screen>, form_types>& screens) {
        td.write(std::string("C/") + form_file, catalogue_text());
        write_forms(screens);
        ASSERT_EQ(init_forms(), 1);
    }
    // Loads a menu-screen file into slot 0.
    void load_menu(const scn::Screen& s) {
        write_menu(menuscr, s);
        std::strcpy(screen, menuscr);
        form[0].inuse = 0;
        ASSERT_EQ(load_forms(0), 1);
    }

    testing::TempDrives td;
};

// The screen toolkit's fixture with the form sizes of the records and the supporting types' data
// slots placed and empty, u, f40 and the active-form table cleared.
class SlotsTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        set_fldsize();
        block = place_data_slots(&block_size);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0, block_size);
        datainbuff = 0;
        std::memset(&u, 0, sizeof u);
        std::memset(&f40, 0, sizeof f40);
        std::memset(actforms, 0, sizeof actforms);
    }

    // The data slot of a supporting type.
    unsigned char* slot(int type) const { return block + form[type].fldoff; }

    unsigned char* block = nullptr;
    std::size_t block_size = 0;
};

}  // namespace nj::testing
