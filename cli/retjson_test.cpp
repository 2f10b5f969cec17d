// The record names of the fields, as the JSON of a return spells them.
#include "cli/retjson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screen/loader.h"
#include "state/catalog.h"
#include "state/fieldmap.h"
#include "testing/drives.h"
#include "testing/startup.h"

namespace nj {
namespace {

// The field bearing `name` by its definition: the first whose record name it is, or -1.
int first_named(const std::vector<std::string>& names, const std::string& name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Every field of every form is found by its name, and a name changed a little (a letter added or
// taken off, another element or page, bytes that no member holds) finds what the names themselves
// say: another field bearing it, or none.
TEST(FieldNames, EveryFieldIsFoundByItsNameAndAChangedNameByWhatItSays) {
    testing::TempDrives td;
    ASSERT_TRUE(testing::start_headless());
    int repeated = 0;
    for (int t = FT_1040; t < form_types; ++t) {
        ASSERT_EQ(load_forms(static_cast<int16_t>(t)), 1) << t;
        const int n = static_cast<int>(field_map(t).size());
        ASSERT_GT(n, 0) << t;
        std::vector<std::string> names;
        for (int f = 0; f < n; ++f) names.push_back(cli::field_name(t, f));
        for (int f = 0; f < n; ++f) {
            const std::string& name = names[static_cast<std::size_t>(f)];
            ASSERT_EQ(cli::find_field(t, name), f) << t << " " << name;
            if (name.find('@') != std::string::npos) ++repeated;
            for (const std::string& other :
                 {name + "x", name.substr(0, name.size() - 1), name + "[1]", name + "@9",
                  name.substr(0, name.find_first_of("[@")) + "[01]",
                  name.substr(0, name.find_first_of("[@")) + "[]",
                  name.substr(0, name.find_first_of("[@")) + "[99999999]",
                  name.substr(0, name.find_first_of("[@")) + "@1", "[" + name, std::string()}) {
                EXPECT_EQ(cli::find_field(t, other), first_named(names, other))
                    << t << " " << other;
            }
        }
    }
    EXPECT_GT(repeated, 0);  // the forms have fields repeated on a later page
}

}  // namespace
}  // namespace nj
