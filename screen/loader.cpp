#include "screen/loader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "formats/scnfile.h"
#include "platform/arena.h"
#include "platform/dos.h"
#include "platform/startup.h"
#include "screen/ctools.h"
#include "screen/fname.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "state/globals.h"
#include "state/msgtext.h"

namespace nj {

uint16_t mem_start = 0;
int16_t mem_avail = 0;

char name_buff[name_buff_bytes];
char desc_buff[desc_buff_bytes];
// Once set, drive B is tried first for the rest of the run: docs/fidelity.md, "Screens, menus ...".
char drive_b_flag = ' ';

namespace {

constexpr const char* drive_b = "B:";
constexpr int nj2450 = FT_2450;
constexpr unsigned char nj2450_copy_limit = 2;  // only two result pairs exist
// A screen stream longer than this is not a screen file.
constexpr std::size_t max_stream_bytes = 4u << 20;
// Nor is a catalogue longer than this, or a form-screen file.
constexpr std::size_t max_catalogue_bytes = 64u << 10;
constexpr std::size_t max_form_file_bytes = 4u << 20;

char empty_text[1] = "";

// Why the program file last refused could not be used. Within one load the first place looked
// in is the one reported, unless the file was missing there and found damaged in the next. The
// file's name is kept as the load gave it and the message made only when it is asked for: most
// refused loads are looked past (the file is sought again on drive B:, or the screen is skipped),
// and each message names the file where the host keeps it, a resolution of its path.
std::string problem;
std::string problem_file;
std::string problem_what;
// The byte at which a damaged file's reader stopped, when `problem_what` is its reason.
std::size_t problem_offset = 0;
bool problem_damage = false;
bool problem_missing = false;
bool problem_noted = false;
bool problem_made = false;

void begin_problems() {
    problem_noted = false;
    problem_made = false;
    problem.clear();
    problem_missing = false;
}

// Whether a problem of the kind would be kept: the first noted, unless that one was a missing
// file and this one is not.
bool keeps_problem(bool missing) {
    return !problem_noted || (problem_missing && !missing);
}

void note_problem(const char* fname, const std::string& what, bool missing) {
    if (!keeps_problem(missing)) return;
    problem_file = fname;
    problem_what = what;
    problem_damage = false;
    problem_missing = missing;
    problem_noted = true;
    problem_made = false;
}

// A damaged file's reason and place, kept as they are: the text is made with the message.
void note_damage(const char* fname, const scn::ParseError& err) {
    if (!keeps_problem(false)) return;
    note_problem(fname, err.message, false);
    problem_offset = err.offset;
    problem_damage = true;
}

// Room each form's label area claimed at its first load.
std::size_t label_room[form_types];
// Text storage bytes the loaded screens of each form use.
std::size_t text_used[form_types];

// The tax form whose parked screens the shared arrays hold unchanged (0 when none): parking
// that form again has nothing to copy. Only the loaders write the arrays' descriptors and texts.
int16_t arrays_parked = 0;
// The values each parked form's fields were bound to, kept beside its parked screens so that
// taking them back does not bind every field afresh; `values_parked` when they are that form's.
void* parked_values[form_types][max_fields];
bool values_parked[form_types];
ParkingCounts parking;

// Each form's parked descriptors as swap_in last read them (and bound them to parked values),
// beside the parked bytes it read them from. The descriptors follow from those bytes and the text
// storage's size alone, so while the bytes in the memory block are the same the reading is taken
// from here in two copies; the bytes are compared at every taking back, so whatever wrote into the
// block is seen.
// No member has an initializer of its own: the table starts zero as static data does, with no
// constructor writing its eleven entries (some 150 KB) in every process that never prints.
struct ReadBack {
    std::size_t texts;
    std::size_t nt;
    std::size_t nf;
    bool held;
    bool bound;  // d holds the values last parked with the form, as in `values`
    unsigned char items[max_texts * parked_text_bytes];
    unsigned char descs[max_fields * parked_field_bytes];
    textitem t[max_texts];
    table1a d[max_fields];
    void* values[max_fields];
};
ReadBack read_back[form_types];

bool read_back_holds(const ReadBack& r, std::size_t texts, std::size_t nt, std::size_t nf,
                     const unsigned char* a, const unsigned char* d) {
    return r.held && r.texts == texts && r.nt == nt && r.nf == nf &&
           (nt == 0 || std::memcmp(r.items, a, nt * parked_text_bytes) == 0) &&
           (nf == 0 || std::memcmp(r.descs, d, nf * parked_field_bytes) == 0);
}

// A command reads the form-screen file whole once, when init_forms reads its index, and loads its
// forms' screens from those bytes (each checked whole as it is loaded); the interactive program
// reads the file again at each load. Never destroyed: a static's destructor would run code of its
// own at every exit, for nothing.
struct KeptFile {
    std::string name;  // as the file was read by
    std::vector<unsigned char> bytes;
};
KeptFile* kept_form_file = nullptr;

// The file name on drive B.
void on_drive_b(char (&out)[plat::kMaxDosPath + 1], const char* name) {
    build_fname(out, drive_b, name, "");
}

// Appends to `out` the bytes of an open file from where it stands to its end, or `cap` bytes
// when it is longer: a page first, read into a page of the stack and appended at the size that
// came (a small file, as a screen stream or the catalogue is, costs one read and no room made
// and cleared beyond its own), then blocks that grow with what came, read straight into `out`,
// so that a larger one costs a few reads. A read that answers less than it asked for has reached
// the end of the file. False when a read fails.
bool read_rest(int handle, std::size_t cap, std::vector<unsigned char>& out) {
    if (out.size() < cap) {
        unsigned char page[4096];
        const std::size_t want = std::min(cap - out.size(), sizeof page);
        const int32_t n = plat::dos_read(handle, page, static_cast<uint32_t>(want));
        if (n < 0) return false;
        out.insert(out.end(), page, page + n);
        if (static_cast<std::size_t>(n) < want) return true;
    }
    while (out.size() < cap) {
        const std::size_t had = out.size();
        const std::size_t want = std::min(cap - had, std::max<std::size_t>(4096, 3 * had));
        out.resize(had + want);
        const int32_t n = plat::dos_read(handle, out.data() + had, static_cast<uint32_t>(want));
        out.resize(had + static_cast<std::size_t>(n < 0 ? 0 : n));
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < want) break;
    }
    return true;
}

// The bytes of a file just opened from `offset` to its end (at most max_stream_bytes + 1).
bool read_from(int handle, int32_t offset, std::vector<unsigned char>& out) {
    // A file just opened stands at its start.
    if (offset != 0 && plat::dos_lseek(handle, offset, 0) != offset) return false;
    out.clear();
    return read_rest(handle, max_stream_bytes + 1, out);
}

// At most `cap` bytes from the start of a file; false when it cannot be opened or read (and
// noted as a problem of the file).
bool read_file(const char* fname, std::size_t cap, std::vector<unsigned char>& out) {
    const int h = plat::dos_open(fname, plat::kOpenRead);
    if (h < 0) {
        note_problem(fname, "missing", true);
        return false;
    }
    out.clear();
    const bool ok = read_rest(h, cap, out);
    plat::dos_close(h);
    if (!ok) note_problem(fname, "cannot be read", false);
    return ok;
}

// The bytes of the screen stream of a file at an offset, in a buffer kept from one reading to
// the next (a screen is parsed into storage of its own before the next stream is read, and a
// load reads one stream at a time, so the buffer keeps its room instead of being made for every
// load); nullptr when the file cannot be opened, positioned or read, or its stream is longer than
// a screen file can be.
const std::vector<unsigned char>* read_stream(const char* fname, int32_t offset) {
    static std::vector<unsigned char>& bytes = *new std::vector<unsigned char>;
    const int h = plat::dos_open(fname, plat::kOpenRead);
    if (h < 0) {
        note_problem(fname, "missing", true);
        return nullptr;
    }
    const bool ok = read_from(h, offset, bytes);
    plat::dos_close(h);
    if (!ok || bytes.size() > max_stream_bytes) {
        note_problem(fname, ok ? "longer than a screen file can be" : "cannot be read", false);
        bytes.clear();
        return nullptr;
    }
    return &bytes;
}

// The screen stream of a file at an offset, parsed within the limits; nullopt when the file
// cannot be opened or positioned, or its stream does not fit.
std::optional<scn::Screen> read_screen(const char* fname, int32_t offset, const scn::Limits& lim,
                                       bool announce) {
    std::span<const unsigned char> stream;
    if (kept_form_file != nullptr && kept_form_file->name == fname) {
        // As from the disk: nothing from an offset at or past the end.
        const std::vector<unsigned char>& kept = kept_form_file->bytes;
        const auto at = static_cast<std::size_t>(offset);
        if (at < kept.size()) stream = std::span(kept).subspan(at);
    } else {
        const std::vector<unsigned char>* read = read_stream(fname, offset);
        if (read == nullptr) return std::nullopt;
        stream = *read;
    }
    if (announce) flash_msg("Working. Please wait...");
    scn::ParseError err;
    auto screen_read = scn::parse_screen(stream, lim, err);
    if (!screen_read) {
        err.offset += static_cast<std::size_t>(offset);
        note_damage(fname, err);
        if (announce) clear_status_line();
    }
    return screen_read;
}

// The label bytes of the screen stream at the start of a file, read as read_screen reads it
// (the same problems noted) without building the screen.
std::optional<std::size_t> read_label_bytes(const char* fname, const scn::Limits& lim) {
    const std::vector<unsigned char>* bytes = read_stream(fname, 0);
    if (bytes == nullptr) return std::nullopt;
    scn::ParseError err;
    const auto labels = scn::screen_label_bytes(*bytes, lim, err);
    if (!labels) note_damage(fname, err);
    return labels;
}

// Label bytes of a menu-screen file (0 when it cannot be read), looked for where slot 0's files
// are looked for.
std::size_t menu_label_bytes(const char* name) {
    const scn::Limits lim{scn::menu_text_room, scn::label_pool};
    auto labels = read_label_bytes(name, lim);
    if (!labels) {
        char b[plat::kMaxDosPath + 1];
        on_drive_b(b, name);
        labels = read_label_bytes(b, lim);
    }
    return labels ? *labels : 0;
}

// Slot 0's label area is claimed once, with room for the labels of whichever menu-screen file
// has the most, so that switching files never writes over the labels of the tax forms. The file
// `loaded`, just read whole with `loaded_labels` bytes of labels, is not read again when it is the
// one that menu_label_bytes would read first.
std::size_t menu_label_claim(const char* loaded, std::size_t loaded_labels) {
    std::size_t most = 0;
    for (const char* name : {menuscr, printscr, optscr}) {
        const std::size_t n =
            std::strcmp(name, loaded) == 0 ? loaded_labels : menu_label_bytes(name);
        if (n > most) most = n;
    }
    return most;
}

std::size_t pool_free() {
    return static_cast<std::size_t>(dlabel + label_pool_bytes - lblptr);
}

// Whether `bytes` are those of the built-in data file `name`.
bool same_as_builtin(const char* name, const std::vector<unsigned char>& bytes) {
    for (const plat::EmbeddedFile& f : plat::builtin_files()) {
        if (std::strcmp(f.name, name) != 0) continue;
        return f.size == bytes.size() &&
               (f.size == 0 || std::memcmp(f.data, bytes.data(), f.size) == 0);
    }
    return false;
}

// Whether every field of a tax form's screens has its member in the form's field map, of a kind
// and size that the field's letter and width fit: painting, the field editor and init_input reach
// the member through the descriptor.
bool fits_field_map(int16_t k, const scn::Screen& s) {
    const auto map = field_map(k);
    const auto fields = s.all_fields();
    if (fields.size() > map.size()) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!letter_fits(map[i], fields[i]->letter(), fields[i]->len())) return false;
    }
    return true;
}

