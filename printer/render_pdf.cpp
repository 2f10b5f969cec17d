// Printer streams to PDF files through the render helper.
#include "printer/render_pdf.h"

#include <charconv>
#include <vector>

#include "platform/process.h"

namespace nj::emu {

namespace {

// Reads the next number of `s` after blanks; false at its end or on anything else.
bool next_number(std::string_view* s, long long* v) {
    std::size_t k = 0;
    while (k < s->size() && (*s)[k] == ' ') ++k;
    const char* first = s->data() + k;
    const char* last = s->data() + s->size();
    // from_chars skips no blanks, hence the loop above, and accepts a minus sign, hence the test
    // for negative values below.
    const auto [end, ec] = std::from_chars(first, last, *v);
    if (ec != std::errc{} || end == first || *v < 0) return false;
    s->remove_prefix(static_cast<std::size_t>(end - s->data()));
    return true;
}

}  // namespace

std::string render_helper_path() {
    for (const std::string& p : plat::companion_paths(kRenderHelper)) {
        if (plat::is_program(p)) return p;
    }
    return "";
}

// The order of the figures must match parse_render_reply. Three pages, seven unknown codes, the
// page and image limits reached and 12345 bytes give "3 7 1 0 1 12345", then a newline and the
// error text.
std::string render_reply(const RenderResult& r) {
    const EmulationReport& e = r.report;
    return std::to_string(e.pages) + " " + std::to_string(e.unknown_codes) + " " +
           (e.page_limit ? "1" : "0") + " " + (e.glyph_limit ? "1" : "0") + " " +
           (e.image_limit ? "1" : "0") + " " + std::to_string(r.bytes) + "\n" + r.error;
}

bool parse_render_reply(std::string_view reply, RenderResult* r) {
    const std::size_t nl = reply.find('\n');
    if (nl == std::string_view::npos) return false;
    std::string_view line = reply.substr(0, nl);
    long long v[6];
    for (long long& x : v) {
        if (!next_number(&line, &x)) return false;
    }
    // Anything left on the line refuses the reply, even one trailing blank. The bounds on the
    // counts make the casts to int below exact, and `r` is not changed before every check has
    // passed.
    if (!line.empty() || v[0] > 1'000'000'000 || v[1] > 1'000'000'000 || v[2] > 1 || v[3] > 1 ||
        v[4] > 1) {
        return false;
    }
    r->report.pages = static_cast<int>(v[0]);
    r->report.unknown_codes = static_cast<int>(v[1]);
    r->report.page_limit = v[2] == 1;
    r->report.glyph_limit = v[3] == 1;
    r->report.image_limit = v[4] == 1;
    r->bytes = static_cast<std::size_t>(v[5]);
    // Everything after the first newline is the error, which may therefore hold newlines itself.
    r->error = std::string(reply.substr(nl + 1));
    return true;
}

bool render_pdf(std::string_view stream, Family family, const std::string& host_path,
                RenderResult* result) {
    RenderResult local;
    RenderResult* r = result ? result : &local;
    *r = RenderResult{};
    const std::string helper = render_helper_path();
    if (helper.empty()) {
        r->error = std::string("the PDF renderer (") + kRenderHelper + ") is not installed";
        return false;
    }
    std::string reply;
    const plat::ChildRun run =
        plat::process_ops().run_child({helper, family_name(family), host_path}, stream, &reply);
    const bool read = parse_render_reply(reply, r);
    // Success needs all four signs: a zero status, the whole stream taken, a readable reply and no
    // error in it.
    if (run.status == 0 && run.input_taken && read && r->error.empty()) return true;
    // An error the helper gave is kept along with its report. Without one, the figures are cleared
    // so that a failed run does not look like a result.
    if (!read || r->error.empty()) {
        *r = RenderResult{};
        r->error = std::string("the PDF renderer (") + kRenderHelper + ") failed";
    }
    return false;
}

}  // namespace nj::emu
