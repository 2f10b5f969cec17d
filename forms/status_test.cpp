// Deleting forms: what a deleted copy takes with it and leaves behind, the renumbering of the
// copies after it, the compaction of the table with the indices the running form handlers hold,
// and random sequences of additions and deletions checked against the return model's invariants
// and the values kept through the temporary storage.
#include "forms/status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "forms/njstatus.h"
#include "forms/support.h"
#include "forms/support_testing.h"
#include "screen/messages.h"
#include "screen/paint.h"
#include "screen/video.h"
#include "state/msgtext.h"
#include "tax/njrecalc.h"

namespace nj {
namespace {

using testing::SupportTest;

int32_t long_of(int type, int field) {
    return field_long(type, field);
}

void drain_keys() {
    int key;
    while (plat::headless_pop(&key)) {
    }
}

// Marks the rows of the form list that hold the given entries and confirms the deletion.
int delete_entries(std::initializer_list<int> entries, int answer = 'Y') {
    reset_stat(dr);
    for (int r = 0; r <= fctr; ++r) {
        for (int e : entries) {
            if (formseq[r] == e) dr[r] = '+';
        }
    }
    if (answer != 0) plat::headless_push_key(answer);
    return check_delete(dr);
}

TEST_F(SupportTest, DeletingAScheduleClearsTheLineItFed) {
    new_return(FT_1040);
    ASSERT_EQ(f6(0, 60), 1);
    f40.line33 = 12345;
    EXPECT_EQ(delete_entries({1}), 1);
    EXPECT_EQ(int32_t{f40.line33}, 0);
    EXPECT_EQ(p1040[60], 0);
    EXPECT_EQ(form[FT_SCHA].inuse, 0);
    EXPECT_EQ(form[FT_SCHA].firstcpy, 0);
    EXPECT_EQ(form[FT_SCHA].lastcpy, 0);
    EXPECT_EQ(ctr5, 0);
    EXPECT_EQ(actforms[1].aform, 0);  // the slot left behind is blank
    EXPECT_TRUE(row(24).find("Deleting") == std::string::npos);
    // F6 on the line makes a new schedule.
    EXPECT_EQ(f6(0, 60), 1);
    EXPECT_EQ(actforms[1].copy, 1);
    EXPECT_EQ(p1040[60], 1);
}

TEST_F(SupportTest, DeletingTheFirstWageStatementRenumbersTheSecond) {
    new_return(FT_1040);
    ASSERT_EQ(f6(0, 60), 1);  // Schedule A
    ASSERT_EQ(f6(0, 72), 2);  // NJ-2450 copy 1
    ASSERT_TRUE(open(2));
    std::strcpy(u.f2450.namea, "FIRST EMPLOYER");
    ASSERT_EQ(f6(0, 73, {K_DOWN, K_ENTER}), 3);  // copy 2
    ASSERT_TRUE(open(3));
    std::strcpy(u.f2450.namea, "SECOND EMPLOYER");
    std::memcpy(actforms[3].formid, "MARY                ", 20);
    ASSERT_EQ(f6(3, 5), 4);  // a list under copy 2's wages
    fSAVE[1] = 101;
    fSAVE[3] = 301;
    fSAVE[2] = 102;
    fSAVE[4] = 302;

    EXPECT_EQ(delete_entries({2}), 1);
    EXPECT_EQ(ctr5, 3);
    const table5& w = actforms[2];
    EXPECT_EQ(w.aform, FT_2450);
    EXPECT_EQ(w.copy, 1);
    EXPECT_STREQ(w.formid, "MARY                ");
    EXPECT_EQ(w.nextcpy, 2);
    EXPECT_EQ(form[FT_2450].firstcpy, 2);
    EXPECT_EQ(form[FT_2450].lastcpy, 2);
    EXPECT_EQ(fSAVE[1], 102);
    EXPECT_EQ(fSAVE[3], 302);
    EXPECT_EQ(p1040[72], 2);
    EXPECT_EQ(p1040[73], 2);
    // Its list follows it: parent copy 1 now, at index 3, marking the copy's line.
    EXPECT_EQ(actforms[3].aform, FT_LIST);
    EXPECT_EQ(actforms[3].supc, 1);
    ASSERT_TRUE(open(2));
    EXPECT_STREQ(u.f2450.namea, "SECOND EMPLOYER");
    EXPECT_EQ(p2450[5], 3);
    EXPECT_EQ(track_chain(FT_2450, 1), 2);
}

TEST_F(SupportTest, DeletingACopyTakesEverythingUnderItOnce) {
    new_return(FT_1040);
    ASSERT_EQ(f6(0, 72), 1);  // NJ-2450
    ASSERT_EQ(f6(1, 5), 2);   // a list under it
    ASSERT_EQ(f6(2, 4), 3);   // a list under that list
    ASSERT_EQ(f6(0, 32), 4);  // a list of the main form
    // The NJ-2450 and the deepest list are marked: the deepest goes with its parents, once.
    EXPECT_EQ(delete_entries({1, 3}), 1);
    EXPECT_EQ(ctr5, 1);
    EXPECT_EQ(actforms[1].aform, FT_LIST);
    EXPECT_EQ(actforms[1].copy, 1);
    EXPECT_EQ(actforms[1].supf, FT_1040);
    EXPECT_EQ(form[FT_LIST].inuse, 1);
    EXPECT_EQ(form[FT_2450].inuse, 0);
    EXPECT_EQ(p1040[72], 0);
    EXPECT_EQ(p1040[73], 0);
    EXPECT_EQ(p1040[32], 1);
}

TEST_F(SupportTest, NothingIsDeletedWithTheMainFormMarkedOrOnNo) {
    new_return(FT_1040);
    add_lists(2);
    const testing::Snapshot before = snapshot();
    // No question: the message stands until the next key, which is left for the form handler.
    EXPECT_TRUE(runs_dry([] { delete_entries({0, 1}, 0); }));
    EXPECT_EQ(status_text(), msg_body(9));
    EXPECT_TRUE(snapshot() == before);
    plat::headless_push_key(K_F10);
    EXPECT_EQ(delete_entries({0, 1}, 0), 0);
    EXPECT_EQ(plat::headless_pending(), 1);
    drain_keys();
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(delete_entries({2}, 'N'), 0);
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(SupportTest, StatusDeletesWhatTheListMarks) {
    new_return(FT_1040);
    add_lists(2);
    plat::headless_push_keys({K_DOWN, K_SPACE, K_ENTER, 'Y'});
    EXPECT_EQ(status(), -1);
    EXPECT_TRUE(row(4).find("Mark the forms to delete") != std::string::npos);
    EXPECT_EQ(ctr5, 1);
    plat::headless_push_keys({K_DOWN, K_SPACE, K_ESC});
    EXPECT_EQ(status(), -2);
    EXPECT_EQ(ctr5, 1);
    // Enter on the main form with nothing marked marks it: message 9.
    plat::headless_push_keys({K_ENTER});
    EXPECT_TRUE(runs_dry([] { status(); }));
    EXPECT_EQ(status_text(), msg_body(9));
    plat::headless_push_keys({K_ENTER, K_F4});
    EXPECT_EQ(status(), -1);
    EXPECT_EQ(ctr5, 1);
}

TEST_F(SupportTest, RemovingTheLastCopyMakesTheOneBeforeItLast) {
    new_return(FT_1040);
    add_lists(3);
    EXPECT_EQ(delete_entries({3}), 1);
    EXPECT_EQ(form[FT_LIST].lastcpy, 2);
    EXPECT_EQ(actforms[2].nextcpy, 2);
    EXPECT_EQ(track_chain(FT_LIST, 5), 2);
    EXPECT_EQ(actforms[3].aform, 0);
    // The middle one: the chain closes over it.
    EXPECT_EQ(delete_entries({1}), 1);
    EXPECT_EQ(form[FT_LIST].firstcpy, 1);
    EXPECT_EQ(form[FT_LIST].lastcpy, 1);
    EXPECT_EQ(actforms[1].copy, 1);
    EXPECT_EQ(actforms[1].nextcpy, 1);
}

TEST_F(SupportTest, RunningHandlersFollowTheirCopiesAcrossADeletion) {
    new_return(FT_1040);
    add_lists(3);  // L1, L2, L3 at 1, 2, 3
    CopyWatch main_form(0);
    CopyWatch l1(1);
    CopyWatch l2(2);
    CopyWatch l3(3);
    // From L2's screen, L1 is deleted: L2 and L3 move down, L1 is gone.
    EXPECT_EQ(delete_entries({1}), 1);
    EXPECT_EQ(main_form.index(), 0);
    EXPECT_TRUE(l1.removed());
    EXPECT_EQ(l2.index(), 1);
    EXPECT_EQ(l3.index(), 2);
    EXPECT_EQ(actforms[l2.index()].copy, 1);
    EXPECT_EQ(actforms[l3.index()].copy, 2);
    const int16_t expected_map[] = {0, removed_entry, 1, 2, removed_entry};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(index_map[k], expected_map[k]) << k;
    {
        // A registration ends with its handler.
        CopyWatch inner(2);
        EXPECT_EQ(inner.index(), 2);
    }
    // Two copies at the end of the table: every check takes one entry, nothing loops.
    EXPECT_EQ(delete_entries({1, 2}), 1);
    EXPECT_EQ(ctr5, 0);
    EXPECT_TRUE(l2.removed());
    EXPECT_TRUE(l3.removed());
    EXPECT_EQ(actforms[1].aform, 0);
    EXPECT_EQ(actforms[2].aform, 0);
    EXPECT_EQ(main_form.index(), 0);
}

TEST_F(SupportTest, ParentLinesAreClearedByTheirType) {
    new_return(FT_1040);
    struct Case {
        int field;
        bool cleared;
    };
    // line40 ($), months (I), yname (A), filstat (B).
    const Case cases[] = {{72, true}, {29, true}, {0, false}, {11, false}};
    for (const Case& c : cases) {
        set_addr(FT_1040);
        const auto map = field_map(FT_1040);
        unsigned char* v = field_addr(FT_1040, c.field);
        const std::size_t n = map[c.field].size;
        std::memset(v, 'x', n);
        zap_parval(FT_2450, c.field, c.field);
        const std::vector<unsigned char> after(v, v + n);
        const bool zero =
            std::all_of(after.begin(), after.end(), [](unsigned char b) { return b == 0; });
        EXPECT_EQ(zero, c.cleared) << c.field;
        if (!c.cleared) {
            EXPECT_EQ(after[0], 'x') << c.field;
        }
    }
}

TEST_F(SupportTest, OnlyTheWageStatementKeepsResultsByCopy) {
    fSAVE[1] = 11;
    fSAVE[2] = 12;
    fSAVE[3] = 31;
    fSAVE[4] = 32;
    adj_values(FT_LIST, 2, 1);
    EXPECT_EQ(fSAVE[1], 11);
    EXPECT_EQ(fSAVE[3], 31);
    adj_values(FT_2450, 2, 1);
    EXPECT_EQ(fSAVE[1], 12);
    EXPECT_EQ(fSAVE[3], 32);
    adj_values(FT_2450, 3, 2);  // no third pair: nothing is read or written
    EXPECT_EQ(fSAVE[2], 12);
    EXPECT_EQ(fSAVE[4], 32);
}

// ---- Random additions and deletions -----------------------------------------------------------

// A copy as the test expects it; the live ones in creation order are the table's entries 1 ...
struct Copy {
    int serial;
    int type;
    int parent;  // serial of the parent copy; 0 the main form
    int line1, line2;
    bool live = true;
};

// The field of a form that carries a copy's own mark: its first text, else its first amount,
// that no supporting form feeds.
int token_field(int type) {
    const auto map = field_map(type);
    for (Store want : {Store::text, Store::i32}) {
        for (std::size_t i = 0; i < map.size(); ++i) {
            if (map[i].store == want && !testing::supported_line(type, static_cast<int>(i))) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

class RandomReturn {
  public:
    RandomReturn(unsigned seed, int main_type, int delete_percent)
        : rng_(seed), main_(main_type), delete_percent_(delete_percent) {}

    void step() {
        const int roll = pick(100);
        // Once the table was full, deletions make room again.
        const int delete_percent = saw_full ? 40 : delete_percent_;
        if (roll < delete_percent) {
            remove_some();
        } else if (roll < delete_percent + 20) {
            catalogue();
        } else {
            f6_somewhere();
        }
    }

    // Checks the table against the model and the invariants of the return.
    void check() {
        std::vector<const Copy*> live = live_copies();
        ASSERT_EQ(ctr5, static_cast<int>(live.size())) << "entries in use";
        for (int k = ctr5 + 1; k < max_actforms; ++k) ASSERT_EQ(actforms[k].aform, 0) << k;
        ASSERT_EQ(actforms[0].aform, main_);
        for (int t = FT_SCHA; t < form_types; ++t) {
            if (t == FT_1040NR) continue;
            check_chain(t, live);
        }
        for (std::size_t k = 0; k < live.size(); ++k) {
            const int index = static_cast<int>(k) + 1;
            const Copy& c = *live[k];
            const table5& e = actforms[index];
            SCOPED_TRACE("entry " + std::to_string(index));
            ASSERT_NE(e.aform, 0);
            ASSERT_EQ(e.aform, c.type);
            ASSERT_EQ(e.copy, copy_number(c));
            ASSERT_EQ(e.supl, c.line1);
            ASSERT_EQ(e.supl2, c.line2);
            const int parent = index_of(c.parent);
            ASSERT_EQ(track_chain(e.supf, e.supc), parent);
            ASSERT_EQ(actforms[parent].aform, e.supf);
            ASSERT_EQ(actforms[parent].copy, e.supc);
            ASSERT_EQ(e.lvl, actforms[parent].lvl + 1);
            ASSERT_LE(e.lvl, max_chain_level);
        }
        // Values and status bytes of every copy, the main form included.
        for (int index = 0; index <= ctr5; ++index) {
            SCOPED_TRACE("values of entry " + std::to_string(index));
            const int t = actforms[index].aform;
            ASSERT_TRUE(SupportTest::open(index));
            const int serial = index == 0 ? 0 : live[index - 1]->serial;
            if (index > 0) {
                ASSERT_EQ(token(t), serial);
            }
            const auto map = field_map(t);
            for (std::size_t f = 0; f < map.size(); ++f) {
                const int expect = marked_by(serial, static_cast<int>(f));
                ASSERT_EQ(actp[f], expect) << "status byte " << f;
                if (testing::supported_line(t, static_cast<int>(f))) {
                    ASSERT_EQ(long_of(t, static_cast<int>(f)), fed(serial, static_cast<int>(f)))
                        << "line " << f;
                }
            }
        }
    }

    int deepest() const {
        int d = 0;
        for (int k = 1; k <= ctr5; ++k) d = std::max<int>(d, actforms[k].lvl);
        return d;
    }
    bool saw_full = false;
    bool saw_level_limit = false;

  private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    std::vector<const Copy*> live_copies() const {
        std::vector<const Copy*> v;
        for (const Copy& c : copies_) {
            if (c.live) v.push_back(&c);
        }
        return v;
    }
    int index_of(int serial) const {
        if (serial == 0) return 0;
        int k = 0;
        for (const Copy& c : copies_) {
            if (c.live) ++k;
            if (c.serial == serial) return c.live ? k : -1;
        }
        return -1;
    }
    const Copy* find(int serial) const {
        for (const Copy& c : copies_) {
            if (c.serial == serial) return &c;
        }
        return nullptr;
    }
    int type_of(int serial) const { return serial == 0 ? main_ : find(serial)->type; }
    int level_of(int serial) const { return serial == 0 ? 0 : level_of(find(serial)->parent) + 1; }
    int copy_number(const Copy& c) const {
        int n = 0;
        for (const Copy& o : copies_) {
            if (o.live && o.type == c.type) ++n;
            if (&o == &c) break;
        }
        return n;
    }
    int inuse(int type) const {
        int n = 0;
        for (const Copy& c : copies_) n += c.live && c.type == type;
        return n;
    }
    // The status byte the copy `serial` has for its field f: the live copy of highest index that
    // supports that line, 0 when none does.
    int marked_by(int serial, int f) const {
        int best = 0;
        for (const Copy& c : copies_) {
            if (c.live && c.parent == serial && (c.line1 == f || c.line2 == f)) {
                best = index_of(c.serial);
            }
        }
        return best;
    }
    // The value the test put on a supported amount line: the serial of the copy that last fed it,
    // 0 once a copy on it was deleted.
    int32_t fed(int serial, int f) const {
        const auto it = line_values_.find(key(serial, f));
        return it == line_values_.end() ? 0 : it->second;
    }
    static long key(int serial, int f) { return static_cast<long>(serial) * 1000 + f; }

    static int token(int type) {
        const int f = token_field(type);
        const auto map = field_map(type);
        if (map[f].store == Store::text) {
            return std::atoi(reinterpret_cast<const char*>(field_addr(type, f)) + 1);
        }
        return field_long(type, f) / 100;
    }
    static void set_token(int type, int serial) {
        const int f = token_field(type);
        const auto map = field_map(type);
        if (map[f].store == Store::text) {
            std::snprintf(reinterpret_cast<char*>(field_addr(type, f)), map[f].size, "S%d", serial);
        } else {
            set_field_long(type, f, serial * 100 + 7);
        }
    }

    // The copy the handler opens after a list answered `index` (a new copy gets its mark, and
    // its parent's line the value it feeds).
    void created(int index, int parent_serial, int s, int f) {
        int p = 0, l1 = 0, l2 = 0;
        get_xref_ptr(s, &p, &l1, &l2);
        if (l1 == 0) l1 = l2 = f;
        const int serial = next_serial_++;
        copies_.push_back({serial, s, parent_serial, l1, l2});
        ASSERT_EQ(index, index_of(serial));
        ASSERT_TRUE(SupportTest::open(index));
        set_token(s, serial);
        ASSERT_TRUE(SupportTest::open(index_of(parent_serial)));
        const int pt = type_of(parent_serial);
        // Lines holding amounts get a value to lose when the copy goes (a box line, such as the
        // estimated-tax worksheet's, keeps its mark).
        for (int l : {l1, l2}) {
            if (set_field_long(pt, l, serial)) line_values_[key(parent_serial, l)] = serial;
        }
    }

    // The refusal newentry gives for a copy of s under `parent`, 0 when it makes one.
    int refusal(int s, int parent) const {
        int msg = 0;
        if (inuse(s) >= std::max<int>(form[s].maxcopy, 1)) msg = 22;
        if (ctr5 >= max_actforms - 1) msg = 16;
        if (level_of(parent) >= max_chain_level) msg = 20;
        return msg;
    }

    void expect_refused(int answer, int msg) {
        ASSERT_EQ(answer, -2) << "message " << msg << " ctr5 " << ctr5;
        ASSERT_EQ(SupportTest::status_text(), msg_body(msg));
        if (msg == 16) saw_full = true;
        if (msg == 20) saw_level_limit = true;
    }

    void catalogue() {
        std::vector<int> addable;
        for (int f : {FT_SCHA, FT_SCHB, FT_SCHC, FT_WS1, FT_ES, FT_2450, FT_WS2}) {
            if (form[f].inuse == 0 && ok_to_add_form(f) == 0) addable.push_back(f);
        }
        if (addable.empty()) return;
        const int f = addable[static_cast<std::size_t>(pick(static_cast<int>(addable.size())))];
        ASSERT_TRUE(SupportTest::open(0));
        const int n = add_form(f);
        if (ctr5 >= max_actforms - 1 && n == 0) {
            ASSERT_EQ(SupportTest::status_text(), msg_body(16));
            saw_full = true;
            return;
        }
        ASSERT_GT(n, 0);
        int p = 0, l1 = 0, l2 = 0;
        get_xref_ptr(f, &p, &l1, &l2);
        created(n, 0, f, l1);
    }

    void f6_somewhere() {
        // A parent with lines that take supporting forms: often the deepest copy, to reach the
        // chain limit.
        std::vector<int> parents;  // serials
        if (live_lines(main_)) parents.push_back(0);
        int deepest = 0;
        for (const Copy& c : copies_) {
            if (!c.live || !live_lines(c.type)) continue;
            parents.push_back(c.serial);
            if (level_of(c.serial) >= level_of(deepest)) deepest = c.serial;
        }
        const int parent =
            pick(2) == 0
                ? deepest
                : parents[static_cast<std::size_t>(pick(static_cast<int>(parents.size())))];
        const int pt = type_of(parent);
        std::vector<const testing::SupportedLine*> lines;
        for (const testing::SupportedLine& s : testing::supported_lines) {
            if (s.type == pt) lines.push_back(&s);
        }
        const testing::SupportedLine& line =
            *lines[static_cast<std::size_t>(pick(static_cast<int>(lines.size())))];
        const int s = line.supform;
        const int f = line.field;
        const int pi = index_of(parent);
        const int a = marked_by(parent, f);
        const bool list = a > 0 && form[s].maxcopy > 1 && s != FT_LIST;
        const int msg = refusal(s, parent);
        if (!list) {
            const int r = SupportTest::f6(pi, f);
            if (a > 0) {
                ASSERT_EQ(r, a);
                return;
            }
            if (msg != 0) return expect_refused(r, msg);
            return created(r, parent, s, f);
        }
        // The copy list: the copies on the line, then a free row for each copy still allowed.
        std::vector<int> rows;
        for (const Copy& c : copies_) {
            if (c.live && c.type == s && c.parent == parent && (c.line1 == f || c.line2 == f)) {
                rows.push_back(index_of(c.serial));
            }
        }
        const int free_rows = std::max(0, form[s].maxcopy - inuse(s));
        const int total = static_cast<int>(rows.size()) + free_rows;
        const int choice = pick(total + 1);  // total: Esc
        std::vector<int> keys(static_cast<std::size_t>(choice < total ? choice : 0), K_DOWN);
        keys.push_back(choice < total ? K_ENTER : K_ESC);
        for (int k : keys) plat::headless_push_key(k);
        const int r = SupportTest::f6(pi, f);
        if (choice == total) {
            ASSERT_EQ(r, -1);
        } else if (choice < static_cast<int>(rows.size())) {
            ASSERT_EQ(r, rows[static_cast<std::size_t>(choice)]);
        } else if (msg != 0) {
            expect_refused(r, msg);
        } else {
            created(r, parent, s, f);
        }
    }

    bool live_lines(int type) const {
        for (const testing::SupportedLine& s : testing::supported_lines) {
            if (s.type == type) return true;
        }
        return false;
    }

    void remove_some() {
        if (ctr5 == 0) return;
        std::vector<int> serials;
        const int n = 1 + pick(2);
        for (int k = 0; k < n; ++k) {
            const std::vector<const Copy*> live = live_copies();
            serials.push_back(
                live[static_cast<std::size_t>(pick(static_cast<int>(live.size())))]->serial);
        }
        const bool with_main = pick(20) == 0;
        reset_stat(dr);
        for (int r = 0; r <= fctr; ++r) {
            for (int serial : serials) {
                if (formseq[r] == index_of(serial)) dr[r] = '+';
            }
        }
        if (with_main) {
            dr[0] = '+';
            const testing::Snapshot before = SupportTest::snapshot();
            ASSERT_TRUE(SupportTest::runs_dry([] { check_delete(dr); }));
            ASSERT_EQ(SupportTest::status_text(), msg_body(9));
            ASSERT_TRUE(SupportTest::snapshot() == before);
            return;
        }
        plat::headless_push_key('Y');
        const int answer = check_delete(dr);
        ASSERT_EQ(answer, 1);
        for (int serial : serials) kill(serial);
    }

    void kill(int serial) {
        for (Copy& c : copies_) {
            if (c.live && c.parent == serial) kill(c.serial);
        }
        for (Copy& c : copies_) {
            if (c.serial != serial || !c.live) continue;
            c.live = false;
            line_values_[key(c.parent, c.line1)] = 0;
            line_values_[key(c.parent, c.line2)] = 0;
        }
    }

    void check_chain(int t, const std::vector<const Copy*>& live) {
        SCOPED_TRACE("chain of form " + std::to_string(t));
        std::vector<int> expected;
        for (std::size_t k = 0; k < live.size(); ++k) {
            if (live[k]->type == t) expected.push_back(static_cast<int>(k) + 1);
        }
        const table4& f = form[t];
        ASSERT_EQ(f.inuse, static_cast<int>(expected.size()));
        if (expected.empty()) {
            ASSERT_EQ(f.firstcpy, 0);
            ASSERT_EQ(f.lastcpy, 0);
            return;
        }
        std::vector<int> walked;
        int h = f.firstcpy;
        for (int k = 0; k < f.inuse; ++k) {
            walked.push_back(h);
            ASSERT_EQ(actforms[h].copy, k + 1);
            if (k + 1 < f.inuse) h = actforms[h].nextcpy;
        }
        ASSERT_EQ(walked, expected);
        ASSERT_EQ(h, f.lastcpy);
        ASSERT_EQ(actforms[h].nextcpy, h);
        ASSERT_TRUE(f.copyinmem == 0 || actforms[f.copyinmem].aform == t);
    }

    std::mt19937 rng_;
    int main_;
    int delete_percent_;
    int next_serial_ = 1;
    std::vector<Copy> copies_;
    std::map<long, int32_t> line_values_;
};

TEST_F(SupportTest, RandomAdditionsAndDeletionsKeepTheReturnWhole) {
    struct Run {
        unsigned seed;
        int main;
        int delete_percent;
        int steps;
    };
    const Run runs[] = {{1, FT_1040, 15, 300},
                        {2, FT_1040, 0, 900},
                        {3, FT_1040NR, 15, 300},
                        {4, FT_1040, 25, 300}};
    bool full = false;
    bool level = false;
    int deepest = 0;
    for (const Run& run : runs) {
        std::memset(actforms, 0, sizeof actforms);
        new_return(run.main);
        SCOPED_TRACE("seed " + std::to_string(run.seed));
        RandomReturn r(run.seed, run.main, run.delete_percent);
        for (int step = 0; step < run.steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            r.step();
            if (HasFatalFailure()) return;
            r.check();
            if (HasFatalFailure()) return;
            deepest = std::max(deepest, r.deepest());
        }
        full = full || r.saw_full;
        level = level || r.saw_level_limit;
    }
    // The runs reach both limits and the deepest chain.
    EXPECT_TRUE(full);
    EXPECT_TRUE(level);
    EXPECT_EQ(deepest, max_chain_level);
}

}  // namespace
}  // namespace nj
