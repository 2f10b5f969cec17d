// The message texts, each led by its class character.
#include "state/msgtext.h"

namespace nj {

// The index is the message number, so entries may not be reordered or removed; the empty strings
// at 8 and 38 hold their places. Fewer strings than kMessageCount would leave null pointers at the
// end, which the functions below would dereference.
const char* const msgtext[kMessageCount] = {
    "2Program disk not in B: or not installed",           // 0
    "1Invalid drive for temp work file",                  // 1
    "1Invalid value",                                     // 2
    "1Not enough temp work space",                        // 3
    "2Not enough memory",                                 // 4
    "1Diskette error (probably full)",                    // 5
    "1Invalid filename",                                  // 6
    "1Drive for temp work disk not ready",                // 7
    "",                                                   // 8
    "1Can't delete main form",                            // 9
    "1Disk drive error",                                  // 10
    "1Can't write tax return to disk",                    // 11
    "1First load a tax return into memory",               // 12
    "1No tax returns on diskette",                        // 13
    "2Printer not ready. Correct and press any key.",     // 14
    "1No supporting detail for this line",                // 15
    "1Can't support any more forms",                      // 16
    "1Orvan federal program not found",                   // 17
    "1Can't change control codes on HP printer",          // 18
    "1Error with temp storage file",                      // 19
    "1Can't chain any more forms to this form",           // 20
    "1Not filing joint return",                           // 21
    "1Max number of copies in use",                       // 22
    "2Must start a new return from the main menu",        // 23
    "1Drive and/or path invalid.",                        // 24
    "2Must access this form using F6 on specific line",   // 25
    "1Max number of returns listed",                      // 26
    "1Supporting form cannot attach to this tax return",  // 27
    "1Error loading tax return",                          // 28
    "1Entry not permitted. Supporting form present.",     // 29
    "2Form not available in this Orvan version.",         // 30
    "2Bad date format. Enter as MM-DD-YY (01-01-92)",     // 31
    "1Can't find print driver (.DRV)",                    // 32
    "1Not enough memory to convert w/i Orvan.",           // 33
    "1Conversion program not found.",                     // 34
    "2Date must be 01-01-91 or later",                    // 35
    "2Date must be 01-01-92 or later",                    // 36
    "1Can't open tax file",                               // 37
    "",                                                   // 38: not used
    "1Can't create tax file",                             // 39
    "1Print file for form not found",                     // 40
    "1Laser Forms Software not installed",                // 41
    "1Calculator result exceeds Orvan limits",            // 42
    " ",                                                  // 43
};

// Returns a pointer into the table just past the class character: 2 gives "Invalid value", and 43,
// a lone blank, gives an empty string.
const char* msg_body(int n) {
    // The range is tested before the table is indexed. An empty entry has no class character to
    // skip, so adding 1 would step past its NUL.
    if (n < 0 || n >= kMessageCount || msgtext[n][0] == '\0') return "";
    return msgtext[n] + 1;
}

// An empty entry yields its own NUL, the same result as a number out of range, so callers cannot
// tell the two apart.
char msg_class(int n) {
    if (n < 0 || n >= kMessageCount) return '\0';
    return msgtext[n][0];
}

// Silent for class '0', empty entries and invalid numbers. Any other class sounds, including the
// blank of message 43.
bool msg_sounds_bell(int n) {
    const char c = msg_class(n);
    return c != '\0' && c != '0';
}

}  // namespace nj
