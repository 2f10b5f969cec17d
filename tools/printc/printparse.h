#pragma once
// The reader of the print sources: the parsed form of a source (its header lines, its pages of
// rows with the items bound to their slots, its stream sections command by command) that the
// compiler lays out into print files.
#include <string>
#include <string_view>
#include <vector>

#include "formats/printfile.h"
#include "state/fieldmap.h"
#include "tools/printc/printsrc.h"
#include "tools/printc/printtext.h"

namespace nj::printtool::parse {

using prt::Op;
using prt::Section;

constexpr int max_repeat = 256;  // a repeat command emits count + 1 characters

// ---------------------------------------------------------------------------------------------
// Items: everything written in braces in a stream line, or bound to a slot of a page row.

struct Item {
    enum Kind {
        field,     // 0xE1 (alt: 0xF3)
        check,     // 0xE2
        special,   // 0xE3
        column,    // 0xDF
        repeat,    // 0xF2
        code,      // a command that sends a printer code: 0xE5-0xED, 0xEE, 0xEF
        setup,     // 0xF1
        page,      // 0xE4
        endpage,   // 0xF0
        formname,  // 0xF4
        sol,       // 0xDC
        eol,       // 0xDD
        nop,       // 0xFF
        pass,      // 0xDE, 0xE0, 0xF5-0xFE
        bytes,     // ordinary bytes
        word,      // one dictionary byte
    } kind = field;
    int number = 0;        // field number, column, repeat count, page character
    bool alt = false;      // field through 0xF3
    unsigned char ch = 0;  // check or repeat character; command byte of code and pass
    unsigned char spare = ' ';
    std::string text;  // name, or the bytes
};

struct Context {
    std::string file;
    std::vector<Diagnostic>* errors;
    void error(int line, int col, std::string msg) const {
        errors->push_back(Diagnostic{file, line, col, std::move(msg)});
    }
};

// Appends the command an item stands for.
void emit_item(std::vector<Op>& ops, const Item& it);
void emit_item(std::vector<Op>& ops, Item&& it);  // its text moved into the command

// ---------------------------------------------------------------------------------------------
// Page layouts.

// One piece of a page row.
struct Seg {
    enum Kind { text, slot, code } kind = text;
    int col = 1;        // print column of its first character
    int width = 0;      // columns it takes on the page (0 for a code)
    std::string chars;  // text: the characters (one byte each)
    Item item;          // slot: the value it places; code: the command
    int src_col = 0;    // column in the source line, for messages
    const FieldSpec* member_spec = nullptr;
};

struct Row {
    int line = 0;  // source line
    std::vector<Seg> segs;
    std::string grid;          // the row as printed characters, slots and codes blank
    std::vector<Item> before;  // map switches made at the start of the row
    MapState map;              // the field map its slots read from
    int slots = 0;
    int bound = 0;
};

struct Page {
    unsigned char number = '1';
    std::string laser;
    int line = 0;
    std::vector<Row> rows;
};

// ---------------------------------------------------------------------------------------------
// The source as a whole.

struct Source {
    std::string file;
    int file_line = 0;
    int form = -1;
    int form_line = 0;
    std::vector<unsigned char> layout_sections;
    std::string graphic;  // name of the graphic file; empty for none
    int graphic_line = 0;
    std::vector<Page> pages;
    std::vector<Section> streams;
};

// Reads a whole source into `src`, each fault reported through `cx`.
void parse_source(const CompileInput& in, Source& src, const Context& cx);

}  // namespace nj::printtool::parse