// What makes a parsed catalogue unusable: every form type needs its line, with a short name and
// a description of printable characters (an empty or blanked file would leave the forms without
// names). Empty when it is usable.
std::string catalogue_problem(const scn::Catalogue& cat) {
    if (cat.lines.size() != static_cast<std::size_t>(form_types)) {
        return "damaged: " + std::to_string(cat.lines.size()) +
               " complete lines, where every one of " + std::to_string(form_types) +
               " form types needs its own";
    }
    for (std::size_t k = 0; k < cat.lines.size(); ++k) {
        const scn::CatalogueLine& line = cat.lines[k];
        // The line's words are made only for a line at fault.
        const auto where = [k] { return "damaged: line " + std::to_string(k + 1) + ": "; };
        for (const std::string* text : {&line.name, &line.desc}) {
            if (text->find_first_not_of(' ') == std::string::npos) {
                return where() + (text == &line.name ? "no short name" : "no description");
            }
            for (const char c : *text) {
                const auto b = static_cast<unsigned char>(c);
                if (b < 0x20 || b == 0x7F || b == 0xFF) {
                    return where() + "a control byte in the short name or description";
                }
            }
        }
    }
    return {};
}

void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}
unsigned get16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

}  // namespace

void reset_screens() {
    for (int k = 0; k < form_types; ++k) {
        table4& f = form[k];
        f.labeloff = nullptr;
        f.textseg = f.textoff = f.tarrseg = f.tarroff = f.dataseg = f.dataoff = 0;
        f.buffsize = 0;
        f.lpg = f.dsize = f.tsize = 0;
        std::memset(f.dpg, 0, sizeof f.dpg);
        std::memset(f.tpg, 0, sizeof f.tpg);
        label_room[k] = 0;
        text_used[k] = 0;
        values_parked[k] = false;
    }
    arrays_parked = 0;
    form[0].inuse = 0;
    lblptr = dlabel;
    drive_b_flag = ' ';
    frminmem = 0;
}

