// Every enterable field of every shipped form screen is reached in the form handler: PgDn to the
// page, then Tab along it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/formhdlr.h"
#include "shell/formhdlr_testing.h"

namespace nj::testing {
namespace {

// The fixture's constructor runs before its SetUp, so the flag is already set when SetUp runs.
class ShippedForms : public HandlerTest {
  protected:
    ShippedForms() { shipped_forms_ = true; }
};

// A field counts as enterable unless the dc_skip bit is set in its dcode.
bool enterable(int fld) {
    return (dsupp[fld].dcode & dc_skip) == 0;
}

TEST_F(ShippedForms, EveryFieldOfEveryFormIsReached) {
    for (int t = FT_1040; t < form_types; ++t) {
        SCOPED_TRACE(form[t].longdesc ? form[t].longdesc : "?");
        ASSERT_NE(form[t].scroffset, 0) << "form " << t << " is not in the form-screen file";
        const bool main = t == FT_1040 || t == FT_1040NR;
        start_return(main ? t : FT_1040);
        // A main form is the return itself, at index 0. Other forms are added to an FT_1040
        // return, and the index of the copy goes to the handler.
        const int index = main ? 0 : add_copy(t, 0);
        ASSERT_EQ(load_forms(static_cast<int16_t>(t)), 1);
        const int pages = form[t].lpg;
        for (int p = 1; p <= pages; ++p) {
            ASSERT_EQ(load_forms(static_cast<int16_t>(t)), 1);
            std::vector<int> fields;
            // The range is half-open, so the last page also needs dpg[lpg + 1] to mark its end.
            for (int f = form[t].dpg[p]; f < form[t].dpg[p + 1]; ++f) {
                if (enterable(f)) fields.push_back(f);
            }
            EXPECT_FALSE(fields.empty()) << "page " << p << " has nothing to enter";
            for (std::size_t k = 0; k < fields.size(); ++k) {
                // Each field gets its own run from page 1: field 2 of page 3 takes PgDn, PgDn,
                // Tab, Tab.
                std::vector<int> walk(static_cast<std::size_t>(p - 1), K_PGDN);
                walk.insert(walk.end(), k, K_TAB);
                for (int key : walk) plat::headless_push_key(key);
                ASSERT_TRUE(handler_runs(index, {}));
                ASSERT_EQ(page_number(), p);
                ASSERT_EQ(cursor_field(t), fields[k]) << "page " << p << ", Tab " << k;
            }
        }
    }
}

}  // namespace
}  // namespace nj::testing
