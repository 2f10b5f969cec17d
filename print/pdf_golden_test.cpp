// Whole returns printed through each shipped driver and rendered to PDF by the emulated printer
// of its family: the pages a sheet of paper would show. Draft and data-only pages carry their
// text where the printer put it (read back with pdftotext); one graphic page of each driver is
// compared with a reviewed picture of it (print/testdata/pdf/, made with pdftoppm).
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "print/golden_testing.h"
#include "print/pdfport.h"
#include "printer/render_pdf.h"

namespace nj::testing {
namespace {

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
    return out;
}

// A directory of this test process's own for the files it renders, so that runs of the suite at
// the same time (another build's, another checkout's) never read each other's pictures; it goes
// when the process ends.
const std::string& scratch() {
    struct Dir {
        std::string path;
        Dir() {
            std::random_device random;
            for (;;) {
                const std::filesystem::path d = std::filesystem::temp_directory_path() /
                                                ("nj91-pdf-" + std::to_string(random()));
                if (std::filesystem::create_directory(d)) {
                    path = d.string() + "/";
                    return;
                }
            }
        }
        ~Dir() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Dir dir;
    return dir.path;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t a = 0;
    for (std::size_t b; (b = s.find(sep, a)) != std::string::npos; a = b + 1) {
        out.push_back(s.substr(a, b - a));
    }
    out.push_back(s.substr(a));
    return out;
}

// The lines of a page that carry text, right-trimmed, in order.
std::vector<std::string> text_lines(const std::string& page) {
    std::vector<std::string> out;
    for (std::string l : split(page, '\n')) {
        while (!l.empty() && (l.back() == ' ' || l.back() == '\r' || l.back() == '\f'))
            l.pop_back();
        if (!l.empty()) out.push_back(l);
    }
    return out;
}

// The text each sheet of a stream carries, as the characters reach the paper in a plain 10-pitch
// line printer: the stream cut at its form feeds, the codes (ESC and the byte after it) left out.
std::vector<std::string> stream_pages(const std::string& stream) {
    std::vector<std::string> pages = split(plat::printer_plain_text(stream), '\f');
    if (!pages.empty() && text_lines(pages.back()).empty()) pages.pop_back();
    return pages;
}

struct Driver {
    char type;
    const char* name;
    int left_pt;  // where column 1 is, from the sheet's left edge
};
void PrintTo(const Driver& d, std::ostream* os) {
    *os << d.name;
}
constexpr Driver kDrivers[] = {
    {'1', "epson9", 14}, {'2', "epson24", 14}, {'3', "ibm9", 14},
    {'4', "ibm24", 14},  {'5', "hp", 18},
};

class PdfGolden : public GoldenTest, public ::testing::WithParamInterface<Driver> {
  protected:
    // The resident return printed in `mode` ('1' draft, '2' data only, '4' graphic main forms)
    // through the driver, into the disk output file; its bytes.
    std::string print_stream(char type, char mode) {
        pr_type1 = type;
        if (type == '5') std::strcpy(pr_setup1, "                                        ");
        printer_defaults();
        pr_opt2 = mode;
        pr_opt5 = mode == '4' ? '1' : mode;
        EXPECT_EQ(print_to_disk(), 1);
        return ldt();
    }

    std::string render(const std::string& stream, const std::string& name, emu::RenderResult* r) {
        const std::string path = scratch() + name + ".pdf";
        EXPECT_TRUE(emu::render_pdf(stream, printer_family(GetParam().type), path, r)) << r->error;
        return path;
    }

    static int page_count(const std::string& pdf) {
        const std::string info = run("pdfinfo '" + pdf + "'");
        const std::size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }

    // Every page's size in points, "612 x 792" for Letter.
    static std::vector<std::string> page_sizes(const std::string& pdf, int pages) {
        std::vector<std::string> out;
        for (const std::string& l :
             split(run("pdfinfo -f 1 -l " + std::to_string(pages) + " '" + pdf + "'"), '\n')) {
            const std::size_t at = l.find(" size: ");
            if (l.rfind("Page", 0) == 0 && at != std::string::npos) {
                out.push_back(l.substr(at + 7, l.find(" pts") - at - 7));
                while (!out.back().empty() && out.back().front() == ' ') out.back().erase(0, 1);
            }
        }
        return out;
    }

    // pdftotext's layout of page n, 10 characters to the inch from the printer's column 1.
    std::string page_text(const std::string& pdf, int n) const {
        return run("pdftotext -layout -fixed 7.2 -x " + std::to_string(GetParam().left_pt) +
                   " -y 0 -W 620 -H 1600 -f " + std::to_string(n) + " -l " + std::to_string(n) +
                   " '" + pdf + "' -");
    }

    void expect_text_pages(char mode, const char* label) {
        resident_return();
        const std::vector<std::string> want = stream_pages(print_stream('1', mode));
        const std::string stream = print_stream(GetParam().type, mode);
        emu::RenderResult r;
        const std::string pdf = render(stream, std::string(GetParam().name) + "-" + label, &r);
        EXPECT_EQ(r.report.unknown_codes, 0) << r.warning();
        ASSERT_EQ(page_count(pdf), static_cast<int>(want.size())) << pdf;
        for (const std::string& size : page_sizes(pdf, static_cast<int>(want.size()))) {
            EXPECT_EQ(size, "612 x 792");
        }
        for (std::size_t p = 0; p < want.size(); ++p) {
            EXPECT_EQ(text_lines(page_text(pdf, static_cast<int>(p + 1))), text_lines(want[p]))
                << label << " page " << p + 1 << " of " << pdf;
        }
    }
};

TEST_P(PdfGolden, DraftPagesCarryTheirTextColumnForColumn) {
    expect_text_pages('1', "draft");
}

TEST_P(PdfGolden, DataOnlyPagesCarryTheirValuesWhereTheFormWantsThem) {
    expect_text_pages('2', "data");
}

// A grey picture of a PNG file (what pdftoppm made, or a reference), one byte a pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> grey;
};
Picture load_png(const std::string& path) {
    Picture p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* d = cairo_image_surface_get_data(s);
        const cairo_format_t f = cairo_image_surface_get_format(s);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                uint8_t v = 0;
                if (f == CAIRO_FORMAT_A8) {
                    v = static_cast<uint8_t>(255 - d[y * stride + x]);
                } else {
                    uint32_t px = 0;
                    std::memcpy(&px, d + y * stride + 4 * x, 4);
                    v = static_cast<uint8_t>(((px >> 16 & 255) + (px >> 8 & 255) + (px & 255)) / 3);
                }
                p.grey.push_back(v);
            }
        }
    }
    cairo_surface_destroy(s);
    return p;
}

