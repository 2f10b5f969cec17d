#pragma once
// Fixture of the return-file tests: temporary drives with the program's menu screens and a form
// screen file whose fields follow the field maps one for one, the memory block and the temporary
// work file of a started program, and small helpers that build a return in memory the way the
// form handler does (main form, supporting copies attached to lines, values typed into fields).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/save.h"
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
#include "screen/fname.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/globals.h"
#include "state/settings.h"
#include "tax/njrecalc.h"
#include "testing/drives.h"
#include "testing/screens.h"
#include "testing/startup.h"

namespace nj::testing {

// The data code kind a generated screen gives each field: texts A, 16-bit counts I, amounts $,
// one-character boxes B, except the fields listed as yes/no boxes (Y).
inline unsigned char kind_for(const FieldSpec& f, bool yes_no) {
    switch (f.store) {
        case Store::text:
            return scn::kind_A;
        case Store::box:
            return yes_no ? scn::kind_Y : scn::kind_B;
        case Store::i16:
            return scn::kind_I;
        case Store::i32:
            return scn::kind_money;
    }
    return scn::kind_A;
}

// Fields shown as yes/no boxes on the generated screens.
inline const std::set<std::pair<int, int>>& yes_no_fields() {
    static const std::set<std::pair<int, int>> s = {
        {FT_1040, 30},  // ygub
        {FT_1040, 91},  // hrapply
        {FT_WS2, 0},    // qualify_you
    };
    return s;
}

// A text field's width on the generated screens: the member's room less its NUL.
inline int width_of(const FieldSpec& f) {
    if (f.store == Store::text) return f.size - 1;
    return f.store == Store::i32 ? 12 : (f.store == Store::i16 ? 4 : 1);
}

// The screens of tax form `type`: every field of its map in map order, 33 fields a page (so the
// detail list has its three pages), no texts beyond a title.
inline scn::Screen form_screen(int type) {
    const auto map = field_map(type);
    scn::Screen s;
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (i % 33 == 0) {
            scn::Page p;
            p.number = static_cast<unsigned char>(s.pages.size() + 1);
            p.items.push_back(scn::Text{1, 30, scn::kind_text, "Form"});
            s.pages.push_back(p);
        }
        const int k = static_cast<int>(i % 33);
        scn::Field f;
        f.row = static_cast<unsigned char>(3 + k % 18);
        f.col = static_cast<unsigned char>(k < 18 ? 2 : 42);
        f.type = kind_for(map[i], yes_no_fields().count({type, static_cast<int>(i)}) > 0);
        f.length = static_cast<unsigned char>(width_of(map[i]));
        s.pages.back().items.push_back(f);
    }
    return s;
}

// ---- The bytes of a return file, written out from the record layouts ------------------------

inline std::string le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string le32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return s;
}
// A text as a field of width `len` holds it: blank-padded, then its NUL.
inline std::string text_value(const std::string& t, std::size_t len) {
    return t + std::string(len - t.size(), ' ') + std::string(1, '\0');
}
inline std::string header(const std::string& date8, const std::string& time5,
                          const std::string& desc) {
    return le16(41) + "H" + date8 + time5 + desc;
}
// A form record: aform, copy, supf, supc, supl, supl2, suplabel[4], nextcpy, lvl, formid[21], the
// unused byte, diskadr.
inline std::string form_rec(int aform, int copy, int supf, int supc, int supl,
                            const std::string& label4, int nextcpy, int lvl, int32_t diskadr) {
    std::string s = le16(41) + "F";
    for (int b : {aform, copy, supf, supc, supl, supl}) s.push_back(static_cast<char>(b));
    s += label4;
    s.push_back(static_cast<char>(nextcpy));
    s.push_back(static_cast<char>(lvl));
    s += std::string(20, ' ') + std::string(1, '\0');
    s.push_back('\0');
    s += le32(diskadr);
    return s;
}
inline std::string data_rec(int fld, int code, int status, const std::string& value) {
    std::string s = le16(static_cast<unsigned>(7 + value.size())) + "D" + le16(fld);
    s.push_back(static_cast<char>(code));
    s.push_back(static_cast<char>(status));
    return s + value;
}
inline constexpr int A = 0x00, B = 0x01, Y = 0x02, I = 0x03, M = 0x05;  // data codes on the screens

class FilesTest : public ::testing::Test, public HeadlessScreen {
  protected:
    void SetUp() override {
        plat::console_start_headless();
        plat::headless_on_dry(nullptr);
        plat::arena_reset();
        reset_screens();
        forget_return();
        monitor = 'C';
        default_colours();

        // The form screens first: installing the program's files keeps a file already there.
        if (own_form_screens()) {
            std::array<std::optional<scn::Screen>, form_types> screens;
            for (int t = FT_1040; t < form_types; ++t) screens[t] = form_screen(t);
            td.write(std::string("C/NJ91/") + formscr, bytes_of(scn::write_form_file(screens)));
        }
        std::string error;
        ASSERT_TRUE(start_headless(&error)) << error;
        sort_yn = '2';
        display_desc = 'Y';
        whole_dol = 'N';
        auto_skip = 'N';
        set_returns_dir("C:\\NJ91\\RETURNS");
        ASSERT_EQ(opentempfl('2'), 1);
        zap_values();
        std::memcpy(date, "12/22/91", 9);
        std::memcpy(timebuf, "10:30", 6);
        sort_dir = 1;
        std::memset(fSAVE, 0, sizeof(int32_t) * 5);
    }
    // True: the tests' own form screens, one field of a known kind for every member of the maps;
    // false: the program's own RO91.S91.
    virtual bool own_form_screens() const { return true; }

