// The shipped screen files: what the rest of the program relies on them to hold, that each one is
// what its source compiles to, that each dumps to source that compiles back to the same bytes, and
// that the executable carries them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "formats/dict.h"
#include "formats/scnfile.h"
#include "platform/embedded.h"
#include "tools/scnsrc.h"

namespace nj::scn {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes built(const std::string& name) {
    return read(std::string(NJ91_DATA_DIR) + "/" + name);
}

// The menu-screen file as the loader reads it, kept for the whole run so that pointers into it
// stay valid.
const Screen& menu_file(const std::string& name) {
    static std::map<std::string, Screen> loaded;
    if (auto it = loaded.find(name); it != loaded.end()) return it->second;
    const Bytes data = built(name);
    ParseError err;
    auto s = parse_screen(std::span<const unsigned char>(data), menu_limits, err);
    EXPECT_TRUE(s) << name << ": " << err.message;
    return loaded[name] = s ? *s : Screen{};
}

std::size_t slot0_labels() {
    return menu_file("NJSCRN1.S91").label_bytes();
}

std::string letters(const Page& p) {
    std::string s;
    for (const Field* f : p.fields()) s += f->letter();
    return s;
}

std::vector<int> widths(const Page& p) {
    std::vector<int> w;
    for (const Field* f : p.fields()) w.push_back(f->len());
    return w;
}

Catalogue catalogue() {
    const Bytes data = built("NJFORMS.S91");
    ParseError err;
    auto c = parse_catalogue(std::span<const unsigned char>(data), err);
    EXPECT_TRUE(c) << err.message;
    return c ? *c : Catalogue{};
}

TEST(ShippedScreens, CatalogueDescribesTheElevenFormTypes) {
    const Catalogue c = catalogue();
    ASSERT_EQ(c.lines.size(), 11u);
    const char* names[] = {"MENU",  "NJ-1040", nullptr,    nullptr,   nullptr, nullptr,
                           nullptr, nullptr,   "NJ1040NR", "NJ-2450", nullptr};
    for (int k = 0; k < 11; ++k) {
        const CatalogueLine& l = c.lines[static_cast<std::size_t>(k)];
        if (names[k]) {
            EXPECT_EQ(l.name, names[k]);
        }
        EXPECT_EQ(l.worksheet(), (k == 6 || k == 7 || k == 10) ? 'Y' : 'N') << k;
        const int copies = k == 9 ? 2 : k == 5 ? l.maxcopy() : 1;
        EXPECT_EQ(l.maxcopy(), copies) << k;
        // A detail list's heading is the description, " Line " and a 3-character label, in 40.
        EXPECT_LE(l.desc.size(), 31u) << k;
        EXPECT_FALSE(l.desc.empty()) << k;
    }
    EXPECT_GE(c.lines[5].maxcopy(), 50);  // detail lists: enough for a real return
    EXPECT_LE(c.lines[5].maxcopy(), 99);  // never more than the active-form table can hold
}

TEST(ShippedScreens, FormScreenIndexHasElevenEntries) {
    const Bytes data = built("RO91.S91");
    ParseError err;
    auto f = parse_form_file(std::span<const unsigned char>(data), err, slot0_labels());
    ASSERT_TRUE(f) << err.message;
    EXPECT_EQ(f->index.entries[10], 0);
}

struct MenuPages {
    const char* file;
    std::vector<int> pages;
};

const MenuPages menu_files[] = {
    {"NJSCRN1.S91",
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
    {"NJSCRN2.S91", {0, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"NJSCRN3.S91", {0, 1, 2, 3, 4, 5, 6, 7, 9}},
};

TEST(ShippedScreens, MenuFilesHoldEveryPageTheProgramPaints) {
    for (const auto& m : menu_files) {
        const Screen& s = menu_file(m.file);
        for (int p : m.pages) EXPECT_NE(s.page(p), nullptr) << m.file << " page " << p;
    }
    // Later menu-screen files write their labels into the room the first one claimed.
    EXPECT_LE(menu_file("NJSCRN2.S91").label_bytes(), slot0_labels());
    EXPECT_LE(menu_file("NJSCRN3.S91").label_bytes(), slot0_labels());
}

TEST(ShippedScreens, HelpAndQuestionPagesFitWhatIsWrittenOverThem) {
    for (const auto& m : menu_files) {
        const Screen& s = menu_file(m.file);
        const Page* help = s.page(0);
        const Page* question = s.page(6);
        ASSERT_TRUE(help && question) << m.file;
        // Help texts of up to 54 characters go to column 17 of rows 3-12.
        for (const Text* t : help->texts()) {
            if (t->row >= 3 && t->row <= 12) {
                EXPECT_LT(t->col + t->bytes.size(), 17u) << m.file;
            }
        }
        const auto texts = question->texts();
        ASSERT_GE(texts.size(), 2u) << m.file;
        EXPECT_FALSE(texts[1]->is_choice()) << m.file;  // the question goes here
        // The longest question (46 characters) is centred on column 40: columns 17-62.
        ASSERT_EQ(texts[0]->bytes[0], '@') << m.file;
        const int left = std::stoi(texts[0]->bytes.substr(5, 2));
        const int right = std::stoi(texts[0]->bytes.substr(11, 2));
        EXPECT_LT(left, 17) << m.file;
        EXPECT_GT(right, 62) << m.file;
        EXPECT_GT(texts[1]->row, std::stoi(texts[0]->bytes.substr(2, 2))) << m.file;
    }
}

struct MenuChoices {
    const char* file;
    int page;
    std::string letters;  // hot letters the calling code answers
};

TEST(ShippedScreens, MenusAnswerTheLettersTheirCallersExpect) {
    const MenuChoices menus[] = {
        {"NJSCRN1.S91", 2, "12456Q"},  {"NJSCRN1.S91", 3, "1N23Q"},
        {"NJSCRN1.S91", 5, "123"},     {"NJSCRN1.S91", 6, "YN"},
        {"NJSCRN1.S91", 14, "123Q"},   {"NJSCRN1.S91", 16, "123456789PQ"},
        {"NJSCRN2.S91", 2, "1234Q"},   {"NJSCRN2.S91", 3, "1234Q"},
        {"NJSCRN2.S91", 4, "123456Q"}, {"NJSCRN2.S91", 6, "YN"},
        {"NJSCRN2.S91", 9, "1234Q"},   {"NJSCRN3.S91", 2, "123Q"},
        {"NJSCRN3.S91", 6, "YN"},
    };
    for (const auto& m : menus) {
        const Page* p = menu_file(m.file).page(m.page);
        ASSERT_TRUE(p) << m.file << " " << m.page;
        std::string hot;
        for (const Text* t : p->texts()) {
            if (t->is_choice()) hot += t->bytes[0];
        }
        EXPECT_EQ(hot, m.letters) << m.file << " page " << m.page;
    }
    // A highlighted choice is written without dictionary expansion: no codes in any choice, and
    // a hot letter that is the character itself (the catalogue's slots are filled by the program).
    for (const auto& m : menu_files) {
        for (const Page& page : menu_file(m.file).pages) {
            if (std::string(m.file) == "NJSCRN1.S91" && page.number == 17) continue;
            for (const Text* t : page.texts()) {
                if (!t->is_choice()) continue;
                EXPECT_NE(t->bytes[0], '<') << m.file;
                for (char c : t->bytes)
                    EXPECT_FALSE(nj::is_dict_code(static_cast<unsigned char>(c))) << m.file;
            }
        }
    }
}

struct FieldLayout {
    const char* file;
    int page;
    std::string letters;
    std::vector<int> widths;  // empty: not checked
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::vector<int> repeat_widths(const std::vector<int>& v, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), v.begin(), v.end());
    return out;
}

std::vector<int> cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ShippedScreens, FieldsMatchWhatTheProgramBindsToThem) {
    // Letters must suit the storage bound to each field: A for texts of the width given, B or Y for
    // one character, I for 16-bit integers, $ Z @ for amounts in cents.
    const FieldLayout layouts[] = {
        {"NJSCRN1.S91", 4, "AAA", {25, 8, 25}},
        {"NJSCRN1.S91", 8, repeat("BAAAA", 16), repeat_widths({1, 8, 8, 5, 25}, 16)},
        {"NJSCRN1.S91", 10, "A" + repeat("BAAAA", 14),
         cat({8}, repeat_widths({1, 31, 9, 3, 20}, 14))},
        {"NJSCRN1.S91", 12, "A" + repeat("A", 13), cat({31}, repeat_widths({20}, 13))},
        {"NJSCRN1.S91", 15, "A", {25}},
        {"NJSCRN2.S91", 2, "AA", {}},
        {"NJSCRN2.S91", 3, "AAAA", {}},
        {"NJSCRN2.S91", 5, repeat("I", 55), {}},
        {"NJSCRN2.S91", 7, "A", {40}},
        {"NJSCRN2.S91", 8, "BBYBYYYAAY", {1, 1, 1, 1, 1, 1, 1, 3, 3, 1}},
        {"NJSCRN3.S91", 3, "AAAYYYB", {25, 25, 25, 1, 1, 1, 1}},
        {"NJSCRN3.S91", 4, repeat("A", 10), repeat_widths({2}, 10)},
        {"NJSCRN3.S91", 5, "BAAAAAAAAAA", {1, 30, 30, 30, 20, 2, 10, 11, 11, 12, 6}},
        {"NJSCRN3.S91", 7, "A", {25}},
    };
    for (const auto& l : layouts) {
        const Page* p = menu_file(l.file).page(l.page);
        ASSERT_TRUE(p) << l.file << " " << l.page;
        EXPECT_EQ(letters(*p), l.letters) << l.file << " page " << l.page;
        if (!l.widths.empty()) {
            EXPECT_EQ(widths(*p), l.widths) << l.file << " page " << l.page;
        }
    }
    auto amounts = [](const Page& p, std::size_t from, std::size_t to) {
        const auto f = p.fields();
        for (std::size_t k = from; k < to && k < f.size(); ++k) {
            if (std::string("$Z@").find(f[k]->letter()) == std::string::npos) return false;
        }
        return f.size() >= to;
    };
    const Page* calc = menu_file("NJSCRN1.S91").page(7);
    ASSERT_TRUE(calc);
    EXPECT_TRUE(amounts(*calc, 0, 2));
    EXPECT_EQ(letters(*calc).substr(2), "AB");
    EXPECT_EQ(calc->fields()[2]->len(), 10);
    EXPECT_EQ(calc->texts()[0]->bytes.substr(0, 13), "@ 08 27 20 51");  // the calculator's area
    const Page* summary = menu_file("NJSCRN3.S91").page(9);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->fields().size(), 10u);
    EXPECT_TRUE(amounts(*summary, 0, 10));
    // The directory check applies to the fields labelled DIR.
    for (const auto& [file, page, count] :
         {std::tuple{"NJSCRN3.S91", 3, 3}, std::tuple{"NJSCRN3.S91", 7, 1},
          std::tuple{"NJSCRN1.S91", 4, 1}, std::tuple{"NJSCRN1.S91", 15, 1}}) {
        const auto f = menu_file(file).page(page)->fields();
        for (int k = 0; k < count; ++k) EXPECT_EQ(f[static_cast<std::size_t>(k)]->label, "DIR");
    }
}