bool load_catalogue(const unsigned char* data, std::size_t size, std::string* why) {
    scn::ParseError err;
    const auto cat = scn::parse_catalogue({data, size}, err);
    const std::string problem_found =
        !cat ? "damaged at byte " + std::to_string(err.offset) + ": " + err.message
             : catalogue_problem(*cat);
    if (!problem_found.empty()) {
        if (why) *why = problem_found;
        return false;
    }
    char* names = name_buff;
    char* descs = desc_buff;
    for (std::size_t k = 0; k < cat->lines.size(); ++k) {
        const scn::CatalogueLine& line = cat->lines[k];
        table4& f = form[k];
        f.name = names;
        std::memcpy(names, line.name.c_str(), line.name.size() + 1);
        names += line.name.size() + 1;
        f.longdesc = descs;
        std::memcpy(descs, line.desc.c_str(), line.desc.size() + 1);
        descs += line.desc.size() + 1;
        f.worksheet = line.worksheet();
        // 0 and 1 both mean a single copy; the wage statement has room for two copies' results.
        f.maxcopy = line.maxcopy() == 0 ? 1 : line.maxcopy();
        if (static_cast<int>(k) == nj2450 && f.maxcopy > nj2450_copy_limit) {
            f.maxcopy = nj2450_copy_limit;
        }
    }
    return true;
}

