#pragma once
// The records that hold the values of a return: x40 for the main form (both the resident NJ-1040
// and the nonresident NJ-1040NR use it), and the union taxvalues whose members are the records of
// the supporting forms, one of which is current at a time.
//
// The layout is part of the program's files: the temporary work file stores a copy's record byte
// for byte, so every record keeps the member order, widths and two-byte member alignment it always
// had. Texts are NUL-terminated, blank-padded char arrays; a lone char is a one-character box or
// code; int16_t counts; int32_t amounts in cents (or whole numbers where the screen says so).
//
// Members are packed to two bytes, so a long may sit at an address that is not a multiple of
// four. Read and write members by name (the compiler knows), or through the byte helpers of
// state/fieldmap.h; never form an int32_t* or bind an int32_t& to a member (pass it by value).
//
// This header depends on nothing but <cstdint> and <cstddef>: build tools include it.
#include <cstddef>
#include <cstdint>

namespace nj {

// Form types: the index of the form catalogue, the aform of an active-form entry.
enum FormType : unsigned char {
    FT_MENU = 0,  // menu and window screens, no tax form
    FT_1040 = 1,  // NJ-1040, resident return (main form)
    FT_SCHA = 2,
    FT_SCHB = 3,
    FT_SCHC = 4,
    FT_LIST = 5,  // supporting detail list
    FT_WS1 = 6,
    FT_ES = 7,      // estimated-tax worksheet
    FT_1040NR = 8,  // NJ-1040NR, nonresident return (main form)
    FT_2450 = 9,
    FT_WS2 = 10,
};
constexpr int form_types = 11;

#pragma pack(push, 2)

struct x40 {
    char yname[26];
    char sname[26];
    char lname[21];
    char slname[21];
    char yssn[12];
    char sssn[12];
    char addr[36];
    char city[26];
    char state[3];
    char zip[11];
    char county[5];
    char ygub;
    char sgub;
    char filstat;
    char fs3name[16];
    char resfrom[9];
    char resto[9];
    int16_t months;
    char exy;
    char exy65;
    char exybl;
    char exs;
    char exs65;
    char exsbl;
    int16_t ex6;
    int16_t ex7;
    int16_t ex8;
    int16_t ex9;
    int16_t ex10;
    int16_t ex11;
    int16_t ex12a;
    int16_t ex12b;
    int32_t line14;
    int32_t line15a;
    int32_t line15b;
    int32_t line16;
    int32_t line17;
    int32_t line18;
    int32_t line19a;
    int32_t line19b;
    int32_t line19c;
    int32_t line20;
    int32_t line21;
    int32_t line22;
    int32_t line23;
    int32_t line24;
    int32_t line25;
    int32_t line26a;
    int32_t line26b;
    int32_t line26c;
    int32_t line27a;
    int32_t line27b;
    int32_t line27c;
    int32_t line28a;
    int32_t line28b;
    int32_t line28c;
    int32_t line29;
    int32_t line30;
    int32_t line31;
    int32_t line32;
    int32_t line33;
    int32_t line34;
    int32_t line35;
    int32_t tottax;
    int32_t withheld;
    int32_t line39a;
    int32_t line39b;
    int32_t line39c;
    int32_t line39d;
    int32_t line39e;
    int32_t line39f;
    int32_t line39;
    int32_t line40;
    int32_t line41;
    int32_t line42;
    int32_t balancedue;
    int32_t overpaid;
    int32_t line45a;
    int32_t line45b;
    int32_t line45c;
    int32_t line46;
    int32_t refund;
    char box1;
    char box2;
    char box3;
    char box4;
    char box5;
    char box6;
    char esttax;  // the line the estimated-tax worksheet supports
    char box2210;
    int32_t penalty;
    char hrapply;  // homestead rebate applied for: "Y" / "N"
    int32_t hr1;
    int32_t hr2;
    int32_t hr3;
    char hr2box;
    char hr4addr[31];
    char hr4city[31];
    char hrhomeowner;
    char hrtenant;
    char hrboth;
    char hrblock[11];
    char hrlot[11];
    char hrqual[6];
    char hr7a;
    char hr7b;
    char hr7c;
    char hr7d;
    int32_t hr8;
    int32_t hr9a;
    int16_t hr9b;
    int32_t hr10;
    int32_t hr11a;
    int16_t hr11b;
    char res[16];  // residence (nonresident return)
    int32_t nr14aa;
    int32_t nr14ab;
    int32_t nr14ba;
    int32_t nr14bb;
    int32_t nr14ca;
    int32_t nr14cb;
    int32_t nr15;
    int32_t nr16a;
    int32_t nr16b;
    int32_t nr16c;
    int32_t nr17a;
    int32_t nr17b;
    int32_t nr17c;
    int32_t nr18;
    int32_t nr19;
    int32_t nr20;
    int32_t nr21;
    int32_t nr23;  // no screen field, no part in the computation
    int32_t nr24;
    int32_t nr25;
    int32_t nr26;
    int32_t nr27;
    int32_t nr30a;
    int32_t nr30b;
    int32_t nr30c;
    int32_t nr30d;  // no screen field, no part in the computation
    int32_t nr31;
    int32_t nr33a;
    int32_t nr33b;
    int32_t nr34a;
    int32_t nr34b;
    int32_t nr35a;
    int32_t nr35b;
    int32_t nr36a;
    int32_t nr36b;
    int32_t nr37a;
    int32_t nr37b;
    int32_t nr38a;
    int32_t nr38b;
    int32_t nr39a;
    int32_t nr39b;
    int32_t nr40a;
    int32_t nr40b;
    int32_t nr40c;
    int32_t nr41a;
    int32_t nr41b;
    int32_t nr42a;
    int32_t nr42b;
    int32_t nr43a;
    int32_t nr43b;
    char othdesc[26];
    int32_t nr44a;
    int32_t nr44b;
    int32_t nr45;
    int32_t nr46;
    int32_t nr47;
    int32_t nr48;
    int32_t nr49;
    int32_t nr51;
    int32_t nr55;
    int32_t nr61;
    int16_t nr56;
    int16_t nr57;
    int16_t nr58;
    int16_t nr59;
    int16_t nr60;
};

// Schedule A: credit for tax paid to another jurisdiction.
struct xSCHA {
    char schastate[16];
    int32_t scha1;
    int32_t scha2;
    int32_t scha3a;
    int32_t scha3b;
    int32_t scha4;
};

// Schedule B: ten rows of sales and their totals.
struct xSCHB {
    char schbdesc[260];  // ten descriptions of 26 bytes
    char schbdtbt[90];   // ten dates bought of 9 bytes (MM-DD-YY)
    char schbdtsl[90];   // ten dates sold of 9 bytes
    int32_t schbsale[10];
    int32_t schbcost[10];
    int32_t schbgnls[10];
    int32_t schb2;
    int32_t schb3;
    int32_t schbtot;
    int32_t schbgains;  // computed only, no screen field
};

// Schedule C: ten rows of four income columns and their totals.
struct xSCHC {
    char schcdesc[260];  // ten descriptions of 26 bytes
    int32_t schcrent[10];
    int32_t schcroy[10];
    int32_t schcpatent[10];
    int32_t schccopy[10];
    int32_t schcsub1;
    int32_t schcsub2;
    int32_t schcsub3;
    int32_t schcsub4;
    int32_t schctot;
};

// Supporting detail list: up to 45 described amounts.
struct xLIST {
    char lsupp[41];      // heading: the form and line the list supports
    char ldesc[41];      // the user's description; its first 20 characters identify the copy
    char lbuffer[1395];  // 45 item descriptions of 31 bytes
    int32_t lamt[45];
    int32_t ltot;
};

// Worksheet 1: retirement income exclusions.
struct xWS1 {
    int32_t ws12;
    int32_t ws13;
    int32_t ws14;
    int32_t ws15a;
    int32_t ws15b;
    int32_t ws15c;
    int32_t ws15d;
    int32_t ws16;
    int32_t ws18;
    int32_t ws19;
    char ws17a;
    char ws17b;
    char ws17c;
};

// Estimated-tax worksheet.
struct x40ES {
    char escheck;
    int16_t es4a;
    int16_t es4b;
    int16_t esmonths;
    int32_t es1;
    int32_t es2;
    int32_t es3;
    int32_t es4;
    int32_t es5a;
    int32_t es5b;
    int32_t es6;
    int32_t es7;
    int32_t es8;
    int32_t es9;
    int32_t es10;
    int32_t es11;
    int32_t es12;
    int32_t es13;
    int32_t es14;
    int32_t es15;
    int32_t esinstalla;
    int32_t escredita;
    int32_t esduea;
    int32_t esinstallb;
    int32_t escreditb;
    int32_t esdueb;
    int32_t esinstallc;
    int32_t escreditc;
    int32_t esduec;
    int32_t esinstalld;
    int32_t escreditd;
    int32_t esdued;
};

// NJ-2450: one person's wage statement over up to five employers a-e.
struct x2450 {
    char who;  // "1" the taxpayer's, "2" the spouse's
    char namea[26];
    char nameb[26];
    char namec[26];
    char named[26];
    char namee[26];
    char fedida[26];
    char fedidb[26];
    char fedidc[26];
    char fedidd[26];
    char fedide[26];
    char njida[26];
    char njidb[26];
    char njidc[26];
    char njidd[26];
    char njide[26];
    char planida[26];
    char planidb[26];
    char planidc[26];
    char planidd[26];
    char planide[26];
    int32_t wagesa;
    int32_t wagesb;
    int32_t wagesc;
    int32_t wagesd;
    int32_t wagese;
    int32_t unemploymenta;
    int32_t unemploymentb;
    int32_t unemploymentc;
    int32_t unemploymentd;
    int32_t unemploymente;
    int32_t disabilitya;
    int32_t disabilityb;
    int32_t disabilityc;
    int32_t disabilityd;
    int32_t disabilitye;
    int32_t line2a;
    int32_t line2b;
    int32_t line4;
    int32_t line5;
};

// Worksheet 2: pension exclusion.
struct xWS2 {
    int32_t line2a;
    int32_t line2b;
    int32_t line3;
    char qualify_you;
    char qualify_sps;
};

// The working record of the current supporting form.
union taxvalues {
    xSCHA fSCHA;
    xSCHB fSCHB;
    xSCHC fSCHC;
    x40ES fES;
    xLIST fLIST;
    xWS1 fWS1;
    xWS2 fWS2;
    x2450 f2450;
};

#pragma pack(pop)

// Record sizes: the data slot and the temporary-file record of every form type use them.
static_assert(sizeof(x40) == 896);
static_assert(sizeof(xSCHA) == 36);
static_assert(sizeof(xSCHB) == 576);
static_assert(sizeof(xSCHC) == 440);
static_assert(sizeof(xLIST) == 1662);
static_assert(sizeof(xWS1) == 44);
static_assert(sizeof(x40ES) == 120);
static_assert(sizeof(x2450) == 598);
static_assert(sizeof(xWS2) == 14);
static_assert(sizeof(taxvalues) == sizeof(xLIST));

// Size of the data record of form type t (the catalogue's fldsize); 0 for type 0 and unknown types.
constexpr uint16_t record_size(int type) {
    switch (type) {
        case FT_1040:
        case FT_1040NR:
            return sizeof(x40);
        case FT_SCHA:
            return sizeof(xSCHA);
        case FT_SCHB:
            return sizeof(xSCHB);
        case FT_SCHC:
            return sizeof(xSCHC);
        case FT_LIST:
            return sizeof(xLIST);
        case FT_WS1:
            return sizeof(xWS1);
        case FT_ES:
            return sizeof(x40ES);
        case FT_2450:
            return sizeof(x2450);
        case FT_WS2:
            return sizeof(xWS2);
        default:
            return 0;
    }
}

// Offsets that follow from two-byte alignment and that a stored record depends on.
static_assert(offsetof(x40, months) == 236);
static_assert(offsetof(x40, line14) == 260);
static_assert(offsetof(x40, nr60) == 894);
static_assert(offsetof(x2450, wagesa) == 522);
static_assert(offsetof(xLIST, lamt) == 1478);
static_assert(offsetof(x40ES, es1) == 8);
static_assert(offsetof(xWS1, ws17a) == 40);

}  // namespace nj
