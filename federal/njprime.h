#pragma once
// Priming: taking entries over from a return of the companion federal program into the state
// return being worked on. The user picks a federal return file (".R91") of the federal returns
// directory; its records are read from start to end and every federal field that one of the two
// priming maps names is stored into the main form: names, social security numbers and address,
// filing status, exemptions, the income amounts the state form repeats, and the homestead
// rebate's property tax. The W-2 wages and withholding of the wage statements are summed while
// reading and stored once the file is read. The whole return is then recomputed.
//
// A federal return file uses the record framing of the state return file: a 16-bit
// little-endian length counting the whole record, a type byte, the payload.
//
//   "H" header, 41 bytes    the federal description: 25 characters at offset 16
//   "F" form                the federal form type of the data records that follow, a signed
//                           byte at offset 3
//   "S" trailer             followed by 4,980 bytes that are read past
//   "I", "B"                followed by 3,960 bytes that are read past
//   any other type          a data record: federal field number at offset 3 (16-bit), the value
//                           from offset 7 to the record's end
//
// The federal file is only ever read. docs/federal-files.md describes the format for anyone who
// produces such files; tools/mkfed/fedwriter.h writes them.
#include <cstdint>

namespace nj {

// One row of a priming map: federal field `fedfld` of federal form `fedform`, taken as `fedtype`
// into field `stfld` of state form `stform`.
struct primetbl {
    int16_t fedform;
    int16_t fedfld;
    char fedtype;
    int16_t stform;
    int16_t stfld;  // -1: the row feeds a working total, not a field
};

// How a row takes its value.
//   'A' text: the characters up to the value's terminator, cut to the state field's length
//   'B' one character
//   'I' 16-bit integer; '$' 32-bit amount. Either is added to the field when the row before it in
//       the map has the same target field, otherwise stored.
//   'S' a two-character state code, which becomes the current state code
//   'W' W-2 wages: added to the gross wages, and to the New Jersey wages when the current state
//       code is "NJ" or "XX"
//   'T' state tax withheld: added to the withholding when the current state code is "NJ" or "XX"
//   'P' a property description of 25 characters, kept for the next 'Q'
//   'Q' property tax: stored only when the return's state begins with "NJ" and the kept
//       description with "PERSONAL PROPERTY" or "PROPERTY TAX" (either case); then the homeowner
//       box is ticked and the rebate applied for
constexpr int16_t prime_end_form = 99;  // fedform of the row that ends a map

// The map of a resident return (main form NJ-1040) and of a nonresident one (NJ-1040NR). Rows
// are in ascending fedform order; the last row has fedform 99.
extern const primetbl primer[];
extern const primetbl primerNR[];

// Index of the row of `tbl` for federal form `fedform` and field `fedfld`, or -1. The scan stops
// at the first row of a higher federal form.
int srchtbl(const primetbl* tbl, int fedform, int fedfld);

// The working totals of one priming run, cleared when it starts.
namespace prime {
extern int32_t withheld;      // New Jersey withholding
extern int32_t njwages;       // New Jersey wages
extern int32_t grosswages;    // all wages
extern char statecode[3];     // the wage statement's state, two characters
extern char proptaxdesc[26];  // the last property description, 25 characters
}  // namespace prime

// The form handler's priming (F3, the command menu's "P"): lists the federal returns of
// d_federal and primes from the one chosen, which also gives the state return its file name.
// Answers 1 when a return was chosen and primed, 27 when the user cancelled or priming failed
// (its message shown), 0 when the directory holds no federal return.
int prime_return();

// Primes from d_federal + cfile + ".R91". 1 after priming and the recomputation; 0 after an
// error, its message shown: 10 the file cannot be opened (nothing changed but line19a, which
// priming always clears first), 28 a damaged record (the values taken until then stay, nothing is
// recomputed). The form and copy that were current are current again in either case.
int prime_NJ();

}  // namespace nj