int16_t init_forms(FormCheck check) {
    for (int k = 0; k < form_types; ++k) {
        std::memset(&form[k], 0, sizeof form[k]);
        form[k].name = empty_text;
        form[k].longdesc = empty_text;
    }

    // The catalogue: line k describes form type k.
    begin_problems();
    bool read = false;
    for (int attempt = 0; attempt < 2 && !read; ++attempt) {
        char b[plat::kMaxDosPath + 1];
        if (attempt == 1) on_drive_b(b, form_file);
        const char* name = attempt == 0 ? form_file : b;
        std::vector<unsigned char> bytes;
        if (!read_file(name, max_catalogue_bytes, bytes)) continue;
        std::string why;
        read = load_catalogue(bytes.data(), bytes.size(), &why);
        if (!read) note_problem(name, why, false);
    }
    if (!read) abend(msg_not_installed, load_problem());

    // The offsets of the form screens, in a file whose every screen stream can be read (so that
    // a damaged file is found now, not when a form is opened). A command keeps the file's bytes
    // for its loads; one it cannot read whole, or longer than a form-screen file, gives it the
    // index alone, and its loads read the file as the interactive program's do.
    begin_problems();
    delete kept_form_file;
    kept_form_file = nullptr;
    std::optional<scn::FormIndex> index;
    for (int attempt = 0; attempt < 2 && !index; ++attempt) {
        char b[plat::kMaxDosPath + 1];
        if (attempt == 1) on_drive_b(b, formscr);
        const char* name = attempt == 0 ? formscr : b;
        std::vector<unsigned char> bytes;
        const bool every = check == FormCheck::every_screen;
        bool whole = read_file(name, max_form_file_bytes + 1, bytes);
        if (whole && bytes.size() > max_form_file_bytes) {
            if (every) {
                note_problem(name, "longer than a form-screen file can be", false);
                continue;
            }
            whole = false;
        }
        if (!whole && (every || !read_file(name, scn::index_size, bytes))) continue;
        scn::ParseError err;
        // A file that is byte for byte the built-in one passes the whole check, as the built-in
        // one does: only its index is read.
        const bool check_all = every && !same_as_builtin(formscr, bytes);
        if (auto checked =
                check_all ? scn::check_form_file(bytes, err) : scn::parse_index(bytes, err)) {
            index = checked;
            if (!every && whole) kept_form_file = new KeptFile{name, std::move(bytes)};
        } else {
            note_damage(name, err);
        }
    }
    if (!index) abend(msg_not_installed, load_problem());
    for (int k = 1; k < form_types; ++k) form[k].scroffset = index->offset(k);
    set_fldsize();
    return 1;
}

