// The shared state of program start-up.
#include "state/globals.h"

#include "platform/dos.h"

namespace nj {

// globals.h writes path_size as a plain number; this stops the build if it no longer equals the
// platform's longest path plus the NUL.
static_assert(path_size == plat::kMaxDosPath + 1);

int16_t curdrive = 0;
char curpath[path_size] = {};
int32_t zero = 0;
char null_fld[25] = {};
char dummyfld[2] = " ";
// Eight blanks and the NUL fill the array exactly.
char cfile[9] = "        ";
char cdesc[26] = "                         ";
char sort_dir = 1;
// Starts out equal to menuscr below.
char screen[13] = "NJSCRN1.S91";
int16_t tempfl = -1;
char tempname[path_size] = {};

const char opt_file[] = "RO91.OPT";
const char form_file[] = "NJFORMS.S91";
const char formscr[] = "RO91.S91";
const char menuscr[] = "NJSCRN1.S91";
const char printscr[] = "NJSCRN2.S91";
const char optscr[] = "NJSCRN3.S91";
const char formext[] = ".S91";
const char pext[] = ".P91";
const char cext[] = ".NJ1";
const char fedext[] = ".R91";
const char bakext[] = ".BKJ";

}  // namespace nj
