// Copy selection: the copy list of a line or of a form type, and new copies made from a line.
#include "forms/chgdsply.h"

#include <cstring>

#include "forms/support.h"
#include "forms/tempstore.h"
#include "screen/ctools.h"
#include "screen/loader.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj {

char unused[7] = "Unused";

namespace {

constexpr int32_t min_temp_space = 20000;

constexpr int copy_list_page = 12;  // the form's description, then 13 rows
constexpr int copy_rows = 13;
constexpr int label_help = 1;
constexpr int label_return = 4;

// The screen and the key tables a copy list covers, put back when it answers a refusal: the
// form handler then goes on without repainting, and the message stays on the status line.
struct Covered {
    unsigned char top[23 * 80 * 2];  // rows 1-23
    unsigned char bar[80 * 2];       // row 25
    int16_t ftbl[11];
    int16_t ekey[20];
    int16_t eop_key;
    char page_adv;
};
Covered covered;

void cover() {
    savescreen(1, 1, 23, 80, covered.top);
    savescreen(25, 1, 25, 80, covered.bar);
    std::memcpy(covered.ftbl, ftbl, sizeof ftbl);
    std::memcpy(covered.ekey, ekey, sizeof ekey);
    covered.eop_key = eop_key;
    covered.page_adv = page_adv;
}

void uncover() {
    restorescreen(1, 1, 23, 80, covered.top);
    restorescreen(25, 1, 25, 80, covered.bar);
    std::memcpy(ftbl, covered.ftbl, sizeof ftbl);
    std::memcpy(ekey, covered.ekey, sizeof ekey);
    eop_key = covered.eop_key;
    page_adv = covered.page_adv;
}

// Descriptor of the copy list's heading (k = 0) or of its visible row k - 1; nullptr when the
// screen has no such field.
table1a* list_field(int k) {
    const int idx = form[0].dpg[copy_list_page] + k;
    if (idx >= form[0].dpg[copy_list_page + 1] || idx >= field_count(0)) return nullptr;
    return &duser[idx];
}

void draw_copy_list(int s, int top, int last_row) {
    clear_key();
    ftbl[1] = label_help;
    ftbl[10] = label_return;
    if (table1a* h = list_field(0)) h->uval = form[s].longdesc;
    for (int r = 0; r < copy_rows; ++r) {
        const int row = top + r;
        table1a* d = list_field(r + 1);
        if (d == nullptr) continue;
        if (row <= fctr) {
            d->uval = actforms[formseq[row]].formid;
        } else if (row <= last_row) {
            d->uval = unused;
        } else {
            d->uval = null_fld;
        }
    }
    set_addr(FT_MENU);
    fk_dsply();
    scr_dsply(0, copy_list_page, 1);
    scr_attr = c_windowtext;
    if (top > 0) scr_puts(22, 22, "PGUP");
    if (top + copy_rows <= last_row) scr_puts(22, 28, "PGDN");
}

// Paints visible row r of the copy list: a blank, its text in the field's width, a blank.
void paint_copy_row(int r, unsigned char attr) {
    const table1a* d = list_field(r + 1);
    if (d == nullptr) return;
    field_display_text(0, copy_list_page, static_cast<int16_t>(d - duser));
    scr_attr = attr;
    scr_putc(d->drow, d->dcol - 1, ' ');
    int j = 0;
    for (; j < d->len && field[j]; ++j) {
        scr_putc(d->drow, d->dcol + j, static_cast<unsigned char>(field[j]));
    }
    for (; j < d->len; ++j) scr_putc(d->drow, d->dcol + j, ' ');
    scr_putc(d->drow, d->dcol + d->len, ' ');
}

// Appends copy h to formseq.
void list_copy(int h) {
    if (fctr + 1 < max_actforms) formseq[++fctr] = static_cast<int16_t>(h);
}

bool valid_entry(int i) {
    return i >= 0 && i <= ctr5 && i < max_actforms;
}

}  // namespace

int select_copy(int s, int i, int f) {
    get_supforms(i, s, f);
    // An "Unused" row for each copy the type may still add anywhere in the return:
    // docs/fidelity.md, "Supporting forms, copy lists and deleting forms".
    int last_row = form[s].maxcopy - form[s].inuse + fctr;
    if (last_row < fctr)
        last_row = fctr;  // a type holding more copies than it may still lists them
    return continue_select_copy(s, i, f, last_row);
}