int16_t load_screen(int16_t k, const char* fname) {
    if (k < 0 || k >= form_types) return 0;
    table4& f = form[k];
    const bool first_load = f.labeloff == nullptr;
    const scn::Limits lim{k == 0 ? scn::menu_text_room : scn::form_text_room,
                          first_load ? pool_free() : label_room[k]};
    const int32_t offset = k == 0 ? 0 : f.scroffset;
    if (offset < 0) return 0;
    auto screen_read = read_screen(fname, offset, lim, true);
    if (!screen_read) return 0;
    const scn::Screen& s = *screen_read;
    if (k != 0 && !fits_field_map(k, s)) {
        note_problem(fname,
                     "damaged: the fields of form " + std::to_string(k) + " do not fit its record",
                     false);
        clear_status_line();
        return 0;
    }

    // A form's label area is claimed at its first load and reused by its later loads; every
    // menu-screen file writes slot 0's from its start: docs/fidelity.md, "Screens, menus ...".
    if (first_load) {
        std::size_t room = s.label_bytes();
        if (k == 0) {
            const std::size_t most = menu_label_claim(fname, room);
            if (most > room) room = most < pool_free() ? most : pool_free();
        }
        f.labeloff = lblptr;
        label_room[k] = room;
        lblptr += room;
    }
    table1a* fields = slot_fields(k);
    textitem* texts = slot_texts(k);
    char* store = k == 0 ? buff_scr : buff_supp;
    if (k != 0) arrays_parked = 0;
    char* labels = f.labeloff;
    int nf = 0;
    int nt = 0;
    std::size_t used = 0;
    for (const scn::Page& page : s.pages) {
        for (const scn::Item& item : page.items) {
            if (const auto* t = std::get_if<scn::Text>(&item)) {
                textitem& ti = texts[nt++];
                ti.trow = t->row_byte();
                ti.tcol = t->col;
                ti.tptr = store + used;
                std::memcpy(store + used, t->bytes.data(), t->bytes.size());
                used += t->bytes.size();
                store[used++] = 0;
            } else {
                const auto& fd = std::get<scn::Field>(item);
                table1a& d = fields[nf++];
                d.drow = fd.row;
                d.dcol = fd.col;
                d.dcode = fd.dcode();
                d.len = fd.len();
                d.supform = fd.supform_type();
                d.label = nullptr;
                if (fd.label) {
                    d.label = labels;
                    std::memcpy(labels, fd.label->data(), fd.label->size());
                    labels += fd.label->size();
                    *labels++ = 0;
                }
            }
        }
    }
    const scn::PageTables pt = scn::page_tables(s);
    std::memcpy(f.dpg, pt.dpg.data(), sizeof f.dpg);
    std::memcpy(f.tpg, pt.tpg.data(), sizeof f.tpg);
    f.lpg = pt.lpg;
    f.dsize = static_cast<unsigned char>(nf - 1);
    f.tsize = static_cast<unsigned char>(nt - 1);
    text_used[k] = used;
    if (k != 0) adr_form(k);
    clear_status_line();
    return 1;
}

