#pragma once
// The reader of the screen sources: their lines and tokens, and the parsed form of a source file
// (its directives, canvas rows and items) that the screen compiler turns into bytes.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tools/scnsrc.h"

namespace nj::scntool::parse {

using scn::Field;
using scn::Item;
using scn::Page;
using scn::Screen;
using scn::Text;

// The messages of one compile, each at its place in the source.
class Errors {
  public:
    explicit Errors(std::string file) : file_(std::move(file)) {}
    void add(int line, int col, std::string message) {
        list_.push_back({file_, line, col, std::move(message)});
    }
    bool any() const { return !list_.empty(); }
    std::size_t count() const { return list_.size(); }
    std::vector<Diagnostic> take() { return std::move(list_); }

  private:
    std::string file_;
    std::vector<Diagnostic> list_;
};

// A number written in decimal or as 0x hexadecimal; false when `s` is not one.
bool parse_number(const std::string& s, long& value);

// The parsed source of one page.

struct CanvasRow {
    int line = 0;
    int row = 0;
    std::vector<char32_t> cells;  // cells[0] is column 1
    int first_col = 0;            // source column of cell 1
    bool has_style = false;
    int style_line = 0;
    std::vector<char32_t> style;  // the "~|" row below it
};

struct FieldDecl {
    int line = 0;
    std::string name;
    char letter = 'A';
    int len = 0;
    bool skip = false;
    std::optional<bool> window;
    std::optional<int> supform;
    std::optional<std::string> label;
    std::optional<std::pair<int, int>> at;
};

struct RawItem {
    int line = 0;
    Item item;
};

struct PageSrc {
    int line = 0;
    int number = 0;
    std::optional<std::array<int, 4>> window;
    int window_line = 0;
    int style = 0;
    int choices = 0;
    bool dictionary = true;
    std::vector<CanvasRow> rows;
    std::vector<FieldDecl> fields;
    std::vector<RawItem> raw;
};

struct FormSrc {
    int line = 0;
    int number = 0;
    std::vector<PageSrc> pages;
};

struct CatalogueRow {
    int line = 0;
    std::array<std::string, 5> parts;
};

struct SourceFile {
    SourceKind kind = SourceKind::menu_screens;
    bool end_marker = true;
    std::vector<FormSrc> forms;  // menu screens: one form, number 0
    std::vector<CatalogueRow> catalogue;
};

// The source read, or none (with the reasons in `errors`).
std::optional<SourceFile> parse_source(const std::string& text, Errors& errors);

}  // namespace nj::scntool::parse