int select_copy_F8(int s) {
    get_allcopies(s);
    return continue_select_copy(s, 0, 0, form[s].inuse - 1);
}

int continue_select_copy(int s, int i, int f, int last_row) {
    cover();
    int top = 0;
    int cur = 0;
    int answer = -1;
    bool draw = true;
    for (bool done = false; !done;) {
        if (draw) {
            draw_copy_list(s, top, last_row);
            draw = false;
        }
        paint_copy_row(cur - top, c_windowreverse);
        const int key = read_key();
        if (key != K_ENTER) paint_copy_row(cur - top, c_windowdata);
        switch (key) {
            case K_TAB:
            case K_DOWN:
                if (cur < last_row) {
                    ++cur;
                    if (cur >= top + copy_rows) {
                        top = cur;
                        draw = true;
                    }
                }
                break;
            // Off the top the page turns to the cursor row, as Down does: docs/fidelity.md,
            // "Supporting forms, copy lists and deleting forms".
            case K_SHIFT_TAB:
            case K_UP:
                if (cur > 0) {
                    --cur;
                    if (cur < top) {
                        top = cur;
                        draw = true;
                    }
                }
                break;
            case K_PGUP:
                if (top > 0) {
                    top = cur = top - copy_rows > 0 ? top - copy_rows : 0;
                    draw = true;
                }
                break;
            case K_PGDN:
                if (top + copy_rows <= last_row) {
                    top = cur = top + copy_rows;
                    draw = true;
                }
                break;
            case K_F1:
                help();
                draw = true;
                break;
            case K_ENTER:
                if (cur <= fctr) {
                    answer = formseq[cur];
                    done = true;
                } else if (cur <= last_row) {
                    // The parent's form is current for the new copy's lines and label.
                    const int parent = actforms[i].aform;
                    load_forms(static_cast<int16_t>(parent));
                    set_addr(parent);
                    answer = newentry(s, i, f);
                    done = true;
                }
                break;
            case K_ESC:
            case K_F10:
                answer = -1;
                done = true;
                break;
            default:
                break;
        }
    }
    // The caller's form is current again, whatever the answer.
    if (valid_entry(i)) {
        const int parent = actforms[i].aform;
        load_forms(static_cast<int16_t>(parent));
        set_addr(parent);
    }
    if (answer == -2) uncover();
    return answer;
}

void get_supforms(int i, int s, int f) {
    fctr = -1;
    if (!valid_entry(i) || s <= 0 || s >= form_types) return;
    const table5& parent = actforms[i];
    int h = form[s].firstcpy;
    for (int k = 0; k < form[s].inuse && h < max_actforms; ++k) {
        const table5& e = actforms[h];
        if (e.supf == parent.aform && e.supc == parent.copy && (e.supl == f || e.supl2 == f)) {
            list_copy(h);
        }
        h = e.nextcpy;
    }
}

void get_allcopies(int s) {
    fctr = -1;
    if (s <= 0 || s >= form_types) return;
    int h = form[s].firstcpy;
    for (int k = 0; k < form[s].inuse && h < max_actforms; ++k) {
        list_copy(h);
        h = actforms[h].nextcpy;
    }
}

int newentry(int s, int i, int f) {
    if (s <= 0 || s >= form_types || !valid_entry(i) || f < 0 || f >= max_fields) return -2;
    table4& ft = form[s];
    int16_t msg = 0;
    if (ft.scroffset == 0) msg = msg_not_available;
    if (ft.inuse >= (ft.maxcopy > 1 ? ft.maxcopy : 1)) msg = msg_all_copies;
    if (ft.maxcopy >= 2 && diskspc(d_work[0]) < min_temp_space) msg = msg_no_temp_space;
    if (ctr5 >= max_actforms - 1) msg = msg_table_full;
    if (actforms[i].lvl >= max_chain_level) msg = msg_chain_level;
    if (msg != 0) {
        message(msg);
        return -2;
    }

    int p = 0, line1 = 0, line2 = 0;
    get_xref_ptr(s, &p, &line1, &line2);
    if (line1 == 0) line1 = line2 = f;

    const table5& parent = actforms[i];
    set_addr(parent.aform);

    return append_copy(s, parent.aform, parent.copy, parent.lvl + 1, line1, line2, actd[f].label);
}

}  // namespace nj