const std::string& load_problem() {
    if (problem_noted && !problem_made) {
        std::string shown = problem_file;
        plat::ResolvedPath r;
        if (problem_file.find(':') == std::string::npos &&
            plat::resolve_path(problem_file.c_str(), &r) == 0) {
            shown = r.host;
        }
        problem = shown + ": ";
        if (problem_damage) problem += "damaged at byte " + std::to_string(problem_offset) + ": ";
        problem += problem_what;
        if (!problem_missing) {
            problem += " (delete it, and nj91 installs its own copy at its next start)";
        }
        problem_made = true;
    }
    return problem;
}

int16_t load_forms(int16_t k) {
    if (k < 0 || k >= form_types) return 0;
    begin_problems();
    set_addr(k);
    table4& f = form[k];
    char b[plat::kMaxDosPath + 1];
    if (k == 0) {
        if (f.inuse) return 1;
        char name[sizeof screen];
        new_str(name, screen, static_cast<int>(sizeof screen) - 1);
        shrink(name);
        int16_t r = load_screen(0, name);
        if (!r) {
            on_drive_b(b, name);
            r = load_screen(0, b);
            // Only a file found there sends later loads to drive B: one missing or damaged
            // everywhere must not take the form screens away from the current directory.
            if (r) drive_b_flag = 'B';
        }
        // Slot 0 counts as loaded only when a file was read, so that a failed start-up load is
        // tried again rather than answered 1 with no menu screens.
        if (r) f.inuse = 1;
        return r;
    }
    if (k == FT_1040 || k == FT_1040NR) f.inuse = 1;
    if (k == frminmem) return 1;
    if (frminmem > 0) swap_out(frminmem);
    int16_t r;
    if (f.textseg != 0) {
        swap_in(k);
        r = 1;
    } else {
        // The name on drive B is made only when that drive is looked at.
        const bool from_b = drive_b_flag == 'B';
        if (from_b) on_drive_b(b, formscr);
        r = load_screen(k, from_b ? b : formscr);
        if (!r) {
            if (!from_b) on_drive_b(b, formscr);
            r = load_screen(k, from_b ? formscr : b);
            if (r && !from_b) drive_b_flag = 'B';
        }
    }
    // A form whose screens could not be read is not in memory: the next load tries again.
    frminmem = static_cast<unsigned char>(r ? k : 0);
    return r;
}

int16_t use_screens(const char* name) {
    if (!screen_is(name)) {
        new_str(screen, name, static_cast<int>(sizeof screen) - 1);
        form[0].inuse = 0;
    }
    return load_forms(0);
}

