#pragma once
// The readable source language of the print files (described in data/print/README.md): the
// compiler that turns a source into one or two ".P91" files, and the dumper that prints any print
// file back as source. A dump compiles back to the same bytes.
//
// A source lays a form out once, as pages of printed rows; the compiler makes of them the draft
// section (the whole form on blank paper), the data-only section (the values alone, in the same
// places) and, for the main forms, the graphic pages (the rules drawn as 9-pin bit images, the
// texts and values printed over them). Hand-made sections can be written command by command.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/printfile.h"
#include "tools/captions.h"
#include "tools/toolsrc.h"

namespace nj::printtool {

using tools::Diagnostic;

struct CompileInput {
    std::string name;  // source name for messages
    std::string text;  // the source
    // The form catalogue's short names by form type, when known: the output file must then be
    // named after its form (blanks dropped; Schedules A, B and C print from "NJA").
    std::optional<std::vector<std::string>> catalogue_names;
    // The line table, when known: every numbered line of the pages must carry the line number
    // and caption the table gives its field.
    std::optional<captool::LineTable> lines;
};

struct OutputFile {
    std::string name;  // DOS name, e.g. "NJ-1040.P91"
    std::vector<unsigned char> bytes;
};

struct CompileResult {
    std::vector<OutputFile> files;  // the print file, then its graphic file if it has one
    std::vector<Diagnostic> errors;
    std::string summary;  // one line per file: sections, pages and bytes
    bool ok() const { return errors.empty(); }
};

CompileResult compile(const CompileInput& input);

struct DumpOptions {
    std::string name;  // the file's DOS name, written into the dump
    int form = 0;      // form type whose field names to show; 0 shows field numbers
};

struct DumpResult {
    std::string text;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Prints a print file as stream sections, one command or text at a time, so that any file the
// format accepts compiles back to the same bytes.
DumpResult dump(std::span<const unsigned char> data, const DumpOptions& options);
// The same of a file already read from `size` bytes.
DumpResult dump(const prt::PrintFile& file, std::size_t size, const DumpOptions& options);

// A preview of a line-mode section ('1' draft or '2' data only) as it prints, each value shown by
// a sample of the widest text its field can print (amounts as 999,999.99 in 12 columns, texts as
// their full width of W, boxes as X, special values at the width they commonly take), no printer
// codes sent and no adjustments. `clashes` names every place where a value and a text (or two
// values) would print over each other.
struct Preview {
    std::vector<std::vector<std::string>> pages;  // the printed lines of every page
    std::vector<std::string> clashes;
    int widest = 0;  // the widest line, in columns, before the cut after column 80
};
std::optional<Preview> preview(std::span<const unsigned char> data, unsigned char section, int form,
                               std::string& error);

// Dictionary coding shared by the compiler and the dumper: the fewest bytes that show `text`
// (words of the dictionary for the letters they stand for). Exposed for tests.
std::string encode_words(const std::string& text);
// The characters a coded text shows.
std::string expand_words(const std::string& coded);

// The name under which the program finds a form's print file: its catalogue name with blanks
// dropped and ".P91", as DOS opens it (the base cut to eight characters); "NJA.P91" for Schedules
// A, B and C. The graphic file is the same with "DOT" in front, cut likewise, so two main forms
// whose names agree in their first five characters would share one graphic file.
std::string print_file_name(int form, const std::string& catalogue_name);
std::string graphic_file_name(const std::string& catalogue_name);

}  // namespace nj::printtool
