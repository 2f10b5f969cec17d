// The PDF writer over cairo and fontconfig.
#include "printer/pdfwriter.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/cp437.h"

namespace nj::emu {

namespace {

// Draws pages of placed characters and bit images with cairo and hands the PDF's bytes to a
// caller's callback. Construction loads four faces, opens the stream surface and maps each byte
// value to text and a glyph; after that each page draws its images, then its text and underlines,
// on one shared context. A non-null `cr` marks a usable writer: a failed start and a finish both
// clear it, after which pages are ignored and closing fails. Cairo may still send bytes while the
// surface is finished, so the callback must stay usable until close returns.
static_assert(std::endian::native == std::endian::little,
              "cairo's 1-bit images pack their dots in the machine's byte order");

constexpr const char* kFamily = "DejaVu Sans Mono";
constexpr double kUnitsPerPoint = kUnitsPerInch / 72.0;
constexpr double kAdvanceEm = 1233.0 / 2048.0;  // the font's advance, in em
constexpr double kTextHeight = 10.0;            // points: the 9- and 24-pin letters' height

double pt(int32_t units) {
    return units / kUnitsPerPoint;
}

// A face of the font by its style name, matched through fontconfig; nullptr when the match is
// not the font wanted.
FcPattern* match_face(const char* style) {
    const std::string name = std::string(kFamily) + ":style=" + style;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (pat == nullptr) return nullptr;
    // Fontconfig needs both substitutions on the pattern before a match: the configuration's rules
    // first, then defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (m == nullptr) return nullptr;
    FcChar8* family = nullptr;
    // FcFontMatch answers with the nearest font even when the family is absent, so the family name
    // is compared. The style is not: a missing style can come back as another face of the same
    // family.
    if (FcPatternGetString(m, FC_FAMILY, 0, &family) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(family), kFamily) != 0) {
        FcPatternDestroy(m);
        return nullptr;
    }
    // The caller owns the pattern and must destroy it.
    return m;
}

}  // namespace

std::string pdf_font_file() {
    FcPattern* m = match_face("Book");
    if (m == nullptr) return "";
    FcChar8* file = nullptr;
    std::string f;
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
        // The string belongs to the pattern, so it is copied before the pattern is destroyed.
        f = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(m);
    return f;
}