bool command_screens(const char* name) {
    if (use_screens(name) == 1) return true;
    screens_refused();
    return false;
}

void screens_refused() {
    message(msg_not_installed);
    read_key();
    use_screens(menuscr);
}

void swap_out(int16_t k) {
    if (k < 1 || k >= form_types) return;
    table4& f = form[k];
    const std::size_t nf = static_cast<std::size_t>(field_count(k));
    const std::size_t nt = static_cast<std::size_t>(text_count(k));
    const std::size_t texts = text_used[k];
    const std::size_t items = nt * parked_text_bytes;
    const std::size_t descs = nf * parked_field_bytes;
    f.buffsize = static_cast<uint16_t>(texts);
    const std::size_t paras = (texts + items + descs + 15) / 16;
    const bool was_parked = f.textseg != 0;
    if (f.textseg == 0 && paras > 0 && mem_avail >= static_cast<int32_t>(paras)) {
        f.textseg = f.tarrseg = f.dataseg = mem_start;
        f.textoff = 0;
        f.tarroff = static_cast<uint16_t>(texts);
        f.dataoff = static_cast<uint16_t>(texts + items);
        mem_avail = static_cast<decltype(mem_avail)>(mem_avail - paras);
        mem_start = static_cast<decltype(mem_start)>(mem_start + paras);
    }
    if (f.textseg == 0) return;
    // The values go with the screens whenever they are this form's own.
    values_parked[k] = bound_form == k;
    if (values_parked[k]) {
        for (std::size_t i = 0; i < nf; ++i) parked_values[k][i] = dsupp[i].uval;
    }
    if (was_parked && arrays_parked == k) return;  // parked as they are
    unsigned char* t = plat::arena_ptr(f.textseg, f.textoff, texts);
    unsigned char* a = plat::arena_ptr(f.tarrseg, f.tarroff, items);
    unsigned char* d = plat::arena_ptr(f.dataseg, f.dataoff, descs);
    if ((texts && !t) || (items && !a) || (descs && !d)) return;
    if (texts) std::memcpy(t, buff_supp, texts);
    for (std::size_t i = 0; i < nt; ++i) {
        unsigned char* p = a + i * parked_text_bytes;
        p[0] = tsupp[i].trow;
        p[1] = tsupp[i].tcol;
        put16(p + 2, static_cast<unsigned>(tsupp[i].tptr - buff_supp));
    }
    for (std::size_t i = 0; i < nf; ++i) {
        unsigned char* p = d + i * parked_field_bytes;
        std::memset(p, 0, parked_field_bytes);
        p[0] = dsupp[i].drow;
        p[1] = dsupp[i].dcol;
        p[2] = dsupp[i].dcode;
        p[3] = dsupp[i].len;
        p[4] = dsupp[i].supform;
        put16(p + 5, dsupp[i].label ? static_cast<unsigned>(dsupp[i].label - dlabel) + 1 : 0);
    }
    ++parking.copied_out;
    arrays_parked = k;
}

ParkingCounts parking_counts() {
    return parking;
}

namespace {

// The text items and field descriptors of nt texts and nf fields parked at a and d, over a text
// storage of `texts` bytes, into tsupp and dsupp.
void read_descriptors(std::size_t texts, std::size_t nt, std::size_t nf, const unsigned char* a,
                      const unsigned char* d) {
    for (std::size_t i = 0; i < nt; ++i) {
        const unsigned char* p = a + i * parked_text_bytes;
        tsupp[i].trow = p[0];
        tsupp[i].tcol = p[1];
        const unsigned off = get16(p + 2);
        tsupp[i].tptr = off < texts ? buff_supp + off : empty_text;
    }
    for (std::size_t i = 0; i < nf; ++i) {
        const unsigned char* p = d + i * parked_field_bytes;
        dsupp[i].drow = p[0];
        dsupp[i].dcol = p[1];
        dsupp[i].dcode = p[2];
        dsupp[i].len = p[3];
        dsupp[i].supform = p[4];
        const unsigned lab = get16(p + 5);
        dsupp[i].label = lab && lab <= label_pool_bytes ? dlabel + lab - 1 : nullptr;
    }
}

}  // namespace

