#pragma once
// Deleting form copies: the list of the return's forms for marking, the confirmation, removing
// each marked copy after everything that hangs under it, clearing what the removed copies fed
// into their parents, keeping each form type's copy numbers consecutive, compacting the
// active-form table and repairing every index that pointed into it.
//
// A compaction moves entries down the table, so the index a running form handler holds may name
// another copy afterwards. Each compaction therefore leaves the map from the old indices to the
// new ones, and every form handler on the stack registers the copy it edits (watch_copy): the
// registry follows the map, and a handler reads back the index of its copy, or learns that the
// copy was deleted.
#include <cstdint>

#include "state/catalog.h"

namespace nj {

// The list of forms under the deleting heading (menu screen 11), then the confirmation and the
// deletion of the marked rows. Answers -1 when the list ended with Enter (whether or not anything
// was deleted), -2 when it ended with Esc or F10.
int status();

// Deletes the rows marked "+" in `marks` (rows of formseq, 0 .. fctr) after asking "Are you sure
// you want to delete tax form(s)?". Nothing is deleted when the main form's row is marked
// (message 9, "Can't delete main form"). Answers 1 when something was deleted, else 0.
int check_delete(const char* marks);

// Removes active-form entry i (its aform becomes 0) after every copy that supports it, to any
// depth: its values are emptied, the parent lines it supported lose their values and their "*",
// its form type's copy chain and copy numbers are repaired. The table is compacted by final_adj.
void delete_form(int i);

// Takes entry i out of its form type's copy chain; the later copies move down one copy number,
// keeping their per-copy results (adj_values) and the parent numbers of the copies they support.
void adj_formch(int i);

// Compacts the active-form table: every removed entry (aform 0) is taken out, the later ones move
// down, every stored index is repaired (reset_ptrs), the entries left behind beyond the new ctr5
// are blanked, and the parents' status bytes are rewritten (reset_supp). Leaves index_map and
// moves the watched copies.
void final_adj();

// Every stored index of p or more (nextcpy of entries 0 .. ctr5, firstcpy, lastcpy and copyinmem
// of every form type) goes down by one; nextcpy 255 and indices of 0 stay.
void reset_ptrs(int p);

// Rewrites the status bytes of every supported line from the table: each copy's parent's bytes
// supl and supl2 = the copy's index (the highest index wins on a line several copies support;
// override marks on supported lines are cleared).
void reset_supp();

// ---- Indices across a deletion ----------------------------------------------------------------

constexpr int16_t removed_entry = -1;

// After the last compaction: the new index of each old index of the active-form table, or
// removed_entry for a removed entry (and for indices that were not in use). Identity until the
// first compaction.
extern int16_t index_map[max_actforms];

// The copies the running form handlers edit. A handler registers its entry when it starts and
// drops it when it leaves; final_adj moves every registered index along index_map.
constexpr int max_watched = 64;

// Registers active-form entry `index`; answers the slot, or -1 when the registry is full (the
// handler then finds its copy by type and copy number, as before).
int watch_copy(int index);
// Drops a slot.
void unwatch_copy(int slot);
// The current index of the copy registered in `slot`; removed_entry once it was deleted (or for
// a slot not in use).
int watched_copy(int slot);
// Forgets every registration (a new or loaded return replaces the whole table).
void unwatch_all();

// A registration for the lifetime of one form handler.
class CopyWatch {
  public:
    explicit CopyWatch(int index) : slot_(watch_copy(index)), start_(index) {}
    ~CopyWatch() { unwatch_copy(slot_); }
    CopyWatch(const CopyWatch&) = delete;
    CopyWatch& operator=(const CopyWatch&) = delete;
    // Whether the registry follows this copy (false only when it was full).
    bool tracked() const { return slot_ >= 0; }
    // The copy's current index; removed_entry once deleted. Untracked: the index it started with.
    int index() const { return slot_ >= 0 ? watched_copy(slot_) : start_; }
    bool removed() const { return index() == removed_entry; }

  private:
    int slot_;
    int start_;
};

}  // namespace nj
