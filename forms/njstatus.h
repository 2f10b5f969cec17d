#pragma once
// What a removed New Jersey form copy leaves behind: the parent lines it fed, and the NJ-2450
// results that belong to a copy number.

namespace nj {

// On the current (parent) form: fields l1 and l2 become 0 when field l1 holds an amount or a
// number (32-bit for Z $ % @ N X, 16-bit for I); texts and boxes are left alone. `type` is the
// supporting form type being removed.
void zap_parval(int type, int l1, int l2);

// When an NJ-2450 copy changes its number from old_copy to new_copy, its two results in fSAVE go
// with it. Other form types keep no per-copy results.
void adj_values(int type, int old_copy, int new_copy);

}  // namespace nj
