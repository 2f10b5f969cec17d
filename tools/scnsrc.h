#pragma once
// The readable source language of the screen files (described in data/README.md): the compiler
// that turns a source into the bytes of "NJFORMS.S91", "RO91.S91" or a menu-screen file, and the
// dumper that prints any such file back as source. A dump compiles back to the same bytes.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/scnfile.h"
#include "tools/toolsrc.h"

namespace nj::scntool {

enum class SourceKind { catalogue, menu_screens, form_screens };

using tools::Diagnostic;

struct CompileInput {
    std::string name;  // source name used in messages
    std::string text;  // the source, UTF-8
    // Label bytes of the menu-screen file the program loads first ("NJSCRN1.S91"). Every screen
    // loaded into slot 0 later writes its labels over that room, so another menu-screen file may
    // use no more; the form screens share what is left of the label pool.
    std::optional<std::size_t> slot0_labels;
    // The form catalogue, when known: a form whose lines take supporting detail lists needs a
    // description of at most 31 characters (the list heading is that, " Line " and the label).
    std::optional<scn::Catalogue> catalogue;
};

struct CompileResult {
    SourceKind kind = SourceKind::menu_screens;
    std::vector<unsigned char> bytes;  // empty when errors is not
    std::vector<Diagnostic> errors;
    std::string summary;  // one line on what the file uses of each limit
    bool ok() const { return errors.empty(); }
};

CompileResult compile(const CompileInput& input);

// The kind of a compiled file by its DOS name: "NJFORMS.S91" the catalogue, "RO91.S91" the form
// screens, any other a menu-screen file. Case does not matter; a directory part is ignored.
SourceKind kind_for_file_name(const std::string& name);

struct DumpResult {
    std::string text;   // the source
    std::string error;  // set when the file cannot be read as its kind
    bool ok() const { return error.empty(); }
};

// Prints a compiled file as source. Pages that the canvas notation can show exactly are drawn as
// the screen looks; any other page is listed item by item, so that every readable file compiles
// back to the same bytes.
DumpResult dump(std::span<const unsigned char> data, SourceKind kind, const std::string& name);

// Text encoding shared by the compiler and the dumper (exposed for tests).
// Turns the characters a text shows (code page 437 bytes) into stored bytes: runs for four or more
// equal characters and for the characters that cannot stand for themselves ("<", codes
// 0x7F-0xAF, "@" in the first text of a page), and dictionary codes where `dictionary` allows.
std::string encode_text(const std::string& shown, bool dictionary, bool first_text);
// The characters a stored text shows: runs and dictionary codes expanded; a window command is
// kept as its 13 bytes when `first_text`. Empty optional when the bytes cannot be shown (a NUL).
std::optional<std::string> shown_text(const std::string& bytes, bool expand_dictionary,
                                      bool first_text);

}  // namespace nj::scntool
