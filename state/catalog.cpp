#include "forms/catalog.h"

namespace nj {

table4 form[form_types];
table5 actforms[max_actforms];
int16_t ctr5 = 0;

x40 f40;
taxvalues u;

unsigned char puser[status_bytes], p1040[status_bytes], pSCHA[status_bytes], pSCHB[status_bytes],
    pSCHC[status_bytes], pLIST[status_bytes], pWS1[status_bytes], p40ES[status_bytes],
    p2450[status_bytes], pWS2[status_bytes];

unsigned char frminmem = 0;
unsigned char datainbuff = 0;
int16_t saved = 1;

unsigned char* actp = puser;
unsigned char* dataptr = reinterpret_cast<unsigned char*>(&f40);
int16_t databytes = 0;

unsigned char* status_array(int type) {
    switch (type) {
        case FT_MENU:
            return puser;
        case FT_1040:
        case FT_1040NR:
            return p1040;
        case FT_SCHA:
            return pSCHA;
        case FT_SCHB:
            return pSCHB;
        case FT_SCHC:
            return pSCHC;
        case FT_LIST:
            return pLIST;
        case FT_WS1:
            return pWS1;
        case FT_ES:
            return p40ES;
        case FT_2450:
            return p2450;
        case FT_WS2:
            return pWS2;
        default:
            return nullptr;
    }
}

void set_fldsize() {
    for (int t = 1; t < form_types; ++t) form[t].fldsize = record_size(t);
}

void init_1040() {
    f40.filstat = '1';
    f40.exy = 'X';
}

}  // namespace nj