TEST_P(PdfGolden, GraphicPagesLookAsTheReviewedPictures) {
    resident_return();
    const std::size_t draft_pages = stream_pages(print_stream('1', '1')).size();
    const std::string stream = print_stream(GetParam().type, '4');
    emu::RenderResult r;
    const std::string pdf = render(stream, std::string(GetParam().name) + "-graphic", &r);
    const int pages = page_count(pdf);
    // A graphic page takes the sheet its draft page took; the Epson 24-pin prints the 9-pin
    // images a fifth taller, and the NJ-1040's first page runs over onto one more sheet.
    EXPECT_EQ(pages, static_cast<int>(draft_pages) + (GetParam().type == '2' ? 1 : 0));
    for (const std::string& size : page_sizes(pdf, pages)) EXPECT_EQ(size, "612 x 792");
    if (GetParam().type == '5') {
        // HP printers do not know the dot-matrix bit-image command: each one is counted, and
        // its data print as the characters they are.
        EXPECT_GT(r.report.unknown_codes, 0);
    } else {
        EXPECT_EQ(r.report.unknown_codes, 0) << r.warning();
    }

    const std::string base = scratch() + "graphic-" + GetParam().name;
    run("pdftoppm -r 40 -gray -png -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "'");
    const std::string reference = testdata(std::string("pdf/graphic_") + GetParam().name + ".png");
    if (std::getenv("NJ91_UPDATE_REFERENCES")) {
        std::filesystem::copy_file(base + ".png", reference,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const Picture got = load_png(base + ".png");
    const Picture want = load_png(reference);
    ASSERT_GT(want.width, 0) << "no reference " << reference;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // Within a small tolerance: at most 0.2% of the pixels differ by more than a quarter.
    int differ = 0;
    for (std::size_t i = 0; i < got.grey.size(); ++i) {
        differ += std::abs(got.grey[i] - want.grey[i]) > 64;
    }
    EXPECT_LE(differ, static_cast<int>(got.grey.size() / 500))
        << base << ".png differs from " << reference;
}

TEST(PdfPortTest, FileNamesFromTheTemplate) {
    std::tm t{};
    t.tm_year = 92;
    t.tm_mon = 3;
    t.tm_mday = 15;
    t.tm_hour = 14;
    t.tm_min = 30;
    t.tm_sec = 5;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    EXPECT_EQ(pdf_file_name("/r/%n-%d.pdf", "SMITH", when), "/r/SMITH-1992-04-15.pdf");
    EXPECT_EQ(pdf_file_name("%n_%t.pdf", "TAX", when), "TAX_143005.pdf");
    EXPECT_EQ(pdf_file_name("100%%-%x%", "A", when), "100%-%x%");
    EXPECT_EQ(printer_family('2'), emu::Family::epson24);
    EXPECT_EQ(printer_family('6'), emu::Family::hp);
}

INSTANTIATE_TEST_SUITE_P(Drivers, PdfGolden, ::testing::ValuesIn(kDrivers),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace nj::testing
