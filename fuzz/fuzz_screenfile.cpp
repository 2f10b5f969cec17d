// Arbitrary bytes as a screen stream, a form catalogue and a form-screen file. Whatever is
// accepted must fit the program's tables and write back to exactly the bytes it was read from;
// whatever is refused must say where, inside the data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/scnfile.h"

namespace {

// Traps on the spot, and unlike assert it still does so in a build with NDEBUG defined.
void require(bool ok) {
    if (!ok) __builtin_trap();
}

// Parses one screen from the start of `in` under the given limits. A refusal must carry a message
// and an offset, which may equal the size when the fault lies at the end of the data.
void screen_stream(std::span<const unsigned char> in, const nj::scn::Limits& limits) {
    nj::scn::ParseError err;
    std::size_t used = 0;
    auto s = nj::scn::parse_screen(in, limits, err, &used);
    if (!s) {
        require(err.offset <= in.size() && !err.message.empty());
        return;
    }
    require(used <= in.size());
    require(s->field_count() <= nj::scn::max_fields && s->text_count() <= nj::scn::max_texts);
    require(s->text_bytes() <= limits.text_room && s->label_bytes() <= limits.label_room);
    require(nj::scn::check_screen(*s, limits).empty());
    for (const nj::scn::Page& p : s->pages) {
        require(p.number <= nj::scn::max_page);
        for (const nj::scn::Field* f : p.fields()) {
            require(f->len() <= nj::scn::max_field_width &&
                    f->supform_type() < nj::scn::form_types);
        }
    }
    // Only the first `used` bytes belong to the screen; what follows them is not compared. The
    // size check comes first because it keeps back[i] in range in the loop.
    const auto back = nj::scn::write_screen(*s);
    require(back.size() == used);
    for (std::size_t i = 0; i < used; ++i) require(back[i] == in[i]);
    const nj::scn::PageTables pt = nj::scn::page_tables(*s);
    require(pt.lpg <= nj::scn::max_page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> in(data, size);
    screen_stream(in, nj::scn::menu_limits);
    screen_stream(in, nj::scn::form_limits);
    // Room this small lets even short inputs run into the limits.
    screen_stream(in, nj::scn::Limits{64, 8});

    nj::scn::ParseError err;
    if (auto cat = nj::scn::parse_catalogue(in, err)) {
        require(cat->lines.size() <= static_cast<std::size_t>(nj::scn::form_types));
        std::size_t names = 0, descs = 0;
        for (const auto& l : cat->lines) {
            // Each string counts one byte more than its length, so a name of 8 characters takes 9
            // of name_room.
            names += l.name.size() + 1;
            descs += l.desc.size() + 1;
        }
        require(names <= nj::scn::name_room && descs <= nj::scn::desc_room);
    } else {
        require(err.offset <= size);
    }

    if (auto file = nj::scn::parse_form_file(in, err, 100)) {
        // Starts at the same 100 handed to the parser, so label_pool must hold that amount plus
        // the labels of every screen present.
        std::size_t labels = 100;
        for (int k = 1; k < nj::scn::form_types; ++k) {
            const auto& s = file->screens[static_cast<std::size_t>(k)];
            if (!s) {
                // A form type with no screen must have offset 0 in the index.
                require(file->index.offset(k) == 0);
                continue;
            }
            require(s->text_bytes() <= nj::scn::form_text_room);
            labels += s->label_bytes();
        }
        require(labels <= nj::scn::label_pool);
    }
    return 0;
}