void swap_in(int16_t k) {
    if (k < 1 || k >= form_types) return;
    table4& f = form[k];
    if (f.textseg == 0) return;
    const std::size_t nf = static_cast<std::size_t>(field_count(k));
    const std::size_t nt = static_cast<std::size_t>(text_count(k));
    const std::size_t texts = f.buffsize;
    const std::size_t items = nt * parked_text_bytes;
    const std::size_t descs = nf * parked_field_bytes;
    const unsigned char* t = plat::arena_ptr(f.textseg, f.textoff, texts);
    const unsigned char* a = plat::arena_ptr(f.tarrseg, f.tarroff, items);
    const unsigned char* d = plat::arena_ptr(f.dataseg, f.dataoff, descs);
    if ((texts && !t) || (items && !a) || (descs && !d) || texts > sizeof buff_supp) return;
    if (texts) std::memcpy(buff_supp, t, texts);
    text_used[k] = texts;
    ReadBack& rb = read_back[k];
    if (read_back_holds(rb, texts, nt, nf, a, d)) {
        if (nt) std::memcpy(tsupp, rb.t, nt * sizeof(textitem));
        if (nf) std::memcpy(dsupp, rb.d, nf * sizeof(table1a));
        // The reading holds the values it was last bound to; while those are the ones parked
        // now, the descriptors come back bound.
        if (values_parked[k] && rb.bound &&
            (nf == 0 || std::memcmp(rb.values, parked_values[k], nf * sizeof(void*)) == 0)) {
            ++parking.taken_back;
            bound_form = k;
            arrays_parked = k;
            return;
        }
    } else {
        read_descriptors(texts, nt, nf, a, d);
        rb.texts = texts;
        rb.nt = nt;
        rb.nf = nf;
        if (nt) std::memcpy(rb.items, a, nt * parked_text_bytes);
        if (nf) std::memcpy(rb.descs, d, nf * parked_field_bytes);
        if (nt) std::memcpy(rb.t, tsupp, nt * sizeof(textitem));
        if (nf) std::memcpy(rb.d, dsupp, nf * sizeof(table1a));
        rb.held = true;
    }
    ++parking.taken_back;
    rb.bound = values_parked[k];
    if (values_parked[k]) {
        for (std::size_t i = 0; i < nf; ++i) dsupp[i].uval = parked_values[k][i];
        bound_form = k;
        if (nf) std::memcpy(rb.d, dsupp, nf * sizeof(table1a));
        if (nf) std::memcpy(rb.values, parked_values[k], nf * sizeof(void*));
    } else {
        ++parking.bound_afresh;
        adr_form(k);
    }
    arrays_parked = k;
}

void init_input(int16_t k) {
    if (k < 0 || k >= form_types) return;
    clear_fields(k);
    if (k == FT_1040 || k == FT_1040NR) init_1040();
}

void clear_fields(int16_t k) {
    if (k < 0 || k >= form_types) return;
    const table1a* fields = slot_fields(k);
    unsigned char* status = status_array(k);
    const int n = field_count(k);
    for (int i = 0; i < n; ++i) {
        const table1a& d = fields[i];
        if (status) status[i] = 0;
        switch (decode_type(d.dcode)) {
            case 'A':
                if (char* s = fld_text(d)) {
                    std::memset(s, ' ', d.len);
                    s[d.len] = 0;
                }
                break;
            case 'B':
                if (char* s = fld_text(d)) *s = ' ';
                break;
            case 'Y':
                if (char* s = fld_text(d)) *s = '_';
                break;
            case 'I':
                set_fld_int(d, 0);
                break;
            default:
                set_fld_long(d, 0);
                break;
        }
    }
}

}  // namespace nj
