// Supporting forms and chains: the support table, attaching through it, the copy chains, the list
// of all copies in display order, the catalogue of forms and the list of the return's forms.
#include "forms/support.h"

#include <cstring>

#include "forms/callbacks.h"
#include "forms/chgdsply.h"
#include "forms/njchgdsp.h"
#include "forms/tempstore.h"
#include "screen/ctools.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"

namespace nj {

const xref ref[] = {
    {FT_SCHA, FT_1040, 60}, {FT_SCHB, FT_1040, 37},   {FT_SCHB, FT_1040NR, 91},
    {FT_SCHC, FT_1040, 42}, {FT_SCHC, FT_1040NR, 95}, {FT_WS1, FT_1040, 48},
    {FT_ES, FT_1040, 90},   {FT_ES, FT_1040NR, 50},   {FT_2450, FT_1040, 72},
    {FT_2450, FT_1040, 73}, {FT_2450, FT_1040NR, 53}, {FT_2450, FT_1040NR, 54},
    {FT_WS2, FT_1040, 39},  {FT_WS2, FT_1040NR, 80},  {255, 0, 0},
};

int16_t formseq[max_actforms];
int16_t fctr = -1;
char dr[max_actforms + 1];
int16_t f8_choice = 0;

namespace {

constexpr int form_list_page = 10;  // the return's name, then 14 rows of five fields
constexpr int catalogue_page = 17;  // three heading texts, then the list slots
constexpr int list_rows = 14;
constexpr int fields_per_row = 5;
constexpr int catalogue_headings = 3;
constexpr int label_help = 1;    // function-key label " Help "
constexpr int label_return = 4;  // function-key label "Return"

bool main_type(int t) {
    return t == FT_1040 || t == FT_1040NR;
}
bool supporting_type(int t) {
    return t >= FT_SCHA && t < form_types && !main_type(t);
}
bool form_type(int t) {
    return t >= 0 && t < form_types;
}

// Makes form type t current with copy `index`: its screens, values and status bytes.
void make_current(int t, int index) {
    load_forms(static_cast<int16_t>(t));
    set_addr(t);
    load_data(t, index);
}

// The blank mark of a row past the 100 the table can hold.
char blank_mark[2] = " ";

// Field k (0 mark, 1 form, 2 parent, 3 line, 4 identification) of visible row r of the form list;
// nullptr when the screen has no such field.
table1a* row_field(int r, int k) {
    const int d = form[0].dpg[form_list_page];
    const int idx = d + 1 + fields_per_row * r + k;
    const int end = form[0].dpg[form_list_page + 1];
    if (idx >= end || idx >= field_count(0)) return nullptr;
    return &duser[idx];
}

// Paints the text of descriptor `fld` of slot 0 (as the page shows it, padded to the field's
// width) with a blank column on each side, in `attr`.
void paint_row_text(int16_t page, int fld, unsigned char attr) {
    if (fld < 0 || fld >= field_count(0)) return;
    const table1a& d = duser[fld];
    field_display_text(0, page, static_cast<int16_t>(fld));
    scr_attr = attr;
    scr_putc(d.drow, d.dcol - 1, ' ');
    int j = 0;
    for (; j < d.len && field[j]; ++j)
        scr_putc(d.drow, d.dcol + j, static_cast<unsigned char>(field[j]));
    for (; j < d.len; ++j) scr_putc(d.drow, d.dcol + j, ' ');
    scr_putc(d.drow, d.dcol + d.len, ' ');
}

// Draws the page of the form list whose first row is `top`.
void draw_form_list(int16_t heading, int top) {
    clear_key();
    ftbl[1] = label_help;
    ftbl[10] = label_return;
    const int d = form[0].dpg[form_list_page];
    if (d < field_count(0) && d < form[0].dpg[form_list_page + 1]) duser[d].uval = cfile;
    for (int r = 0; r < list_rows; ++r) {
        const int row = top + r;
        const bool copy_row = row <= fctr;
        table1a* mark = row_field(r, 0);
        if (mark != nullptr) {
            mark->uval = row < max_actforms ? &dr[row] : blank_mark;
            if (copy_row) {
                mark->dcode = static_cast<unsigned char>(mark->dcode & ~dc_skip);
            } else {
                mark->dcode = static_cast<unsigned char>(mark->dcode | dc_skip);
            }
        }
        const table5* e = copy_row ? &actforms[formseq[row]] : nullptr;
        const bool main_row = copy_row && row == 0;
        void* values[fields_per_row - 1] = {null_fld, null_fld, null_fld, null_fld};
        if (e != nullptr) {
            if (form_type(e->aform)) values[0] = form[e->aform].longdesc;
            if (!main_row && form_type(e->supf)) values[1] = form[e->supf].name;
            if (!main_row) values[2] = const_cast<char*>(e->suplabel);
            values[3] = const_cast<char*>(e->formid);
        }
        for (int k = 1; k < fields_per_row; ++k) {
            if (table1a* fd = row_field(r, k)) fd->uval = values[k - 1] ? values[k - 1] : null_fld;
        }
    }
    set_addr(FT_MENU);
    fk_dsply();
    scr_attr = c_clear;
    scr_scrup(0, 3, 1, 22, 79);
    scr_dsply(0, 1, 1);
    scr_dsply(0, form_list_page, 1);
    scr_dsply(0, heading, 1);
    scr_attr = c_windowtext;
    if (top > 0) scr_puts(22, 11, "PGUP");
    if (top + list_rows <= fctr) scr_puts(22, 17, "PGDN");
}

// The form text of the cursor row.
void paint_form_text(int r, unsigned char attr) {
    if (table1a* fd = row_field(r, 1)) {
        paint_row_text(form_list_page, static_cast<int>(fd - duser), attr);
    }
}

void paint_mark(int r) {
    if (table1a* fd = row_field(r, 0)) {
        scr_attr = c_windowdata;
        scr_putc(fd->drow, fd->dcol, static_cast<unsigned char>(*static_cast<char*>(fd->uval)));
    }
}

}  // namespace

int attach_to_mainform(int k) {
    // The table is constant; the bound only keeps a table naming itself from recursing forever.
    static int depth = 0;
    if (k < 0 || ref[k].form == 255 || depth > form_types) return 0;
    const int p = ref[k].parent;
    if (main_type(p)) return actforms[0].aform == p ? 1 : 0;
    ++depth;
    int found = 0;
    for (int c = 0; ref[c].form != 255 && !found; ++c) {
        if (ref[c].form == p && attach_to_mainform(c) == 1) found = 1;
    }
    --depth;
    return found;
}

int ok_to_add_form(int f) {
    if (main_type(f) && form[f].inuse == 0) return msg_start_from_menu;
    int first = -1;
    for (int k = 0; ref[k].form != 255; ++k) {
        if (ref[k].form == f) {
            first = k;
            break;
        }
    }
    if (first < 0) return msg_use_f6;
    for (int k = first; ref[k].form != 255; ++k) {
        if (ref[k].form == f && attach_to_mainform(k) == 1) return 0;
    }
    return msg_wrong_return;
}

int append_copy(int type, int supf, int supc, int lvl, int line1, int line2, const char* label) {
    const int n = ++ctr5;
    table4& ft = form[type];
    const bool had_copies = ft.inuse > 0;
    table5& e = actforms[n];
    e.aform = static_cast<unsigned char>(type);
    ++ft.inuse;
    e.copy = ft.inuse;
    e.supf = static_cast<unsigned char>(supf);
    e.supc = static_cast<unsigned char>(supc);
    e.supl = static_cast<unsigned char>(line1);
    e.supl2 = static_cast<unsigned char>(line2);
    std::memset(e.suplabel, 0, sizeof e.suplabel);
    if (label) new_str(e.suplabel, label, 3);
    e.nextcpy = static_cast<unsigned char>(n);
    e.lvl = static_cast<unsigned char>(lvl);
    fill(e.formid, ' ', 20);
    e.formid[20] = '\0';
    e.diskadr = -1;

    actp[line1] = static_cast<unsigned char>(n);
    actp[line2] = static_cast<unsigned char>(n);

    if (had_copies) actforms[ft.lastcpy].nextcpy = static_cast<unsigned char>(n);
    if (e.copy == 1) ft.firstcpy = static_cast<unsigned char>(n);
    ft.lastcpy = static_cast<unsigned char>(n);
    return n;
}

// The last entry examined answers: docs/fidelity.md, "Supporting forms, copy lists ...".
int get_xref_ptr(int f, int* parent, int* line1, int* line2) {
    *parent = 0;
    *line1 = 0;
    *line2 = 0;
    int answer = 0;
    for (int k = 0; ref[k].form != 255; ++k) {
        if (ref[k].form != f) continue;
        answer = attach_to_mainform(k);
        if (answer != 1) continue;
        *parent = ref[k].parent;
        if (*line1 == 0) {
            *line1 = *line2 = ref[k].line;
        } else {
            *line2 = ref[k].line;
        }
    }
    return answer;
}

int add_form(int f) {
    int p = 0, line1 = 0, line2 = 0;
    get_xref_ptr(f, &p, &line1, &line2);
    if (line1 == 0 || !form_type(f) || f == FT_MENU) return 0;
    if (ctr5 >= max_actforms - 1) {
        message(msg_table_full);
        return 0;
    }
    const int caller = frminmem;
    if (supporting_type(p) && form[p].inuse == 0 && add_form(p) == 0) return 0;
    if (ctr5 >= max_actforms - 1) {
        message(msg_table_full);
        return 0;
    }
    if (load_forms(static_cast<int16_t>(p)) != 1) return 0;
    set_addr(p);
    const int parent_copy = form[p].copyinmem;

    // The label of its first table line: docs/fidelity.md, "Supporting forms, copy lists ...".
    const int n =
        append_copy(f, p, 1, actforms[parent_copy].lvl + 1, line1, line2, actd[line1].label);

    // The new copy starts empty. When the copy it replaces could not be put away, that copy is
    // still in u and keeps its values; the new one is emptied when it is first opened.
    load_forms(static_cast<int16_t>(f));
    if (load_data(f, n) == 1) {
        set_addr(f);
        init_input(static_cast<int16_t>(f));
    }

    if (caller != 0) make_current(caller, form[caller].copyinmem);
    return n;
}

int track_chain(int type, int copy) {
    if (!form_type(type) || main_type(type)) return 0;
    int h = form[type].firstcpy;
    for (int k = 1; k < copy && k < max_actforms; ++k) {
        if (h < 0 || h >= max_actforms) break;
        h = actforms[h].nextcpy;
    }
    return h;
}

int sort_forms(int16_t* list) {
    int n = 0;
    for (int s = 0; display_seq[s] != 255; ++s) {
        const table4& f = form[display_seq[s]];
        int h = f.firstcpy;
        for (int k = 0; k < f.inuse && n < max_actforms && h < max_actforms; ++k) {
            list[n++] = static_cast<int16_t>(h);
            h = actforms[h].nextcpy;
        }
    }
    return n - 1;
}

void reset_stat(char* marks) {
    fctr = static_cast<int16_t>(sort_forms(formseq));
    std::memset(marks, ' ', max_actforms);
}

int list_forms(int16_t heading) {
    reset_stat(dr);
    dr[max_actforms] = '\0';
    int top = 0;
    int cur = 0;
    bool draw = true;
    for (;;) {
        if (draw) {
            draw_form_list(heading, top);
            draw = false;
        }
        paint_form_text(cur - top, c_windowreverse);
        const int key = read_key();
        if (key != K_ENTER) paint_form_text(cur - top, c_windowdata);
        bool down = false;
        switch (key) {
            case K_TAB:
            case K_DOWN:
                down = true;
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
            case K_SPACE:
            case '+':
            case '-':
                if (cur <= fctr && cur < max_actforms) {
                    if (key == '+') {
                        dr[cur] = '+';
                    } else if (key == '-') {
                        dr[cur] = ' ';
                    } else {
                        dr[cur] = dr[cur] == '+' ? ' ' : '+';
                    }
                    paint_mark(cur - top);
                }
                down = true;
                break;
            case K_PGUP:
                if (top > 0) {
                    top = cur = top - list_rows > 0 ? top - list_rows : 0;
                    draw = true;
                }
                break;
            case K_PGDN:
                if (top + list_rows <= fctr) {
                    top = cur = top + list_rows;
                    draw = true;
                }
                break;
            case K_F1:
                help();
                draw = true;
                break;
            case K_ENTER: {
                bool marked = false;
                for (int r = 0; r <= fctr && r < max_actforms; ++r) marked = marked || dr[r] == '+';
                if (!marked && cur < max_actforms) dr[cur] = '+';
                return K_ENTER;
            }
            case K_ESC:
            case K_F10:
                return key;
            default:
                break;
        }
        if (down && cur < fctr) {
            ++cur;
            if (cur >= top + list_rows) {
                top = cur;
                draw = true;
            }
        }
    }
}

void xferto_selected_form(int f, int t) {
    edit_copy(static_cast<int16_t>(track_chain(f, 1)));
    load_forms(static_cast<int16_t>(t));
}

void choice_F8_forms(int16_t t) {
    for (;;) {
        clear_key();
        ftbl[1] = label_help;
        ftbl[10] = label_return;
        ekey[0] = K_ENTER;
        ekey[1] = K_ESC;
        ekey[2] = K_F10;
        eop_key = 0;
        page_adv = 0;
        fk_dsply();
        set_addr(FT_MENU);

        // The list slots: one per form in the screen file, brighter when the return holds it.
        const int first = form[0].tpg[catalogue_page] + catalogue_headings;
        const int end_page = form[0].tpg[catalogue_page + 1];
        const int end = end_page < text_count(0) ? end_page : text_count(0);
        int slot = first;
        for (int s = 0; display_seq[s] != 255 && slot < end; ++s) {
            const int f = display_seq[s];
            if (form[f].scroffset == 0) continue;
            textitem& ti = tuser[slot];
            const int style = form[f].inuse > 0 ? 3 : 2;
            ti.tptr = form[f].longdesc;
            ti.trow = static_cast<unsigned char>((ti.trow & tr_row) | tr_choice | (style << 6));
            formseq[slot - first] = static_cast<int16_t>(f);
            ++slot;
        }
        fctr = static_cast<int16_t>(slot - first - 1);
        for (int k = slot; k < end; ++k) {
            tuser[k].trow = static_cast<unsigned char>(tuser[k].trow & ~tr_choice);
        }

        scr_attr = c_windowtext;
        scr_dsply(0, catalogue_page, 1);
        menufld = f8_choice >= first && f8_choice < slot ? f8_choice : 0;
        const int chosen = list_hdlr(catalogue_page);
        f8_choice = menufld;
        if (chosen < first || chosen >= slot) break;

        const int f = formseq[chosen - first];
        if (form[f].inuse == 0) {
            const int e = ok_to_add_form(f);
            if (e != 0) {
                message(static_cast<int16_t>(e));
                continue;
            }
            if (add_form(f) > 0) xferto_selected_form(f, t);
        } else if (form[f].maxcopy <= 1) {
            xferto_selected_form(f, t);
        } else {
            int r;
            // The list of the last table line on copy 1 of the parent; a detail list, which has no
            // table entry, lists all its copies: docs/fidelity.md, "Supporting forms, ...".
            if (ok_to_add_form(f) == 0) {
                int p = 0, line1 = 0, line2 = 0;
                get_xref_ptr(f, &p, &line1, &line2);
                const int parent = track_chain(p, 1);
                make_current(p, parent);
                r = chg_display(static_cast<int16_t>(parent), static_cast<int16_t>(line2));
            } else {
                r = select_copy_F8(f);
            }
            if (r > 0) edit_copy(static_cast<int16_t>(r));
            load_forms(t);
        }
    }
    load_forms(t);
}

}  // namespace nj
