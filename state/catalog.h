#pragma once
// The return in memory: the form catalogue (one entry per form type), the active-form table (one
// entry per form copy, entry 0 the main form), the two value records and the field status bytes.
// These are plain global tables indexed by small integers, as the rest of the program expects.
//
// Keepers: the screen loaders fill the catalogue's names, pages and screen positions at start-up;
// the supporting-form code adds, chains and deletes active-form entries; the temporary storage
// moves copies in and out of u. This module only owns the data.
#include <cstddef>
#include <cstdint>

#include "state/records.h"

namespace nj {

// Form catalogue entry, one per form type (form[0..10]).
struct table4 {
    char* name;              // short form name (first field of its catalogue line)
    char* longdesc;          // long description: title of the form handler, text of form lists
    char worksheet;          // 'Y' marks a worksheet
    unsigned char maxcopy;   // most copies one return may hold; 0 or 1 = a single copy
    unsigned char inuse;     // copies in the return (type 0: 1 while the menu screens are loaded)
    unsigned char firstcpy;  // active-form index of copy 1; 0 = none
    unsigned char lastcpy;   // active-form index of the last copy; 0 = none
    unsigned char
        copyinmem;          // active-form index of the copy whose data is current; 0 = never set up
    unsigned char lpg;      // number of pages, numbered from 1
    unsigned char dpg[27];  // dpg[p] first data field of page p, dpg[p + 1] one past its last
    unsigned char tpg[27];  // the same for the text items
    unsigned char dsize;    // index of the last data field
    unsigned char tsize;    // index of the last text item
    uint16_t textseg,
        textoff;  // where the screen texts are held in the memory block; seg 0 = not held
    uint16_t tarrseg, tarroff;  // where the text item array is held
    uint16_t dataseg, dataoff;  // where the field descriptor array is held
    uint16_t fldseg, fldoff;    // the data slot of a supporting type in the memory block
    uint16_t fldsize;           // size of the form's data record (record_size)
    char* labeloff;             // start of the form's labels in the label pool
    uint16_t buffsize;          // bytes of screen text the form uses
    int32_t scroffset;          // position of its screens in the form screen file; 0 = not there
};

#pragma pack(push, 2)
// Active-form entry, one per form copy of the return. It is also, byte for byte, the body of the
// "F" record of a return file.
struct table5 {
    unsigned char aform;  // form type; 0 marks an entry being deleted
    unsigned char copy;   // copy number within its type, 1 .. inuse
    unsigned char supf;   // form type of the parent copy; 0 for the main form
    unsigned char supc;   // copy number of the parent (1 for a main-form parent)
    unsigned char supl;   // the parent's field this copy supports
    unsigned char supl2;  // a second parent field; equal to supl when it supports one line
    char suplabel[4];     // the parent field's label; three spaces for the main form
    unsigned char
        nextcpy;        // active-form index of the next copy of the type; the last points at itself
    unsigned char lvl;  // chain level: 0 main form, parent's + 1, at most 9
    char formid[21];    // 20 characters identifying the copy in copy lists, NUL-terminated
    int32_t diskadr;    // position of the copy's record in the temporary work file; -1 = none
};
#pragma pack(pop)
static_assert(sizeof(table5) == 38);
static_assert(offsetof(table5, suplabel) == 6);
static_assert(offsetof(table5, nextcpy) == 10);
static_assert(offsetof(table5, formid) == 12);
static_assert(offsetof(table5, diskadr) == 34);

constexpr int max_actforms = 100;  // form copies one return may hold
constexpr int max_chain_level = 9;
constexpr int status_bytes = 256;  // field status bytes per form: one per possible data field

extern table4 form[form_types];
extern table5 actforms[max_actforms];
extern int16_t ctr5;  // index of the last active-form entry in use

// The order in which forms are listed to the user, ended by 255.
inline constexpr unsigned char display_seq[] = {1, 8, 2, 3, 4, 9, 7, 6, 10, 5, 255};

extern x40 f40;      // main form record, always in memory
extern taxvalues u;  // working record of the current supporting form

// Field status bytes, one per data field: low 7 bits the active-form index of the supporting copy
// attached to the line (0 = none), bit 7 the override mark. p1040 serves both main forms.
extern unsigned char puser[status_bytes], p1040[status_bytes], pSCHA[status_bytes],
    pSCHB[status_bytes], pSCHC[status_bytes], pLIST[status_bytes], pWS1[status_bytes],
    p40ES[status_bytes], p2450[status_bytes], pWS2[status_bytes];
constexpr unsigned char override_bit = 0x80;

// The status array of form type t (p1040 for both main forms); nullptr for a type above 10.
unsigned char* status_array(int type);

extern unsigned char frminmem;    // form type whose screens fill the supporting arrays; 0 = none
extern unsigned char datainbuff;  // supporting form type whose values are in u; 0 = none
extern int16_t saved;             // 1 when the return in memory has no unsaved changes

// Results carried from supporting forms to the main form, saved with the return: [0] Worksheet 1's
// exclusion; [1], [2] the excess disability contribution of NJ-2450 copy 1 and 2; [3], [4] their
// excess unemployment contribution.
extern int32_t fSAVE[5];

// The current form, as set_addr leaves it.
extern unsigned char* actp;     // its field status array
extern unsigned char* dataptr;  // its data record (f40 or u)
extern int16_t databytes;       // its record size

// Makes `type` the type whose values are in u: when another supporting type's values are there
// (datainbuff not 0 and not `type`), they go back to that type's slot and `type`'s slot comes into
// u. Then datainbuff = type. With datainbuff 0 nothing is copied.
void swap_data(int type);

// Sets fldsize of form types 1-10 to their record sizes (type 0 keeps 0); the catalogue reader
// calls it once the catalogue is read.
void set_fldsize();
// Defaults of a new main form: filing status "1" (single) and the taxpayer's exemption box.
void init_1040();

}  // namespace nj
