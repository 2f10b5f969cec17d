// The word dictionary of screen and print texts, indexed by code - 0x7F. Codes 0xA9 and 0xAA have
// no entry and stand for themselves.
#include "formats/dict.h"

#include <cstring>

namespace nj {

char taxval[82];

namespace {

constexpr int kFirstCode = 0x7F;
constexpr int kLastCode = 0xAF;

constexpr const char* kWords[kLastCode - kFirstCode + 1] = {
    "==>",          // 0x7F
    "line",         // 0x80
    "from",         // 0x81
    "the",          // 0x82
    "tax",          // 0x83
    "Form",         // 0x84
    "you",          // 0x85
    "able",         // 0x86
    "Add",          // 0x87
    "income",       // 0x88
    "amount",       // 0x89
    "instruction",  // 0x8A
    "tion",         // 0x8B
    "in",           // 0x8C
    "Subtract",     // 0x8D
    "Total",        // 0x8E
    "nter",         // 0x8F
    "loss",         // 0x90
    "redit",        // 0x91
    "pouse",        // 0x92
    "employ",       // 0x93
    "child",        // 0x94
    "Amount",       // 0x95
    "ent",          // 0x96
    "Schedule",     // 0x97
    "heck",         // 0x98
    "en",           // 0x99
    "ed",           // 0x9A
    "Trelmark",     // 0x9B
    "are",          // 0x9C
    "all",          // 0x9D
    "total",        // 0x9E
    "er",           // 0x9F
    "on",           // 0xA0
    "or",           // 0xA1
    "of",           // 0xA2
    "is",           // 0xA3
    "and",          // 0xA4
    "re",           // 0xA5
    "PART",         // 0xA6
    "es",           // 0xA7
    "through",      // 0xA8
    nullptr,        // 0xA9
    nullptr,        // 0xAA
    "ate",          // 0xAB
    "age",          // 0xAC
    "to",           // 0xAD
    "ecurity",      // 0xAE
    "with",         // 0xAF
};

}  // namespace

void expand_str(int16_t code) {
    if (code >= kFirstCode && code <= kLastCode && kWords[code - kFirstCode] != nullptr) {
        std::strcpy(taxval, kWords[code - kFirstCode]);
        return;
    }
    taxval[0] = static_cast<char>(code & 0xFF);
    taxval[1] = '\0';
}

}  // namespace nj
