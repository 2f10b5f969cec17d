// Deleting form copies: choosing, confirming, removing copies with everything under them,
// repairing the copy chains, compacting the active-form table and repairing its indices.
#include "forms/status.h"

#include <cstring>

#include "forms/njstatus.h"
#include "forms/support.h"
#include "forms/tempstore.h"
#include "screen/loader.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "state/catalog.h"
#include "state/msgtext.h"

namespace nj {

int16_t index_map[max_actforms];

namespace {

constexpr int delete_heading = 11;  // the form list's heading: deleting
constexpr unsigned char no_next = 255;

struct Watched {
    bool used = false;
    int16_t index = 0;
};
Watched watched[max_watched];

// Until the first compaction every index maps to itself.
const bool index_map_ready = [] {
    for (int k = 0; k < max_actforms; ++k) index_map[k] = static_cast<int16_t>(k);
    return true;
}();

bool live_entry(int i) {
    return i >= 1 && i <= ctr5 && i < max_actforms && actforms[i].aform != 0;
}

// Makes form type t current with copy `index`; false when the copy could not be brought in.
bool make_current(int t, int index) {
    load_forms(static_cast<int16_t>(t));
    set_addr(t);
    return load_data(t, index) == 1;
}

// A stored index after the entry at position p was taken out.
void shift_down(unsigned char& v, int p) {
    if (v != 0 && v >= p) --v;
}

}  // namespace

int status() {
    if (list_forms(delete_heading) != K_ENTER) return -2;
    check_delete(dr);
    return -1;
}

int check_delete(const char* marks) {
    // The main form's mark deletes nothing, with other marks or alone: docs/fidelity.md,
    // "Supporting forms, copy lists and deleting forms".
    if (marks[0] == '+') {
        // The form handler repaints its tax line over the status line next: the message stands
        // until a key is pressed, and that key is left for the handler.
        message(msg_cant_delete_main);
        wait_for_keyboardhit();
        return 0;
    }
    bool any = false;
    for (int r = 0; r <= fctr && r < max_actforms; ++r) any = any || marks[r] == '+';
    if (!any) return 0;
    if (prompt("Are you sure you want to delete tax form(s)?") != 1) return 0;
    int deleted = 0;
    for (int r = 0; r <= fctr && r < max_actforms; ++r) {
        // A row that hung under a copy deleted before it is already gone.
        if (marks[r] != '+' || !live_entry(formseq[r])) continue;
        flash_msg("Deleting forms...");
        delete_form(formseq[r]);
        deleted = 1;
    }
    if (deleted) {
        final_adj();
        clear_status_line();
    }
    return deleted;
}

void delete_form(int i) {
    if (!live_entry(i)) return;
    // Everything that hangs under the copy goes first, to any depth.
    for (int j = 1; j <= ctr5; ++j) {
        const table5& e = actforms[j];
        if (j != i && e.aform != 0 && e.supf == actforms[i].aform && e.supc == actforms[i].copy) {
            delete_form(j);
        }
    }
    table5& victim = actforms[i];
    const int p = victim.supf;
    const int c = victim.supc;
    const int l1 = victim.supl;
    const int l2 = victim.supl2;
    const int q = track_chain(p, c);
    const int t = victim.aform;

    // The copy's values and status bytes are emptied. When the copy it would replace could not be
    // put away, that other copy is still current and keeps its values.
    if (make_current(t, i)) init_input(static_cast<int16_t>(t));

    // The lines it supported lose their values and their mark, on the parent copy itself only.
    const bool parent_current = make_current(p, q);
    // Cleared by the kind of the first line: docs/fidelity.md, "Supporting forms, copy lists ...".
    if (parent_current) zap_parval(t, l1, l2);
    adj_formch(i);
    if (parent_current) {
        actp[l1] = 0;
        actp[l2] = 0;
    }
    --form[t].inuse;
    make_current(t, form[t].firstcpy);
    victim.aform = 0;
}

void adj_formch(int i) {
    if (i < 1 || i >= max_actforms) return;
    const int t = actforms[i].aform;
    if (t <= 0 || t >= form_types) return;
    const int d = actforms[i].copy;
    table4& ft = form[t];
    const bool first_copy = ft.firstcpy == i;
    const bool last_copy = actforms[i].nextcpy == i;
    int first = first_copy ? actforms[i].nextcpy : ft.firstcpy;
    int last = ft.lastcpy;

    int h = ft.firstcpy;
    for (int steps = 0; steps < max_actforms && h >= 0 && h < max_actforms; ++steps) {
        table5& e = actforms[h];
        const int next = e.nextcpy;
        if (next == i && h != i) {
            if (last_copy) {
                e.nextcpy = static_cast<unsigned char>(h);
                last = h;
            } else {
                e.nextcpy = actforms[i].nextcpy;
            }
        }
        if (e.copy > d && e.aform == t) {
            adj_values(t, e.copy, e.copy - 1);
            for (int k = h + 1; k <= ctr5 && k < max_actforms; ++k) {
                if (actforms[k].supf == t && actforms[k].supc == e.copy) --actforms[k].supc;
            }
            --e.copy;
        }
        if (next == h) break;
        h = next;
    }
    if (first == i && last == i) first = last = 0;
    ft.firstcpy = static_cast<unsigned char>(first);
    ft.lastcpy = static_cast<unsigned char>(last);
}

void final_adj() {
    int16_t origin[max_actforms];
    for (int k = 0; k < max_actforms; ++k) origin[k] = static_cast<int16_t>(k);
    const int used = ctr5 < max_actforms ? ctr5 : max_actforms - 1;
    int removed = 0;
    int p = 0;
    // One check per entry: each either steps past a live entry or takes a removed one out.
    for (int n = 0; n <= used; ++n) {
        if (actforms[p].aform == 0 && p != 0) {
            for (int k = p; k < used; ++k) {
                actforms[k] = actforms[k + 1];
                origin[k] = origin[k + 1];
            }
            ++removed;
            reset_ptrs(p);
        } else {
            ++p;
        }
    }
    const int live = used - removed;
    for (int k = 0; k < max_actforms; ++k) index_map[k] = removed_entry;
    for (int k = 0; k <= live; ++k) index_map[origin[k]] = static_cast<int16_t>(k);
    for (int k = live + 1; k <= used; ++k) {
        std::memset(&actforms[k], 0, sizeof actforms[k]);
        actforms[k].diskadr = -1;
    }
    for (Watched& w : watched) {
        if (w.used && w.index >= 0 && w.index < max_actforms) w.index = index_map[w.index];
    }
    if (removed > 0) {
        ctr5 = static_cast<int16_t>(live);
        reset_supp();
    }
}

void reset_ptrs(int p) {
    for (int k = 0; k <= ctr5 && k < max_actforms; ++k) {
        unsigned char& next = actforms[k].nextcpy;
        if (next != no_next) shift_down(next, p);
    }
    for (int t = 0; t < form_types; ++t) {
        shift_down(form[t].firstcpy, p);
        shift_down(form[t].lastcpy, p);
        shift_down(form[t].copyinmem, p);
    }
}

void reset_supp() {
    for (int k = 1; k <= ctr5 && k < max_actforms; ++k) {
        const table5& e = actforms[k];
        if (e.supf == 0 || e.supf >= form_types) continue;
        const int parent = track_chain(e.supf, e.supc);
        set_addr(e.supf);
        if (load_data(e.supf, parent) != 1) continue;
        actp[e.supl] = static_cast<unsigned char>(k);
        actp[e.supl2] = static_cast<unsigned char>(k);
    }
}

// ---- Indices across a deletion ----------------------------------------------------------------

int watch_copy(int index) {
    for (int s = 0; s < max_watched; ++s) {
        if (!watched[s].used) {
            watched[s].used = true;
            watched[s].index = static_cast<int16_t>(index);
            return s;
        }
    }
    return -1;
}

void unwatch_copy(int slot) {
    if (slot >= 0 && slot < max_watched) watched[slot] = Watched{};
}

int watched_copy(int slot) {
    if (slot < 0 || slot >= max_watched || !watched[slot].used) return removed_entry;
    return watched[slot].index;
}

void unwatch_all() {
    for (Watched& w : watched) w = Watched{};
}

}  // namespace nj
