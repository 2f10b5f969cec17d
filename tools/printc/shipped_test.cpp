// The print files and printer drivers the program ships, as the build made them: the manifest of
// data/print lists every file built into the program under its DOS name.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "formats/driverfile.h"
#include "formats/printfile.h"
#include "formats/scnfile.h"
#include "tools/printc/drvsrc.h"
#include "tools/printc/printsrc.h"
#include "tools/toolio.h"

#ifndef NJ91_PRINT_DATA_DIR
#error "the build names the folder of the compiled print files"
#endif
#ifndef NJ91_CATALOGUE
#error "the build names the compiled form catalogue"
#endif

namespace nj::printtool {
namespace {

// DOS name -> path of every print file and driver built into the program.
std::map<std::string, std::string> manifest() {
    std::map<std::string, std::string> m;
    std::ifstream in(std::string(NJ91_PRINT_DATA_DIR) + "/embedded.txt");
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

std::vector<unsigned char> load(const std::string& path) {
    auto b = scntool::read_file(path);
    EXPECT_TRUE(b) << "cannot read " << path;
    return b.value_or(std::vector<unsigned char>{});
}

bool is_print_file(const std::string& n) {
    return n.size() > 4 && n.substr(n.size() - 4) == ".P91";
}

// The form whose fields each shipped print file addresses.
const std::map<std::string, int> forms = {
    {"NJ-1040.P91", 1},  {"NJ1040NR.P91", 8}, {"NJA.P91", 2},     {"LIST.P91", 5},
    {"WS1.P91", 6},      {"NJ-1040E.P91", 7}, {"NJ-2450.P91", 9}, {"WS2.P91", 10},
    {"DOTNJ-10.P91", 1}, {"DOTNJ104.P91", 8},
};

TEST(ShippedFiles, EveryPrintFileDumpsAndCompilesBackToItsBytes) {
    int files = 0;
    for (const auto& [name, path] : manifest()) {
        if (!is_print_file(name)) continue;
        ++files;
        const auto bytes = load(path);
        const auto d = dump(bytes, DumpOptions{name, forms.count(name) ? forms.at(name) : 0});
        ASSERT_TRUE(d.ok()) << name << ": " << d.error;
        const auto r = compile(CompileInput{name, d.text, std::nullopt, std::nullopt});
        ASSERT_TRUE(r.ok()) << name << ": " << r.errors.front().str();
        ASSERT_EQ(r.files.size(), 1u);
        EXPECT_EQ(r.files[0].bytes, bytes) << name;
    }
    EXPECT_GE(files, 8);
}

// Every page prints within the paper: at most 60 lines of at most 80 columns, no value printing
// over a caption or another value even at its widest, and no file ends in a graphic section (so
// that statements printed after it get ordinary line ends on HP printers).
TEST(ShippedFiles, PagesFitThePaperAndNothingPrintsOverAnything) {
    for (const auto& [name, path] : manifest()) {
        if (!is_print_file(name)) continue;
        ASSERT_TRUE(forms.count(name)) << name << " is not in this test's table of forms";
        const auto bytes = load(path);
        prt::ParseError err;
        const auto f = prt::parse_print_file(bytes, err);
        ASSERT_TRUE(f) << name << ": " << err.message;
        ASSERT_FALSE(f->sections.empty());
        EXPECT_NE(f->sections.back().digit, '4') << name;
        for (unsigned char d : {'1', '2'}) {
            if (f->find(d).empty()) continue;
            std::string why;
            const auto pv = preview(bytes, d, forms.at(name), why);
            ASSERT_TRUE(pv) << name << ": " << why;
            // A graphic file's closing section only ends the file (so that statements printed
            // after it use ordinary line ends): it has no page of its own.
            if (name.rfind("DOT", 0) != 0) {
                EXPECT_FALSE(pv->pages.empty()) << name;
            }
            EXPECT_LE(pv->widest, prt::print_columns) << name << " section " << d;
            for (const auto& page : pv->pages) EXPECT_LE(page.size(), 60u) << name;
            for (const auto& c : pv->clashes)
                ADD_FAILURE() << name << " section " << d << ": " << c;
        }
        // The bytes of a graphic section all reach the printer as they stand.
        for (const auto* s : f->find('4')) {
            for (const auto& op : s->ops) {
                if (op.kind != prt::Op::text) continue;
                for (char c : op.bytes) {
                    const auto b = static_cast<unsigned char>(c);
                    EXPECT_TRUE(prt::direct_sendable(b) || prt::classify(b) == prt::ByteClass::word)
                        << name << ": byte " << int(b) << " at " << op.offset;
                }
            }
        }
    }
}

std::vector<std::string> catalogue_names() {
    const auto bytes = load(NJ91_CATALOGUE);
    scn::ParseError err;
    const auto cat = scn::parse_catalogue(bytes, err);
    EXPECT_TRUE(cat) << err.message;
    std::vector<std::string> names;
    if (cat) {
        for (const auto& l : cat->lines) names.push_back(l.name);
    }
    return names;
}

// The program finds a print file for every form of the catalogue under the name it opens.
TEST(ShippedFiles, EveryFormOfTheCatalogueHasItsPrintFile) {
    const auto names = catalogue_names();
    ASSERT_EQ(names.size(), 11u);
    const auto m = manifest();
    for (int form = 1; form <= 10; ++form) {
        const std::string n = print_file_name(form, names[static_cast<std::size_t>(form)]);
        EXPECT_TRUE(m.count(n)) << "form " << form << " prints from " << n
                                << ", which is not built in";
    }
}

// Each main form has a graphic file of its own under the name the program opens.
TEST(ShippedFiles, MainFormsHaveGraphicFilesOfTheirOwn) {
    const auto names = catalogue_names();
    ASSERT_EQ(names.size(), 11u);
    const auto m = manifest();
    const std::string g1 = graphic_file_name(names[1]);
    const std::string g8 = graphic_file_name(names[8]);
    EXPECT_NE(g1, g8) << "the NJ-1040 and the NJ-1040NR open the same graphic file " << g1
                      << "; their catalogue names must differ within their first five characters";
    EXPECT_TRUE(m.count(g1)) << g1 << " is not built in";
    EXPECT_TRUE(m.count(g8)) << g8 << " is not built in";
}

// The drivers read back to the codes meant for each printer.
TEST(ShippedFiles, DriversHoldTheCodesOfTheirPrinters) {
    const std::string ESC = "\x1B";
    struct Want {
        const char* file;
        std::map<char, std::string> codes;
    };
    const std::map<char, std::string> epson = {
        {'A', ESC + "@"}, {'C', ESC + "-1"}, {'D', ESC + "-0"}, {'E', ESC + "E"},
        {'F', ESC + "F"}, {'I', "\x0F"},     {'J', "\x12"},     {'L', ESC + "0"},
        {'M', ESC + "2"}, {'H', "\x0C"},     {'N', ESC + "W1"}, {'O', ESC + "W0"}};
    const std::map<char, std::string> ibm = {{'A', "\x14" + ESC + "H"},
                                             {'C', ESC + "-\x01"},
                                             {'D', ESC + "-0"},
                                             {'E', ESC + "E"},
                                             {'F', ESC + "F"},
                                             {'I', "\x0F"},
                                             {'J', "\x12"},
                                             {'K', ESC + "6"},
                                             {'L', ESC + "0"},
                                             {'M', ESC + "A\x0C" + ESC + "2"}};
    std::vector<Want> wants = {
        {"EPSON9.DRV", epson}, {"EPSON24.DRV", epson}, {"IBM9.DRV", ibm}, {"IBM24.DRV", ibm}};
    wants[0].codes['K'] = ESC + "P";
    wants[1].codes['K'] = ESC + "P" + ESC + "x1";
    wants.push_back({"HP.DRV",
                     {{'A', ESC + "E"},
                      {'B', ""},
                      {'C', ESC + "&d0D"},
                      {'D', ESC + "&d@"},
                      {'E', ESC + "(s3B"},
                      {'F', ESC + "(s0B"},
                      {'I', ESC + "(s16.66H"},
                      {'J', ESC + "(s10H"},
                      {'K', ESC + "(10U" + ESC + "(s0p10h12v0s0b3T"},
                      {'L', ESC + "&l8D"},
                      {'M', ESC + "&l6D"}}});
    const auto m = manifest();
    for (const auto& w : wants) {
        ASSERT_TRUE(m.count(w.file)) << w.file;
        const auto bytes = load(m.at(w.file));
        const auto d = drv::parse_driver(bytes);
        for (int n = 0; n < drv::code_count; ++n) {
            EXPECT_TRUE(d.code_line(n)) << w.file << " has no code " << char('A' + n);
        }
        for (const auto& [key, code] : w.codes) {
            const auto* l = d.code_line(key - 'A');
            ASSERT_TRUE(l) << w.file << " " << key;
            EXPECT_EQ(l->code, code) << w.file << " code " << key;
        }
        EXPECT_LE(d.code_store_used(), drv::code_store) << w.file;
        EXPECT_LE(d.list_store_used(), drv::list_store) << w.file;
        // Codes A-K of the printers whose codes can be edited fit the five bytes of the code
        // table, so that setting codes by hand keeps them whole.
        if (std::string(w.file) != "HP.DRV") {
            for (int n = 0; n < drv::editable_codes; ++n) {
                EXPECT_LE(d.code_line(n)->code.size(), 5u) << w.file << " code " << char('A' + n);
            }
        }
        // The dump compiles back to the same file.
        const auto again = compile_driver(w.file, dump_driver(bytes, w.file));
        ASSERT_TRUE(again.ok()) << w.file;
        EXPECT_EQ(again.bytes, bytes) << w.file;
    }
}

}  // namespace
}  // namespace nj::printtool