TEST(ShippedScreens, ListPagesLeaveRoomForTheirPageHints) {
    // "PGUP" and "PGDN" are written on row 22 at these columns over the list's page.
    const struct {
        int list;
        std::vector<int> headings;
        int from, to;
    } lists[] = {
        {8, {9, 18, 19, 20, 21, 22, 23}, 11, 20}, {10, {11, 13, 24}, 11, 20}, {12, {}, 22, 31}};
    const Screen& s = menu_file("NJSCRN1.S91");
    for (const auto& l : lists) {
        std::vector<int> pages = l.headings;
        pages.push_back(l.list);
        for (int p : pages) {
            for (const Text* t : s.page(p)->texts()) {
                if (t->row != 22 || t->bytes[0] == '@') continue;
                const int end = t->col + static_cast<int>(t->bytes.size()) - 1;
                EXPECT_TRUE(end < l.from || t->col > l.to) << "page " << p;
            }
        }
    }
    // The catalogue: three heading texts, then only list slots, at least one per listed form.
    const auto texts = s.page(17)->texts();
    ASSERT_GE(texts.size(), 13u);
    for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(texts[k]->is_choice(), k >= 3) << k;
}

TEST(ShippedScreens, EachFileIsItsSourceCompiledAndDumpsBackToIt) {
    const std::string src = NJ91_SCREEN_SOURCES;
    const struct {
        const char* file;
        const char* source;
    } files[] = {{"NJFORMS.S91", "njforms.cat"},
                 {"NJSCRN1.S91", "njscrn1.scn"},
                 {"NJSCRN2.S91", "njscrn2.scn"},
                 {"NJSCRN3.S91", "njscrn3.scn"},
                 {"RO91.S91", "ro91.scn"}};
    for (const auto& f : files) {
        const Bytes text = read(src + "/" + f.source);
        scntool::CompileInput in;
        in.name = f.source;
        in.text.assign(text.begin(), text.end());
        if (std::string(f.file) != "NJSCRN1.S91" && std::string(f.file) != "NJFORMS.S91")
            in.slot0_labels = slot0_labels();
        if (std::string(f.file) == "RO91.S91") in.catalogue = catalogue();
        const scntool::CompileResult once = scntool::compile(in);
        ASSERT_TRUE(once.ok()) << f.source;
        EXPECT_EQ(once.bytes, built(f.file)) << f.file;
        const scntool::DumpResult d = scntool::dump(std::span<const unsigned char>(once.bytes),
                                                    scntool::kind_for_file_name(f.file), f.file);
        ASSERT_TRUE(d.ok()) << f.file << ": " << d.error;
        EXPECT_EQ(d.text.find("raw "), std::string::npos) << f.file << " has a page not drawn";
        in.text = d.text;
        const scntool::CompileResult twice = scntool::compile(in);
        ASSERT_TRUE(twice.ok()) << f.file << ":\n" << d.text;
        EXPECT_EQ(twice.bytes, once.bytes) << f.file;
    }
}

TEST(ShippedScreens, TheProgramCarriesEveryCompiledFile) {
    std::map<std::string, Bytes> embedded;
    for (const auto& f : plat::embedded_files()) embedded[f.name] = Bytes(f.data, f.data + f.size);
    for (const char* name :
         {"NJFORMS.S91", "NJSCRN1.S91", "NJSCRN2.S91", "NJSCRN3.S91", "RO91.S91"}) {
        ASSERT_TRUE(embedded.count(name)) << name;
        EXPECT_EQ(embedded[name], built(name)) << name;
    }
}

}  // namespace
}  // namespace nj::scn
