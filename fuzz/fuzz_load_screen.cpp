// Arbitrary bytes as a menu-screen file, as the form-screen file and as the form catalogue. Every
// load answers 0 or 1 and never writes beyond the program's tables; whatever loads is painted
// page by page, its values reset, and its screens parked and brought back. A loaded screen is also
// bound to the values it edits, as the program binds it (the option and print windows to their
// settings, a tax form to its record), and typed into field by field: no screen file may make the
// field editor write past a value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "formats/scnfile.h"
#include "platform/arena.h"
#include "platform/headless.h"
#include "print/prtsetup.h"
#include "screen/editor.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "shell/settings.h"
#include "shell/sysopt.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "testing/drives.h"

namespace {

nj::testing::MemDrives* g_drives = nullptr;

// Eleven catalogue lines, so that init_forms reads the form-screen file under test.
const char kCatalogue[] =
    "MENU,Menus,N,1,\r\nNJ-1040,Resident,N,1,\r\nSCH A,Schedule A,N,1,\r\nSCH B,Schedule B,N,1,\r\n"
    "SCH C,Schedule C,N,1,\r\nLIST,List,N,50,\r\nWS1,Worksheet 1,Y,1,\r\nES,Estimated,Y,1,\r\n"
    "NR,Nonresident,N,1,\r\n2450,Wages,N,2,\r\nWS2,Worksheet 2,Y,1,\r\n";

void write(const char* name, const uint8_t* data, size_t size) {
    g_drives->write(std::string("C/") + name,
                    std::string(reinterpret_cast<const char*>(data), size));
}

// The memory block the tax forms' screens are parked in: taken from the arena once, and cleared
// for each input (a fresh arena for each input had the allocator clear and hand back 400 KB).
constexpr uint16_t kParkParagraphs = 40;
uint16_t g_park_seg = 0;

void fresh_state() {
    nj::reset_screens();
    // No binding is left over from the previous input's screens.
    std::memset(nj::duser, 0, sizeof nj::duser);
    std::memset(nj::dsupp, 0, sizeof nj::dsupp);
    if (g_park_seg == 0) {
        nj::plat::arena_reset();
        g_park_seg = nj::plat::dos_alloc(kParkParagraphs, nullptr);
    }
    unsigned char* park = nj::plat::arena_ptr(g_park_seg, 0, kParkParagraphs * 16);
    if (park == nullptr) std::abort();
    std::memset(park, 0, kParkParagraphs * 16);
    nj::mem_start = g_park_seg;
    nj::mem_avail = kParkParagraphs;
    nj::drive_b_flag = ' ';
}

// The form table as the fixed catalogue leaves it, taken at its first load and copied back for
// each form-screen input: the same table a fresh load of those lines gives, without parsing them
// again for every input (the catalogue's own reader is fuzzed by the catalogue inputs). Valid
// while the name and description buffers hold those lines: a catalogue input writes over them.
nj::table4 g_catalogued[nj::form_types];
bool g_catalogue_held = false;

void fixed_catalogue() {
    if (g_catalogue_held) {
        std::memcpy(nj::form, g_catalogued, sizeof g_catalogued);
        return;
    }
    for (nj::table4& f : nj::form) std::memset(&f, 0, sizeof f);
    const auto* cat = reinterpret_cast<const unsigned char*>(kCatalogue);
    if (!nj::load_catalogue(cat, sizeof kCatalogue - 1)) std::abort();
    std::memcpy(g_catalogued, nj::form, sizeof g_catalogued);
    g_catalogue_held = true;
}

void paint_all(int16_t k) {
    for (int16_t p = 0; p <= nj::max_page; ++p) {
        nj::scr_dsply(k, p, 1);
        if (k == 0) {
            const int c = nj::first_choice(p);
            if (c >= 0) {
                nj::next_choice(p, c);
                nj::prev_choice(p, c);
                nj::next_column(p, c);
            }
        }
    }
    nj::setpage(k, 300);
}

// Texts, text items and labels of the loaded slot lie inside their storage.
void check_slot(int16_t k) {
    const char* store = k == 0 ? nj::buff_scr : nj::buff_supp;
    const std::size_t room = k == 0 ? sizeof nj::buff_scr : sizeof nj::buff_supp;
    const nj::textitem* texts = nj::slot_texts(k);
    for (int i = 0; i < nj::text_count(k); ++i) {
        if (texts[i].tptr < store || texts[i].tptr >= store + room) std::abort();
    }
    const nj::table1a* fields = nj::slot_fields(k);
    for (int i = 0; i < nj::field_count(k); ++i) {
        const char* l = fields[i].label;
        if (l && (l < nj::dlabel || l >= nj::dlabel + sizeof nj::dlabel)) std::abort();
    }
    if (nj::lblptr > nj::dlabel + sizeof nj::dlabel) std::abort();
}

// Queues, for each of up to `fields` fields, a drive letter (which also passes a directory
// check) and a Tab, then a number and a Tab for each again.
void queue_typing(int fields) {
    for (int i = 0; i < fields && i < 40; ++i) nj::plat::headless_push_keys({'C', nj::K_TAB});
    for (int i = 0; i < fields && i < 40; ++i) {
        nj::plat::headless_push_keys({'1', '2', '.', '5', nj::K_TAB});
    }
}

// Runs `command` until the typed keys run out. Keys it left (a window that did not open reads
// none) are dropped, so that neither the next command nor the next input meets them.
template <typename F>
void until_dry(F command) {
    try {
        command();
    } catch (const nj::plat::HeadlessDry&) {
    }
    int key = 0;
    while (nj::plat::headless_pop(&key)) {
    }
}

// Every page of tax form k, bound to its record, typed into field by field.
void type_into_form(int16_t k) {
    nj::set_addr(k);
    for (int16_t p = 1; p <= nj::form[k].lpg && p < nj::max_page; ++p) {
        nj::clear_key();
        nj::eop_key = 0;
        nj::page_adv = 0;
        queue_typing(nj::form[k].dpg[p + 1] - nj::form[k].dpg[p]);
        until_dry([k, p] { nj::scr_hdlr(k, p); });
    }
}

// The windows that bind slot 0's fields to settings, each typed into (a window whose fields do
// not fit its settings does not open).
void type_into_windows() {
    void (*const windows[])() = {nj::drive_settings, nj::screen_colors, nj::preparer_info,
                                 nj::print_format, nj::set_printer_string};
    for (auto* window : windows) {
        queue_typing(12);
        until_dry(window);
    }
    nj::default_colours();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_drives == nullptr) {
        g_drives = &nj::testing::mem_drives();
        nj::plat::console_start_headless();
        nj::monitor = 'C';
        nj::default_colours();
    }
    if (size == 0) return 0;
    const int mode = data[0] % 3;
    ++data;
    --size;
    fresh_state();
    switch (mode) {
        case 0: {  // a menu-screen file
            write(nj::menuscr, data, size);
            std::strcpy(nj::screen, nj::menuscr);
            nj::form[0].inuse = 0;
            if (nj::load_forms(0) == 1) {
                check_slot(0);
                paint_all(0);
                nj::init_input(0);
                type_into_windows();
            }
            break;
        }
        case 1: {  // the form-screen file, its index padded to its full length
            std::string bytes(reinterpret_cast<const char*>(data), size);
            if (bytes.size() < 44) bytes.resize(44, '\0');
            g_drives->write(std::string("C/") + nj::formscr, bytes);
            // The offsets as start-up reads them, without its check of every stream (which ends
            // the program on a damaged file): the form loads meet whatever the file holds, as
            // they would a file damaged after start-up.
            fixed_catalogue();
            nj::scn::ParseError index_err;
            const auto index = nj::scn::parse_index(
                std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                index_err);
            // A file whose index cannot be read ends the program at start-up, with its message
            // (the reader itself is fuzz_screenfile's): only a readable one goes on to the loads.
            if (!index) break;
            for (int k = 1; k < nj::form_types; ++k) nj::form[k].scroffset = index->offset(k);
            nj::set_fldsize();
            for (int16_t k = 1; k < nj::form_types; ++k) {
                if (nj::load_forms(k) == 1) {
                    check_slot(k);
                    nj::init_input(k);
                    paint_all(k);
                    type_into_form(k);
                }
            }
            for (int16_t k = nj::form_types - 1; k >= 1; --k) {  // parked ones come back
                if (nj::load_forms(k) == 1) {
                    check_slot(k);
                    paint_all(k);
                }
            }
            break;
        }
        default: {  // the catalogue
            g_catalogue_held = false;
            for (nj::table4& f : nj::form) std::memset(&f, 0, sizeof f);
            if (nj::load_catalogue(data, size)) {
                for (const nj::table4& f : nj::form) {
                    if (f.name == nullptr) continue;
                    if (f.name < nj::name_buff || f.name >= nj::name_buff + sizeof nj::name_buff) {
                        std::abort();
                    }
                    if (f.longdesc < nj::desc_buff ||
                        f.longdesc >= nj::desc_buff + sizeof nj::desc_buff) {
                        std::abort();
                    }
                    if (f.maxcopy == 0) std::abort();
                }
                if (nj::form[nj::FT_2450].name && nj::form[nj::FT_2450].maxcopy > 2) std::abort();
            }
            break;
        }
    }
    return 0;
}