    void TearDown() override {
        temp_discard();
        plat::set_fileops(nullptr);
    }

    // Points the returns directory at `dos_dir` (made when missing).
    void set_returns_dir(const char* dos_dir) {
        plat::dos_mkdir(dos_dir);
        pad_text(d_returns, dos_dir, 25);
    }
    static void pad_text(char* dest, const char* text, int width) {
        const std::size_t n = std::strlen(text);
        std::memcpy(dest, text, n);
        std::memset(dest + n, ' ', static_cast<std::size_t>(width) - n);
        dest[width] = '\0';
    }

    // ---- Building a return as the form handler does ----------------------------------------

    // An empty return of main form `type` in entry 0, made current.
    // The return of the golden file: an NJ-1040 with two NJ-2450 copies on its withholding line,
    // a Schedule A on line 31, and a detail list under the first NJ-2450's first wages.
    void build_return() {
        new_main(FT_1040);
        set_text(FT_1040, 0, "JOHN");
        set_text(FT_1040, 1, "SMITH");
        set_char(11, '2');  // filing status
        set_int(29, 12);    // months
        set_long(32, 5000000);
        set_long(34, -12345);  // a negative amount
        set_long(36, 700);
        p1040[36] = override_bit;
        set_char(91, 'Y');
        p1040[96] = override_bit;  // a blank text kept for its status byte

        const int w1 = add_copy(FT_2450, 0, 64, "38");
        set_char(0, '1');
        set_text(FT_2450, 1, "ACME");
        set_long(5, 3000000);
        const int w2 = add_copy(FT_2450, 0, 64, "38");
        set_char(0, '2');
        set_text(FT_2450, 1, "BETA CO");
        set_long(5, 150000);
        const int sa = add_copy(FT_SCHA, 0, 58, "31");
        set_text(FT_SCHA, 0, "NEW YORK");
        set_long(1, 100000);
        const int ls = add_copy(FT_LIST, w1, 5, "1a");
        set_long(1, 50000);
        set_text(FT_LIST, 2, "BONUS");
        set_text(FT_LIST, 3, "JANUARY");
        set_long(4, 50000);
        ASSERT_EQ(w1, 1);
        ASSERT_EQ(w2, 2);
        ASSERT_EQ(sa, 3);
        ASSERT_EQ(ls, 4);

        const int32_t results[5] = {111, 222, -333, 444, 555};
        std::memcpy(fSAVE, results, sizeof results);
        pad_text(cfile, "SMITH", 8);
        pad_text(cdesc, "SMITH FAMILY", 25);
        pad_text(save_dir, "C:\\NJ91\\RETURNS", 25);
    }

    static void new_main(int type) {
        zap_values();
        errflag = 0;
        ASSERT_TRUE(begin_main_form(type));
    }

    // Makes copy `index` current (its screens and values), as every caller of a copy does.
    static void open(int index) { ASSERT_TRUE(open_copy(index)); }

    // Adds a copy of `type` attached to field `line` (labelled `label`) of copy `parent`, and
    // leaves it current with empty values. Answers its active-form index.
    static int add_copy(int type, int parent, int line, const char* label) {
        const int index = nj::testing::add_copy(type, parent, line, label);
        EXPECT_GT(index, 0);
        return index;
    }

    // Values typed into fields of the current copy of form `type`.
    static void set_text(int type, int fld, const char* text) {
        table1a& d = dsupp[fld];
        ASSERT_EQ(decode_type(d.dcode), 'A');
        char* s = fld_text(d);
        const std::size_t n = std::strlen(text);
        ASSERT_LE(n, d.len);
        std::memset(s, ' ', d.len);
        std::memcpy(s, text, n);
        s[d.len] = 0;
        (void)type;
    }
    static void set_char(int fld, char c) { *fld_text(dsupp[fld]) = c; }
    static void set_int(int fld, int16_t v) { set_fld_int(dsupp[fld], v); }
    static void set_long(int fld, int32_t v) { set_fld_long(dsupp[fld], v); }

    // ---- Reading the state back ---------------------------------------------------------------

    // The bytes of every field of the current copy of `type` (its values as the screens show
    // them) and its status bytes: what a saved and loaded copy must give back.
    static std::string copy_image(int type) {
        std::string out;
        const int n = field_count(type);
        for (int i = 0; i < n; ++i) {
            const table1a& d = dsupp[i];
            const char letter = decode_type(d.dcode);
            const std::size_t size = letter == 'A'                    ? d.len + 1u
                                     : letter == 'B' || letter == 'Y' ? 1u
                                     : letter == 'I'                  ? 2u
                                                                      : 4u;
            out.append(static_cast<const char*>(d.uval), size);
            out.push_back(static_cast<char>(actp[i]));
        }
        return out;
    }
    // Every copy's entry (without its temporary-storage position) and image, in table order.
    static std::vector<std::string> return_image() {
        std::vector<std::string> out;
        for (int i = 0; i <= ctr5; ++i) {
            table5 e = actforms[i];
            e.diskadr = 0;
            std::string s(reinterpret_cast<const char*>(&e), sizeof e);
            open(i);
            s += copy_image(actforms[i].aform);
            out.push_back(s);
        }
        return out;
    }

    // ---- Screen and keys ---------------------------------------------------------------------

    // The host names in a folder below the drives' root, sorted, joined by blanks.
    std::string names(const std::string& rel) const {
        std::set<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(td.host(rel))) {
            found.insert(e.path().filename().string());
        }
        std::string out;
        for (const std::string& n : found) out += (out.empty() ? "" : " ") + n;
        return out;
    }

    testing::TempDrives td;
};

}  // namespace nj::testing