struct PdfWriter::Impl {
    Output out;
    bool write_failed = false;
    std::string error;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    cairo_font_face_t* faces[4] = {};  // book, bold, oblique, bold oblique
    unsigned long glyph_index[4][256] = {};
    std::string utf8[256];
    int pages = 0;

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int n) {
        auto* self = static_cast<Impl*>(closure);
        // A refusal is remembered: the callback is not called again after it, however often cairo
        // tries, and finish() reports it.
        if (self->write_failed || !self->out(data, n)) {
            self->write_failed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    bool start() {
        const char* styles[4] = {"Book", "Bold", "Oblique", "Bold Oblique"};
        for (int k = 0; k < 4; ++k) {
            FcPattern* m = match_face(styles[k]);
            if (m == nullptr) {
                if (k == 0) {
                    error = std::string("the font ") + kFamily + " is not installed";
                    return false;
                }
                // Slot 1 is already filled when slot 3 needs it, if only with the book face. The
                // added reference lets the destructor release all four slots alike.
                faces[k] = cairo_font_face_reference(faces[k == 3 ? 1 : 0]);  // bold oblique: bold
                continue;
            }
            faces[k] = cairo_ft_font_face_create_for_pattern(m);
            FcPatternDestroy(m);
        }
        for (int b = 0; b < 256; ++b) utf8[b] = plat::cp437_utf8(static_cast<uint8_t>(b));
        utf8[0] = " ";
        // Letter size in points. page() sets the real size before it draws, so this one stays only
        // for a document without pages.
        surface = cairo_pdf_surface_create_for_stream(&Impl::write, this, 612, 792);
        cr = cairo_create(surface);
        // cairo_create on a failed surface still returns a context, one in an error state, so this
        // check covers the surface too.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            error = cairo_status_to_string(cairo_status(cr));
            return false;
        }
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "nj91");
        for (int k = 0; k < 4; ++k) {
            cairo_set_font_face(cr, faces[k]);
            cairo_set_font_size(cr, kTextHeight);
            cairo_scaled_font_t* sf = cairo_get_scaled_font(cr);
            for (int b = 0; b < 256; ++b) {
                cairo_glyph_t* g = nullptr;
                int n = 0;
                // Only a one-to-one mapping is taken. Otherwise the index stays 0, the font's
                // missing-glyph shape, and text() can still count on one glyph for each character.
                if (cairo_scaled_font_text_to_glyphs(
                        sf, 0, 0, utf8[b].data(), static_cast<int>(utf8[b].size()), &g, &n, nullptr,
                        nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
                    n == 1) {
                    glyph_index[k][b] = g[0].index;
                }
                cairo_glyph_free(g);
            }
        }
        return true;
    }

    // Splits the page's characters into groups of equal face and advance, since one cairo call
    // draws with one font matrix, then adds the underlines.
    void text(const Page& p) {
        std::vector<const Glyph*> gs;
        gs.reserve(p.glyphs.size());
        for (const Glyph& g : p.glyphs) gs.push_back(&g);
        const auto face = [](const Glyph* g) {
            // Gives the index into `faces` and `glyph_index`: bold adds 1 and italic 2, so bold
            // italic is 3.
            return (g->style & kBold ? 1 : 0) | (g->style & kItalic ? 2 : 0);
        };
        // Face and advance come first so that each group is contiguous for the loop below; y and x
        // then put its characters in row order.
        std::sort(gs.begin(), gs.end(), [&face](const Glyph* a, const Glyph* b) {
            if (face(a) != face(b)) return face(a) < face(b);
            if (a->advance != b->advance) return a->advance < b->advance;
            if (a->y != b->y) return a->y < b->y;
            return a->x < b->x;
        });
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        std::string chars;
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (std::size_t i = 0; i < gs.size();) {
            std::size_t j = i;
            const int f = face(gs[i]);
            const int32_t adv = gs[i]->advance;
            glyphs.clear();
            clusters.clear();
            chars.clear();
            for (; j < gs.size() && face(gs[j]) == f && gs[j]->advance == adv; ++j) {
                const Glyph& g = *gs[j];
                glyphs.push_back({glyph_index[f][g.ch], pt(g.x), pt(g.y)});
                const std::string& u = utf8[g.ch];
                chars += u;
                // Ties the character's UTF-8 bytes to its one glyph, which keeps the text readable
                // in the PDF. The clusters must add up to exactly the bytes and glyphs passed, or
                // cairo puts the context in an error state.
                clusters.push_back({static_cast<int>(u.size()), 1});
            }
            cairo_set_font_face(cr, faces[f]);
            cairo_matrix_t m;
            // Stretches only the width. An advance of 7.2 points gives 7.2 / 0.602, about 11.96
            // across, so each glyph advances 7.2 points again while the height stays 10.
            cairo_matrix_init_scale(&m, pt(adv) / kAdvanceEm, kTextHeight);
            cairo_set_font_matrix(cr, &m);
            cairo_show_text_glyphs(cr, chars.data(), static_cast<int>(chars.size()), glyphs.data(),
                                   static_cast<int>(glyphs.size()), clusters.data(),
                                   static_cast<int>(clusters.size()),
                                   static_cast<cairo_text_cluster_flags_t>(0));
            i = j;
        }
        // Underlines: one rule under each run of underlined cells that touch.
        std::vector<const Glyph*> ul;
        for (const Glyph& g : p.glyphs) {
            if (g.style & kUnderline) ul.push_back(&g);
        }
        std::sort(ul.begin(), ul.end(), [](const Glyph* a, const Glyph* b) {
            return a->y != b->y ? a->y < b->y : a->x < b->x;
        });
        for (std::size_t i = 0; i < ul.size();) {
            int32_t x0 = ul[i]->x;
            int32_t x1 = x0 + ul[i]->advance;
            std::size_t j = i + 1;
            // Cells that just meet are joined: after a cell at 0 with advance 72, one at 72
            // extends the rule to 144, while one at 73 starts a new rule.
            while (j < ul.size() && ul[j]->y == ul[i]->y && ul[j]->x <= x1) {
                // The maximum keeps the rule from shrinking when a narrower cell lies inside a
                // wider one.
                x1 = std::max(x1, ul[j]->x + ul[j]->advance);
                ++j;
            }
            cairo_rectangle(cr, pt(x0), pt(ul[i]->y) + 1.2, pt(x1 - x0), 0.6);
            i = j;
        }
        // Fills all the rules at once in the black set for the text, and empties the path for the
        // next page.
        cairo_fill(cr);
    }

    void image(const Bitmap& b) {
        // r0 and r1 count the rows of the band the bitmap holds, from its first row.
        const int32_t held = b.held_rows();
        // Starts as an empty box; r1 still at -1 after the scan means that no dot was set.
        int32_t r0 = held, r1 = -1, c0 = b.cols, c1 = -1;
        for (int32_t r = 0; r < held; ++r) {
            const uint8_t* row = b.bits.data() + static_cast<std::size_t>(r) * b.stride;
            for (int32_t k = 0; k < b.stride; ++k) {
                if (row[k] == 0) continue;
                r0 = std::min(r0, r);
                r1 = r;
                // Columns are trimmed by whole bytes, so c0 is always a multiple of 8 and rows can
                // be copied without shifting bits.
                c0 = std::min(c0, k * 8);
                c1 = std::max(c1, k * 8 + 7);
            }
        }
        if (r1 < 0) return;
        // The last byte may reach past the bitmap's edge. With 20 columns and dots only in byte 2,
        // the box is 16 to 23, cut to 19: w is 4 and one byte is copied per row.
        c1 = std::min(c1, b.cols - 1);
        const int w = c1 - c0 + 1;
        const int h = r1 - r0 + 1;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A1, w, h);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return;
        }
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        const int bytes = (w + 7) / 8;
        for (int r = 0; r < h; ++r) {
            // Cairo pads its rows to its own stride, so they are copied one by one. The leftmost
            // dot must be the lowest bit of its byte, as A1 has it on a little-endian machine.
            std::memcpy(data + static_cast<std::ptrdiff_t>(r) * stride,
                        b.bits.data() + static_cast<std::size_t>(r0 + r) * b.stride + c0 / 8,
                        static_cast<std::size_t>(bytes));
        }
        cairo_surface_mark_dirty(s);
        cairo_save(cr);
        // Adding first_row turns a row of the held band into a row of the sheet; c0 and r0 put
        // back what the trimming took off.
        cairo_translate(cr, pt(c0 * b.dot_w), pt((b.first_row + r0) * b.dot_h));
        cairo_scale(cr, pt(b.dot_w), pt(b.dot_h));
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // The dots act as a mask for black, so unset dots leave what is already on the page
        // untouched.
        cairo_mask(cr, pat);
        cairo_pattern_destroy(pat);
        cairo_restore(cr);
        cairo_surface_destroy(s);
    }

    void page(const Page& p) {
        if (cr == nullptr) return;
        // Cairo wants the size set before anything is drawn on the page.
        cairo_pdf_surface_set_size(surface, pt(p.width), pt(p.height));
        for (const Bitmap& b : p.images) image(b);
        text(p);
        cairo_show_page(cr);
        ++pages;
    }

    bool finish() {
        if (cr == nullptr) return false;
        if (pages == 0) cairo_show_page(cr);
        const cairo_status_t st = cairo_status(cr);
        cairo_destroy(cr);
        cr = nullptr;
        // Sends out the rest of the document through write(), so write_failed can be judged only
        // after this call.
        cairo_surface_finish(surface);
        const cairo_status_t sst = cairo_surface_status(surface);
        cairo_surface_destroy(surface);
        surface = nullptr;
        // Tested first because a refused write also shows up as a cairo error, with a less exact
        // message.
        if (write_failed) {
            error = "the PDF could not be written";
            return false;
        }
        if (st != CAIRO_STATUS_SUCCESS || sst != CAIRO_STATUS_SUCCESS) {
            error = cairo_status_to_string(st != CAIRO_STATUS_SUCCESS ? st : sst);
            return false;
        }
        return true;
    }

    ~Impl() {
        if (cr) cairo_destroy(cr);
        if (surface) {
            write_failed = true;  // nothing more goes out of a writer that was never closed
            cairo_surface_finish(surface);
            cairo_surface_destroy(surface);
        }
        for (auto* f : faces) {
            if (f) cairo_font_face_destroy(f);
        }
    }
};

PdfWriter::PdfWriter(Output out) : impl_(std::make_unique<Impl>()) {
    impl_->out = std::move(out);
    // Dropping the context makes ok() answer false; the surface is left for ~Impl to release.
    if (!impl_->start() && impl_->cr) {
        cairo_destroy(impl_->cr);
        impl_->cr = nullptr;
    }
}

PdfWriter::~PdfWriter() = default;

bool PdfWriter::ok(std::string* error) const {
    if (impl_->cr != nullptr) return true;
    if (error) *error = impl_->error;
    return false;
}

void PdfWriter::page(const Page& p) {
    impl_->page(p);
}

bool PdfWriter::close(std::string* error) {
    const bool ok = impl_->finish();
    // The fallback serves a second close after a good one, where no error was recorded. After a
    // failed start, the start's own message is given again.
    if (!ok && error) *error = impl_->error.empty() ? "the PDF could not be made" : impl_->error;
    return ok;
}

}  // namespace nj::emu
